#pragma once

#include "web/webconfig.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

// Reads the web configuration file again when it or a file it names (a certificate renewed by a
// timer, a key) changes: looks every few seconds at what they hold. A change that reads well is
// handed on; one that does not is told once, and the last good configuration stays.
class WebConfigWatcher final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WebConfigWatcher)

public:
    static constexpr int DefaultIntervalMs = 5000;

    // `current` is the configuration read from `path` at the start.
    WebConfigWatcher(const QString &path, const WebConfig &current, int intervalMs = DefaultIntervalMs,
                     QObject *parent = nullptr);

signals:
    void changed(const WebConfig &config);
    void broken(const QString &problem);

private:
    void look();

    QString m_path;
    QStringList m_files;      // what the last reading read
    QByteArray m_fingerprint; // of their contents then
    QString m_toldProblem;    // the broken reading last told, so it is told once
    QTimer m_timer;
};

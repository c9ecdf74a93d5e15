#pragma once

#include <QStringListModel>
#include <QTimer>

// A copy of a core text list for a view, brought up to date at most once per interval: the
// reception list changes with every datagram, and each change would otherwise make its view lay
// out and shape all its lines again.
class DelayedListMirror final : public QStringListModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DelayedListMirror)

public:
    static constexpr int DefaultIntervalMs = 100;

    DelayedListMirror(QStringListModel &source, QObject *parent = nullptr, int intervalMs = DefaultIntervalMs);

private:
    void sourceChanged();
    void copySource();

    QStringListModel &m_source;
    QTimer m_timer;
};

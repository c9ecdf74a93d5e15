#pragma once

#include "platform/httppostclient.h"

#include <QObject>
#include <QStringList>

// The settings dialog's "テスト送信": one test alert to each URL given, for an alert manager or a
// webhook, reported in plain words once every URL answered or failed. It goes straight out, not
// through the delivery queue, and is never retried: the answer is what the user wants to see.
class AlertTestSender final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AlertTestSender)

public:
    enum class Kind { Alertmanager, Webhook };
    static const QString NoUrlText; // "URLが設定されていません"

    explicit AlertTestSender(QObject *parent = nullptr);

    // urls: as the settings hold them (comma-separated). A test already running is forgotten.
    void send(Kind kind, const QString &urls, const QString &station);

    // "送信しました (HTTP 200)", "HTTP 500 が返りました" or the reason there was no answer.
    static QString answerText(const HttpPostResult &result);

signals:
    // ok: every URL took it. text: one line per URL ("URL: answer"), or the single answer.
    void reported(Kind kind, bool ok, const QString &text);

private:
    HttpPostClient m_client;
    Kind m_kind = Kind::Alertmanager;
    QList<quint64> m_waiting; // ids of the posts not yet ended
    QStringList m_urls;       // in the order posted, for m_waiting's ids
    QStringList m_lines;
    bool m_ok = true;
};

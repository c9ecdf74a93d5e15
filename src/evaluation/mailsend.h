#pragma once

#include "platform/smtpclient.h"

#include <QObject>
#include <QSet>
#include <QStringList>

class Clock;
struct Settings;

// The mail sender behind the hidden mail window `frmMessageEditor`: send mails the body lines it
// is given as one plain-text ISO-2022-JP mail with the mail settings of that moment. The exchange with the server runs
// on the SMTP client's thread; its end comes back as `finished`.
class MailSend final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MailSend)

public:
    MailSend(SmtpClient &client, const Clock &clock, QObject *parent = nullptr);

    // Queues the body (one text line per entry; a line break inside an entry is one of the mail)
    // as one mail and returns its id. Returns 0 and sends nothing, silently, when the sender, the
    // destination or the server is incomplete (addressTestPasses).
    quint64 send(const Settings &settings, const QStringList &body);

    // The sender and the destination must each hold a "." and an "@", the server a ".".
    static bool addressTestPasses(const Settings &settings);
    // The destination split at commas outside double quotes, each piece trimmed, empty ones dropped.
    static QStringList splitAddresses(const QString &destination);
    // The bare address of `Name <address>`, or the trimmed text when it has no angle brackets.
    static QString bareAddress(const QString &mailbox);

    // Mails the server took, and mails that failed, since the start.
    quint64 mailsSent() const { return m_mailsSent; }
    quint64 mailsFailed() const { return m_mailsFailed; }
    // Mails queued and not yet ended.
    int mailsPending() const { return int(m_pending.size()); }

signals:
    // ok false: `reason` is the error text to show, with the server's reply when it gave one.
    void finished(quint64 id, bool ok, const QString &reason);

private:
    QByteArray compose(const Settings &settings, const QStringList &recipients, const QByteArray &id,
                       const QByteArray &body) const;
    static QByteArray convertBody(const QStringList &body);

    SmtpClient &m_client;
    const Clock &m_clock;
    SmtpAuth m_auth = SmtpAuth::None;
    QSet<quint64> m_pending;
    quint64 m_mailsSent = 0;
    quint64 m_mailsFailed = 0;
};

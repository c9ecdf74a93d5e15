#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A real SMTP server for tests (tests/support/smtpserver.py under /usr/bin/python3, aiosmtpd) on
// 127.0.0.1 and a free port. Every mail it accepts is kept in a temporary folder and read back
// with mails(). With a user name it requires AUTH (LOGIN or PLAIN) with that password. It can
// speak STARTTLS or TLS from the first byte, or play a faulty server.
class SmtpServerFixture final {
public:
    enum class Tls { None, StartTls, Implicit };
    enum class Fault {
        None,
        Silent,      // accepts the connection and never answers
        ClosesInData, // hangs up once mail data arrives
        Busy,        // refuses every sender with 451
    };
    struct Options {
        QString user; // empty: no login required
        QString password;
        Tls tls = Tls::None;
        QString certificateFile; // PEM, needed with TLS
        QString keyFile;
        Fault fault = Fault::None;
    };

    struct ReceivedMail {
        QString envelopeFrom;
        QStringList recipients;
        QString authMechanism; // "LOGIN", "PLAIN", or empty without authentication
        QString tlsVersion;    // e.g. "TLSv1.3", empty when the mail came in plain text
        QByteArray raw;        // the message as it arrived, after the SMTP dot-unstuffing
        QString rawPath;
    };

    explicit SmtpServerFixture(const QString &user = {}, const QString &password = {});
    explicit SmtpServerFixture(const Options &options);
    ~SmtpServerFixture();
    SmtpServerFixture(const SmtpServerFixture &) = delete;
    SmtpServerFixture &operator=(const SmtpServerFixture &) = delete;

    // False when the server did not come up; error() then tells why.
    bool isRunning() const { return m_port != 0; }
    QString error() const { return m_error; }
    quint16 port() const { return m_port; }

    // Every complete mail received so far, in the order of arrival.
    QList<ReceivedMail> mails() const;
    // The server's log: one line per login attempt, stored mail and fault played.
    QString log() const;

    // The raw mail decoded by Python's email package (tests/support/maildecode.py): from, to,
    // subject, date, messageId, contentType, charset, transferEncoding, priority, cc, bcc,
    // receipt, body (text), defects. An empty object when decoding failed.
    static QJsonObject decode(const ReceivedMail &mail);

    // A port on 127.0.0.1 where nothing listens (taken and released again).
    static quint16 closedPort();

private:
    QTemporaryDir m_folder;
    QProcess m_process;
    quint16 m_port = 0;
    QString m_error;
};

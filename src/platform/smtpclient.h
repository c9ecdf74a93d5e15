#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

enum class SmtpAuth { None, Login };

// How the connection is protected: not at all, STARTTLS after the greeting (required: the mail
// is never sent in plain text when the server does not offer it), or TLS from the first byte.
enum class SmtpSecurity { None, StartTls, Tls };

// Limits for one mail: reaching the server (TCP and TLS handshake), the longest silence of the
// server while a reply is awaited or data flows, and the whole exchange.
struct SmtpTimeouts {
    std::chrono::seconds connect{10};
    std::chrono::seconds stall{30};
    std::chrono::seconds total{60};
};

// One mail as it goes to the server: where to, how to log in, the envelope and the complete
// RFC 5322 message (headers, empty line, body; CR LF line ends).
struct SmtpMessage {
    quint64 id = 0; // given by SmtpClient::enqueue
    QString server;
    int port = 25;
    SmtpSecurity security = SmtpSecurity::None;
    SmtpAuth auth = SmtpAuth::None;
    QByteArray user;              // used only with SmtpAuth::Login
    QByteArray password;          // used only with SmtpAuth::Login
    QByteArray envelopeFrom;      // bare address, no angle brackets
    QList<QByteArray> recipients; // bare addresses
    QByteArray content;
};

// Sends mail over SMTP on a worker thread of its own, one mail after another in the order
// queued, so the user-interface thread never waits for a server. Each mail's end is reported by
// `finished` on the thread that owns the client. Over TLS the server's certificate is always
// verified, host name included, against the system's trust store and, when the environment
// variable ZOTOWL_MAIL_CAFILE names a PEM file, the authorities in that file as well.
class SmtpClient final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SmtpClient)

public:
    explicit SmtpClient(QObject *parent = nullptr);
    // Abandons whatever is still queued; call shutdown first to give it a chance.
    ~SmtpClient() override;

    // The environment variable naming an extra file of trusted certificate authorities.
    static constexpr const char *CaFileVariable = "ZOTOWL_MAIL_CAFILE";

    void setTimeouts(const SmtpTimeouts &timeouts);
    // A PEM file of authorities trusted besides the system's; empty for the system's alone.
    // Starts as the file named by ZOTOWL_MAIL_CAFILE.
    void setExtraCaFile(const QString &path);

    // Queues a mail and returns its id (never 0). After shutdown nothing is queued and 0 is returned.
    quint64 enqueue(SmtpMessage message);

    // Stops taking mail, waits up to `wait` for the queue to empty, then abandons the rest,
    // cutting off a mail still in progress. Returns the mails that were not sent.
    QList<SmtpMessage> shutdown(std::chrono::milliseconds wait = std::chrono::seconds(5));

signals:
    // ok false: `reason` holds the error and, when the server gave one, its last reply.
    void finished(quint64 id, bool ok, const QString &reason);

private:
    void run();
    // Sends one mail; returns an empty reason on success, or nothing when it was cut off.
    std::optional<QString> transfer(const SmtpMessage &message, const SmtpTimeouts &timeouts,
                                    const QByteArray &caFile);

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<SmtpMessage> m_queue;
    std::optional<SmtpMessage> m_current;
    quint64 m_nextId = 1;
    bool m_closing = false;
    std::atomic<bool> m_abort = false;
    SmtpTimeouts m_timeouts;
    QByteArray m_caFile;
    std::thread m_worker;
};

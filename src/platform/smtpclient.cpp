#include "platform/smtpclient.h"

#include "platform/curlfailure.h"
#include <QFile>
#include <QMetaObject>

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

void initialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Refuses what could break out of an SMTP command line or a URL.
bool hasControlCharacters(const QByteArray &text) {
    for (const char c : text) {
        if (quint8(c) < 0x20 || quint8(c) == 0x7F)
            return true;
    }
    return false;
}

struct Upload {
    const QByteArray *data;
    qsizetype position = 0;
};

size_t readUpload(char *buffer, size_t size, size_t count, void *userData) {
    auto *upload = static_cast<Upload *>(userData);
    const qsizetype left = upload->data->size() - upload->position;
    const qsizetype chunk = std::min<qsizetype>(left, qsizetype(size * count));
    std::memcpy(buffer, upload->data->constData() + upload->position, size_t(chunk));
    upload->position += chunk;
    return size_t(chunk);
}

// The server's last refusal (a 4xx or 5xx reply), kept to tell the user why a mail failed.
int recordReply(CURL *, curl_infotype type, char *data, size_t size, void *userData) {
    if (type != CURLINFO_HEADER_IN)
        return 0;
    const QByteArray line = QByteArray(data, qsizetype(size)).trimmed();
    if (line.size() >= 3 && (line[0] == '4' || line[0] == '5'))
        *static_cast<QByteArray *>(userData) = line;
    return 0;
}

int checkAbort(void *userData, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<std::atomic<bool> *>(userData)->load() ? 1 : 0;
}

// The reason of a failure in the user's words, then libcurl's detail and the server's own refusal.
QString failureText(CURLcode rc, const char *detail, const QByteArray &serverReply) {
    QString text = curlFailureHeadline(rc, CurlPeer::MailServer) + QLatin1Char('\n') + curlFailureDetail(rc, detail);
    if (!serverReply.isEmpty())
        text += QStringLiteral(" (") + QString::fromUtf8(serverReply) + QLatin1Char(')');
    return text;
}

struct CurlDeleter {
    void operator()(CURL *curl) const { curl_easy_cleanup(curl); }
};
struct ListDeleter {
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};

} // namespace

SmtpClient::SmtpClient(QObject *parent)
    : QObject(parent), m_caFile(QFile::encodeName(qEnvironmentVariable(CaFileVariable))) {
    initialiseCurlOnce();
    m_worker = std::thread([this] { run(); });
}

SmtpClient::~SmtpClient() {
    shutdown(std::chrono::milliseconds(0));
}

void SmtpClient::setTimeouts(const SmtpTimeouts &timeouts) {
    const std::lock_guard lock(m_mutex);
    m_timeouts = timeouts;
}

void SmtpClient::setExtraCaFile(const QString &path) {
    const std::lock_guard lock(m_mutex);
    m_caFile = QFile::encodeName(path);
}

quint64 SmtpClient::enqueue(SmtpMessage message) {
    const std::lock_guard lock(m_mutex);
    if (m_closing)
        return 0;
    message.id = m_nextId++;
    const quint64 id = message.id;
    m_queue.push_back(std::move(message));
    m_wake.notify_all();
    return id;
}

QList<SmtpMessage> SmtpClient::shutdown(std::chrono::milliseconds wait) {
    {
        std::unique_lock lock(m_mutex);
        if (!m_worker.joinable())
            return {};
        m_closing = true;
        m_wake.notify_all();
        m_idle.wait_for(lock, wait, [this] { return m_queue.empty() && !m_current; });
        m_abort = true;
        m_wake.notify_all();
    }
    m_worker.join();
    QList<SmtpMessage> lost;
    if (m_current)
        lost.append(std::move(*m_current));
    m_current.reset();
    for (SmtpMessage &message : m_queue)
        lost.append(std::move(message));
    m_queue.clear();
    return lost;
}

void SmtpClient::run() {
    for (;;) {
        SmtpMessage message;
        SmtpTimeouts timeouts;
        QByteArray caFile;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_abort || m_closing || !m_queue.empty(); });
            if (m_abort || m_queue.empty())
                return;
            m_current = std::move(m_queue.front());
            m_queue.pop_front();
            message = *m_current;
            timeouts = m_timeouts;
            caFile = m_caFile;
        }
        const std::optional<QString> failure = transfer(message, timeouts, caFile);
        {
            const std::lock_guard lock(m_mutex);
            // A mail cut off by shutdown stays current, so shutdown returns it as not sent.
            if (failure)
                m_current.reset();
            m_idle.notify_all();
        }
        if (!failure)
            return;
        const quint64 id = message.id;
        const bool ok = failure->isEmpty();
        QMetaObject::invokeMethod(
            this, [this, id, ok, reason = *failure] { emit finished(id, ok, reason); }, Qt::QueuedConnection);
    }
}

std::optional<QString> SmtpClient::transfer(const SmtpMessage &message, const SmtpTimeouts &timeouts,
                                            const QByteArray &caFile) {
    if (message.server.trimmed().isEmpty())
        return QStringLiteral("No SMTP server given");
    if (message.port < 1 || message.port > 65535)
        return QStringLiteral("Invalid SMTP port %1").arg(message.port);
    if (message.recipients.isEmpty())
        return QStringLiteral("No recipient given");
    const QByteArray host = message.server.trimmed().toUtf8();
    if (hasControlCharacters(host) || host.contains('/') || host.contains(' '))
        return QStringLiteral("Invalid SMTP server name: %1").arg(message.server);
    if (hasControlCharacters(message.envelopeFrom))
        return QStringLiteral("Invalid sender address");
    for (const QByteArray &recipient : message.recipients) {
        if (hasControlCharacters(recipient))
            return QStringLiteral("Invalid recipient address");
    }

    const std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl)
        return QStringLiteral("Could not start the SMTP client");
    std::unique_ptr<curl_slist, ListDeleter> recipientList;
    for (const QByteArray &recipient : message.recipients) {
        curl_slist *grown = curl_slist_append(recipientList.get(), QByteArray('<' + recipient + '>').constData());
        if (!grown)
            return QStringLiteral("Out of memory");
        recipientList.release();
        recipientList.reset(grown);
    }

    const bool literalIpv6 = host.contains(':');
    const QByteArray scheme = message.security == SmtpSecurity::Tls ? "smtps://" : "smtp://";
    const QByteArray url = scheme + (literalIpv6 ? '[' + host + ']' : host) + ':' + QByteArray::number(message.port);
    const QByteArray from = '<' + message.envelopeFrom + '>';
    Upload upload{&message.content};
    QByteArray lastRefusal;
    char errorText[CURL_ERROR_SIZE] = {};

    CURL *c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    if (message.security != SmtpSecurity::None) {
        // Never falls back to plain text: without TLS the exchange ends before any login or mail.
        curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
        // Replaces the system's bundle file; the system's certificate folder stays trusted.
        if (!caFile.isEmpty())
            curl_easy_setopt(c, CURLOPT_CAINFO, caFile.constData());
    }
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipientList.get());
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, readUpload);
    curl_easy_setopt(c, CURLOPT_READDATA, &upload);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, long(timeouts.connect.count()));
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(timeouts.stall.count()));
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, long(timeouts.stall.count()));
    curl_easy_setopt(c, CURLOPT_TIMEOUT, long(timeouts.total.count()));
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L); // feeds recordReply; nothing is printed
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, recordReply);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, &lastRefusal);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, checkAbort);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &m_abort);
    if (message.auth == SmtpAuth::Login) {
        curl_easy_setopt(c, CURLOPT_USERNAME, message.user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, message.password.constData());
        // Without it libcurl prefers AUTH PLAIN.
        curl_easy_setopt(c, CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN");
    }

    const CURLcode rc = curl_easy_perform(c);
    if (rc == CURLE_OK)
        return QString();
    if (rc == CURLE_ABORTED_BY_CALLBACK && m_abort)
        return std::nullopt;
    return failureText(rc, errorText, lastRefusal);
}

#include "platform/httppostclient.h"

#include "platform/smtpclient.h"

#include <QFile>
#include <QMetaObject>
#include <QUrl>

#include <curl/curl.h>

#include <memory>

namespace {

void initialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

size_t discardBody(char *, size_t size, size_t count, void *) {
    return size * count;
}

// Keeps the Retry-After header's seconds (its date form counts as none).
size_t readHeader(char *buffer, size_t size, size_t count, void *userData) {
    const QByteArray line = QByteArray(buffer, qsizetype(size * count)).trimmed();
    const qsizetype colon = line.indexOf(':');
    if (colon > 0 && line.left(colon).trimmed().compare("retry-after", Qt::CaseInsensitive) == 0) {
        bool ok = false;
        const int seconds = line.mid(colon + 1).trimmed().toInt(&ok);
        if (ok && seconds >= 0)
            *static_cast<int *>(userData) = seconds;
    }
    return size * count;
}

int checkAbort(void *userData, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<std::atomic<bool> *>(userData)->load() ? 1 : 0;
}

QString failureText(CURLcode rc, const char *detail) {
    QString headline;
    switch (rc) {
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
        headline = QStringLiteral("証明書を確認できません");
        break;
    case CURLE_OPERATION_TIMEDOUT:
        headline = QStringLiteral("応答がありません");
        break;
    case CURLE_COULDNT_RESOLVE_HOST:
        headline = QStringLiteral("送信先が見つかりません");
        break;
    case CURLE_COULDNT_CONNECT:
        headline = QStringLiteral("接続できません");
        break;
    default:
        headline = QStringLiteral("接続が途中で切れました");
        break;
    }
    return headline + QStringLiteral(": ") + QString::fromUtf8(detail[0] ? detail : curl_easy_strerror(rc));
}

struct CurlDeleter {
    void operator()(CURL *curl) const { curl_easy_cleanup(curl); }
};
struct ListDeleter {
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};

} // namespace

HttpPostClient::HttpPostClient(QObject *parent)
    : QObject(parent), m_caFile(QFile::encodeName(qEnvironmentVariable(SmtpClient::CaFileVariable))) {
    initialiseCurlOnce();
    m_worker = std::thread([this] { run(); });
}

HttpPostClient::~HttpPostClient() {
    {
        const std::lock_guard lock(m_mutex);
        m_closing = true;
        m_abort = true;
        m_wake.notify_all();
    }
    m_worker.join();
}

void HttpPostClient::setTimeout(std::chrono::milliseconds timeout) {
    const std::lock_guard lock(m_mutex);
    m_timeout = timeout;
}

void HttpPostClient::setExtraCaFile(const QString &path) {
    const std::lock_guard lock(m_mutex);
    m_caFile = QFile::encodeName(path);
}

quint64 HttpPostClient::post(const QByteArray &url, const QByteArray &body) {
    const std::lock_guard lock(m_mutex);
    const quint64 id = m_nextId++;
    m_queue.push_back({id, url, body});
    m_wake.notify_all();
    return id;
}

QString HttpPostClient::urlProblem(const QString &url) {
    const QUrl parsed(url, QUrl::StrictMode);
    if (url.trimmed().isEmpty())
        return QStringLiteral("URLが空です");
    if (!parsed.isValid() || parsed.host().isEmpty())
        return QStringLiteral("URLとして読めません: %1").arg(url);
    if (parsed.scheme() != QLatin1String("http") && parsed.scheme() != QLatin1String("https"))
        return QStringLiteral("http または https のURLではありません: %1").arg(url);
    return QString();
}

void HttpPostClient::run() {
    for (;;) {
        HttpPostRequest request;
        std::chrono::milliseconds timeout;
        QByteArray caFile;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_closing || !m_queue.empty(); });
            if (m_closing)
                return;
            request = std::move(m_queue.front());
            m_queue.pop_front();
            timeout = m_timeout;
            caFile = m_caFile;
        }
        const HttpPostResult result = transfer(request, timeout, caFile);
        if (m_abort)
            return;
        QMetaObject::invokeMethod(this, [this, result] { emit finished(result); }, Qt::QueuedConnection);
    }
}

HttpPostResult HttpPostClient::transfer(const HttpPostRequest &request, std::chrono::milliseconds timeout,
                                        const QByteArray &caFile) {
    HttpPostResult result;
    result.id = request.id;
    const QString problem = urlProblem(QString::fromUtf8(request.url));
    if (!problem.isEmpty()) {
        result.error = problem;
        return result;
    }
    const std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) {
        result.error = QStringLiteral("HTTPクライアントを開始できません");
        return result;
    }
    std::unique_ptr<curl_slist, ListDeleter> headers(
        curl_slist_append(nullptr, "Content-Type: application/json"));
    char errorText[CURL_ERROR_SIZE] = {};
    CURL *c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, request.url.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    // Replaces the system's bundle file; the system's certificate folder stays trusted.
    if (!caFile.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, caFile.constData());
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.constData());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, long(request.body.size()));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, discardBody);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, readHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &result.retryAfterSeconds);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(timeout.count()));
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, checkAbort);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &m_abort);
    // A receiver found through a proxy variable would not be the one configured.
    curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
    const CURLcode rc = curl_easy_perform(c);
    if (rc != CURLE_OK) {
        result.retryAfterSeconds = -1;
        result.error = failureText(rc, errorText);
        return result;
    }
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    result.status = int(status);
    return result;
}

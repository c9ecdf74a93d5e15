/*
 * Sends HTTP POSTs from one worker thread. post() queues a request under the mutex and wakes the
 * worker; run() takes requests in order, copies the settings, calls transfer(), and hands each
 * result back through a queued call that emits finished on the client's thread. libcurl's header
 * and body callbacks fill an Answer with the Retry-After value and the start of the body. The
 * destructor sets m_closing and m_abort, which end the loop and cut a running transfer through the
 * progress callback.
 */
#include "platform/httppostclient.h"

#include "platform/curlfailure.h"
#include "platform/maskedurl.h"
#include "platform/smtpclient.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QTimeZone>
#include <QMetaObject>
#include <QUrl>

#include <curl/curl.h>

#include <algorithm>
#include <limits>
#include <memory>

namespace {

// curl_global_init must run before any handle is made and is not thread-safe; call_once runs it
// once however many clients are built.
void initialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// What the receiver answered, kept while the answer arrives. A redirect followed starts afresh.
struct Answer {
    int retryAfterSeconds = -1;
    QByteArray excerpt;
};

// Keeps at most AnswerExcerptBytes of the body but reports every byte as taken, since a shorter
// return makes libcurl fail the transfer. E.g. with 180 bytes kept and a 64-byte chunk, 20 are
// appended and 64 returned.
size_t keepExcerpt(char *buffer, size_t size, size_t count, void *userData) {
    QByteArray &excerpt = static_cast<Answer *>(userData)->excerpt;
    const qsizetype room = HttpPostResult::AnswerExcerptBytes - excerpt.size();
    if (room > 0)
        excerpt.append(buffer, std::min(room, qsizetype(size * count)));
    return size * count;
}

// Retry-After in seconds or as an HTTP date; a date gone by and a negative number ask for no wait.
int retryAfterSeconds(const QByteArray &value) {
    bool ok = false;
    const int seconds = value.toInt(&ok);
    if (ok)
        return std::max(seconds, 0);
    // The HTTP date form, "Sun, 06 Nov 1994 08:49:37 GMT", always in English and in UTC.
    const QDateTime read =
        QLocale::c().toDateTime(QString::fromLatin1(value), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"));
    if (!read.isValid())
        return -1;
    const QDateTime when(read.date(), read.time(), QTimeZone::utc());
    // Seconds from now until the date, clamped: a past date gives 0, and a far one stops at the
    // int maximum instead of overflowing.
    return int(std::clamp<qint64>(QDateTime::currentDateTimeUtc().secsTo(when), 0, std::numeric_limits<int>::max()));
}

size_t readHeader(char *buffer, size_t size, size_t count, void *userData) {
    Answer &answer = *static_cast<Answer *>(userData);
    const QByteArray line = QByteArray(buffer, qsizetype(size * count)).trimmed();
    // Each status line starts a new response, as after a followed redirect, so the earlier
    // response's Retry-After and excerpt are dropped.
    if (line.startsWith("HTTP/")) {
        answer = Answer();
        return size * count;
    }
    const qsizetype colon = line.indexOf(':');
    // colon > 0 skips lines with no header name, such as the blank line that ends the headers.
    if (colon > 0 && line.left(colon).trimmed().compare("retry-after", Qt::CaseInsensitive) == 0)
        answer.retryAfterSeconds = retryAfterSeconds(line.mid(colon + 1).trimmed());
    return size * count;
}

// The answer's words fit for a log line: line breaks and tabs as spaces, other control and
// format characters (escape sequences, direction overrides) left out.
QString excerptText(const QByteArray &excerpt) {
    QString text;
    for (const QChar c : QString::fromUtf8(excerpt)) {
        if (c == u'\n' || c == u'\r' || c == u'\t')
            text += u' ';
        else if (c.category() != QChar::Other_Control && c.category() != QChar::Other_Format)
            text += c;
    }
    return text.simplified();
}

// libcurl calls this during the transfer because NOPROGRESS is 0; a nonzero return makes
// curl_easy_perform stop with CURLE_ABORTED_BY_CALLBACK.
int checkAbort(void *userData, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<std::atomic<bool> *>(userData)->load() ? 1 : 0;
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
    // m_worker is declared last, so every member the thread reads exists before it starts.
    m_worker = std::thread([this] { run(); });
}

HttpPostClient::~HttpPostClient() {
    {
        const std::lock_guard lock(m_mutex);
        // m_closing ends the wait and leaves queued requests unsent; m_abort cuts a transfer in
        // progress. The join must come before the members are destroyed, because the worker uses
        // them.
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
        return QStringLiteral("URLとして読めません: %1").arg(maskedUrl(url));
    if (parsed.scheme() != QLatin1String("http") && parsed.scheme() != QLatin1String("https"))
        return QStringLiteral("http または https のURLではありません: %1").arg(maskedUrl(url));
    return QString();
}

void HttpPostClient::run() {
    for (;;) {
        HttpPostRequest request;
        std::chrono::milliseconds timeout;
        QByteArray caFile;
        {
            std::unique_lock lock(m_mutex);
            // The predicate guards against spurious wake-ups.
            m_wake.wait(lock, [this] { return m_closing || !m_queue.empty(); });
            if (m_closing)
                return;
            request = std::move(m_queue.front());
            m_queue.pop_front();
            // Settings are copied under the lock, so a change applies from the next request
            // without racing the running one.
            timeout = m_timeout;
            caFile = m_caFile;
        }
        const HttpPostResult result = transfer(request, timeout, caFile);
        // After an abort the client is being destroyed, so no result is posted back to it.
        if (m_abort)
            return;
        // The queued call runs on the thread that owns this object; result is captured by value
        // because the loop's copy goes away.
        QMetaObject::invokeMethod(this, [this, result] { emit finished(result); }, Qt::QueuedConnection);
    }
}

HttpPostResult HttpPostClient::transfer(const HttpPostRequest &request, std::chrono::milliseconds timeout,
                                        const QByteArray &caFile) {
    HttpPostResult result;
    result.id = request.id;
    // A bad URL ends here as a result with an error and status 0, without reaching libcurl.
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
    // A receiver that moved keeps getting the POST, within the URL's own scheme.
    const QByteArray scheme = request.url.left(request.url.indexOf(':')).toLower();
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, MaxRedirects);
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, scheme.constData());
    // Without this, libcurl turns the POST into a GET on 301, 302 and 303.
    curl_easy_setopt(c, CURLOPT_POSTREDIR, long(CURL_REDIR_POST_ALL));
    Answer answer;
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, keepExcerpt);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &answer);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, readHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &answer);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(timeout.count()));
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, checkAbort);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &m_abort);
    // A receiver found through a proxy variable would not be the one configured.
    curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
    const CURLcode rc = curl_easy_perform(c);
    long status = 0;
    // Read even on failure: a refused redirect still carries the 3xx status that was received.
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    if (rc != CURLE_OK) {
        result.error =
            curlFailureHeadline(rc, CurlPeer::AlertReceiver) + QStringLiteral(": ") + curlFailureDetail(rc, errorText);
        // A redirect not followed is the receiver's answer, not a missing one.
        if (rc == CURLE_TOO_MANY_REDIRECTS || (rc == CURLE_UNSUPPORTED_PROTOCOL && status >= 300 && status < 400))
            result.status = int(status);
        return result;
    }
    result.status = int(status);
    result.retryAfterSeconds = answer.retryAfterSeconds;
    result.answerExcerpt = excerptText(answer.excerpt);
    return result;
}

#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

// One HTTP POST as it goes out: where to and the JSON body.
struct HttpPostRequest {
    quint64 id = 0; // given by HttpPostClient::post
    QByteArray url;
    QByteArray body;
};

// How one POST ended. status 0: no answer (no connection, time-out, connection cut), with the
// reason in `error`; otherwise the answer's status code (a redirect not followed: its status, with
// the reason in `error`).
struct HttpPostResult {
    static constexpr qsizetype AnswerExcerptBytes = 200;

    quint64 id = 0;
    int status = 0;
    QString error;
    int retryAfterSeconds = -1; // the answer's Retry-After in seconds (0 for a date gone by), -1 when it gave none
    QString answerExcerpt;      // the answer body's first AnswerExcerptBytes bytes, control characters removed
};

// Posts JSON bodies over HTTP or HTTPS on a worker thread of its own, one after another in the
// order given, so the user-interface thread never waits for a receiver. Each end is reported by
// `finished` on the thread that owns the client. Over HTTPS the certificate is always verified,
// host name included, against the system's trust store and the extra authorities of the mail
// client's CA-file variable (SmtpClient::CaFileVariable). Redirects are followed, the POST and its
// body kept, up to MaxRedirects times and only within the URL's own scheme (never from HTTPS to
// HTTP); beyond that the redirect is the answer, with the reason.
class HttpPostClient final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HttpPostClient)

public:
    static constexpr long MaxRedirects = 3;

    explicit HttpPostClient(QObject *parent = nullptr);
    // Cuts off a POST still in progress and forgets the rest.
    ~HttpPostClient() override;

    // The longest a single POST may take, connection included.
    void setTimeout(std::chrono::milliseconds timeout);
    void setExtraCaFile(const QString &path);

    // Queues a POST and returns its id (never 0).
    quint64 post(const QByteArray &url, const QByteArray &body);

    // Why the text is not an http or https URL this client can post to, or empty when it is.
    static QString urlProblem(const QString &url);

signals:
    void finished(const HttpPostResult &result);

private:
    void run();
    HttpPostResult transfer(const HttpPostRequest &request, std::chrono::milliseconds timeout,
                            const QByteArray &caFile);

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<HttpPostRequest> m_queue;
    quint64 m_nextId = 1;
    bool m_closing = false;
    std::atomic<bool> m_abort = false;
    std::chrono::milliseconds m_timeout{10000};
    QByteArray m_caFile;
    std::thread m_worker;
};

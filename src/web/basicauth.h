#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>

#include <functional>

// How many failed attempts an address may make, and for how long it is then refused.
struct AuthPolicy {
    int attempts = 5; // failures within windowMs that lock an address out
    int windowMs = 60000;
    int lockoutMs = 60000;     // how long a locked-out address is refused without a check
    int cacheMs = 60000;       // a password found right is believed this long without bcrypt again
    int logIntervalMs = 60000; // an address's failures are told at most this often
};

// Basic authentication against bcrypt hashes. A check that needs bcrypt (tens of milliseconds by
// design) runs on a worker thread, one at a time, and its verdict comes back on this object's
// thread; a password found right is remembered for AuthPolicy::cacheMs, so a scrape every 15 s
// costs one bcrypt a minute. A user not in the list costs a bcrypt as well, so the time of the
// answer does not tell which names exist.
class BasicAuthenticator final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BasicAuthenticator)

public:
    enum class Verdict {
        Allowed,
        Refused,   // no, or wrong, credentials: ask again (401)
        LockedOut, // too many failures from this address: refused without a check (429)
    };

    explicit BasicAuthenticator(const AuthPolicy &policy = AuthPolicy(), QObject *parent = nullptr);
    ~BasicAuthenticator() override;

    // The users (name → bcrypt hash); none: every request is allowed. What was remembered of the
    // earlier list is forgotten.
    void setUsers(const QMap<QString, QByteArray> &users);
    bool enabled() const { return !m_users.isEmpty(); }

    // Checks the Authorization header `authorization` of a request from `peer`. `done` is called
    // on this object's thread, at once when no bcrypt is needed, and not at all once `context` is
    // gone.
    void check(const QHostAddress &peer, const QByteArray &authorization, QObject *context,
               const std::function<void(Verdict)> &done);

    // Counts a failure found elsewhere (a client certificate refused), as a wrong password is.
    void recordFailure(const QHostAddress &peer, const QString &what);

    // Failed attempts since the start (locked-out requests included).
    quint64 failures() const { return m_failures; }

signals:
    // A failure worth a log line: the first from `peer` in AuthPolicy::logIntervalMs. `what` names
    // the user or the reason; `attempts` counts the failures since the last one told.
    void failureToTell(const QString &peer, const QString &what, int attempts);

private:
    struct Address {
        QList<qint64> failures; // times within the window
        qint64 lockedUntil = -1;
        qint64 toldAt = -1;
        int untold = 0;
    };

    void forgetOld(qint64 now);

    AuthPolicy m_policy;
    QMap<QString, QByteArray> m_users;
    QByteArray m_standInHash;             // checked for unknown names
    QHash<QByteArray, qint64> m_believed; // digest of a right Authorization value → until when
    QHash<QString, Address> m_addresses;
    quint64 m_failures = 0;
    quint64 m_generation = 0; // moves with each user list, so a late verdict of an old one is not kept
    QElapsedTimer m_clock;
    QThreadPool m_pool; // declared last, so it goes first, waiting for a running check
};

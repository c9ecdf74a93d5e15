/*
 * Decides Basic-authentication requests against a map of user names to bcrypt hashes. check
 * answers at once when auth is off, the header is cached as right, the address is locked out, or
 * the header cannot be read. Otherwise it runs bcrypt on a one-thread pool and posts the verdict
 * back to this object's thread. recordFailure keeps failure times, lockouts and log throttling per
 * address, and forgetOld prunes all of that on each check. A generation number, bumped by
 * setUsers, makes results from an earlier user list count for nothing.
 */
#include "web/basicauth.h"

#include "web/webconfig.h"

#include <QCryptographicHash>
#include <QMetaObject>

#include <crypt.h>

#include <cstring>

#include <memory>

namespace {

// Splits "Basic base64(user:password)"; false when the value is no such thing.
bool credentialsOf(const QByteArray &authorization, QString *user, QByteArray *password) {
    const qsizetype blank = authorization.indexOf(' ');
    // A blank at index 0 or none at all fails. The scheme word is compared without regard to case.
    if (blank <= 0 || authorization.left(blank).compare("Basic", Qt::CaseInsensitive) != 0)
        return false;
    const auto result =
        QByteArray::fromBase64Encoding(authorization.mid(blank + 1).trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return false;
    const QByteArray &decoded = result.decoded;
    // The split is at the first colon, so the password may itself contain colons.
    const qsizetype colon = decoded.indexOf(':');
    if (colon < 0)
        return false;
    *user = QString::fromUtf8(decoded.left(colon));
    *password = decoded.mid(colon + 1);
    return true;
}

// Equal bytes, compared in a time that does not depend on where they differ.
bool sameInConstantTime(const char *a, const QByteArray &b) {
    // Different lengths return at once. Otherwise every byte is XORed and the differences are ORed
    // together, with no early exit.
    const size_t length = std::strlen(a);
    if (length != size_t(b.size()))
        return false;
    unsigned char difference = 0;
    for (size_t i = 0; i < length; ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

// The system's bcrypt: does `password` give `hash`?
bool bcryptMatches(const QByteArray &password, const QByteArray &hash) {
    // A NUL byte would cut the C string that crypt_rn reads, so such a password fails outright.
    if (password.contains('\0'))
        return false;
    auto data = std::make_unique<crypt_data>();
    const char *result = crypt_rn(password.constData(), hash.constData(), data.get(), sizeof(crypt_data));
    // A null result from crypt_rn counts as no match.
    return result && sameInConstantTime(result, hash);
}

// A hash of an unknown password at the lowest accepted cost, checked for names not in the list.
QByteArray standInHash() {
    char salt[CRYPT_GENSALT_OUTPUT_SIZE];
    // The salt uses the "$2b$" prefix at MinimumBcryptCost. If making it fails, the hash is empty.
    if (!crypt_gensalt_rn("$2b$", MinimumBcryptCost, nullptr, 0, salt, sizeof salt))
        return {};
    auto data = std::make_unique<crypt_data>();
    const char *result = crypt_rn("", salt, data.get(), sizeof(crypt_data));
    return result ? QByteArray(result) : QByteArray();
}

} // namespace

BasicAuthenticator::BasicAuthenticator(const AuthPolicy &policy, QObject *parent) : QObject(parent), m_policy(policy) {
    // All times here are milliseconds since this start. With one thread, bcrypt checks run one
    // after another.
    m_clock.start();
    m_pool.setMaxThreadCount(1);
}

BasicAuthenticator::~BasicAuthenticator() {
    // Waits for a running check to finish before the members it uses are destroyed.
    m_pool.waitForDone();
}

void BasicAuthenticator::setUsers(const QMap<QString, QByteArray> &users) {
    m_users = users;
    m_believed.clear();
    ++m_generation;
    if (!m_users.isEmpty() && m_standInHash.isEmpty())
        m_standInHash = standInHash();
}

void BasicAuthenticator::check(const QHostAddress &peer, const QByteArray &authorization, QObject *context,
                               const std::function<void(Verdict)> &done) {
    if (!enabled()) {
        // No users means authentication is off.
        done(Verdict::Allowed);
        return;
    }
    const qint64 now = m_clock.elapsed();
    forgetOld(now);
    // Credentials already found right are no guess: a lockout others caused does not stop them.
    const QByteArray digest = QCryptographicHash::hash(authorization, QCryptographicHash::Sha256);
    // The default of -1 is never above now, which is never negative, so unknown digests fall
    // through.
    if (!authorization.isEmpty() && m_believed.value(digest, -1) > now) {
        done(Verdict::Allowed);
        return;
    }
    const auto address = m_addresses.constFind(peer.toString());
    // A locked-out address is refused without bcrypt, but the attempt still counts as a failure.
    if (address != m_addresses.cend() && address->lockedUntil > now) {
        recordFailure(peer, QStringLiteral("締め出し中"));
        done(Verdict::LockedOut);
        return;
    }
    QString user;
    QByteArray password;
    if (authorization.isEmpty() || !credentialsOf(authorization, &user, &password)) {
        // No credentials yet is how a browser starts; only a wrong password counts as an attempt.
        if (!authorization.isEmpty())
            recordFailure(peer, QStringLiteral("読めない資格情報"));
        done(Verdict::Refused);
        return;
    }
    const bool known = m_users.contains(user);
    const QByteArray hash = known ? m_users.value(user) : m_standInHash;
    const quint64 generation = m_generation;
    QPointer<QObject> receiver(context);
    // Everything is captured by value for the pool thread. The verdict comes back through a queued
    // call.
    m_pool.start([this, known, password, hash, generation, peer, user, digest, receiver, done] {
        const bool right = bcryptMatches(password, hash) && known;
        QMetaObject::invokeMethod(
            this,
            [this, right, generation, peer, user, digest, receiver, done] {
                // If the user list changed meanwhile, nothing is cached or counted, and the caller
                // gets Refused.
                const bool current = generation == m_generation;
                if (right && current)
                    m_believed.insert(digest, m_clock.elapsed() + m_policy.cacheMs);
                else if (current)
                    recordFailure(peer, QStringLiteral("ユーザー ") + user);
                // The QPointer is null once `context` is destroyed, so `done` is skipped.
                if (receiver)
                    done(right && current ? Verdict::Allowed : Verdict::Refused);
            },
            Qt::QueuedConnection);
    });
}

void BasicAuthenticator::recordFailure(const QHostAddress &peer, const QString &what) {
    const qint64 now = m_clock.elapsed();
    ++m_failures;
    Address &address = m_addresses[peer.toString()];
    ++address.untold;
    // Failure times are kept only while the address is not locked. With attempts 5 and lockoutMs
    // 60000, a fifth failure at 10000 ms locks the address until 70000 ms and clears the list.
    if (address.lockedUntil <= now) {
        address.failures.append(now);
        if (address.failures.size() >= m_policy.attempts) {
            address.lockedUntil = now + m_policy.lockoutMs;
            address.failures.clear();
        }
    }
    // The first failure is told at once (toldAt is -1); after that, at most once per
    // logIntervalMs, carrying the count gathered since.
    if (address.toldAt < 0 || now - address.toldAt >= m_policy.logIntervalMs) {
        emit failureToTell(peer.toString(), what, address.untold);
        address.toldAt = now;
        address.untold = 0;
    }
}

void BasicAuthenticator::forgetOld(qint64 now) {
    for (auto it = m_believed.begin(); it != m_believed.end();)
        it = it.value() <= now ? m_believed.erase(it) : std::next(it);
    for (auto it = m_addresses.begin(); it != m_addresses.end();) {
        Address &address = it.value();
        // Times were appended in order, so expired ones are removed from the front.
        while (!address.failures.isEmpty() && now - address.failures.constFirst() >= m_policy.windowMs)
            address.failures.removeFirst();
        // An address is dropped only when it has no recent failures, no running lockout and no
        // running log interval.
        const bool quiet = address.failures.isEmpty() && address.lockedUntil <= now &&
                           (address.toldAt < 0 || now - address.toldAt >= m_policy.logIntervalMs);
        it = quiet ? m_addresses.erase(it) : std::next(it);
    }
}

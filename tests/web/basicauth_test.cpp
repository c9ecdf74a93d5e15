/*
 * Tests BasicAuthenticator: parsing the Authorization header and checking it against a bcrypt
 * hash, a cache that answers a recently right password without hashing again, and per-address
 * lockout after repeated failures. It also covers the one failureToTell signal per address and
 * interval, and dropping a verdict whose context object is gone. checked() drives one asynchronous
 * check to its verdict and records whether the callback ran before check() returned, which tells a
 * cached or trivial answer from a bcrypt run.
 */
#include "tlsfixture.h"

#include "support/stationrig.h"
#include "web/basicauth.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include <optional>

using stationrig::waitUntil;
using tlsfixture::basic;
using Verdict = BasicAuthenticator::Verdict;

namespace {

// The peer used by every case that names no other address.
const QHostAddress Peer(QStringLiteral("192.0.2.7"));

struct Outcome {
    std::optional<Verdict> verdict;
    bool atOnce = false; // given before check() returned, without a bcrypt
};

// check() may call back at once or later from the event loop. returned is set only after check()
// comes back, so a callback that still sees it false was immediate. The loop runs for up to 5
// seconds; if no verdict arrives, verdict stays empty and the caller's EXPECT fails instead of
// hanging.
Outcome checked(BasicAuthenticator &auth, const QByteArray &authorization, const QHostAddress &peer = Peer) {
    Outcome outcome;
    QObject context;
    bool returned = false;
    auth.check(peer, authorization, &context, [&](Verdict verdict) {
        outcome.verdict = verdict;
        outcome.atOnce = !returned;
    });
    returned = true;
    waitUntil([&] { return outcome.verdict.has_value(); }, 5000);
    return outcome;
}

// The hash is computed once at cost 10 and reused, because each bcrypt is slow. Every call returns
// a new map with equal content, which lets a test call setUsers again with an unchanged list.
QMap<QString, QByteArray> users() {
    static const QByteArray hash = tlsfixture::bcrypt("s3cret", 10);
    return {{QStringLiteral("prometheus"), hash}};
}

} // namespace

TEST(BasicAuthenticator, CredentialsAreCheckedAgainstTheHash) {
    AuthPolicy policy;
    // Set high so the six failures below never cause a lockout that would change later verdicts.
    policy.attempts = 100;
    BasicAuthenticator auth(policy);
    auth.setUsers(users());
    const struct {
        const char *name;
        QByteArray authorization;
        Verdict verdict;
        quint64 failures; // counted so far
    } cases[] = {
        {"no credentials", {}, Verdict::Refused, 0},
        {"right ones", basic("prometheus", "s3cret"), Verdict::Allowed, 0},
        {"wrong password", basic("prometheus", "s3cre"), Verdict::Refused, 1},
        {"password with more after it", basic("prometheus", "s3cret2"), Verdict::Refused, 2},
        {"wrong user", basic("grafana", "s3cret"), Verdict::Refused, 3},
        {"another scheme", "Bearer " + QByteArray("prometheus:s3cret").toBase64(), Verdict::Refused, 4},
        {"not base64", "Basic !!!", Verdict::Refused, 5},
        {"no colon", "Basic " + QByteArray("prometheus").toBase64(), Verdict::Refused, 6},
        {"scheme in other case", "basic " + QByteArray("prometheus:s3cret").toBase64(), Verdict::Allowed, 6},
    };
    // All cases share one authenticator in order, so failures() accumulates. A missing header is
    // refused without counting. Each bad credential adds one, reaching 6 after "no colon", and the
    // lowercase scheme is accepted, leaving it at 6.
    for (const auto &c : cases) {
        const Outcome outcome = checked(auth, c.authorization);
        EXPECT_EQ(outcome.verdict, c.verdict) << c.name;
        EXPECT_EQ(auth.failures(), c.failures) << c.name;
    }
}

// With no users set the check is off: any credentials are allowed immediately, without a bcrypt
// run.
TEST(BasicAuthenticator, WithoutUsersEveryoneIsAllowed) {
    BasicAuthenticator auth;
    EXPECT_FALSE(auth.enabled());
    const Outcome outcome = checked(auth, basic("anyone", "anything"));
    EXPECT_EQ(outcome.verdict, Verdict::Allowed);
    EXPECT_TRUE(outcome.atOnce);
}

TEST(BasicAuthenticator, ARightPasswordIsBelievedForAWhileUntilTheUsersChange) {
    AuthPolicy policy;
    // Right passwords are remembered for 1000 ms. A first check needs bcrypt and so is not
    // immediate, and a repeat soon after is. After 1100 ms the entry has expired and bcrypt runs
    // again. Setting the users again clears the cache even when the list is unchanged.
    policy.cacheMs = 1000;
    BasicAuthenticator auth(policy);
    auth.setUsers(users());
    const QByteArray right = basic("prometheus", "s3cret");
    const struct {
        const char *name;
        int waitMs;    // before the check
        bool setUsers; // the list set again before the check
        bool atOnce;
    } cases[] = {
        {"first check", 0, false, false},           {"again soon", 0, false, true},
        {"after the while", 1100, false, false},    {"soon after that", 0, false, true},
        {"after the list changed", 0, true, false},
    };
    for (const auto &c : cases) {
        if (c.waitMs > 0)
            QTest::qWait(c.waitMs);
        if (c.setUsers)
            auth.setUsers(users());
        const Outcome outcome = checked(auth, right);
        EXPECT_EQ(outcome.verdict, Verdict::Allowed) << c.name;
        EXPECT_EQ(outcome.atOnce, c.atOnce) << c.name;
    }
}

TEST(BasicAuthenticator, AnAddressIsLockedOutAfterTooManyFailuresAndToldOncePerInterval) {
    AuthPolicy policy;
    policy.attempts = 3;
    policy.lockoutMs = 1000;
    BasicAuthenticator auth(policy);
    auth.setUsers(users());
    QSignalSpy told(&auth, &BasicAuthenticator::failureToTell);
    const QByteArray wrong = basic("prometheus", "guess");
    const QByteArray right = basic("prometheus", "s3cret");
    // The same credentials in other words (the scheme's case), so they are believed apart.
    const QByteArray believed = "basic " + QByteArray("prometheus:s3cret").toBase64();
    const QHostAddress other(QStringLiteral("192.0.2.8"));
    const struct {
        const char *name;
        QByteArray authorization;
        QHostAddress peer;
        int waitMs;
        Verdict verdict;
        int told; // log lines so far
    } cases[] = {
        {"first failure is told", wrong, Peer, 0, Verdict::Refused, 1},
        {"second is not", wrong, Peer, 0, Verdict::Refused, 1},
        {"right password in between", believed, Peer, 0, Verdict::Allowed, 1},
        {"third locks out", wrong, Peer, 0, Verdict::Refused, 1},
        {"right password while locked out", right, Peer, 0, Verdict::LockedOut, 1},
        {"right password found right before", believed, Peer, 0, Verdict::Allowed, 1},
        {"another address is not locked out", right, other, 0, Verdict::Allowed, 1},
        {"after the lockout", right, Peer, 1100, Verdict::Allowed, 1},
        {"another address's first failure is told", wrong, other, 0, Verdict::Refused, 2},
    };
    // Cases run in order against shared state. With attempts = 3, the third wrong password from
    // Peer locks it out for 1000 ms. A right password not yet in the cache then gets LockedOut,
    // while the lowercase-scheme form, allowed just before, is still answered from the cache.
    // failureToTell fires only for an address's first failure, so the count rises again only with
    // the other address.
    for (const auto &c : cases) {
        if (c.waitMs > 0)
            QTest::qWait(c.waitMs);
        EXPECT_EQ(checked(auth, c.authorization, c.peer).verdict, c.verdict) << c.name;
        EXPECT_EQ(told.size(), c.told) << c.name;
    }
    // The signal's arguments are the peer's address text and a label naming the user.
    EXPECT_EQ(told.at(0).at(0).toString(), Peer.toString());
    EXPECT_EQ(told.at(0).at(1).toString(), QStringLiteral("ユーザー prometheus"));
    EXPECT_EQ(auth.failures(), 5u); // three wrong, one locked out, one from the other address
}

TEST(BasicAuthenticator, AVerdictForAContextGoneIsNotDelivered) {
    BasicAuthenticator auth;
    auth.setUsers(users());
    bool delivered = false;
    {
        // The context is destroyed when this block ends, before bcrypt can finish. Waiting 500 ms
        // then shows the callback is not run once its context is gone.
        QObject context;
        auth.check(Peer, basic("prometheus", "s3cret"), &context, [&](Verdict) { delivered = true; });
    }
    QTest::qWait(500);
    EXPECT_FALSE(delivered);
}

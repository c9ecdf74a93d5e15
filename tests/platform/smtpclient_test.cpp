/*
 * Drives SmtpClient against SmtpServerFixture, a local SMTP server whose mails() hold each
 * accepted mail's envelope, raw bytes, authentication mechanism and TLS version. Mails go in
 * through enqueue, which returns an id, and each one comes back as a single finished signal
 * carrying that id, a success flag and a reason. The tests read those signals through a QSignalSpy
 * and compare them with the server's records and log. Mails are sent one at a time in enqueue
 * order, a failure does not stop the mails after it, and shutdown returns the mails it could not
 * send. Separate groups cover STARTTLS and implicit TLS with test certificates, and servers that
 * stay silent, close during DATA or answer busy.
 */
#include "platform/smtpclient.h"
#include "support/smtpserverfixture.h"
#include "support/testcertificates.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Waits for the client's reports, never for a fixed time; the limit only ends a test that would hang.
bool waitForReports(QSignalSpy &spy, int count) {
    // The limit is 90000 ms.
    return QTest::qWaitFor([&] { return spy.count() >= count; }, 90000);
}

SmtpMessage mailTo(quint16 port, const QList<QByteArray> &recipients, const QByteArray &subject) {
    SmtpMessage m;
    m.server = QStringLiteral("127.0.0.1");
    m.port = port;
    m.envelopeFrom = "station@example.jp";
    m.recipients = recipients;
    // The lone "." line would end the SMTP data phase if sent as it is; the tests compare the
    // received raw bytes with this content.
    m.content = "From: station@example.jp\r\nTo: a@example.jp\r\nSubject: " + subject +
                "\r\n\r\nfirst line\r\n.a line starting with a dot\r\n.\r\nlast line\r\n";
    return m;
}

struct Report {
    quint64 id;
    bool ok;
    QString reason;
};

Report reportAt(const QSignalSpy &spy, int i) {
    // Signal arguments come in this order: id, success flag, reason.
    return {spy.at(i).at(0).value<quint64>(), spy.at(i).at(1).toBool(), spy.at(i).at(2).toString()};
}

} // namespace

TEST(SmtpClient, DeliversEnvelopeRecipientsAndExactBytes) {
    SmtpServerFixture server;
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    SmtpClient client;
    QSignalSpy spy(&client, &SmtpClient::finished);

    const SmtpMessage message = mailTo(server.port(), {"a@example.jp", "b@example.jp"}, "one");
    const quint64 id = client.enqueue(message);
    // 0 is what enqueue returns once the client has shut down, so a real mail must get another
    // value.
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(waitForReports(spy, 1));
    const Report report = reportAt(spy, 0);
    EXPECT_EQ(report.id, id);
    EXPECT_TRUE(report.ok) << report.reason.toStdString();
    // A successful delivery reports an empty reason.
    EXPECT_TRUE(report.reason.isEmpty());

    const auto mails = server.mails();
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(mails[0].envelopeFrom, QStringLiteral("station@example.jp"));
    EXPECT_EQ(mails[0].recipients, QStringList({QStringLiteral("a@example.jp"), QStringLiteral("b@example.jp")}));
    // With no auth set, the client does not log in.
    EXPECT_TRUE(mails[0].authMechanism.isEmpty());
    // Lines starting with a dot survive the SMTP data phase unchanged.
    EXPECT_EQ(mails[0].raw.toStdString(), message.content.toStdString());
}

TEST(SmtpClient, SendsQueuedMailsOneAfterAnotherInOrder) {
    SmtpServerFixture server;
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    SmtpClient client;
    QSignalSpy spy(&client, &SmtpClient::finished);

    QList<quint64> ids;
    for (const QByteArray subject : {"first", "second", "third"})
        ids.append(client.enqueue(mailTo(server.port(), {"a@example.jp"}, subject)));
    // Reports must arrive in enqueue order, and the server must receive the mails in that same
    // order.
    ASSERT_TRUE(waitForReports(spy, 3));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(reportAt(spy, i).id, ids[i]);
        EXPECT_TRUE(reportAt(spy, i).ok) << reportAt(spy, i).reason.toStdString();
    }
    const auto mails = server.mails();
    ASSERT_EQ(mails.size(), 3);
    EXPECT_TRUE(mails[0].raw.contains("Subject: first\r\n"));
    EXPECT_TRUE(mails[1].raw.contains("Subject: second\r\n"));
    EXPECT_TRUE(mails[2].raw.contains("Subject: third\r\n"));
}

TEST(SmtpClient, LogsInWithAuthLoginWhenTheServerAlsoOffersPlain) {
    // A server with a user and password; the client must use LOGIN because message.auth asks for
    // it.
    SmtpServerFixture server(QStringLiteral("owl"), QStringLiteral("s3cret"));
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    SmtpClient client;
    QSignalSpy spy(&client, &SmtpClient::finished);

    SmtpMessage message = mailTo(server.port(), {"a@example.jp"}, "login");
    message.auth = SmtpAuth::Login;
    message.user = "owl";
    message.password = "s3cret";
    client.enqueue(message);
    ASSERT_TRUE(waitForReports(spy, 1));
    EXPECT_TRUE(reportAt(spy, 0).ok) << reportAt(spy, 0).reason.toStdString();
    const auto mails = server.mails();
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(mails[0].authMechanism, QStringLiteral("LOGIN"));
    // A plain connection, so no TLS version was recorded.
    EXPECT_TRUE(mails[0].tlsVersion.isEmpty()) << mails[0].tlsVersion.toStdString();
}

struct FailureCase {
    const char *name;
    bool serverWithLogin;
    SmtpAuth auth;
    QByteArray password;
    QList<QByteArray> recipients;
    QString expectedInReason;
};

TEST(SmtpClient, ReportsTheServersReasonWhenItRefuses) {
    // Each case makes the server refuse at a different step; the reason must include the server's
    // reply code (535, 530 or 550), and no mail may be stored.
    const FailureCase cases[] = {
        {"wrong password", true, SmtpAuth::Login, "wrong", {"a@example.jp"}, QStringLiteral("535")},
        // No login is attempted without authentication, even with a user and password at hand.
        {"no authentication where the server requires it",
         true,
         SmtpAuth::None,
         "s3cret",
         {"a@example.jp"},
         QStringLiteral("530")},
        {"recipient rejected", false, SmtpAuth::None, {}, {"refused@example.jp"}, QStringLiteral("550")},
    };
    for (const FailureCase &c : cases) {
        // A fresh server, client and spy for each case, so nothing left over from one case reaches
        // the next.
        SmtpServerFixture server = c.serverWithLogin
                                       ? SmtpServerFixture(QStringLiteral("owl"), QStringLiteral("s3cret"))
                                       : SmtpServerFixture();
        ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
        SmtpClient client;
        QSignalSpy spy(&client, &SmtpClient::finished);
        SmtpMessage message = mailTo(server.port(), c.recipients, "refused");
        message.auth = c.auth;
        message.user = "owl";
        message.password = c.password;
        client.enqueue(message);
        ASSERT_TRUE(waitForReports(spy, 1)) << c.name;
        const Report report = reportAt(spy, 0);
        EXPECT_FALSE(report.ok) << c.name;
        EXPECT_TRUE(report.reason.contains(c.expectedInReason)) << c.name << ": " << report.reason.toStdString();
        EXPECT_TRUE(server.mails().isEmpty()) << c.name;
    }
}

TEST(SmtpClient, ReportsARefusedConnectionAndGoesOnWithTheNextMail) {
    SmtpServerFixture server;
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    // A port with nothing listening on it, or 0 if none was found.
    const quint16 closed = SmtpServerFixture::closedPort();
    ASSERT_NE(closed, 0);
    SmtpClient client;
    QSignalSpy spy(&client, &SmtpClient::finished);

    const quint64 failing = client.enqueue(mailTo(closed, {"a@example.jp"}, "nowhere"));
    const quint64 working = client.enqueue(mailTo(server.port(), {"a@example.jp"}, "after"));
    // The failed connection still produces a report, and the second mail goes out after it.
    ASSERT_TRUE(waitForReports(spy, 2));
    EXPECT_EQ(reportAt(spy, 0).id, failing);
    EXPECT_FALSE(reportAt(spy, 0).ok);
    EXPECT_TRUE(reportAt(spy, 0).reason.contains(QStringLiteral("connect"), Qt::CaseInsensitive))
        << reportAt(spy, 0).reason.toStdString();
    EXPECT_EQ(reportAt(spy, 1).id, working);
    EXPECT_TRUE(reportAt(spy, 1).ok) << reportAt(spy, 1).reason.toStdString();
    EXPECT_EQ(server.mails().size(), 1);
}

TEST(SmtpClient, RefusesUnsafeAddressesWithoutContactingTheServer) {
    SmtpServerFixture server;
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    SmtpClient client;
    QSignalSpy spy(&client, &SmtpClient::finished);

    // The recipient embeds CRLF and a second RCPT TO command; it must be refused instead of being
    // written to the server.
    client.enqueue(mailTo(server.port(), {"a@example.jp>\r\nRCPT TO:<b@example.jp"}, "injected"));
    SmtpMessage badPort = mailTo(server.port(), {"a@example.jp"}, "port");
    // 70000 is above the highest TCP port, 65535, and the reason must name that value.
    badPort.port = 70000;
    client.enqueue(badPort);
    ASSERT_TRUE(waitForReports(spy, 2));
    EXPECT_FALSE(reportAt(spy, 0).ok);
    EXPECT_FALSE(reportAt(spy, 0).reason.isEmpty());
    EXPECT_FALSE(reportAt(spy, 1).ok);
    EXPECT_TRUE(reportAt(spy, 1).reason.contains(QStringLiteral("70000")));
    // Neither refusal reached the server.
    EXPECT_TRUE(server.mails().isEmpty());
}

TEST(SmtpClient, ShutdownWaitsForQueuedMails) {
    SmtpServerFixture server;
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    SmtpClient client;
    client.enqueue(mailTo(server.port(), {"a@example.jp"}, "one"));
    client.enqueue(mailTo(server.port(), {"a@example.jp"}, "two"));
    // Waits up to 60 s; an empty list means every queued mail was sent before shutdown returned.
    EXPECT_TRUE(client.shutdown(std::chrono::seconds(60)).isEmpty());
    EXPECT_EQ(server.mails().size(), 2);
    // After shutdown, enqueue refuses new mail and returns 0.
    EXPECT_EQ(client.enqueue(mailTo(server.port(), {"a@example.jp"}, "late")), 0u);
}

TEST(SmtpClient, ShutdownReturnsWhatCouldNotBeSentFromAServerThatNeverAnswers) {
    // Accepts connections (the system does) but never greets.
    QTcpServer silent;
    // The server never calls nextPendingConnection, so an accepted connection is never served and
    // no greeting is sent.
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    SmtpClient client;
    QSignalSpy spy(&client, &SmtpClient::finished);
    const quint64 first = client.enqueue(mailTo(silent.serverPort(), {"a@example.jp"}, "one"));
    const quint64 second = client.enqueue(mailTo(silent.serverPort(), {"a@example.jp"}, "two"));

    // The first mail is in progress once its connection arrives; shutdown has to cut it off.
    ASSERT_TRUE(QTest::qWaitFor([&] { return silent.hasPendingConnections(); }, 90000));
    // With zero wait, the first mail, which is in progress, and the queued second come back in
    // enqueue order with their content unchanged.
    const QList<SmtpMessage> lost = client.shutdown(std::chrono::milliseconds(0));
    ASSERT_EQ(lost.size(), 2);
    EXPECT_EQ(lost[0].id, first);
    EXPECT_EQ(lost[1].id, second);
    EXPECT_EQ(lost[0].content, mailTo(silent.serverPort(), {"a@example.jp"}, "one").content);
    // Lets any queued signal deliveries run; none may arrive, since mails returned by shutdown get
    // no finished report.
    QCoreApplication::processEvents();
    EXPECT_EQ(spy.count(), 0);
}

// --- encrypted connections ---

namespace {

using Tls = SmtpServerFixture::Tls;

// Both helpers use the password s3cret; the user, TLS mode and certificate pair vary per test.
SmtpServerFixture::Options tlsServer(Tls tls, const TestCertificates::KeyPair &keys, const QString &user = {}) {
    SmtpServerFixture::Options options;
    options.user = user;
    options.password = QStringLiteral("s3cret");
    options.tls = tls;
    options.certificateFile = keys.certificateFile;
    options.keyFile = keys.keyFile;
    return options;
}

// Always logs in with LOGIN as owl, using s3cret unless the test passes another password.
SmtpMessage loginMail(quint16 port, SmtpSecurity security, const QByteArray &password = "s3cret") {
    SmtpMessage message = mailTo(port, {"a@example.jp"}, "encrypted");
    message.security = security;
    message.auth = SmtpAuth::Login;
    message.user = "owl";
    message.password = password;
    return message;
}

} // namespace

struct TlsModeCase {
    const char *name;
    Tls serverTls;
    SmtpSecurity security;
};

TEST(SmtpClientTls, LogsInAndDeliversOverAVerifiedEncryptedConnection) {
    const TestCertificates &certificates = TestCertificates::instance();
    ASSERT_TRUE(certificates.isValid()) << certificates.error().toStdString();
    const TlsModeCase cases[] = {
        {"STARTTLS", Tls::StartTls, SmtpSecurity::StartTls},
        {"TLS from the first byte", Tls::Implicit, SmtpSecurity::Tls},
    };
    for (const TlsModeCase &c : cases) {
        SmtpServerFixture server(tlsServer(c.serverTls, certificates.server(), QStringLiteral("owl")));
        ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
        SmtpClient client;
        // Adds the test authority, so the server's certificate can be verified.
        client.setExtraCaFile(certificates.authorityFile());
        QSignalSpy spy(&client, &SmtpClient::finished);

        const SmtpMessage message = loginMail(server.port(), c.security);
        client.enqueue(message);
        ASSERT_TRUE(waitForReports(spy, 1)) << c.name;
        EXPECT_TRUE(reportAt(spy, 0).ok) << c.name << ": " << reportAt(spy, 0).reason.toStdString();
        const auto mails = server.mails();
        ASSERT_EQ(mails.size(), 1) << c.name;
        // Both modes must end on a TLS 1.x connection, and the log line shows that the login
        // itself took place over TLS.
        EXPECT_TRUE(mails[0].tlsVersion.startsWith(QStringLiteral("TLSv1."))) << c.name;
        EXPECT_EQ(mails[0].authMechanism, QStringLiteral("LOGIN")) << c.name;
        EXPECT_EQ(mails[0].raw.toStdString(), message.content.toStdString()) << c.name;
        EXPECT_TRUE(server.log().contains(QStringLiteral("AUTH LOGIN accepted for owl over TLSv1."))) << c.name;
    }
}

struct TlsRefusalCase {
    const char *name;
    Tls serverTls;
    bool strangerCertificate; // signed by an authority the client does not trust
    // A certificate for a different host name, which must fail verification even though its
    // authority is trusted.
    bool otherHostCertificate;
    bool trustTestAuthority;
    SmtpSecurity security;
    QByteArray password;
    QString expectedInReason;
};

TEST(SmtpClientTls, RefusesWithTheReasonAndNeverSendsTheLoginInPlainText) {
    const TestCertificates &certificates = TestCertificates::instance();
    ASSERT_TRUE(certificates.isValid()) << certificates.error().toStdString();
    // The reason prefix expected for every certificate that fails verification.
    const QString untrusted = QStringLiteral("証明書を確認できません");
    const TlsRefusalCase cases[] = {
        {"unknown authority, STARTTLS", Tls::StartTls, true, false, true, SmtpSecurity::StartTls, "s3cret", untrusted},
        {"unknown authority, TLS", Tls::Implicit, true, false, true, SmtpSecurity::Tls, "s3cret", untrusted},
        {"certificate for another host", Tls::Implicit, false, true, true, SmtpSecurity::Tls, "s3cret", untrusted},
        // The test authority is not in the system's store: verification is never skipped.
        {"only the system's authorities", Tls::StartTls, false, false, false, SmtpSecurity::StartTls, "s3cret",
         untrusted},
        {"server without STARTTLS", Tls::None, false, false, true, SmtpSecurity::StartTls, "s3cret",
         QStringLiteral("サーバがSTARTTLSに対応していません")},
        {"plain server, TLS expected", Tls::None, false, false, true, SmtpSecurity::Tls, "s3cret",
         QStringLiteral("暗号化した接続を確立できません")},
        {"wrong password over STARTTLS", Tls::StartTls, false, false, true, SmtpSecurity::StartTls, "wrong",
         QStringLiteral("ユーザ認証に失敗しました")},
    };
    for (const TlsRefusalCase &c : cases) {
        // The stranger pair takes precedence over the other-host pair; otherwise the valid server
        // pair is used.
        const TestCertificates::KeyPair keys = c.strangerCertificate    ? certificates.stranger()
                                               : c.otherHostCertificate ? certificates.otherHost()
                                                                        : certificates.server();
        SmtpServerFixture server(tlsServer(c.serverTls, keys, QStringLiteral("owl")));
        ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
        SmtpClient client;
        // An empty path adds no authority and leaves only the system's store.
        client.setExtraCaFile(c.trustTestAuthority ? certificates.authorityFile() : QString());
        QSignalSpy spy(&client, &SmtpClient::finished);

        client.enqueue(loginMail(server.port(), c.security, c.password));
        ASSERT_TRUE(waitForReports(spy, 1)) << c.name;
        const Report report = reportAt(spy, 0);
        EXPECT_FALSE(report.ok) << c.name;
        // Reasons are compared by prefix, so any detail added after it is allowed.
        EXPECT_TRUE(report.reason.startsWith(c.expectedInReason)) << c.name << ": " << report.reason.toStdString();
        EXPECT_TRUE(server.mails().isEmpty()) << c.name;
        // The log phrase "over plain text" would mark a login sent unencrypted; no case may
        // produce it, including those refused before encryption.
        EXPECT_FALSE(server.log().contains(QStringLiteral("over plain text"))) << c.name << ": "
                                                                               << server.log().toStdString();
    }
}

TEST(SmtpClientTls, AWrongPasswordCarriesTheServersReply) {
    const TestCertificates &certificates = TestCertificates::instance();
    ASSERT_TRUE(certificates.isValid()) << certificates.error().toStdString();
    SmtpServerFixture server(tlsServer(Tls::Implicit, certificates.server(), QStringLiteral("owl")));
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    SmtpClient client;
    client.setExtraCaFile(certificates.authorityFile());
    QSignalSpy spy(&client, &SmtpClient::finished);
    client.enqueue(loginMail(server.port(), SmtpSecurity::Tls, "wrong"));
    ASSERT_TRUE(waitForReports(spy, 1));
    // The reason must carry the server's 535 reply along with its own text.
    EXPECT_TRUE(reportAt(spy, 0).reason.contains(QStringLiteral("535"))) << reportAt(spy, 0).reason.toStdString();
    // The refusal came after TLS had been set up.
    EXPECT_TRUE(server.log().contains(QStringLiteral("AUTH LOGIN refused over TLSv1.")));
}

// --- faulty servers ---

struct ServerFaultCase {
    const char *name;
    SmtpServerFixture::Fault fault;
    QString expectedInReason;
    QString expectedInServerLog;
};

TEST(SmtpClientFaults, EveryAttemptEndsWithTheReasonAndLaterMailsStillGoOut) {
    using Fault = SmtpServerFixture::Fault;
    // Each fault stops the exchange at a different point: before the greeting, during DATA, or
    // with a 451 reply.
    const ServerFaultCase cases[] = {
        {"never answers", Fault::Silent, QStringLiteral("サーバが応答しません"),
         QStringLiteral("connection accepted, never answered")},
        {"closes during DATA", Fault::ClosesInData, QStringLiteral("サーバとの接続が途中で切れました"),
         QStringLiteral("connection closed during DATA")},
        {"busy", Fault::Busy, QStringLiteral("451 4.3.2 System busy"), QStringLiteral("refused with 451")},
    };
    // One good server, shared by all cases, gets the mail sent after each faulty one, so it ends
    // with three.
    SmtpServerFixture good;
    ASSERT_TRUE(good.isRunning()) << good.error().toStdString();
    for (const ServerFaultCase &c : cases) {
        SmtpServerFixture::Options options;
        options.fault = c.fault;
        SmtpServerFixture faulty(options);
        ASSERT_TRUE(faulty.isRunning()) << faulty.error().toStdString();
        SmtpClient client;
        // Short limits make the silent-server case end within seconds instead of hanging.
        client.setTimeouts({std::chrono::seconds(2), std::chrono::seconds(2), std::chrono::seconds(10)});
        QSignalSpy spy(&client, &SmtpClient::finished);

        client.enqueue(mailTo(faulty.port(), {"a@example.jp"}, "faulty"));
        client.enqueue(mailTo(good.port(), {"a@example.jp"}, "after"));
        // The caller's thread goes on handling events while the faulty exchange is under way.
        ASSERT_TRUE(QTest::qWaitFor([&] { return faulty.log().contains(c.expectedInServerLog); }, 90000)) << c.name;
        ASSERT_TRUE(waitForReports(spy, 2)) << c.name;
        EXPECT_FALSE(reportAt(spy, 0).ok) << c.name;
        EXPECT_TRUE(reportAt(spy, 0).reason.contains(c.expectedInReason))
            << c.name << ": " << reportAt(spy, 0).reason.toStdString();
        // The next mail still succeeds after the failure.
        EXPECT_TRUE(reportAt(spy, 1).ok) << c.name << ": " << reportAt(spy, 1).reason.toStdString();
        EXPECT_TRUE(faulty.mails().isEmpty()) << c.name;
    }
    EXPECT_EQ(good.mails().size(), 3);
}

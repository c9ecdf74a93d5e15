#include "platform/smtpclient.h"
#include "support/smtpserverfixture.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Waits for the client's reports, never for a fixed time; the limit only ends a test that would hang.
bool waitForReports(QSignalSpy &spy, int count) {
    return QTest::qWaitFor([&] { return spy.count() >= count; }, 90000);
}

SmtpMessage mailTo(quint16 port, const QList<QByteArray> &recipients, const QByteArray &subject) {
    SmtpMessage m;
    m.server = QStringLiteral("127.0.0.1");
    m.port = port;
    m.envelopeFrom = "station@example.jp";
    m.recipients = recipients;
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
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(waitForReports(spy, 1));
    const Report report = reportAt(spy, 0);
    EXPECT_EQ(report.id, id);
    EXPECT_TRUE(report.ok) << report.reason.toStdString();
    EXPECT_TRUE(report.reason.isEmpty());

    const auto mails = server.mails();
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(mails[0].envelopeFrom, QStringLiteral("station@example.jp"));
    EXPECT_EQ(mails[0].recipients, QStringList({QStringLiteral("a@example.jp"), QStringLiteral("b@example.jp")}));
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
    const quint16 closed = SmtpServerFixture::closedPort();
    ASSERT_NE(closed, 0);
    SmtpClient client;
    QSignalSpy spy(&client, &SmtpClient::finished);

    const quint64 failing = client.enqueue(mailTo(closed, {"a@example.jp"}, "nowhere"));
    const quint64 working = client.enqueue(mailTo(server.port(), {"a@example.jp"}, "after"));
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

    client.enqueue(mailTo(server.port(), {"a@example.jp>\r\nRCPT TO:<b@example.jp"}, "injected"));
    SmtpMessage badPort = mailTo(server.port(), {"a@example.jp"}, "port");
    badPort.port = 70000;
    client.enqueue(badPort);
    ASSERT_TRUE(waitForReports(spy, 2));
    EXPECT_FALSE(reportAt(spy, 0).ok);
    EXPECT_FALSE(reportAt(spy, 0).reason.isEmpty());
    EXPECT_FALSE(reportAt(spy, 1).ok);
    EXPECT_TRUE(reportAt(spy, 1).reason.contains(QStringLiteral("70000")));
    EXPECT_TRUE(server.mails().isEmpty());
}

TEST(SmtpClient, ShutdownWaitsForQueuedMails) {
    SmtpServerFixture server;
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    SmtpClient client;
    client.enqueue(mailTo(server.port(), {"a@example.jp"}, "one"));
    client.enqueue(mailTo(server.port(), {"a@example.jp"}, "two"));
    EXPECT_TRUE(client.shutdown(std::chrono::seconds(60)).isEmpty());
    EXPECT_EQ(server.mails().size(), 2);
    EXPECT_EQ(client.enqueue(mailTo(server.port(), {"a@example.jp"}, "late")), 0u);
}

TEST(SmtpClient, ShutdownReturnsWhatCouldNotBeSentFromAServerThatNeverAnswers) {
    // Accepts connections (the system does) but never greets.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    SmtpClient client;
    QSignalSpy spy(&client, &SmtpClient::finished);
    const quint64 first = client.enqueue(mailTo(silent.serverPort(), {"a@example.jp"}, "one"));
    const quint64 second = client.enqueue(mailTo(silent.serverPort(), {"a@example.jp"}, "two"));

    // The first mail is in progress once its connection arrives; shutdown has to cut it off.
    ASSERT_TRUE(QTest::qWaitFor([&] { return silent.hasPendingConnections(); }, 90000));
    const QList<SmtpMessage> lost = client.shutdown(std::chrono::milliseconds(0));
    ASSERT_EQ(lost.size(), 2);
    EXPECT_EQ(lost[0].id, first);
    EXPECT_EQ(lost[1].id, second);
    EXPECT_EQ(lost[0].content, mailTo(silent.serverPort(), {"a@example.jp"}, "one").content);
    QCoreApplication::processEvents();
    EXPECT_EQ(spy.count(), 0);
}

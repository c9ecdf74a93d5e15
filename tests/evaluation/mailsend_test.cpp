/*
 * Sends mail through MailSend to a local SMTP server fixture and checks both the raw bytes the
 * server received and the fixture's independent decoding of them. send() returns a nonzero id when
 * the settings are complete enough to try, or 0 when they are not. The outcome arrives later as a
 * finished signal carrying that id, a success flag and a reason, which the rig's spy records. The
 * tests cover Japanese text sent as 7-bit ISO-2022-JP, plain ASCII mail, refused incomplete
 * addresses, the authentication setting, folding of long subjects and splitting of destination
 * lists.
 */
#include "data/settings.h"
#include "evaluation/mailsend.h"
#include "platform/clock.h"
#include "platform/smtpclient.h"
#include "support/smtpserverfixture.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Turns the event loop until the spy holds at least count reports or 90 seconds pass; the SMTP
// exchange only advances while the loop runs.
bool waitForReports(QSignalSpy &spy, int count) {
    return QTest::qWaitFor([&] { return spy.count() >= count; }, 90000);
}

// A complete set of addresses aimed at the fixture on the loopback address; tests change single
// fields from here.
Settings mailSettings(quint16 port) {
    Settings s;
    s.mailFrom = QStringLiteral("station@example.jp");
    s.mailTo = QStringLiteral("ops@example.jp");
    s.mailServer = QStringLiteral("127.0.0.1");
    s.mailPort = port;
    return s;
}

// The body starts after the first empty line, the CR LF CR LF that ends the headers.
QByteArray bodyOf(const QByteArray &raw) {
    return raw.mid(raw.indexOf("\r\n\r\n") + 4);
}

// Latin-1 is enough because the mail is 7-bit. Folded continuation lines come out as entries of
// their own.
QStringList headerLines(const QByteArray &raw) {
    return QString::fromLatin1(raw.left(raw.indexOf("\r\n\r\n"))).split(QStringLiteral("\r\n"));
}

// Escape bytes would be invisible in a failure message, so each ESC is shown as <ESC>.
std::string visible(const QByteArray &bytes) {
    return QString::fromLatin1(bytes).replace(QChar(0x1B), QStringLiteral("<ESC>")).toStdString();
}

// One server, one client and one mail sender, as the station holds them.
struct MailRig {
    // Members are initialised in declaration order, not in the order of this list. The server,
    // client and clock exist before mail takes the client and clock, and mail exists before the
    // spy attaches to it. User and password, empty by default, go to the server fixture.
    explicit MailRig(const QString &user = {}, const QString &password = {})
        : server(user, password), clock(1000, QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9))), mail(client, clock),
          spy(&mail, &MailSend::finished) {}
    SmtpServerFixture server;
    SmtpClient client;
    ManualClock clock;
    MailSend mail;
    QSignalSpy spy;
};

} // namespace

TEST(MailSend, SendsJapaneseMailThatAnIndependentDecoderReadsBack) {
    MailRig rig;
    ASSERT_TRUE(rig.server.isRunning()) << rig.server.error().toStdString();
    Settings s = mailSettings(rig.server.port());
    s.mailFrom = QStringLiteral("監視局 <station@example.jp>");
    // Surrounding spaces, a display name with a quoted comma and a trailing comma; the envelope
    // must still list only the two bare addresses.
    s.mailTo = QStringLiteral(" ops@example.jp , \"Owl, Team\" <team@example.jp>,");
    s.mailSubject = QStringLiteral("監視 Report");
    // The body mixes half-width katakana, kanji, ASCII and an empty line.
    const QStringList body{QStringLiteral("2024/05/06 07:08:09"), QStringLiteral("ID001 ｻｰﾊﾞ室 (G001 本社)"), QString(),
                           QStringLiteral("1: 異常 <- 正常")};

    const quint64 id = rig.mail.send(s, body);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(waitForReports(rig.spy, 1));
    // The report's first argument is the id send() returned, the second the success flag and the
    // third the reason, shown when sending failed.
    EXPECT_EQ(rig.spy.at(0).at(0).value<quint64>(), id);
    ASSERT_TRUE(rig.spy.at(0).at(1).toBool()) << rig.spy.at(0).at(2).toString().toStdString();

    const auto mails = rig.server.mails();
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(mails[0].envelopeFrom, QStringLiteral("station@example.jp"));
    EXPECT_EQ(mails[0].recipients, QStringList({QStringLiteral("ops@example.jp"), QStringLiteral("team@example.jp")}));

    // Escapes exactly where the conversion places them; widened katakana; nothing above 7 bits.
    const QByteArray expectedBody = "2024/05/06 07:08:09\x1B(J\r\n"
                                    "ID001 \x1B$B%5!<%P<<\x1B(J (G001 \x1B$BK\\<R\x1B(J)\x1B(J\r\n"
                                    "\x1B(J\r\n"
                                    "1: \x1B$B0[>o\x1B(J <- \x1B$B@5>o\x1B(J\r\n";
    EXPECT_EQ(visible(bodyOf(mails[0].raw)), visible(expectedBody));
    // The whole raw message, headers included, must stay below 0x80.
    for (const char c : mails[0].raw)
        ASSERT_LT(quint8(c), 0x80);
    const QStringList headers = headerLines(mails[0].raw);
    EXPECT_TRUE(headers.contains(QStringLiteral("Subject: =?ISO-2022-JP?B?GyRCNEY7axsoQg==?= Report")));
    EXPECT_TRUE(headers.contains(QStringLiteral("From: =?ISO-2022-JP?B?GyRCNEY7azZJGyhC?= <station@example.jp>")));
    // The zone offset depends on the machine running the test, so only its shape is matched; the
    // Date header must be the fourth header line.
    const QRegularExpression date(QStringLiteral("^Date: Mon, 06 May 2024 07:08:09 [+-][0-9]{4}$"));
    EXPECT_EQ(headers.indexOf(date), 3) << headers.join('|').toStdString();

    // An empty object means the fixture could not decode the mail.
    const QJsonObject decoded = SmtpServerFixture::decode(mails[0]);
    ASSERT_FALSE(decoded.isEmpty());
    EXPECT_EQ(decoded[QStringLiteral("subject")].toString(), QStringLiteral("監視 Report"));
    EXPECT_EQ(decoded[QStringLiteral("from")].toString(), QStringLiteral("監視局 <station@example.jp>"));
    EXPECT_EQ(decoded[QStringLiteral("to")].toString(),
              QStringLiteral("ops@example.jp, \"Owl, Team\" <team@example.jp>"));
    EXPECT_EQ(decoded[QStringLiteral("contentType")].toString(), QStringLiteral("text/plain"));
    EXPECT_EQ(decoded[QStringLiteral("charset")].toString(), QStringLiteral("iso-2022-jp"));
    EXPECT_EQ(decoded[QStringLiteral("transferEncoding")].toString(), QStringLiteral("7bit"));
    EXPECT_EQ(decoded[QStringLiteral("priority")].toString(), QStringLiteral("3"));
    EXPECT_TRUE(decoded[QStringLiteral("cc")].toString().isEmpty());
    EXPECT_TRUE(decoded[QStringLiteral("bcc")].toString().isEmpty());
    EXPECT_TRUE(decoded[QStringLiteral("receipt")].toString().isEmpty());
    EXPECT_FALSE(decoded[QStringLiteral("messageId")].toString().isEmpty());
    EXPECT_TRUE(decoded[QStringLiteral("defects")].toArray().isEmpty());
    // Line endings are normalised before comparing, so only the decoded text is at stake here.
    EXPECT_EQ(decoded[QStringLiteral("body")].toString().replace(QStringLiteral("\r\n"), QStringLiteral("\n")),
              QStringLiteral("2024/05/06 07:08:09\nID001 サーバ室 (G001 本社)\n\n1: 異常 <- 正常\n"));
}

// With no Japanese anywhere, the body keeps its lines as written, each ending in CR LF, and the
// subject from the default settings goes out unencoded.
TEST(MailSend, SevenBitMailGoesOutUnchanged) {
    MailRig rig;
    ASSERT_TRUE(rig.server.isRunning()) << rig.server.error().toStdString();
    const QStringList body{QStringLiteral("Test mail"), QStringLiteral("line two")};
    ASSERT_NE(rig.mail.send(mailSettings(rig.server.port()), body), 0u);
    ASSERT_TRUE(waitForReports(rig.spy, 1));
    ASSERT_TRUE(rig.spy.at(0).at(1).toBool()) << rig.spy.at(0).at(2).toString().toStdString();
    const auto mails = rig.server.mails();
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(bodyOf(mails[0].raw), QByteArray("Test mail\r\nline two\r\n"));
    EXPECT_TRUE(headerLines(mails[0].raw).contains(QStringLiteral("Subject: ZOT-OWL v3 Report")));
}

TEST(MailSend, IncompleteAddressesSendNothingAndReportNothing) {
    MailRig rig;
    ASSERT_TRUE(rig.server.isRunning()) << rig.server.error().toStdString();
    struct Case {
        const char *name;
        QString from, server, to;
    };
    const Case cases[] = {
        {"sender without a dot", QStringLiteral("station@localhost"), QStringLiteral("127.0.0.1"),
         QStringLiteral("ops@example.jp")},
        {"sender without an at sign", QStringLiteral("station.example.jp"), QStringLiteral("127.0.0.1"),
         QStringLiteral("ops@example.jp")},
        {"server without a dot", QStringLiteral("station@example.jp"), QStringLiteral("localhost"),
         QStringLiteral("ops@example.jp")},
        {"destination without a dot", QStringLiteral("station@example.jp"), QStringLiteral("127.0.0.1"),
         QStringLiteral("ops@localhost")},
        {"destination without an at sign", QStringLiteral("station@example.jp"), QStringLiteral("127.0.0.1"),
         QStringLiteral("ops.example.jp")},
    };
    for (const Case &c : cases) {
        Settings s = mailSettings(rig.server.port());
        s.mailFrom = c.from;
        s.mailServer = c.server;
        s.mailTo = c.to;
        // A refused send returns 0 at once.
        EXPECT_EQ(rig.mail.send(s, {QStringLiteral("状態変化")}), 0u) << c.name;
    }
    // A complete mail afterwards is the only one that reaches the server and the only report.
    ASSERT_NE(rig.mail.send(mailSettings(rig.server.port()), {QStringLiteral("ok")}), 0u);
    // Waiting for one report and then finding exactly one shows that the refused sends emitted
    // nothing.
    ASSERT_TRUE(waitForReports(rig.spy, 1));
    EXPECT_EQ(rig.spy.count(), 1);
    const auto mails = rig.server.mails();
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(bodyOf(mails[0].raw), QByteArray("ok\r\n"));
}

TEST(MailSend, AuthenticationFollowsTheSettingAndKeepsThePreviousChoiceForOtherValues) {
    // The fixture is started with a user and password that a login must match.
    MailRig rig(QStringLiteral("owl"), QStringLiteral("s3cret"));
    ASSERT_TRUE(rig.server.isRunning()) << rig.server.error().toStdString();
    struct Step {
        int authType;
        QString password;
        bool expectedOk;
        QString expectedInReason;
    };
    // Values 0 and 1 are recognised; any other value keeps the previous choice, which starts as no
    // authentication. So 7 sends without login and gets 530, 1 logs in, 2 keeps the login, 0 drops
    // it again, and 1 with a wrong password gets 535.
    const Step steps[] = {
        {7, QStringLiteral("s3cret"), false, QStringLiteral("530")}, // unknown value at first: none
        {1, QStringLiteral("s3cret"), true, {}},
        {2, QStringLiteral("s3cret"), true, {}}, // keeps AUTH LOGIN
        {0, QStringLiteral("s3cret"), false, QStringLiteral("530")},
        {1, QStringLiteral("wrong"), false, QStringLiteral("535")},
    };
    int i = 0;
    for (const Step &step : steps) {
        Settings s = mailSettings(rig.server.port());
        s.mailAuth = step.authType;
        s.mailUser = QStringLiteral("owl");
        s.mailPassword = step.password;
        // Each step is sent and waited for before the next, so report i belongs to step i.
        ASSERT_NE(rig.mail.send(s, {QStringLiteral("test")}), 0u);
        ASSERT_TRUE(waitForReports(rig.spy, i + 1)) << "step " << i;
        const bool ok = rig.spy.at(i).at(1).toBool();
        const QString reason = rig.spy.at(i).at(2).toString();
        EXPECT_EQ(ok, step.expectedOk) << "step " << i << ": " << reason.toStdString();
        EXPECT_TRUE(reason.contains(step.expectedInReason)) << "step " << i << ": " << reason.toStdString();
        ++i;
    }
    const auto mails = rig.server.mails();
    // Only the second and third steps get through, and both are authenticated with LOGIN.
    ASSERT_EQ(mails.size(), 2);
    EXPECT_EQ(mails[0].authMechanism, QStringLiteral("LOGIN"));
    EXPECT_EQ(mails[1].authMechanism, QStringLiteral("LOGIN"));
}

TEST(MailSend, LongJapaneseSubjectIsFoldedIntoShortWordsThatDecodeWhole) {
    MailRig rig;
    ASSERT_TRUE(rig.server.isRunning()) << rig.server.error().toStdString();
    Settings s = mailSettings(rig.server.port());
    // The subject is far longer than one header line could hold once encoded.
    s.mailSubject =
        QStringLiteral("電源監視装置の状態変化通知電源監視装置の状態変化通知電源監視装置の状態変化通知 Report");
    ASSERT_NE(rig.mail.send(s, {QStringLiteral("x")}), 0u);
    ASSERT_TRUE(waitForReports(rig.spy, 1));
    const auto mails = rig.server.mails();
    ASSERT_EQ(mails.size(), 1);
    for (const QString &line : headerLines(mails[0].raw))
        EXPECT_LE(line.size(), 78) << line.toStdString();
    // Decoding the folded pieces must give the subject back whole, so no character may be cut
    // across two encoded words.
    EXPECT_EQ(SmtpServerFixture::decode(mails[0])[QStringLiteral("subject")].toString(), s.mailSubject);
}

TEST(MailSend, SplitsDestinationsAtCommasOutsideQuotes) {
    struct Case {
        QString text;
        QStringList expected;
    };
    // Spaces and tabs around each address are trimmed, empty pieces are dropped and a comma inside
    // quotes does not split; empty text gives an empty list.
    const Case cases[] = {
        {QStringLiteral("a@example.jp,b@example.jp"), {QStringLiteral("a@example.jp"), QStringLiteral("b@example.jp")}},
        {QStringLiteral(" a@example.jp , ,\tb@example.jp ,"),
         {QStringLiteral("a@example.jp"), QStringLiteral("b@example.jp")}},
        {QStringLiteral("\"Owl, Team\" <t@example.jp>,c@example.jp"),
         {QStringLiteral("\"Owl, Team\" <t@example.jp>"), QStringLiteral("c@example.jp")}},
        {QString(), {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MailSend::splitAddresses(c.text), c.expected) << c.text.toStdString();
    // bareAddress keeps what is inside angle brackets, or the trimmed text when there are none.
    EXPECT_EQ(MailSend::bareAddress(QStringLiteral("\"Owl, Team\" <t@example.jp>")), QStringLiteral("t@example.jp"));
    EXPECT_EQ(MailSend::bareAddress(QStringLiteral(" c@example.jp ")), QStringLiteral("c@example.jp"));
}

// Notification mail and alarm sounds of a station listening on a real loopback port, with mail going
// to a real SMTP server on 127.0.0.1 and decoded back by Python's email package.

#include "data/devicetables.h"
#include "evaluation/evaluator.h"
#include "evaluation/notificationmail.h"
#include "evaluation/systemlog.h"
#include "platform/soundplayer.h"
#include "platform/smtpclient.h"
#include "reception/receptionhandler.h"
#include "station/maintenanceschedule.h"
#include "support/smtpserverfixture.h"
#include "support/stationrig.h"
#include "support/testcertificates.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpServer>

#include <iostream>

using namespace stationrig;

namespace {

// The wait is long because delivery goes over real sockets through the station's SMTP client.
constexpr int MailDeadlineMs = 60000;
const QString Subject = QStringLiteral("ZOT-OWL v3 監視通知");
// The half-width katakana in the memo are there so the body checks can see them widened in the
// mail.
const QString Memo = QStringLiteral("本社サーバ室 ﾗｯｸ3");

// NotifyFlags: character 1 caution mail, 2 abnormal mail, 3 recovery mail, 4 time-out mail,
// 5 address lines; 10 to 13 the sounds of caution, alarm, recovery and time-out.
const QString AbnormalMail = QStringLiteral("01000000 00000000");
// Positions count from 1 and character 9 is the separating space, so this string sets characters 2
// and 5, abnormal mail with address lines.
const QString AbnormalMailWithAddresses = QStringLiteral("01001000 00000000");
const QString AbnormalAndRecoveryMail = QStringLiteral("01100000 00000000");
const QString TimeOutMail = QStringLiteral("00010000 00000000");
// Character 11 is set: the alarm sound.
const QString AlarmSound = QStringLiteral("00000000 01000000");
// Character 12 is set: the recovery sound.
const QString RecoverySound = QStringLiteral("00000000 00100000");

QString macOf(int number) {
    // The device number forms the last octet as two uppercase hex digits, so device 1 gives ":01".
    return QStringLiteral("02:A7:C4:00:00:%1").arg(number, 2, 16, QLatin1Char('0')).toUpper();
}

DeviceConfigLines device(int number, const QString &notifyFlags, const QString &name = QStringLiteral("テスト機")) {
    DeviceConfigLines lines;
    lines.mac = macOf(number);
    lines.notifyFlags = notifyFlags;
    lines.name = name;
    return lines;
}

// Outlet 2 watches PING with the given verdict, outlet 3 the temperature with the given status
// (0 normal, 2 upper alarm).
QByteArray notification(int number, quint16 pingVerdict = VerdictNormal, quint8 temperatureStatus = 0) {
    // Outlets are indexed from 0 here, so index 1 is outlet 2. The status must already hold a
    // temperature record, since it is reached through ->.
    DeviceStatus status = fourOutletStatus(quint32(number));
    status.ping.outlets[1].words[PingRecord::Verdict] = pingVerdict;
    status.temperature->status = temperatureStatus;
    return DatagramBuilder::notification(status);
}

QStringList bodyLines(const SmtpServerFixture::ReceivedMail &mail) {
    QString body = SmtpServerFixture::decode(mail)[QStringLiteral("body")].toString();
    // Line ends are normalized and a trailing empty element is dropped, so a body that ends with a
    // line end compares line for line.
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = body.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Trusts the test authority through the station's own setting for it, the environment variable
// its SMTP client reads when created.
class TestAuthorityTrusted final {
public:
    TestAuthorityTrusted() {
        // The variable must be set before boot, because the client reads it when the station
        // creates it. Each test therefore constructs this object before calling boot().
        qputenv(SmtpClient::CaFileVariable, QFile::encodeName(TestCertificates::instance().authorityFile()));
    }
    // Unsetting it keeps later tests from trusting the test authority.
    ~TestAuthorityTrusted() { qunsetenv(SmtpClient::CaFileVariable); }
    TestAuthorityTrusted(const TestAuthorityTrusted &) = delete;
    TestAuthorityTrusted &operator=(const TestAuthorityTrusted &) = delete;
};

SmtpServerFixture::Options serverOptions(const QString &user, const QString &password, SmtpServerFixture::Tls tls,
                                         const TestCertificates::KeyPair &keys = TestCertificates::instance().server()) {
    SmtpServerFixture::Options options;
    options.user = user;
    options.password = password;
    options.tls = tls;
    options.certificateFile = keys.certificateFile;
    options.keyFile = keys.keyFile;
    return options;
}

QString visible(const QByteArray &raw) {
    // Showing ESC makes the ISO-2022-JP escape sequences visible in the printed mail.
    return QString::fromLatin1(raw).replace(QChar(0x1B), QStringLiteral("<ESC>"));
}

class NotificationMailE2e : public ::testing::Test {
protected:
    void boot(const QList<std::pair<int, DeviceConfigLines>> &devices) {
        rig.writeRegistry(devices);
        rig.writeSettings({QStringLiteral("LTIME=10")});
        rig.boot();
        // The memo cells are filled after boot, one for each registered device's row, and before
        // monitoring starts.
        for (const auto &entry : devices)
            station().tables().StringGrid1.setCell(DeviceColumn::MemoText, entry.first, Memo);
        ASSERT_TRUE(station().OwlStart());
    }

    // Mail on, to `port` on the loopback address.
    void mailTo(quint16 port) {
        Settings &s = station().settings();
        s.mailOn = true;
        // The From header keeps the display name, while the envelope sender is expected to be the
        // bare address.
        s.mailFrom = QStringLiteral("監視局 <station@example.jp>");
        s.mailTo = QStringLiteral("ops@example.jp");
        s.mailServer = QStringLiteral("127.0.0.1");
        s.mailPort = port;
        s.mailSubject = Subject;
    }

    bool waitForMails(const SmtpServerFixture &server, int count) {
        // This waits for at least count mails; callers then check the exact size so that extra
        // mails are caught.
        return waitUntil([&] { return server.mails().size() >= count; }, MailDeadlineMs);
    }

    QStringList systemLogFile() const { return rig.fileLines(QStringLiteral("syslog240101.log")); }

    Station &station() { return *rig.station; }

    Rig rig;
};

// --- one mail per device and pass ---

struct AuthCase {
    const char *name;
    QString user;
    QString password;
    QString mechanism;
    SmtpServerFixture::Tls tls;
    int security; // EMAIL.DATA11
};

class NotificationMailAuth : public NotificationMailE2e, public ::testing::WithParamInterface<AuthCase> {};

TEST_P(NotificationMailAuth, TwoOutletsChangedInOneReceptionMakeOneMail) {
    // In all four cases, one reception changes two outlets (PING abnormal, temperature alarm) and
    // must produce one mail holding both lines.
    const AuthCase &c = GetParam();
    ASSERT_TRUE(TestCertificates::instance().isValid()) << TestCertificates::instance().error().toStdString();
    SmtpServerFixture server(serverOptions(c.user, c.password, c.tls));
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    const TestAuthorityTrusted trusted;
    boot({{1, device(1, AbnormalMail)}});
    mailTo(server.port());
    station().settings().mailSecurity = c.security;
    // Authentication is enabled only when a user is given; the None case expects no AUTH mechanism
    // in use.
    if (!c.user.isEmpty()) {
        station().settings().mailAuth = 1;
        station().settings().mailUser = c.user;
        station().settings().mailPassword = c.password;
    }

    ASSERT_TRUE(rig.send(notification(1)));
    // The 30-second gap lets the first body line show the new reception time with the previous one
    // in parentheses.
    rig.clock.advanceSeconds(30);
    ASSERT_TRUE(rig.send(notification(1, VerdictAbnormal, 2)));

    ASSERT_TRUE(waitForMails(server, 1));
    const QList<SmtpServerFixture::ReceivedMail> mails = server.mails();
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(mails[0].authMechanism, c.mechanism);
    // The server reports a TLS version exactly when it ran with TLS.
    EXPECT_EQ(mails[0].tlsVersion.isEmpty(), c.tls == SmtpServerFixture::Tls::None) << mails[0].tlsVersion.toStdString();
    EXPECT_EQ(mails[0].envelopeFrom, QStringLiteral("station@example.jp"));
    EXPECT_EQ(mails[0].recipients, QStringList{QStringLiteral("ops@example.jp")});

    const QJsonObject decoded = SmtpServerFixture::decode(mails[0]);
    EXPECT_EQ(decoded[QStringLiteral("from")].toString(), QStringLiteral("監視局 <station@example.jp>"));
    EXPECT_EQ(decoded[QStringLiteral("to")].toString(), QStringLiteral("ops@example.jp"));
    EXPECT_EQ(decoded[QStringLiteral("subject")].toString(), Subject);
    EXPECT_EQ(decoded[QStringLiteral("charset")].toString(), QStringLiteral("iso-2022-jp"));
    // An empty defects list means Python's email parser found nothing malformed.
    EXPECT_TRUE(decoded[QStringLiteral("defects")].toArray().isEmpty());
    // The subject travels as an encoded word, never as raw 8-bit text.
    EXPECT_TRUE(mails[0].raw.contains("Subject: ZOT-OWL v3 =?ISO-2022-JP?B?")) << visible(mails[0].raw).toStdString();

    // Change lines: columns padded in Shift-JIS bytes to 20 and 12; the half-width katakana of the
    // memo are widened on the way to ISO-2022-JP.
    EXPECT_EQ(bodyLines(mails[0]), (QStringList{
                                       QStringLiteral("2024/01/01 12:00:30   (2024/01/01 12:00:00)"),
                                       QStringLiteral("ID001 テスト機 (G001 グループ1)"),
                                       QStringLiteral("本社サーバ室 ラック3"),
                                       QString(),
                                       QStringLiteral("2: PING 異常           <- PING 正常   Outlet2"),
                                       QStringLiteral("3: 温度 警報 (24.5℃)  <- 温度 正常   Outlet3"),
                                   }));
    // Any notice would mean the mail had been reported as failed.
    EXPECT_TRUE(rig.notices.isEmpty()) << rig.notices.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(station().mailCount().MailSentToday, 1);

    // The printout only aids inspection and does not affect the result.
    std::cout << "---- mail as received by the test server (" << c.name << "; ESC shown as <ESC>) ----\n"
              << visible(mails[0].raw).toStdString() << "---- body decoded by Python ----\n"
              << bodyLines(mails[0]).join(QLatin1Char('\n')).toStdString() << "\n---- test server's log ----\n"
              << server.log().toStdString() << "---- end ----" << std::endl;
}

// The security setting pairs with the server mode: 0 none, 1 STARTTLS, 2 implicit TLS.
INSTANTIATE_TEST_SUITE_P(Auth, NotificationMailAuth,
                         ::testing::Values(AuthCase{"None", {}, {}, {}, SmtpServerFixture::Tls::None, 0},
                                           AuthCase{"Login", QStringLiteral("owl"), QStringLiteral("s3cret"),
                                                    QStringLiteral("LOGIN"), SmtpServerFixture::Tls::None, 0},
                                           AuthCase{"StartTlsLogin", QStringLiteral("owl"), QStringLiteral("s3cret"),
                                                    QStringLiteral("LOGIN"), SmtpServerFixture::Tls::StartTls, 1},
                                           AuthCase{"SslTlsLogin", QStringLiteral("owl"), QStringLiteral("s3cret"),
                                                    QStringLiteral("LOGIN"), SmtpServerFixture::Tls::Implicit, 2}),
                         [](const ::testing::TestParamInfo<AuthCase> &info) { return std::string(info.param.name); });

TEST_F(NotificationMailE2e, OneSweepTickMailsEachTimedOutDeviceWithItsOwnLines) {
    SmtpServerFixture server;
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    boot({{1, device(1, TimeOutMail)}, {2, device(2, TimeOutMail, QStringLiteral("第二機"))}});
    mailTo(server.port());
    // Each device reports once and then falls silent.
    ASSERT_TRUE(rig.send({notification(1), notification(2)}));

    // The clock moves just past ten minutes; the sweep is then run by calling its timer handler
    // directly.
    rig.clock.advanceSeconds(10 * 60 + 1);
    station().Timer4Timer();

    ASSERT_TRUE(waitForMails(server, 2));
    const QList<SmtpServerFixture::ReceivedMail> mails = server.mails();
    ASSERT_EQ(mails.size(), 2);
    // Only the first outlet is announced by the sweep itself; the rebuild that follows it re-adds
    // every icon with picture 9 and refreshes it, so the other outlets, of both devices, announce
    // their time-out coming from undetermined. Each device received only once: no earlier reception.
    const QString undetermined2 = QStringLiteral("2: TimeOut             <- 不明        Outlet2");
    const QString undetermined3 = QStringLiteral("3: TimeOut             <- 不明        Outlet3");
    EXPECT_EQ(bodyLines(mails[0]), (QStringList{QStringLiteral("2024/01/01 12:00:00"),
                                                QStringLiteral("ID001 テスト機 (G001 グループ1)"),
                                                QStringLiteral("本社サーバ室 ラック3"), QString(),
                                                QStringLiteral("1: TimeOut             <- 電源 ON     Outlet1"),
                                                undetermined2, undetermined3}));
    // Device 2's outlet 1 had only ever been seen as undetermined by the station, unlike device
    // 1's, which had been ON.
    EXPECT_EQ(bodyLines(mails[1]), (QStringList{QStringLiteral("2024/01/01 12:00:00"),
                                                QStringLiteral("ID002 第二機 (G001 グループ1)"),
                                                QStringLiteral("本社サーバ室 ラック3"), QString(),
                                                QStringLiteral("1: TimeOut             <- 不明        Outlet1"),
                                                undetermined2, undetermined3}));
    // Each timed-out device counts as one mail.
    EXPECT_EQ(station().mailCount().MailSentToday, 2);
}

// --- the daily limit ---

TEST_F(NotificationMailE2e, DailyLimitHoldsBackTheThirdMailUntilMidnight) {
    SmtpServerFixture server;
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    boot({{1, device(1, AbnormalAndRecoveryMail)}});
    mailTo(server.port());
    station().settings().mailLimitOn = true;
    // The limit is stored as text.
    station().settings().mailLimit = QStringLiteral("2");

    ASSERT_TRUE(rig.send(notification(1)));                  // first report: nothing to mail
    ASSERT_TRUE(rig.send(notification(1, VerdictAbnormal))); // mail 1
    ASSERT_TRUE(rig.send(notification(1)));                  // mail 2 (recovery)
    ASSERT_TRUE(rig.send(notification(1, VerdictAbnormal))); // over the limit
    EXPECT_EQ(station().mailCount().MailSentToday, 2);

    // The clock jumps to just after midnight. The timer handler must notice the day change and
    // reset the count and its date.
    rig.clock.setNow(QDateTime(QDate(2024, 1, 2), QTime(0, 0, 1)));
    station().Timer5Timer();
    EXPECT_EQ(station().mailCount().MailSentToday, 0);
    EXPECT_EQ(station().mailCount().MailCountDate, QStringLiteral("2024/01/02"));
    // The last state was abnormal, so this normal report is a recovery mail.
    ASSERT_TRUE(rig.send(notification(1))); // the new day's first mail

    ASSERT_TRUE(waitForMails(server, 3));
    const QList<SmtpServerFixture::ReceivedMail> mails = server.mails();
    ASSERT_EQ(mails.size(), 3);
    // Mails leave in the order queued: had the held-back mail gone out, it would be the third.
    EXPECT_EQ(bodyLines(mails[0]).value(4), QStringLiteral("2: PING 異常           <- PING 正常   Outlet2"));
    EXPECT_EQ(bodyLines(mails[1]).value(4), QStringLiteral("2: PING 正常           <- PING 異常   Outlet2"));
    // The parenthesis holds the previous reception's time, from the day before.
    EXPECT_EQ(bodyLines(mails[2]).value(0), QStringLiteral("2024/01/02 00:00:01   (2024/01/01 12:00:00)"));
    EXPECT_EQ(bodyLines(mails[2]).value(4), QStringLiteral("2: PING 正常           <- PING 異常   Outlet2"));
    // After the reset, only the new day's mail counts.
    EXPECT_EQ(station().mailCount().MailSentToday, 1);
}

TEST_F(NotificationMailE2e, WithoutTheLimitSwitchTheLimitDoesNotApply) {
    SmtpServerFixture server;
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    boot({{1, device(1, AbnormalAndRecoveryMail)}});
    mailTo(server.port());
    // With the switch off, the limit text is ignored and all four changes are mailed.
    station().settings().mailLimitOn = false;
    station().settings().mailLimit = QStringLiteral("2");

    ASSERT_TRUE(rig.send(notification(1)));
    for (int pass = 0; pass < 2; ++pass) {
        ASSERT_TRUE(rig.send(notification(1, VerdictAbnormal)));
        ASSERT_TRUE(rig.send(notification(1)));
    }
    ASSERT_TRUE(waitForMails(server, 4));
    EXPECT_EQ(server.mails().size(), 4);
    EXPECT_EQ(station().mailCount().MailSentToday, 4);
}

// --- address lines ---

struct AddressCase {
    QString flags;
    QStringList tail;
};

class NotificationMailAddresses : public NotificationMailE2e, public ::testing::WithParamInterface<AddressCase> {};

// With character 5 set, a blank line and then IP and MAC lines follow the change lines. The IP is
// the datagram's source address.
TEST_P(NotificationMailAddresses, CharacterFiveOfNotifyFlagsChoosesTheAddressLines) {
    SmtpServerFixture server;
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    boot({{1, device(1, GetParam().flags)}});
    mailTo(server.port());
    ASSERT_TRUE(rig.send(notification(1)));
    ASSERT_TRUE(rig.send(notification(1, VerdictAbnormal)));

    ASSERT_TRUE(waitForMails(server, 1));
    const QStringList lines = bodyLines(server.mails().at(0));
    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(lines[4], QStringLiteral("2: PING 異常           <- PING 正常   Outlet2"));
    EXPECT_EQ(lines.mid(5), GetParam().tail);
}

INSTANTIATE_TEST_SUITE_P(
    Flags, NotificationMailAddresses,
    ::testing::Values(AddressCase{AbnormalMail, {}},
                      AddressCase{AbnormalMailWithAddresses,
                                  {QString(), QStringLiteral("IP Addr  : 127.0.0.1"),
                                   QStringLiteral("MAC Addr : 02:A7:C4:00:00:01")}}),
    [](const ::testing::TestParamInfo<AddressCase> &info) {
        // The case without address lines is recognized by its empty tail.
        return info.param.tail.isEmpty() ? std::string("Without") : std::string("With");
    });

// --- failures ---

enum class Fault { ConnectionRefused, LoginRefused, RecipientRefused, NeverAnswers, ClosesInData, Busy };

struct FaultCase {
    const char *name;
    Fault fault;
    QString reasonPart; // what the reported error must contain
};

class NotificationMailFault : public NotificationMailE2e, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(NotificationMailFault, FailedMailIsReportedAndTheReceptionStillCompletes) {
    const FaultCase &c = GetParam();
    // This server requires the owl login, which the login fault breaks and the later recovery pass
    // restores.
    SmtpServerFixture server(QStringLiteral("owl"), QStringLiteral("s3cret"));
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    SmtpServerFixture::Options faultyOptions;
    // Only the three server faults use faulty. The other cases still build it with Busy but never
    // point the station at it.
    faultyOptions.fault = c.fault == Fault::NeverAnswers   ? SmtpServerFixture::Fault::Silent
                          : c.fault == Fault::ClosesInData ? SmtpServerFixture::Fault::ClosesInData
                                                           : SmtpServerFixture::Fault::Busy;
    SmtpServerFixture faulty(faultyOptions);
    ASSERT_TRUE(faulty.isRunning()) << faulty.error().toStdString();
    boot({{1, device(1, AbnormalAndRecoveryMail)}});
    // Short timeouts let a silent server fail well within the deadline.
    station().smtpClient().setTimeouts({std::chrono::seconds(2), std::chrono::seconds(2), std::chrono::seconds(10)});
    Settings &s = station().settings();
    mailTo(server.port());
    s.mailAuth = 1;
    s.mailUser = QStringLiteral("owl");
    s.mailPassword = QStringLiteral("s3cret");
    // Each fault changes exactly one setting from a working configuration.
    switch (c.fault) {
    case Fault::ConnectionRefused:
        s.mailPort = SmtpServerFixture::closedPort();
        break;
    case Fault::LoginRefused:
        s.mailPassword = QStringLiteral("wrong");
        break;
    case Fault::RecipientRefused:
        // The server is expected to answer this recipient with 550, as the reason part shows.
        s.mailTo = QStringLiteral("refused@example.jp");
        break;
    case Fault::NeverAnswers:
    case Fault::ClosesInData:
    case Fault::Busy:
        s.mailPort = faulty.port();
        break;
    }

    ASSERT_TRUE(rig.send(notification(1)));
    rig.clock.advanceSeconds(30);
    ASSERT_TRUE(rig.send(notification(1, VerdictAbnormal)));

    // The rest of the reception happened whatever the mail's fate.
    EXPECT_EQ(rig.fileLines(QStringLiteral("d00101240101.csv")).size(), 2);
    EXPECT_EQ(rig.receptionLines().value(0),
              QStringLiteral("2024/01/01 12:00:30 DATAを受信しました。[127.0.0.1]      ID001"));

    // Told without a box: a failed mail must not stop the station until someone presses OK.
    ASSERT_TRUE(waitUntil([&] { return !rig.notices.isEmpty(); }, MailDeadlineMs));
    // Exactly one notice and no error box: the failure is reported once, without a modal dialog.
    ASSERT_EQ(rig.notices.size(), 1);
    EXPECT_TRUE(rig.notices[0].contains(c.reasonPart)) << rig.notices[0].toStdString();
    EXPECT_TRUE(rig.errors.isEmpty());
    EXPECT_TRUE(server.mails().isEmpty());
    // The system log keeps the failure on one line, with the server's reason.
    const QStringList failed = systemLogFile().filter(QStringLiteral("(0901)"));
    ASSERT_EQ(failed.size(), 1);
    // The line holds the subject in brackets, then the recipient, then the reason in parentheses.
    // For the refused-recipient case, s.mailTo is the refused address.
    EXPECT_TRUE(failed[0].startsWith(QStringLiteral("(0901) 2024/01/01 12:00:30 メール送信失敗 ID001 [ZOT-OWL v3 監視通知] ") +
                                     s.mailTo + QStringLiteral(" (")))
        << failed[0].toStdString();
    EXPECT_TRUE(failed[0].contains(c.reasonPart)) << failed[0].toStdString();

    // The next pass starts afresh and, with the settings put right, its mail goes out. A reception
    // that changes nothing mails nothing, the failed lines included: the recovery mail comes first.
    s.mailPort = server.port();
    s.mailPassword = QStringLiteral("s3cret");
    s.mailTo = QStringLiteral("ops@example.jp");
    ASSERT_TRUE(rig.send(notification(1, VerdictAbnormal)));
    ASSERT_TRUE(rig.send(notification(1)));
    ASSERT_TRUE(waitForMails(server, 1));
    EXPECT_EQ(bodyLines(server.mails().at(0)).mid(4),
              QStringList{QStringLiteral("2: PING 正常           <- PING 異常   Outlet2")});
    // The good mail adds no notice.
    EXPECT_EQ(rig.notices.size(), 1);
}

// "onnect" matches both "Connect" and "connect" in the reported error.
INSTANTIATE_TEST_SUITE_P(Faults, NotificationMailFault,
                         ::testing::Values(FaultCase{"ConnectionRefused", Fault::ConnectionRefused,
                                                     QStringLiteral("onnect")},
                                           FaultCase{"LoginRefused", Fault::LoginRefused, QStringLiteral("535")},
                                           FaultCase{"RecipientRefused", Fault::RecipientRefused,
                                                     QStringLiteral("550")},
                                           FaultCase{"NeverAnswers", Fault::NeverAnswers,
                                                     QStringLiteral("サーバが応答しません")},
                                           FaultCase{"ClosesInData", Fault::ClosesInData,
                                                     QStringLiteral("サーバとの接続が途中で切れました")},
                                           FaultCase{"Busy", Fault::Busy, QStringLiteral("451 4.3.2")}),
                         [](const ::testing::TestParamInfo<FaultCase> &info) { return std::string(info.param.name); });

TEST_F(NotificationMailE2e, MailsAServerNeverAnswersAreLoggedAsUnsentAtTheEnd) {
    // Takes connections and never greets.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    boot({{1, device(1, AbnormalMail)}, {2, device(2, AbnormalMail)}});
    mailTo(silent.serverPort());
    // Both devices change in one reception, so two mails are queued for a server that never
    // greets.
    ASSERT_TRUE(rig.send({notification(1), notification(2)}));
    ASSERT_TRUE(rig.send({notification(1, VerdictAbnormal), notification(2, VerdictAbnormal)}));
    // The count rises when a mail is queued, before it is delivered.
    ASSERT_EQ(station().mailCount().MailSentToday, 2);

    // A short drain wait makes shutdown give up on the silent server quickly.
    station().setMailDrainWait(std::chrono::milliseconds(100));
    station().shutdown();

    const QStringList log = systemLogFile();
    ASSERT_GE(log.size(), 3);
    // Each undelivered mail gets its own unsent line, in queue order, just before the end-of-app
    // line.
    EXPECT_EQ(log.mid(log.size() - 3),
              (QStringList{
                  QStringLiteral("(0900) 2024/01/01 12:00:00 メール未送信 ID001 [ZOT-OWL v3 監視通知] ops@example.jp"),
                  QStringLiteral("(0900) 2024/01/01 12:00:00 メール未送信 ID002 [ZOT-OWL v3 監視通知] ops@example.jp"),
                  QStringLiteral("(0002) 2024/01/01 12:00:00 アプリの終了"),
              }));
    EXPECT_TRUE(rig.notices.isEmpty()) << rig.notices.join(QLatin1Char('|')).toStdString();
}

TEST_F(NotificationMailE2e, MailFailingDuringTheEndIsLoggedInsteadOfReported) {
    boot({{1, device(1, AbnormalMail)}});
    // Nothing listens on this port, so the mail can only fail.
    mailTo(SmtpServerFixture::closedPort());
    ASSERT_TRUE(rig.send(notification(1)));
    // Handed straight to the receive handler, so no event is handled between queueing and the end.
    station().reception().NMUDP1DataReceived(notification(1, VerdictAbnormal), QStringLiteral("127.0.0.1"), 2100);
    // The mail is counted, and so queued, before shutdown starts.
    ASSERT_EQ(station().mailCount().MailSentToday, 1);

    station().shutdown();

    const QStringList lost = systemLogFile().filter(QStringLiteral("(0900)"));
    ASSERT_EQ(lost.size(), 1);
    // A failure during shutdown is logged as unsent instead of raising a notice.
    EXPECT_TRUE(lost[0].startsWith(
        QStringLiteral("(0900) 2024/01/01 12:00:00 メール未送信 ID001 [ZOT-OWL v3 監視通知] ops@example.jp")))
        << lost[0].toStdString();
    EXPECT_EQ(systemLogFile().last(), QStringLiteral("(0002) 2024/01/01 12:00:00 アプリの終了"));
    EXPECT_TRUE(rig.notices.isEmpty()) << rig.notices.join(QLatin1Char('|')).toStdString();
}

// --- the settings dialog's test mail ---

struct TestMailCase {
    const char *name;
    bool reachable;      // the server's port, or one where nothing listens
    bool addressesValid; // the destination passes the address test
    bool ok;
    int mails;
};

class StationTestMail : public NotificationMailE2e, public ::testing::WithParamInterface<TestMailCase> {};

TEST_P(StationTestMail, ReportsSentOrTheError) {
    const TestMailCase &c = GetParam();
    SmtpServerFixture server;
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    boot({});
    mailTo(c.reachable ? server.port() : SmtpServerFixture::closedPort());
    // Mail stays switched off to prove the test mail ignores the switch.
    station().settings().mailOn = false; // the test mail does not depend on the mail switch
    if (!c.addressesValid)
        station().settings().mailTo = QStringLiteral("ops-at-example");
    QSignalSpy reports(&station(), &Station::testMailReported);

    station().sendTestMail();

    ASSERT_TRUE(waitUntil([&] { return !reports.isEmpty(); }, MailDeadlineMs));
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0][0].toBool(), c.ok);
    // Success reports a fixed message; a refused connection must mention connect.
    if (c.ok)
        EXPECT_EQ(reports[0][1].toString(), QStringLiteral("送信しました。"));
    else
        EXPECT_TRUE(reports[0][1].toString().contains(QStringLiteral("onnect"))) << reports[0][1].toString().toStdString();
    if (c.mails > 0) {
        ASSERT_TRUE(waitForMails(server, c.mails));
        // The test mail's body is a single line: the time and "Test mail".
        EXPECT_EQ(bodyLines(server.mails().at(0)), QStringList{QStringLiteral("2024/01/01 12:00:00 Test mail")});
    }
    EXPECT_EQ(server.mails().size(), c.mails);
    EXPECT_TRUE(rig.notices.isEmpty()) << rig.notices.join(QLatin1Char('|')).toStdString();
    // Test mails are not counted toward the daily limit.
    EXPECT_EQ(station().mailCount().MailSentToday, 0);
}

INSTANTIATE_TEST_SUITE_P(Outcomes, StationTestMail,
                         ::testing::Values(TestMailCase{"Sent", true, true, true, 1},
                                           TestMailCase{"AddressTestFails", true, false, true, 0},
                                           TestMailCase{"ServerRefuses", false, true, false, 0}),
                         [](const ::testing::TestParamInfo<TestMailCase> &info) { return std::string(info.param.name); });

TEST_F(NotificationMailE2e, TestMailOverTlsReportsAnUntrustedCertificate) {
    ASSERT_TRUE(TestCertificates::instance().isValid()) << TestCertificates::instance().error().toStdString();
    SmtpServerFixture server(serverOptions(QStringLiteral("owl"), QStringLiteral("s3cret"),
                                           SmtpServerFixture::Tls::StartTls, TestCertificates::instance().stranger()));
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    const TestAuthorityTrusted trusted;
    boot({});
    mailTo(server.port());
    station().settings().mailSecurity = 1;
    station().settings().mailAuth = 1;
    station().settings().mailUser = QStringLiteral("owl");
    station().settings().mailPassword = QStringLiteral("s3cret");
    QSignalSpy reports(&station(), &Station::testMailReported);

    station().sendTestMail();

    ASSERT_TRUE(waitUntil([&] { return !reports.isEmpty(); }, MailDeadlineMs));
    EXPECT_FALSE(reports[0][0].toBool());
    // The report's first line names the unverifiable certificate.
    EXPECT_TRUE(reports[0][1].toString().startsWith(QStringLiteral("証明書を確認できません\n")))
        << reports[0][1].toString().toStdString();
    EXPECT_TRUE(server.mails().isEmpty());
    // The failure comes before AUTH, so the credentials are never sent.
    EXPECT_FALSE(server.log().contains(QStringLiteral("AUTH"))) << server.log().toStdString();
    // The failed test mail is logged with 送信テスト where a device id would stand.
    EXPECT_EQ(systemLogFile().filter(QStringLiteral("(0901) 2024/01/01 12:00:00 メール送信失敗 送信テスト")).size(), 1);
}

// --- sounds ---

TEST_F(NotificationMailE2e, StandardSoundBeepsOncePerRecoveredOutlet) {
    boot({{1, device(1, RecoverySound)}});
    int beeps = 0;
    station().soundPlayer().setBeepHook([&beeps] { ++beeps; });
    // Mode 1 for recovery goes through the beep hook, so every beep is counted.
    station().settings().soundMode[size_t(SoundKind::Recovery)] = 1;

    ASSERT_TRUE(rig.send(notification(1))); // from undetermined: no recovery
    ASSERT_TRUE(rig.send(notification(1, VerdictAbnormal, 2)));
    EXPECT_EQ(beeps, 0);
    ASSERT_TRUE(rig.send(notification(1)));
    // Outlets 2 and 3 both recover, so there are two beeps.
    EXPECT_EQ(beeps, 2);

    rig.clock.advanceSeconds(10 * 60 + 1);
    station().Timer4Timer();
    // The time-out sweep itself makes no recovery beep.
    EXPECT_EQ(beeps, 2);
    ASSERT_TRUE(rig.send(notification(1))); // back from time-out: outlets 2 and 3 recover
    EXPECT_EQ(beeps, 4);
}

TEST_F(NotificationMailE2e, MissingWavFileIsSilentAndTheReceptionGoesOn) {
    boot({{1, device(1, AlarmSound)}});
    int beeps = 0;
    station().soundPlayer().setBeepHook([&beeps] { ++beeps; });
    // Mode 2 plays a file, and the file named here does not exist.
    station().settings().soundMode[size_t(SoundKind::Alarm)] = 2;
    station().settings().soundFile[size_t(SoundKind::Alarm)] = rig.path(QStringLiteral("missing.wav"));
    QSignalSpy asked(&station().evaluator(), &Evaluator::soundPlayed);

    ASSERT_TRUE(rig.send(notification(1)));
    rig.clock.advanceSeconds(30);
    ASSERT_TRUE(rig.send(notification(1, VerdictAbnormal, 2)));

    // The evaluator asks for a sound twice for this reception, the first time for the alarm.
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0][0].toInt(), int(SoundKind::Alarm));
    // Nothing plays, and no beep takes the place of the missing file.
    EXPECT_TRUE(station().soundPlayer().currentFile().isEmpty());
    EXPECT_EQ(beeps, 0);
    // The reception is logged as usual despite the failed sound.
    EXPECT_EQ(rig.receptionLines().value(0),
              QStringLiteral("2024/01/01 12:00:30 DATAを受信しました。[127.0.0.1]      ID001"));
}

// --- reminders and the end of a maintenance window ---

TEST_F(NotificationMailE2e, ReminderAndMaintenanceEndMailsListWhatIsStillInTrouble) {
    SmtpServerFixture server;
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    boot({{1, device(1, AbnormalMail)}, {2, device(2, AbnormalMail, QStringLiteral("第二機"))}});
    mailTo(server.port());
    // With the time-out at 0, an hour passes without datagrams and no outlet times out.
    station().settings().timeoutMinutes = 0; // an hour passes on the clock without datagrams
    station().settings().reminderMailMinutes = 15;
    ASSERT_TRUE(rig.send({notification(1), notification(2)}));

    MaintenanceWindow window;
    window.scope = MaintenanceScope::Device;
    // The window covers device row 1 for 30 minutes from now.
    window.row = 1;
    window.comment = QStringLiteral("電源工事");
    window.start = rig.clock.now();
    window.end = rig.clock.now().addSecs(30 * 60);
    ASSERT_TRUE(station().maintenance().save(window, QStringLiteral("taro")));

    rig.clock.advanceSeconds(30);
    ASSERT_TRUE(rig.send({notification(1, VerdictAbnormal), notification(2, VerdictAbnormal)}));
    // Device 2 mails at once; device 1 is silent inside its window.
    ASSERT_TRUE(waitForMails(server, 1));
    // 30 seconds have already passed, and 59 more ticks of 30 seconds bring the clock to 30
    // minutes, the window's end.
    for (int tick = 0; tick < 30 * 2 - 1; ++tick) {
        rig.clock.advanceSeconds(30);
        station().Timer5Timer();
    }
    ASSERT_TRUE(waitForMails(server, 3));
    const QList<SmtpServerFixture::ReceivedMail> mails = server.mails();
    ASSERT_EQ(mails.size(), 3);
    // The first mail is device 2's change mail, sent at once.
    EXPECT_EQ(bodyLines(mails[0]).value(1), QStringLiteral("ID002 第二機 (G001 グループ1)"));

    // 15 minutes after device 2's alarm: a reminder of it alone.
    EXPECT_EQ(bodyLines(mails[1]), (QStringList{
                                       QStringLiteral("2024/01/01 12:15:30 確認されていない警報・タイムアウトが続いています"),
                                       QString(),
                                       QStringLiteral("ID002 第二機 (G001 グループ1) 2: PING 異常 Outlet2 "
                                                      "(2024/01/01 12:00:30 から)"),
                                   }));
    // The window's end: device 1's alarm, told once, in its own device's mail.
    EXPECT_EQ(bodyLines(mails[2]).mid(1), (QStringList{
                                              QStringLiteral("ID001 テスト機 (G001 グループ1)"),
                                              QStringLiteral("本社サーバ室 ラック3"),
                                              QString(),
                                              QStringLiteral("2: PING 異常           <- PING 正常   Outlet2"),
                                          }));
    // The reminder and the window's end each count as one mail.
    EXPECT_EQ(station().mailCount().MailSentToday, 3);

    // The printout only aids inspection and does not affect the result.
    for (int i = 0; i < mails.size(); ++i)
        std::cout << "---- mail " << i + 1 << " body decoded by Python ----\n"
                  << bodyLines(mails[i]).join(QLatin1Char('\n')).toStdString() << "\n";
    std::cout << "---- system log ----\n" << systemLogFile().join(QLatin1Char('\n')).toStdString() << "\n---- end ----"
              << std::endl;
}

} // namespace

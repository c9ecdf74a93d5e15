// The settings dialog's presenter driven without a window, over a station on real files: the
// values an opening is filled with, the fixed temperature device choices, what "登録" puts in
// memory and in the settings file (also when the file cannot be written), and the test mail's
// and the reset's signals.

#include "presenters/settingsdialogpresenter.h"

#include "data/settingsfile.h"
#include "support/httpreceiver.h"
#include "support/smtpserverfixture.h"
#include "support/stationrig.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

using namespace stationrig;

namespace {

// The fixture owns one Rig, which is a station over real files in its own directory, and a
// presenter built over that station. Because the presenter is made from *rig.station, the
// presenter is always reset before the station.
class SettingsDialogPresenterTest : public ::testing::Test {
protected:
    // Devices listed in withTemperature get temperature actions in their registry rows.
    void boot(const QList<int> &rows, const QList<int> &withTemperature = {}, const QStringList &extraSystemLines = {},
              const QStringList &otherSections = {}) {
        // Each listed row gets a minimal registry entry. For example, rows {1, 2, 3} give three
        // entries named 機器1 to 機器3.
        QList<std::pair<int, DeviceConfigLines>> registry;
        for (int row : rows)
            registry.append({row, device(row)});
        rig.writeRegistry(registry);
        rig.writeSettings(extraSystemLines, otherSections);
        // The registry file is edited after writeRegistry has produced it. Each device takes 20
        // lines, and the column number is one-based. For row 3 that gives index (3-1)*20 +
        // TempActions - 1.
        const QString dat = rig.path(QStringLiteral("zotowl.dat"));
        QStringList lines = sjis::readLines(dat);
        for (const int row : withTemperature)
            lines[(row - 1) * 20 + DeviceColumn::TempActions - 1] = QStringLiteral("0001 0000 0000 0000 ");
        // The edited lines must be on disk before rig.boot(), because that is when the station
        // reads them.
        ASSERT_TRUE(sjis::writeLinesAtomically(dat, lines));
        rig.boot();
        // The presenter is built only after boot, since it takes the already booted station by
        // reference.
        presenter = std::make_unique<SettingsDialogPresenter>(*rig.station);
    }

    // Only the MAC, derived from the device number, and the name 機器N are filled. Every other
    // registry line keeps the DeviceConfigLines default.
    static DeviceConfigLines device(int number) {
        DeviceConfigLines lines;
        lines.mac = DatagramBuilder::macText(DatagramBuilder::simulatedMac(quint32(number)));
        lines.name = QStringLiteral("機器%1").arg(number);
        return lines;
    }

    QString iniPath() const { return rig.path(QStringLiteral("zotowl.Ini")); }
    // stored() reads the settings file back from disk, while inMemory() returns the station's live
    // Settings. Comparing the two separates what store() wrote from what it only applied.
    Settings stored() const { return loadSettings(iniPath(), rig.dir.path()); }
    Settings &inMemory() { return rig.station->settings(); }

    Rig rig;
    std::unique_ptr<SettingsDialogPresenter> presenter;
};

// The LTIME and TEMP values come from the system section. soundMode[1] and soundFile[1] are filled
// from the FLG_A and FNAME_A lines of the [SOUND] section.
TEST_F(SettingsDialogPresenterTest, AnOpeningIsFilledFromMemoryNotFromTheFile) {
    boot({}, {}, {QStringLiteral("LTIME=25"), QStringLiteral("TEMP=3")},
         {QStringLiteral("[SOUND]"), QStringLiteral("FLG_A=2"), QStringLiteral("FNAME_A=alarm.wav")});
    Settings values = presenter->values();
    EXPECT_EQ(values.port, rig.port);
    EXPECT_EQ(values.timeoutMinutes, 25);
    EXPECT_EQ(values.tempDevice, 3);
    EXPECT_EQ(values.soundMode[1], 2);
    EXPECT_EQ(values.soundFile[1], QStringLiteral("alarm.wav"));

    // Memory is changed without saving, so the two sources now differ. values() follows memory and
    // gives 40, while the file still holds 25.
    inMemory().timeoutMinutes = 40;
    rig.station->mailCount().MailSentToday = 12;
    values = presenter->values();
    EXPECT_EQ(values.timeoutMinutes, 40);
    EXPECT_EQ(stored().timeoutMinutes, 25);
    // The mail count is read from the live station as well: 12 set a line earlier comes straight
    // back.
    EXPECT_EQ(presenter->mailCount().MailSentToday, 12);
}

// Only rows whose temperature-action line was set appear, in row order, each as "ID" plus three
// digits, then the name. Rows without it, or no rows at all, give an empty list.
TEST_F(SettingsDialogPresenterTest, TemperatureChoicesAreTheTreesDevicesWithTemperatureActions) {
    const struct {
        const char *what;
        QList<int> rows;
        QList<int> withTemperature;
        QStringList items;
    } cases[] = {
        {"two of three", {1, 2, 3}, {1, 3}, {QStringLiteral("ID001 機器1"), QStringLiteral("ID003 機器3")}},
        {"none has them", {1, 2}, {}, {}},
        {"no device", {}, {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The presenter is dropped before the station it refers to, and then boot() rebuilds both
        // from a fresh registry.
        presenter.reset();
        rig.station.reset();
        boot(c.rows, c.withTemperature);
        EXPECT_EQ(presenter->temperatureDeviceItems(), c.items);
    }
}

TEST_F(SettingsDialogPresenterTest, RegisterPutsEveryPageInMemoryAndInTheFile) {
    boot({});
    // Starting from values() keeps every untouched field at its booted value. The second Settings
    // adds fields that belong to pages other than the common one.
    Settings withCommonPage = presenter->values();
    withCommonPage.port = 6010;
    withCommonPage.timeoutMinutes = 30;
    Settings withEveryPage = withCommonPage;
    withEveryPage.soundMode[1] = 1;
    withEveryPage.mailTo = QStringLiteral("ops@example.jp");

    QString error;
    ASSERT_TRUE(presenter->store(withCommonPage, withEveryPage, &error)) << error.toStdString();
    // Both the live settings and the file read back must carry the common-page fields (port,
    // timeout) and the other pages' fields (soundMode, mailTo).
    for (const Settings &s : {inMemory(), stored()}) {
        EXPECT_EQ(s.port, 6010);
        EXPECT_EQ(s.timeoutMinutes, 30);
        EXPECT_EQ(s.soundMode[1], 1);
        EXPECT_EQ(s.mailTo, QStringLiteral("ops@example.jp"));
    }
}

TEST_F(SettingsDialogPresenterTest, AFailedWriteLeavesOnlyTheCommonValuesInEffect) {
    boot({});
    // Putting a directory where the settings file goes makes the write fail, while the rest of the
    // station stays as booted.
    ASSERT_TRUE(QFile::remove(iniPath()));
    ASSERT_TRUE(QDir().mkpath(iniPath())); // a folder where the file should go cannot be written
    Settings withCommonPage = presenter->values();
    withCommonPage.port = 6011;
    Settings withEveryPage = withCommonPage;
    withEveryPage.soundMode[1] = 1;
    withEveryPage.mailTo = QStringLiteral("ops@example.jp");

    QString error;
    // store() returns false and names the path in its message. Even so, the common page's port
    // 6011 is already in memory, while soundMode[1] and mailTo keep their booted 0 and empty
    // string.
    EXPECT_FALSE(presenter->store(withCommonPage, withEveryPage, &error));
    EXPECT_EQ(error, iniPath() + QStringLiteral(" に書き込めません"));
    EXPECT_EQ(inMemory().port, 6011);
    EXPECT_EQ(inMemory().soundMode[1], 0);
    EXPECT_EQ(inMemory().mailTo, QString());
}

TEST_F(SettingsDialogPresenterTest, TestMailOutcomeAndTheResetReachTheDialogThroughThePresenter) {
    boot({});
    inMemory().mailFrom = QStringLiteral("station@example.jp");
    inMemory().mailTo = QStringLiteral("ops@example.jp");
    inMemory().mailServer = QStringLiteral("127.0.0.1");
    // The mail server points at a port with no listener, so the test mail is expected to fail.
    inMemory().mailPort = SmtpServerFixture::closedPort();
    QSignalSpy reported(presenter.get(), &SettingsDialogPresenter::testMailReported);
    presenter->sendTestMail();
    // The outcome arrives asynchronously, so the test waits for it. Argument 0 is the success flag
    // and argument 1 the message, which must not be empty on failure.
    ASSERT_TRUE(waitUntil([&] { return !reported.isEmpty(); }));
    ASSERT_EQ(reported.size(), 1);
    EXPECT_FALSE(reported[0][0].toBool());
    EXPECT_FALSE(reported[0][1].toString().isEmpty());

    QSignalSpy closing(presenter.get(), &SettingsDialogPresenter::closeRequested);
    // A push-mode change on the station reaches the dialog as exactly one closeRequested. It
    // arrives synchronously, since the spy is checked without waiting.
    rig.station->ButtonPushMode();
    EXPECT_EQ(closing.size(), 1);
}

} // namespace

namespace {

TEST_F(SettingsDialogPresenterTest, TestAlertsReportTheAnswerInPlainWords) {
    boot({});
    using Kind = AlertTestSender::Kind;
    // closedUrl comes from a receiver that is destroyed at the end of the block, so nothing
    // listens at that address any more.
    HttpReceiver receiver;
    QString closedUrl;
    {
        HttpReceiver gone;
        closedUrl = gone.url();
    }
    const struct {
        Kind kind;
        QString urls;
        QList<ReceiverAnswer> answers;
        bool ok;
        QString text;
        QByteArray path; // where the receiver got it; empty when nothing reached it
    } cases[] = {
        {Kind::Webhook, receiver.url(), {}, true, QStringLiteral("送信しました (HTTP 200)"), "/hook"},
        {Kind::Alertmanager, receiver.url(QStringLiteral("/am/")), {}, true, QStringLiteral("送信しました (HTTP 200)"),
         "/am/api/v2/alerts"},
        {Kind::Webhook, receiver.url(), {ReceiverAnswer::ServerError}, false, QStringLiteral("HTTP 500 が返りました"), "/hook"},
        {Kind::Alertmanager, closedUrl, {}, false, QStringLiteral("接続できません: "), {}},
        {Kind::Webhook, QStringLiteral("ftp://127.0.0.1/x"), {}, false, QStringLiteral("http または https のURLではありません"), {}},
        {Kind::Webhook, QString(), {}, false, QStringLiteral("URLが設定されていません"), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.urls.toStdString() + " " + c.text.toStdString());
        // Each case plans its own answers; an empty plan gives HTTP 200, as the first case shows.
        // Clearing paths makes value(0) this case's first request, or an empty QByteArray when
        // nothing arrived.
        receiver.plan(c.answers);
        receiver.paths.clear();
        std::optional<std::tuple<Kind, bool, QString>> report;
        // The lambda writes into this iteration's local report, so it is disconnected at the end
        // of each case before that variable goes away.
        const QMetaObject::Connection connection = QObject::connect(
            presenter.get(), &SettingsDialogPresenter::testAlertReported, presenter.get(),
            [&](Kind kind, bool ok, const QString &text) { report = std::make_tuple(kind, ok, text); });
        presenter->sendTestAlert(c.kind, c.urls, QStringLiteral("owl-1"));
        EXPECT_FALSE(report.has_value()) << "the answer comes later, never while the dialog waits";
        ASSERT_TRUE(waitUntil([&] { return report.has_value(); }, 20000));
        QObject::disconnect(connection);
        EXPECT_EQ(std::get<0>(*report), c.kind);
        EXPECT_EQ(std::get<1>(*report), c.ok);
        // startsWith is used because some texts, such as the connection failure, end in a variable
        // error detail.
        EXPECT_TRUE(std::get<2>(*report).startsWith(c.text)) << std::get<2>(*report).toStdString();
        EXPECT_EQ(receiver.paths.value(0), c.path);
    }
    // What the webhook took first is a test alert with the station's name.
    const QJsonArray alerts = QJsonDocument::fromJson(receiver.taken.value(0)).object()[u"alerts"].toArray();
    ASSERT_EQ(alerts.size(), 1);
    const QJsonObject labels = alerts[0].toObject()[u"labels"].toObject();
    EXPECT_EQ(labels[u"alertname"].toString(), QStringLiteral("ZotowlTest"));
    EXPECT_EQ(labels[u"station"].toString(), QStringLiteral("owl-1"));
}

} // namespace

// The truth of a power command, on a real station: telnet stand-ins on 127.0.0.1 that accept,
// refuse or babble, and the outlet's following status reports sent as real datagrams. The audit
// trail quotes the device's answer, tells a refusal apart, and writes a second line once the
// outlet's reports show the command carried out, or that they did not within VERIFY_SEC.

#include "station/powercommandaudit.h"

#include "control/rawpeer.h"
#include "data/devicetables.h"
#include "data/passcodec.h"
#include "evaluation/evaluator.h"
#include "evaluation/systemlog.h"
#include "station/powerbatch.h"
#include "support/stationrig.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace stationrig;

namespace {

constexpr int Row = 1;
constexpr int Outlet = 4;

// Random bytes with a "." at the end, as a device with a broken firmware might send.
QByteArray babble() {
    QByteArray bytes;
    quint32 seed = 4242;
    while (bytes.size() < 48) {
        seed = seed * 1103515245u + 12345u;
        const char byte = char(seed >> 16);
        if (byte != '.' && byte != char(0xFF))
            bytes += byte;
    }
    return bytes + '.';
}

class PowerOutcome : public ::testing::Test {
protected:
    void SetUp() override {
        peer.onConnected([this] { peer.write("Password:"); });
        peer.onReceived([this] {
            if (peer.received().endsWith("pw\r\n"))
                peer.write(">");
            else if (peer.received().endsWith(command + "\r\n"))
                peer.write(answer);
        });
        DeviceConfigLines device;
        device.mac = DatagramBuilder::macText(DatagramBuilder::simulatedMac(1));
        device.name = QStringLiteral("ラックB");
        device.connect = QStringLiteral("telnet,127.0.0.1,23,") + PassEncode(QStringLiteral("pw")) + u',' +
                         QString::number(peer.port()) + QStringLiteral(",0,1");
        device.notifyFlags = QStringLiteral("01000000 01000000"); // alarm: mail and sound
        rig.writeRegistry({{Row, device}});
        rig.writeSettings({}, {QStringLiteral("[START]"), QStringLiteral("AUTO=1"), QStringLiteral("[POWER]"),
                               QStringLiteral("VERIFY_SEC=1")});
        rig.boot();
        QObject::connect(&rig.station->evaluator(), &Evaluator::soundPlayed, rig.station.get(),
                         [this](int kind) { sounds << kind; });
    }

    PowerCommandAudit &audit() { return rig.station->powerCommandAudit(); }

    // A status report of the device with outlet 4 on or off.
    bool report(bool on) {
        DeviceStatus status = fourOutletStatus(1);
        status.outlets[Outlet - 1].power = on ? 1 : 0;
        return rig.send(DatagramBuilder::notification(status));
    }

    // Sends `action` to outlet 4 as a batch of one and waits until its conversation ended.
    std::optional<PowerResult> run(PowerAction action) {
        command = powerCommandLine(action, Outlet).toLatin1();
        PowerBatch batch(rig.station->tables(), rig.station->powerCommandAudit(), rig.station->clock(),
                         {IconKey{Row, Outlet}}, action, QStringLiteral("tester"),
                         PowerBatch::Options::of(rig.station->settings()));
        batch.start();
        if (!waitUntil([&] { return batch.isFinished(); }))
            return std::nullopt;
        return batch.result(0);
    }

    // The system-log lines with `code`, oldest first.
    QStringList linesWithCode(int code) const {
        const QString prefix = QStringLiteral("(%1) ").arg(code, 4, 10, QLatin1Char('0'));
        QStringList found;
        for (const QString &line : rig.station->systemLog().lines()) {
            if (line.startsWith(prefix))
                found.prepend(line);
        }
        return found;
    }

    Rig rig;
    RawPeer peer;
    QByteArray command;
    QByteArray answer;
    QList<int> sounds;
};

struct OutcomeCase {
    const char *name;
    QByteArray answer;
    PowerAction action;
    bool before;            // outlet 4 as reported before the command
    QList<bool> after;      // reports after the command
    PowerResult result;     // how the conversation's line ends
    QString commandLineEnd; // the end of the 330 line
    std::optional<PowerResult> outcome;
    QString outcomeLineEnd; // the end of the 331 or 332 line
};

TEST_F(PowerOutcome, AuditTellsRefusalsQuotesAnswersAndChecksTheOutletsReports) {
    const QString head = QStringLiteral("電源操作 ID001 ラックB Outlet4 ");
    const std::vector<OutcomeCase> cases{
        {"accepted and reported",
         "\r\nOutlet 4 ON.\r\n",
         PowerAction::On,
         false,
         {true},
         PowerResult::Ok,
         head + QStringLiteral("ON [tester] 機器が受け付けました 応答「Outlet 4 ON.」"),
         PowerResult::Confirmed,
         head + QStringLiteral("ON [tester] 状態を確認しました (ON)")},
        {"refused",
         "Command not found.\r\n",
         PowerAction::Off,
         true,
         {true},
         PowerResult::Rejected,
         head + QStringLiteral("OFF [tester] 機器がコマンドを拒否しました 応答「Command not found.」"),
         std::nullopt,
         {}},
        {"babble, outlet stays on",
         babble(),
         PowerAction::Off,
         true,
         {true, true},
         PowerResult::Ok,
         {},
         PowerResult::Unconfirmed,
         head + QStringLiteral("OFF [tester] 状態が変わりません (1 秒以内に OFF の報告なし)")},
        {"reboot seen off then on",
         "OK.",
         PowerAction::Reboot,
         true,
         {false, true},
         PowerResult::Ok,
         head + QStringLiteral("REBOOT [tester] 機器が受け付けました 応答「OK.」"),
         PowerResult::Confirmed,
         head + QStringLiteral("REBOOT [tester] 状態を確認しました (OFF → ON)")},
        {"reboot never seen off",
         "OK.",
         PowerAction::Reboot,
         true,
         {true, true},
         PowerResult::Ok,
         {},
         PowerResult::Unconfirmed,
         head + QStringLiteral("REBOOT [tester] 状態が変わりません (1 秒以内に OFF → ON の報告なし)")},
    };
    for (const OutcomeCase &c : cases) {
        SCOPED_TRACE(c.name);
        answer = c.answer;
        sounds.clear();
        const int noticesBefore = int(rig.notices.size());
        ASSERT_TRUE(report(c.before));
        QSignalSpy outcomes(&audit(), &PowerCommandAudit::outcomeKnown);
        const QStringList commandLinesBefore = linesWithCode(PowerCommandAudit::AuditCode);

        ASSERT_EQ(run(c.action), c.result);
        const QStringList commandLines = linesWithCode(PowerCommandAudit::AuditCode);
        ASSERT_EQ(commandLines.size(), commandLinesBefore.size() + 1);
        if (!c.commandLineEnd.isEmpty())
            EXPECT_TRUE(commandLines.last().endsWith(c.commandLineEnd)) << commandLines.last().toStdString();
        else // babble: quoted, cleaned, cut
            EXPECT_TRUE(commandLines.last().contains(QStringLiteral("機器が受け付けました 応答「")))
                << commandLines.last().toStdString();

        for (const bool on : c.after)
            ASSERT_TRUE(report(on));
        if (!c.outcome) {
            // Nothing to check for a refused command: no watch, no second line even after the time.
            EXPECT_EQ(audit().outcomes().watchedCount(), 0);
            QTest::qWait(1200);
            EXPECT_EQ(outcomes.size(), 0);
            continue;
        }
        ASSERT_TRUE(waitUntil([&] { return outcomes.size() == 1; }));
        EXPECT_EQ(outcomes.at(0).at(3).value<PowerResult>(), *c.outcome);
        const int code = *c.outcome == PowerResult::Confirmed ? PowerCommandAudit::ConfirmedCode
                                                              : PowerCommandAudit::UnconfirmedCode;
        const QStringList second = linesWithCode(code);
        ASSERT_FALSE(second.isEmpty());
        EXPECT_TRUE(second.last().endsWith(c.outcomeLineEnd)) << second.last().toStdString();
        // Unconfirmed is trouble: the alarm sound (the device asks for it) and a notice.
        const bool trouble = *c.outcome == PowerResult::Unconfirmed;
        EXPECT_EQ(sounds.contains(int(SoundKind::Alarm)), trouble);
        EXPECT_EQ(rig.notices.size() > noticesBefore, trouble);
    }
    const auto count = [this](PowerAction action, PowerResult result) { return audit().count(action, result); };
    EXPECT_EQ(count(PowerAction::On, PowerResult::Ok), 1u);
    EXPECT_EQ(count(PowerAction::On, PowerResult::Confirmed), 1u);
    EXPECT_EQ(count(PowerAction::Off, PowerResult::Rejected), 1u);
    EXPECT_EQ(count(PowerAction::Off, PowerResult::Ok), 1u);
    EXPECT_EQ(count(PowerAction::Off, PowerResult::Unconfirmed), 1u);
    EXPECT_EQ(count(PowerAction::Reboot, PowerResult::Confirmed), 1u);
    EXPECT_EQ(count(PowerAction::Reboot, PowerResult::Unconfirmed), 1u);
}

// A watched outlet's row may hold an older report that already reads as the goal: only a report
// written after the command counts.
TEST_F(PowerOutcome, OnlyReportsAfterTheCommandCount) {
    answer = "OK.";
    ASSERT_TRUE(report(true));
    QSignalSpy outcomes(&audit(), &PowerCommandAudit::outcomeKnown);
    ASSERT_EQ(run(PowerAction::On), PowerResult::Ok);
    audit().outcomes().check(); // nothing new in the row yet
    EXPECT_EQ(outcomes.size(), 0);
    ASSERT_TRUE(report(true));
    ASSERT_EQ(outcomes.size(), 1);
    EXPECT_EQ(outcomes.at(0).at(3).value<PowerResult>(), PowerResult::Confirmed);
}

} // namespace

// When announced changes sound and mail: the hold time, maintenance windows and reminders, on a
// station fed real datagrams with its clock moved by hand. The log and the icons never wait.

#include "data/devicetables.h"
#include "data/mailcount.h"
#include "evaluation/evaluator.h"
#include "evaluation/logfiles.h"
#include "evaluation/mailsend.h"
#include "evaluation/notificationmail.h"
#include "evaluation/systemlog.h"
#include "platform/smtpclient.h"
#include "station/acknowledgements.h"
#include "station/maintenanceschedule.h"
#include "station/notificationgate.h"
#include "support/stationrig.h"

#include <QHashSeed>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace stationrig;

namespace {

// Mail for caution, alarm, recovery and time-out; the same four sounds.
const QString EveryMailAndSound = QStringLiteral("11110000 11110000");
constexpr int AlarmSound = int(SoundKind::Alarm);
constexpr int RecoverySound = int(SoundKind::Recovery);
constexpr int TimeOutSound = int(SoundKind::TimeOut);

class GatedStation : public ::testing::Test {
protected:
    // systemLines: the [SYSTEM] lines; by default no time-out, so hours pass without datagrams.
    void boot(const QStringList &notifyLines = {}, const QStringList &systemLines = {QStringLiteral("LTIME=0")}) {
        QList<std::pair<int, DeviceConfigLines>> devices;
        for (int row : {1, 2}) {
            DeviceConfigLines device;
            device.mac = QStringLiteral("02:A7:C4:00:00:%1").arg(row, 2, 16, QLatin1Char('0')).toUpper();
            device.notifyFlags = EveryMailAndSound;
            devices.append({row, device});
        }
        rig.writeRegistry(devices);
        rig.writeSettings(systemLines, QStringList{QStringLiteral("[NOTIFY]")} + notifyLines);
        rig.boot();
        ASSERT_TRUE(rig.station->OwlStart());
        QObject::connect(&rig.station->evaluator(), &Evaluator::soundPlayed, rig.station.get(),
                         [this](int kind) { sounds << kind; });
        QObject::connect(&rig.station->evaluator(), &Evaluator::mailReady, rig.station.get(),
                         [this](int row, const QStringList &lines) {
                             for (const QString &line : lines)
                                 mailLines << QStringLiteral("ID%1 ").arg(row) + line.simplified();
                         });
        ASSERT_TRUE(sendPing(1, VerdictNormal));
        ASSERT_TRUE(sendPing(2, VerdictNormal));
    }

    // Outlet 2 of device `device` (row = device number) watches PING with this verdict.
    bool sendPing(int device, quint16 verdict) {
        DeviceStatus status = fourOutletStatus(quint32(device));
        status.ping.outlets[1].words[PingRecord::Verdict] = verdict;
        return rig.send(DatagramBuilder::notification(status));
    }

    // Moves the clock by that many seconds, one clock-timer tick every 30 s of it.
    void pass(int seconds) {
        for (int done = 0; done < seconds; done += 30) {
            rig.clock.advanceSeconds(std::min(30, seconds - done));
            rig.station->Timer5Timer();
        }
    }

    QStringList syslog(const QString &code) const {
        QStringList found;
        for (const QString &line : rig.fileLines(QStringLiteral("syslog240101.log")))
            if (line.startsWith(QLatin1Char('(') + code + QLatin1Char(')')))
                found << line.mid(27);
        return found;
    }

    int maintenanceOfDevice(int row, int minutes) {
        MaintenanceWindow window;
        window.scope = MaintenanceScope::Device;
        window.row = row;
        window.comment = QStringLiteral("ラック入替");
        window.start = rig.clock.now();
        window.end = rig.clock.now().addSecs(qint64(minutes) * 60);
        int id = 0;
        QString problem;
        EXPECT_TRUE(rig.station->maintenance().save(window, QStringLiteral("taro"), &problem, &id))
            << problem.toStdString();
        return id;
    }

    Rig rig;
    QList<int> sounds;
    QStringList mailLines;
};

const QString AlarmLine = QStringLiteral("ID1 2: PING 異常 <- PING 正常 Outlet2");
const QString RecoveryLine = QStringLiteral("ID1 2: PING 正常 <- PING 異常 Outlet2");

TEST_F(GatedStation, WithNothingSetEveryChangeSoundsAndMailsAtOnce) {
    boot();
    ASSERT_TRUE(sendPing(1, VerdictAbnormal));
    EXPECT_EQ(sounds, QList<int>{AlarmSound});
    EXPECT_EQ(mailLines, QStringList{AlarmLine});
    pass(3600);
    EXPECT_EQ(sounds.size(), 1); // no reminder
    ASSERT_TRUE(sendPing(1, VerdictNormal));
    EXPECT_EQ(sounds, (QList<int>{AlarmSound, RecoverySound}));
    EXPECT_EQ(mailLines, (QStringList{AlarmLine, RecoveryLine}));
    EXPECT_EQ(rig.station->notificationGate().heldCount(), 0);
}

TEST_F(GatedStation, HoldTimeLetsABlipPassUnannouncedButNotALastingFault) {
    const struct {
        int lastsSeconds;
        bool announced;
    } cases[] = {{20, false}, {59, false}, {60, true}, {300, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lastsSeconds);
        rig.station.reset();
        sounds.clear();
        mailLines.clear();
        boot({QStringLiteral("HOLD=60")});
        // The cases share the log folder.
        const int logged = syslog(QStringLiteral("0200")).size();
        const QStringList blipsBefore = syslog(QStringLiteral("0321"));

        ASSERT_TRUE(sendPing(1, VerdictAbnormal));
        // The log and the icon do not wait.
        EXPECT_EQ(syslog(QStringLiteral("0200")).size(), logged + 1);
        EXPECT_TRUE(sounds.isEmpty());
        const QList<OutletTrouble> held = rig.station->notificationGate().troubles();
        ASSERT_EQ(held.size(), 1);
        EXPECT_TRUE(held[0].held);
        EXPECT_FALSE(held[0].announced);
        pass(c.lastsSeconds);
        ASSERT_TRUE(sendPing(1, VerdictNormal));
        pass(120);

        if (c.announced) {
            EXPECT_EQ(sounds, (QList<int>{AlarmSound, RecoverySound}));
            EXPECT_EQ(mailLines, (QStringList{AlarmLine, RecoveryLine}));
            EXPECT_EQ(syslog(QStringLiteral("0321")), blipsBefore);
        } else {
            EXPECT_TRUE(sounds.isEmpty());
            EXPECT_TRUE(mailLines.isEmpty());
            EXPECT_EQ(syslog(QStringLiteral("0321")),
                      blipsBefore + QStringList{QStringLiteral("ID001 Outlet2 保留時間内に PING 正常 (PING 異常 は通知せず)")});
        }
        EXPECT_EQ(syslog(QStringLiteral("0200")).size(), logged + 2);
    }
}

TEST_F(GatedStation, MaintenanceSilencesItsScopeAndAnnouncesWhatLastsAtItsEnd) {
    boot();
    maintenanceOfDevice(1, 60);
    ASSERT_TRUE(rig.station->maintenance().isInMaintenance(1, 2));
    ASSERT_FALSE(rig.station->maintenance().isInMaintenance(2, 2));
    const int logged = syslog(QStringLiteral("0200")).size();

    ASSERT_TRUE(sendPing(1, VerdictAbnormal));
    ASSERT_TRUE(sendPing(2, VerdictAbnormal));
    // Only the device outside the window is heard.
    EXPECT_EQ(sounds, QList<int>{AlarmSound});
    EXPECT_EQ(mailLines, QStringList{QStringLiteral("ID2 2: PING 異常 <- PING 正常 Outlet2")});
    EXPECT_EQ(syslog(QStringLiteral("0200")).size(), logged + 2); // both logged as always
    const QList<OutletTrouble> troubles = rig.station->notificationGate().troubles();
    ASSERT_EQ(troubles.size(), 2);
    EXPECT_EQ(troubles[0].latest.row, 1);
    EXPECT_FALSE(troubles[0].announced);
    EXPECT_TRUE(troubles[1].announced);

    mailLines.clear();
    sounds.clear();
    pass(59 * 60);
    EXPECT_TRUE(mailLines.isEmpty());
    pass(60);
    EXPECT_EQ(sounds, QList<int>{AlarmSound});
    EXPECT_EQ(mailLines, QStringList{AlarmLine});
    EXPECT_EQ(syslog(QStringLiteral("0313")), QStringList{QStringLiteral("ID001 Outlet2 メンテナンス終了時に継続中 PING 異常")});
    // Once only.
    pass(600);
    EXPECT_EQ(mailLines.size(), 1);
    ASSERT_TRUE(sendPing(1, VerdictNormal));
    EXPECT_EQ(mailLines.last(), RecoveryLine);
}

TEST_F(GatedStation, ARecoveryInsideTheWindowOfTroubleToldBeforeIsStillMailed) {
    boot();
    ASSERT_TRUE(sendPing(1, VerdictAbnormal));
    maintenanceOfDevice(1, 60);
    sounds.clear();
    mailLines.clear();

    ASSERT_TRUE(sendPing(1, VerdictNormal));
    EXPECT_EQ(mailLines, QStringList{RecoveryLine});
    EXPECT_TRUE(sounds.isEmpty());

    // A fault that begins and ends inside the window is not told at all, not even at its end.
    ASSERT_TRUE(sendPing(1, VerdictAbnormal));
    ASSERT_TRUE(sendPing(1, VerdictNormal));
    pass(3600);
    EXPECT_EQ(mailLines, QStringList{RecoveryLine});
    EXPECT_TRUE(sounds.isEmpty());
}

TEST_F(GatedStation, RemindersRepeatUntilAcknowledgedAndStopAtRecovery) {
    boot({QStringLiteral("REMIND_SOUND=5"), QStringLiteral("REMIND_MAIL=15")});
    ASSERT_TRUE(sendPing(1, VerdictAbnormal));
    ASSERT_TRUE(sendPing(2, VerdictAbnormal));
    ASSERT_EQ(sounds.size(), 2);

    pass(4 * 60 + 30);
    EXPECT_EQ(sounds.size(), 2);
    pass(30);
    // One reminder sound for both outlets that fell due together.
    EXPECT_EQ(sounds.size(), 3);
    EXPECT_EQ(sounds.last(), AlarmSound);
    pass(10 * 60);
    EXPECT_EQ(sounds.size(), 5);
    ASSERT_EQ(syslog(QStringLiteral("0320")).size(), 1);
    EXPECT_EQ(syslog(QStringLiteral("0320")).first(), QStringLiteral("リマインダーメール 2 件: ID001 Outlet2, ID002 Outlet2"));

    // Acknowledged: device 1 is left out of the reminders, device 2 is still reminded.
    ASSERT_TRUE(rig.station->acknowledgements().acknowledge(1, 2, QStringLiteral("taro"), QStringLiteral("対応中"), 0, true));
    pass(15 * 60);
    EXPECT_EQ(syslog(QStringLiteral("0320")).value(1), QStringLiteral("リマインダーメール 1 件: ID002 Outlet2"));
    const int beforeRecovery = sounds.size();

    // Recovered: nothing is left to remind of.
    ASSERT_TRUE(sendPing(2, VerdictNormal));
    EXPECT_EQ(sounds.size(), beforeRecovery + 1); // the recovery's own sound
    pass(60 * 60);
    EXPECT_EQ(sounds.size(), beforeRecovery + 1);
    EXPECT_EQ(syslog(QStringLiteral("0320")).size(), 2);
}

// One reminder sound for an alarm and a time-out due together is the alarm's, whichever of them the
// set of troubles holds first. The set's order follows the hash seed, fixed here so that every
// arrangement below is the same on every run. The parameter: the device in alarm; the other one
// falls silent.
class ReminderOrder : public GatedStation, public ::testing::WithParamInterface<int> {
protected:
    ReminderOrder() { QHashSeed::setDeterministicGlobalSeed(); }
    ~ReminderOrder() override { QHashSeed::resetRandomGlobalSeed(); }
};

TEST_P(ReminderOrder, AnAlarmAndATimeOutDueTogetherRemindWithTheAlarmSound) {
    const int alarmDevice = GetParam();
    boot({QStringLiteral("REMIND_SOUND=5")}, {QStringLiteral("LTIME=1")});
    rig.clock.advanceSeconds(30);
    ASSERT_TRUE(sendPing(alarmDevice, VerdictNormal));
    // A minute after the silent device's last datagram: its time-out and the other's alarm come in
    // the same second, so their reminders fall due together.
    rig.clock.advanceSeconds(31);
    ASSERT_TRUE(sendPing(alarmDevice, VerdictAbnormal));
    rig.station->Timer4Timer();
    ASSERT_TRUE(sounds.contains(AlarmSound));
    ASSERT_TRUE(sounds.contains(TimeOutSound));
    const qsizetype announced = sounds.size();
    // The alarm device goes on sending; the silent one stays timed out.
    for (int tick = 0; tick < 10; ++tick) {
        rig.clock.advanceSeconds(30);
        ASSERT_TRUE(sendPing(alarmDevice, VerdictAbnormal));
        rig.station->Timer4Timer();
        rig.station->Timer5Timer();
    }
    EXPECT_EQ(sounds.mid(announced), QList<int>{AlarmSound});
}

INSTANTIATE_TEST_SUITE_P(AlarmDevice, ReminderOrder, ::testing::Values(1, 2));

TEST_F(GatedStation, AStoppedStationOwesNoReminderNorHeldAnnouncement) {
    boot({QStringLiteral("REMIND_SOUND=1"), QStringLiteral("HOLD=60")});
    ASSERT_TRUE(sendPing(1, VerdictAbnormal));
    EXPECT_EQ(rig.station->notificationGate().heldCount(), 1);
    rig.station->stopMonitoring();
    pass(600);
    EXPECT_TRUE(sounds.isEmpty());
    EXPECT_TRUE(mailLines.isEmpty());
    EXPECT_EQ(rig.station->notificationGate().heldCount(), 0);
}

// The gate stands on the chain on its own, with no evaluator anywhere: what it narrows and what it
// lets go later is all the notifier stage after it ever gets.
TEST(NotificationGateAlone, NarrowsChangesAndLetsHeldOnesAndRemindersGoDownTheChain) {
    QTemporaryDir dir;
    ManualClock clock{100000};
    Settings settings;
    settings.logDir = dir.path() + QLatin1Char('/');
    settings.holdSeconds = 60;
    settings.reminderSoundMinutes = 2;
    DeviceTables tables;
    LogFiles logFiles{clock};
    SystemLog log{settings, clock, logFiles};
    SmtpClient smtp;
    MailSend mailSend{smtp, clock};
    MailCount mailCount;
    NotificationMail mail{tables, settings, mailCount, mailSend, clock};
    Acknowledgements acknowledgements{clock, log};
    MaintenanceSchedule maintenance{clock, log, [](int) { return QString(); }};
    AnnouncementPoint chain;
    NotificationGate gate{clock, settings, tables, chain, acknowledgements, maintenance, mail, log};

    QStringList notified;
    chain.subscribe(AnnouncementStage::Notifier, [&notified](AnnouncementPassage &passage) {
        static const char *const occasions[] = {"change", "released", "reminder"};
        notified << QStringLiteral("%1 o%2 %3%4")
                        .arg(QLatin1String(occasions[int(passage.occasion)]))
                        .arg(passage.announcement.outlet)
                        .arg(QLatin1Char(passage.channels.sound ? 'S' : '-'))
                        .arg(QLatin1Char(passage.channels.mail ? 'M' : '-'));
    });
    int passEnds = 0;
    chain.onPassEnd(AnnouncementStage::Notifier, [&passEnds] { ++passEnds; });
    const auto change = [&](int outlet, int previous, int next) {
        chain.publish(Announcement{1, outlet, previous, next, QString(), QString(), announcementKind(previous, next),
                                   clock.now()});
    };

    change(2, 0, 2); // into alarm: held
    clock.advanceSeconds(61);
    gate.tick(); // the hold passed: sound and mail go out now
    EXPECT_EQ(passEnds, 1);
    clock.advanceSeconds(120);
    gate.tick(); // still in alarm: the reminder sound
    change(3, 0, 2);
    change(3, 2, 0); // a blip inside the hold time: nothing at all
    gate.tick();

    EXPECT_EQ(notified,
              (QStringList{"change o2 --", "released o2 SM", "reminder o2 S-", "change o3 --", "change o3 --"}));
    EXPECT_EQ(gate.heldCount(), 0);
    EXPECT_EQ(gate.troubles().size(), 1);
}

} // namespace

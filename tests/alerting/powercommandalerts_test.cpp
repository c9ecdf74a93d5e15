// The alerts of unconfirmed power commands: made from the audit trail's unconfirmed commands,
// firing from the moment the check gave up until the outlet reports the state after all or gets
// a new command.

#include "alerting/powercommandalerts.h"

#include "data/devicetables.h"
#include "data/settings.h"
#include "evaluation/logfiles.h"
#include "evaluation/systemlog.h"
#include "platform/clock.h"
#include "station/powercommandaudit.h"
#include "support/stationrig.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace stationrig;

namespace {

class PowerCommandAlerts : public ::testing::Test {
protected:
    // Gives device row 5 a name, a group and four outlet names, then reports all four outlets at
    // 0001, which the tests read as on. The 50 ms verify time makes an unanswered command come out
    // unconfirmed soon after it is recorded.
    void SetUp() override {
        tables.StringGrid1.setCell(DeviceColumn::DeviceName, 5, QStringLiteral("ラックC"));
        tables.StringGrid1.setCell(DeviceColumn::GroupText, 5, QStringLiteral("G002 支店"));
        // The third name is the one the alert summary shows, because the commands in these tests
        // go to outlet 3.
        tables.StringGrid1.setCell(DeviceColumn::OutletNames, 5, QStringLiteral("a,b,サーバ,d"));
        report(QStringLiteral("0001 0001 0001 0001"));
        audit.outcomes().setVerifyMs(50);
    }
    // A status report of device row 5 as the datagram road writes it, then the station's check.
    void report(const QString &powerWords) {
        // Writes the power words into the OutletPower status column of row 5 and then runs the
        // audit's check at once, so every report is judged against the pending commands before the
        // test looks at alerts.
        tables.StringGrid1.setCell(DeviceTables::StatusBase + RecordField::OutletPower, 5, powerWords);
        audit.outcomes().check();
    }
    // OFF to outlet 3, accepted, left unconfirmed.
    void unconfirmedOff() {
        // The spy is attached before the command is recorded, so an outcome that comes quickly is
        // still caught.
        QSignalSpy outcomes(&audit, &PowerCommandAudit::outcomeKnown);
        // The outlet keeps reporting on, so once the verify time has passed this accepted OFF can
        // only end as Unconfirmed.
        audit.record(QStringLiteral("operator"), 5, 3, PowerAction::Off, PowerResult::Ok, QStringLiteral("OK."));
        ASSERT_TRUE(waitUntil([&] { return outcomes.size() == 1; }));
        // Argument 3 of outcomeKnown carries the verdict.
        ASSERT_EQ(outcomes.at(0).at(3).value<PowerResult>(), PowerResult::Unconfirmed);
    }

    // Members are constructed in declaration order, and each later one takes references to earlier
    // ones, so this order has to stay.
    ManualClock clock{1000, QDateTime(QDate(2024, 3, 1), QTime(9, 30, 0))};
    Settings settings;
    LogFiles logFiles{clock};
    SystemLog log{settings, clock, logFiles};
    DeviceTables tables;
    PowerCommandAudit audit{tables, log, clock};
};

TEST_F(PowerCommandAlerts, FiresWithTheOutletsLabelsUntilTheOutletCatchesUp) {
    unconfirmedOff();
    // The alerts are rebuilt from the audit and the device tables on every call; "owl1" becomes
    // the station label.
    const QList<OutgoingAlert> alerts = powerCommandAlerts(audit, tables, QStringLiteral("owl1"));
    ASSERT_EQ(alerts.size(), 1);
    const OutgoingAlert &alert = alerts.first();
    // The id label is built from row 5, and the device and group labels come from the cells set in
    // SetUp.
    EXPECT_EQ(alert.labels, (QMap<QString, QString>{{"alertname", "ZotowlPowerUnconfirmed"},
                                                    {"station", "owl1"},
                                                    {"id", "ID005"},
                                                    {"device", "ラックC"},
                                                    {"group", "G002 支店"},
                                                    {"outlet", "3"},
                                                    {"kind", "power_command"},
                                                    {"action", "off"},
                                                    {"severity", "critical"}}));
    EXPECT_EQ(alert.annotations.value("summary"), QStringLiteral("ID005 ラックC サーバ OFF 状態が変わりません"));
    EXPECT_TRUE(alert.annotations.value("description")
                    .endsWith(QStringLiteral("状態が変わりません (1 秒以内に OFF の報告なし)")))
        << alert.annotations.value("description").toStdString();
    // The alert starts when the check gave up, which is the clock's current time here.
    EXPECT_EQ(alert.startsAt, clock.now());
    // The fingerprint depends only on the labels, so the same unconfirmed command gives the same
    // fingerprint on every call.
    EXPECT_EQ(alert.fingerprint, AlertSet::fingerprintOf(alert.labels));

    report(QStringLiteral("0001 0001 0001 0001")); // still on
    EXPECT_EQ(powerCommandAlerts(audit, tables, QStringLiteral("owl1")).size(), 1);
    // Outlet 3 now reports 0000, so the late state clears the alert and adds a log line saying the
    // state was seen after the check time.
    report(QStringLiteral("0001 0001 0000 0001")); // off after all
    EXPECT_TRUE(powerCommandAlerts(audit, tables, QStringLiteral("owl1")).isEmpty());
    EXPECT_TRUE(log.lines().value(0).endsWith(QStringLiteral("OFF [operator] 状態を確認しました (OFF、確認時間の後)")))
        << log.lines().value(0).toStdString();
    // Counted once, as it was judged when the time ran out.
    EXPECT_EQ(audit.count(PowerAction::Off, PowerResult::Unconfirmed), 1u);
    EXPECT_EQ(audit.count(PowerAction::Off, PowerResult::Confirmed), 0u);
}

// The alert ends because a newer command goes to the same outlet, even though no report comes in
// between.
TEST_F(PowerCommandAlerts, ANewCommandToTheOutletEndsTheAlert) {
    unconfirmedOff();
    ASSERT_EQ(powerCommandAlerts(audit, tables, QStringLiteral("owl1")).size(), 1);
    audit.record(QStringLiteral("operator"), 5, 3, PowerAction::On, PowerResult::Ok);
    EXPECT_TRUE(powerCommandAlerts(audit, tables, QStringLiteral("owl1")).isEmpty());
}

} // namespace

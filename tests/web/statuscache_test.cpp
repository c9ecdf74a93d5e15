/*
 * Tests StatusCache, which reads a booted test station (Rig) after it has been driven by
 * datagrams, timer sweeps, acknowledgements, maintenance windows and registry edits. Each test
 * registers devices and boots the station, changes its state, then renders the cache two ways:
 * MetricsWriter over metricsInput(), and statuspages over snapshot(). The two renderings must
 * agree byte for byte. The first test keeps one cache and one writer across an ordered list of
 * changes. After each change the output must differ from the step before and must equal what a
 * cache built from nothing gives.
 */
#include "support/stationrig.h"

#include "data/devicetables.h"
#include "evaluation/evaluator.h"
#include "models/grouptreemodel.h"
#include "station/acknowledgements.h"
#include "station/maintenanceschedule.h"
#include "web/metricswriter.h"
#include "web/statuspages.h"
#include "web/statussnapshot.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>

using namespace stationrig;

namespace {

// Puts the outlet families first and the live families second. Every comparison with
// statuspages::metrics below relies on this order, so swapping the two parts would fail them.
QByteArray whole(const MetricsWriter::Text &text) {
    return text.outletFamilies + text.liveFamilies;
}

} // namespace

// A cache kept across requests must give exactly what one built from nothing gives, whatever
// changed in between: a datagram, a temperature, a filter, a time-out before and after the sweep, an edited or
// removed registration, the group list.
TEST(StatusCache, KeptPartsFollowEveryChangeOfTheStation) {
    Rig rig;
    // Each pair is a registry row number and that row's configuration lines.
    QList<std::pair<int, DeviceConfigLines>> rows;
    for (int row = 1; row <= 3; ++row) {
        DeviceConfigLines device;
        // Row n gets the simulated MAC for n, the same number the steps below pass to
        // fourOutletStatus, so notification n lands on row n.
        device.mac = DatagramBuilder::macText(DatagramBuilder::simulatedMac(quint32(row)));
        if (row == 3)
            device.group = QStringLiteral("G002 支店"); // a group the group list lacks
        rows.append({row, device});
    }
    // The registry and the settings are written before boot(), which reads them.
    rig.writeRegistry(rows);
    // The time-out steps below advance the clock by 601 seconds against this setting.
    rig.writeSettings({QStringLiteral("LTIME=10")});
    rig.boot();
    ASSERT_TRUE(rig.station->OwlStart());
    // Later steps edit this grid's cells directly, and the cache must notice those edits as well
    // as the station's own events.
    CellTable &grid = rig.station->tables().StringGrid1;

    // The changed statuses are prepared outside the table so the lambdas can capture them by
    // reference.
    DeviceStatus switchedOff = fourOutletStatus(2);
    switchedOff.outlets[0].power = 0;
    // save() fills this in the maintenance step and remove() reads it in the next step, so those
    // two steps must stay in this order.
    int windowId = 0;
    DeviceStatus warmer = fourOutletStatus(3);
    // Only the temperature differs from device 3's first notification, so this step changes
    // nothing else.
    warmer.temperature->temperature = 2710;
    // The steps run in this order, and each one builds on the station state the earlier ones left.
    // For example, the withdrawal needs the acknowledgement before it, and the second time-out
    // step needs the clock already advanced.
    const struct {
        const char *step;
        std::function<void()> change;
    } steps[] = {
        {"first notifications",
         [&] {
             // All three devices are heard for the first time.
             for (quint32 device = 1; device <= 3; ++device)
                 ASSERT_TRUE(rig.send(DatagramBuilder::notification(fourOutletStatus(device))));
         }},
        {"outlet 1 of device 2 switched off",
         [&] { ASSERT_TRUE(rig.send(DatagramBuilder::notification(switchedOff))); }},
        {"device 3 warmer", [&] { ASSERT_TRUE(rig.send(DatagramBuilder::notification(warmer))); }},
        {"power icons filtered out",
         [&] {
             // Clears the first entry of the icon mask and has the evaluator apply the new mask.
             rig.station->settings().iconMask[0] = false;
             rig.station->evaluator().IconReStetingData();
         }},
        {"silent before the sweep", [&] { rig.clock.advanceSeconds(10 * 60 + 1); }},
        {"the sweep shows the time-out", [&] { rig.station->Timer4Timer(); }},
        {"device 1 speaks again", [&] { ASSERT_TRUE(rig.send(DatagramBuilder::notification(fourOutletStatus(1)))); }},
        {"device 1 sends a datagram cut short",
         [&] {
             // A cut datagram still changes the answers, because the per-device cut counter
             // checked in the next test goes up.
             ASSERT_TRUE(
                 rig.send(DatagramBuilder::brokenNotification(fourOutletStatus(1), DatagramBuilder::Fault::Truncated)));
         }},
        {"outlet 2 of device 1 acknowledged",
         [&] {
             // Acknowledges outlet 2 of row 1.
             ASSERT_TRUE(rig.station->acknowledgements().acknowledge(1, 2, QStringLiteral("taro"),
                                                                     QStringLiteral("見ています"), 0, true));
         }},
        {"the acknowledgement withdrawn",
         [&] { ASSERT_TRUE(rig.station->acknowledgements().withdraw(1, 2, QStringLiteral("taro"))); }},
        {"outlet 3 of device 1 in a maintenance window",
         [&] {
             MaintenanceWindow window;
             window.scope = MaintenanceScope::Outlet;
             window.row = 1;
             window.outlet = 3;
             window.comment = QStringLiteral("点検");
             window.start = rig.clock.now();
             window.end = rig.clock.now().addSecs(3600);
             ASSERT_TRUE(rig.station->maintenance().save(window, QStringLiteral("taro"), nullptr, &windowId));
         }},
        {"the maintenance window deleted",
         [&] { ASSERT_TRUE(rig.station->maintenance().remove(windowId, QStringLiteral("taro"))); }},
        {"device 3 renamed", [&] { grid.setCell(DeviceColumn::DeviceName, 3, QStringLiteral("新しい名前 \"3\"")); }},
        {"the group list names the branch first",
         [&] {
             // Reorders the groups so the branch group, which the registry used before the list
             // named it, comes first.
             rig.station->tree().setGroups({QStringLiteral("G002 支店"), QStringLiteral("G001 グループ1"),
                                            QStringLiteral("G000 未登録グループ")});
         }},
        {"device 3 moved into the other group",
         [&] { grid.setCell(DeviceColumn::GroupText, 3, QStringLiteral("G001 グループ1")); }},
        {"device 2 no longer registered", [&] { grid.setCell(DeviceColumn::MacAddress, 2, QString()); }},
    };

    // Built once before any step. Its writer is reused as well, so whatever either keeps between
    // requests is exercised.
    StatusCache kept(*rig.station);
    MetricsWriter keptWriter;
    // Starting text, so the first step is also checked for a visible change.
    QByteArray before = whole(keptWriter.write(kept.metricsInput())) + statuspages::json(kept.snapshot());
    for (const auto &step : steps) {
        step.change();
        // Rebuilt after each change to give the expected answers.
        StatusCache fresh(*rig.station);
        const QByteArray text = whole(keptWriter.write(kept.metricsInput()));
        const QByteArray json = statuspages::json(kept.snapshot());
        // Without this check a step that failed to change anything would still pass the equality
        // checks below.
        EXPECT_NE(text + json, before) << step.step << ": the step changes nothing the answers show";
        EXPECT_EQ(text, whole(MetricsWriter().write(fresh.metricsInput()))) << step.step;
        EXPECT_EQ(text, statuspages::metrics(fresh.snapshot())) << step.step;
        EXPECT_EQ(json, statuspages::json(fresh.snapshot())) << step.step;
        before = text + json;
    }
}

// Cut datagrams are counted per registered device, every device listed from zero.
TEST(StatusCache, CutDatagramsAreCountedPerDevice) {
    Rig rig;
    QList<std::pair<int, DeviceConfigLines>> rows;
    for (int row = 1; row <= 2; ++row) {
        DeviceConfigLines device;
        device.mac = DatagramBuilder::macText(DatagramBuilder::simulatedMac(quint32(row)));
        rows.append({row, device});
    }
    // Boots two devices and starts monitoring in one call.
    rig.bootMonitoring(rows);
    const QByteArray cut = DatagramBuilder::brokenNotification(fourOutletStatus(2), DatagramBuilder::Fault::Truncated);
    // One good datagram from device 1, then three cut ones from device 2.
    ASSERT_TRUE(rig.send({DatagramBuilder::notification(fourOutletStatus(1)), cut, cut, cut}));

    StatusCache cache(*rig.station);
    const QByteArray metrics = whole(MetricsWriter().write(cache.metricsInput()));
    // The counter family is declared with its TYPE line even though only device 2 has cuts.
    EXPECT_TRUE(metrics.contains("# TYPE zotowl_datagrams_cut_total counter\n")) << metrics.toStdString();
    EXPECT_TRUE(
        metrics.contains("zotowl_datagrams_cut_total{id=\"ID001\",device=\"テスト機\",group=\"G001 グループ1\"} 0\n"));
    EXPECT_TRUE(
        metrics.contains("zotowl_datagrams_cut_total{id=\"ID002\",device=\"テスト機\",group=\"G001 グループ1\"} 3\n"));
    // Both render paths must give the same text, cut counter included.
    EXPECT_EQ(metrics, statuspages::metrics(cache.snapshot()));
}

// Each displayed outlet carries its acknowledged and maintenance flags in the JSON, the status page
// and the metrics, with the labels of the other outlet families.
TEST(StatusCache, AcknowledgedOutletsAreFlaggedInJsonAndMetrics) {
    Rig rig;
    DeviceConfigLines device;
    device.mac = DatagramBuilder::macText(DatagramBuilder::simulatedMac(1));
    rig.writeRegistry({{1, device}});
    rig.writeSettings();
    rig.boot();
    ASSERT_TRUE(rig.station->OwlStart());
    DeviceStatus alarm = fourOutletStatus(1);
    // Index 1 is outlet 2. Its ping verdict is made abnormal before that outlet is acknowledged.
    alarm.ping.outlets[1].words[PingRecord::Verdict] = VerdictAbnormal;
    ASSERT_TRUE(rig.send(DatagramBuilder::notification(alarm)));
    ASSERT_TRUE(rig.station->acknowledgements().acknowledge(1, 2, QStringLiteral("taro"), QStringLiteral("対応中"), 0,
                                                            false));
    // The window opens now and ends an hour later, so outlet 3 is in maintenance when the snapshot
    // is taken.
    MaintenanceWindow window;
    window.scope = MaintenanceScope::Outlet;
    window.row = 1;
    window.outlet = 3;
    window.comment = QStringLiteral("点検");
    window.start = rig.clock.now();
    window.end = rig.clock.now().addSecs(3600);
    ASSERT_TRUE(rig.station->maintenance().save(window, QStringLiteral("taro")));

    StatusCache cache(*rig.station);
    const QJsonArray outlets =
        QJsonDocument::fromJson(statuspages::json(cache.snapshot())).object()[QStringLiteral("devices")][0]
            [QStringLiteral("outlets")]
                .toArray();
    // Outlets 1 to 3 are displayed and outlet 4 is not.
    ASSERT_EQ(outlets.size(), 3);
    const QByteArray metrics = whole(MetricsWriter().write(cache.metricsInput()));
    // The label prefix shared by every outlet series of row 1. Each line below appends the outlet
    // number and kind.
    const QByteArray labels = "{id=\"ID001\",device=\"テスト機\",group=\"G001 グループ1\",outlet=";
    const QString page = QString::fromUtf8(statuspages::html(cache.snapshot()));
    const struct {
        const char *field;  // in the JSON
        const char *family; // in the metrics
        int outlet;         // the one flagged
        const char *shown;  // what the page adds to its state
    } flags[] = {
        {"acknowledged", "zotowl_outlet_acknowledged", 2, "確認済"},
        {"maintenance", "zotowl_outlet_maintenance", 3, "メンテナンス中"},
    };
    // The kinds follow outlet numbers 1 to 3, so kinds[number - 1] names outlet number's kind.
    const QByteArray kinds[] = {"power", "ping", "temperature"};
    for (const auto &flag : flags) {
        for (const QJsonValue &outlet : outlets)
            EXPECT_EQ(outlet[QLatin1String(flag.field)].toBool(), outlet[QStringLiteral("number")].toInt() == flag.outlet)
                << flag.field << " " << outlet[QStringLiteral("number")].toInt();
        EXPECT_TRUE(metrics.contains(QByteArray("# TYPE ") + flag.family + " gauge\n")) << flag.family;
        EXPECT_TRUE(metrics.contains(QByteArray("# HELP ") + flag.family + ' ')) << flag.family;
        for (int number = 1; number <= 3; ++number) {
            // For the acknowledged flag and number 2 this builds
            // zotowl_outlet_acknowledged{id="ID001",…,outlet="2",kind="ping"} 1, and the same
            // family gives 0 for outlets 1 and 3.
            const QByteArray line = flag.family + labels + '"' + QByteArray::number(number) + "\",kind=\"" +
                                    kinds[number - 1] + "\"} " + (number == flag.outlet ? "1\n" : "0\n");
            EXPECT_TRUE(metrics.contains(line)) << line.constData() << metrics.constData();
        }
        // Exactly once: only the flagged outlet's row carries the text.
        EXPECT_EQ(page.count(QString::fromUtf8(flag.shown)), 1) << flag.field;
    }
    EXPECT_EQ(metrics, statuspages::metrics(cache.snapshot()));
}

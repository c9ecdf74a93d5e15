// The station's alerts in a real alert manager on 127.0.0.1, which notifies a webhook receiver of
// the test: what it lists and notifies after an alarm, an acknowledgement and the recovery.
// Skipped when prometheus-alertmanager is not installed.

#include "alerting/alertforwarder.h"
#include "station/acknowledgements.h"
#include "support/httpreceiver.h"
#include "support/stationrig.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <iostream>

using namespace stationrig;

namespace {

// Listening on port 0 makes the system pick an unused local port; the probe closes when it goes
// out of scope, so the port is free again for the manager to bind.
quint16 freeTcpPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// The real time now without its milliseconds, as the alerts carry their times.
QDateTime wholeSecondNow() {
    const QDateTime now = QDateTime::currentDateTime();
    // Removes the milliseconds, so 12:00:03.742 becomes 12:00:03.000.
    return now.addMSecs(-now.time().msec());
}

// Each test gets its own scratch directory, webhook receiver, alert manager process, network
// client and station rig. The helpers below read the manager's HTTP API to see what the forwarder
// made of the station's state.
class RealAlertmanager : public ::testing::Test {
protected:
    // Runs before each test and skips it when no prometheus-alertmanager executable is on the
    // path. Otherwise it writes a one-receiver config that sends every notification to this test's
    // webhook receiver, starts the manager on a fresh local port, and waits up to 30 s for its
    // readiness endpoint. If the manager never becomes ready, the merged process output is
    // attached to the failure.
    void SetUp() override {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("prometheus-alertmanager"));
        if (program.isEmpty())
            GTEST_SKIP() << "prometheus-alertmanager is not installed (scripts/install-deps installs it)";
        // The config, like the manager's storage, lives in the scratch directory, so nothing is
        // shared between tests.
        QFile config(work.filePath(QStringLiteral("alertmanager.yml")));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        // Every alert a group of its own, notified a second after it changes, as a team routing
        // by every label would; a notification again only after an hour.
        config.write(QStringLiteral("route:\n  receiver: hook\n  group_by: ['...']\n  group_wait: 1s\n"
                                    "  group_interval: 1s\n  repeat_interval: 1h\nreceivers:\n  - name: hook\n"
                                    "    webhook_configs:\n      - url: '%1'\n        send_resolved: true\n")
                         .arg(hook.url())
                         .toUtf8());
        config.close();
        // The port is chosen before the start because both the listen flag and every URL built
        // later need it.
        port = freeTcpPort();
        // Merging stderr into stdout lets the readiness failure message show the manager's log
        // lines too.
        manager.setProcessChannelMode(QProcess::MergedChannels);
        // An empty cluster listen address turns off the manager's peer gossip, so the instance
        // needs no second port and looks for no peers.
        manager.start(program, {QStringLiteral("--config.file=") + config.fileName(),
                                QStringLiteral("--storage.path=") + work.filePath(QStringLiteral("data")),
                                QStringLiteral("--web.listen-address=127.0.0.1:%1").arg(port),
                                QStringLiteral("--cluster.listen-address=")});
        ASSERT_TRUE(manager.waitForStarted());
        // get answers status 0 while nothing listens yet, so the loop keeps polling instead of
        // failing on the first refused connection.
        ASSERT_TRUE(waitUntil([&] { return get(QStringLiteral("/-/ready")).first == 200; }, 30000))
            << manager.readAll().toStdString();
    }

    // Stops the manager politely first and kills it only if it has not exited within 5 s. The
    // final wait collects the exit in both cases.
    void TearDown() override {
        if (manager.state() != QProcess::NotRunning) {
            manager.terminate();
            if (!manager.waitForFinished(5000))
                manager.kill();
            manager.waitForFinished();
        }
    }

    // Status and body of a GET on the alert manager; status 0 when it did not answer.
    std::pair<int, QByteArray> get(const QString &path) {
        // path must begin with a slash, since it is appended straight after the port.
        QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path)));
        // The 5 s transfer timeout makes a stalled reply finish with an error well inside the 10 s
        // wait below. An unfinished or failed reply has no status attribute, which toInt turns
        // into 0.
        request.setTransferTimeout(5000);
        QNetworkReply *reply = network.get(request);
        waitUntil([&] { return reply->isFinished(); }, 10000);
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray body = reply->readAll();
        // deleteLater rather than delete, because the reply still belongs to the network manager's
        // event handling.
        reply->deleteLater();
        return {status, body};
    }

    // The active alerts the manager lists for the station.
    QList<QJsonObject> activeAlerts() {
        // Only alerts labelled station=owl-test are kept. A body that is not a JSON array parses
        // to an empty array and yields an empty list.
        QList<QJsonObject> alerts;
        for (const QJsonValue &value :
             QJsonDocument::fromJson(get(QStringLiteral("/api/v2/alerts?active=true")).second).array()) {
            const QJsonObject alert = value.toObject();
            if (alert[u"labels"].toObject()[u"station"].toString() == QStringLiteral("owl-test"))
                alerts << alert;
        }
        return alerts;
    }

    // The silences the manager lists in the given state ("active", "expired").
    QList<QJsonObject> silences(const QString &state) {
        // The state comes from each silence's status object. Filtering here is what lets the
        // restart test tell an expired silence from an active one.
        QList<QJsonObject> listed;
        for (const QJsonValue &value :
             QJsonDocument::fromJson(get(QStringLiteral("/api/v2/silences")).second).array()) {
            const QJsonObject silence = value.toObject();
            if (silence[u"status"].toObject()[u"state"].toString() == state)
                listed << silence;
        }
        return listed;
    }

    // A registered device, started, with outlet 2 in alarm at the real time.
    void startWithAlarm() {
        // Brings the station to the state the tests start from. One registered device is booted
        // and started, a normal ping is sent and then an abnormal one, so outlet 2 changes into
        // alarm at the real time.
        rig.clock.setNow(wholeSecondNow());
        DeviceConfigLines device;
        device.mac = QStringLiteral("02:A7:C4:00:00:01");
        rig.writeRegistry({{1, device}});
        rig.writeSettings({QStringLiteral("LTIME=0")});
        rig.boot();
        ASSERT_TRUE(rig.station->OwlStart());
        ASSERT_TRUE(sendPing(VerdictNormal));
        ASSERT_TRUE(sendPing(VerdictAbnormal));
    }

    // The URL ends in a slash, as it does in the first test, which builds its targets inline.
    // silences switches the acknowledgement-to-silence option on or off.
    AlertTargets targetsHere(bool silences) const {
        AlertTargets targets;
        targets.alertmanagerUrls = {QStringLiteral("http://127.0.0.1:%1/").arg(port)};
        targets.station = QStringLiteral("owl-test");
        targets.silences = silences;
        return targets;
    }

    bool sendPing(quint16 verdict) {
        // outlets is indexed from 0, so outlets[1] is the outlet the alerts label "2" and
        // summarise as Outlet2.
        DeviceStatus status = fourOutletStatus(1);
        status.ping.outlets[1].words[PingRecord::Verdict] = verdict;
        return rig.send(DatagramBuilder::notification(status));
    }

    // Members are built in this order, so the scratch directory and the receiver's URL exist
    // before SetUp writes the config.
    QTemporaryDir work;
    HttpReceiver hook; // the manager's notifications
    QProcess manager;
    quint16 port = 0;
    QNetworkAccessManager network;
    Rig rig;
};

// Follows one alert through its whole life: the alarm creates it with fixed labels and one
// notification. The acknowledgement changes only its annotations, and the recovery resolves it
// with a second notification.
TEST_F(RealAlertmanager, ListsTheAlarmWithItsLabelsNotifiesOnceThroughTheAcknowledgementAndResolvesAfterTheRecovery) {
    // The manager judges ends by its own clock: the station's runs at the real time.
    rig.clock.setNow(wholeSecondNow());
    DeviceConfigLines device;
    device.mac = QStringLiteral("02:A7:C4:00:00:01");
    rig.writeRegistry({{1, device}});
    rig.writeSettings({QStringLiteral("LTIME=0")});
    rig.boot();
    ASSERT_TRUE(rig.station->OwlStart());
    ASSERT_TRUE(sendPing(VerdictNormal));

    AlertTargets targets;
    targets.alertmanagerUrls = {QStringLiteral("http://127.0.0.1:%1/").arg(port)};
    targets.station = QStringLiteral("owl-test");
    AlertForwarder forwarder(*rig.station, targets);
    // The rig's clock stays fixed until it is set again, so the alarm's startsAt must equal this
    // time to the second.
    const QDateTime alarmAt = rig.clock.now();
    ASSERT_TRUE(sendPing(VerdictAbnormal));
    forwarder.poll();

    // 15 s leaves ample room for the one-second group wait and the forwarder's post.
    ASSERT_TRUE(waitUntil([&] { return activeAlerts().size() == 1; }, 15000));
    const QJsonObject alert = activeAlerts().first();
    const QJsonObject labels = alert[u"labels"].toObject();
    EXPECT_EQ(labels[u"alertname"].toString(), QStringLiteral("ZotowlOutletAlarm"));
    EXPECT_EQ(labels[u"id"].toString(), QStringLiteral("ID001"));
    EXPECT_EQ(labels[u"device"].toString(), QStringLiteral("テスト機"));
    EXPECT_EQ(labels[u"group"].toString(), QStringLiteral("G001 グループ1"));
    EXPECT_EQ(labels[u"outlet"].toString(), QStringLiteral("2"));
    EXPECT_EQ(labels[u"kind"].toString(), QStringLiteral("alarm"));
    EXPECT_EQ(labels[u"severity"].toString(), QStringLiteral("critical"));
    EXPECT_FALSE(labels.contains(u"acknowledged"));
    const QJsonObject annotations = alert[u"annotations"].toObject();
    EXPECT_EQ(annotations[u"summary"].toString(), QStringLiteral("ID001 テスト機 Outlet2 PING 異常"));
    EXPECT_TRUE(annotations[u"description"].toString().contains(QStringLiteral("PING 正常 → PING 異常")))
        << annotations[u"description"].toString().toStdString();
    // Only whole seconds are compared, because the station's clock was truncated to the second.
    EXPECT_EQ(QDateTime::fromString(alert[u"startsAt"].toString(), Qt::ISODateWithMs).toSecsSinceEpoch(),
              alarmAt.toSecsSinceEpoch())
        << alert[u"startsAt"].toString().toStdString();
    // The fingerprint is the manager's identity for the label set; it is checked again after the
    // acknowledgement.
    EXPECT_EQ(alert[u"fingerprint"].toString().size(), 16);
    ASSERT_TRUE(waitUntil([&] { return hook.taken.size() == 1; }, 15000));

    // The acknowledgement reaches the manager as annotations of the same alert ...
    ASSERT_TRUE(
        rig.station->acknowledgements().acknowledge(1, 2, QStringLiteral("taro"), QStringLiteral("対応中"), 0, false));
    // The acknowledgement takes effect in the manager only after the next poll.
    forwarder.poll();
    ASSERT_TRUE(waitUntil(
        [&] {
            const QList<QJsonObject> alerts = activeAlerts();
            return alerts.size() == 1 &&
                   alerts[0][u"annotations"].toObject()[u"acknowledged_by"].toString() == QStringLiteral("taro");
        },
        15000))
        << get(QStringLiteral("/api/v2/alerts")).second.toStdString();
    const QJsonObject acknowledged = activeAlerts().first();
    // Equal labels and an equal fingerprint show that the manager updated the existing alert
    // instead of opening a second one.
    EXPECT_EQ(acknowledged[u"labels"].toObject(), labels);
    EXPECT_EQ(acknowledged[u"fingerprint"].toString(), alert[u"fingerprint"].toString());
    EXPECT_EQ(acknowledged[u"annotations"].toObject()[u"acknowledged_comment"].toString(), QStringLiteral("対応中"));
    // ... so it pages nobody again: several group intervals pass without a notification.
    waitUntil([&] { return hook.taken.size() > 1; }, 4000);
    // With a one-second group interval, about four intervals pass in the 4 s wait, yet the count
    // stays at the first notification.
    EXPECT_EQ(hook.taken.size(), 1);

    // A resolved end the manager's clock has not reached yet would not count: the end is now.
    rig.clock.setNow(wholeSecondNow());
    ASSERT_TRUE(sendPing(VerdictNormal));
    forwarder.poll();
    EXPECT_TRUE(waitUntil([&] { return activeAlerts().isEmpty(); }, 15000))
        << get(QStringLiteral("/api/v2/alerts")).second.toStdString();
    ASSERT_TRUE(waitUntil([&] { return hook.taken.size() == 2; }, 15000));
    // The second notification is the resolved one, which send_resolved in the config enables.
    EXPECT_EQ(QJsonDocument::fromJson(hook.taken[1]).object()[u"status"].toString(), QStringLiteral("resolved"));
    // The manager may list the change before the station has read the answer to its post.
    EXPECT_TRUE(
        waitUntil([&] { return forwarder.delivery().attempts(AlertDelivery::AlertmanagerTarget, true) == 3u; }, 15000))
        << forwarder.delivery().attempts(AlertDelivery::AlertmanagerTarget, true);
    // Three successful posts in all: the alarm, the acknowledgement and the recovery; none failed.
    EXPECT_EQ(forwarder.delivery().attempts(AlertDelivery::AlertmanagerTarget, false), 0u);
}

// Checks the silence option end to end. An acknowledged alarm gets exactly one silence, a new
// forwarder reuses that silence through the file it persisted, and a withdrawal expires the
// silence rather than deleting it.
TEST_F(RealAlertmanager, AnAcknowledgementSilencesItsAlertOnceAcrossARestartUntilItIsWithdrawn) {
    startWithAlarm();
    ASSERT_TRUE(
        rig.station->acknowledgements().acknowledge(1, 2, QStringLiteral("taro"), QStringLiteral("対応中"), 0, false));
    {
        // The forwarder is scoped so that it is destroyed at the block's end, which stands for a
        // station restart. No poll is called here, yet the silence must appear.
        AlertForwarder forwarder(*rig.station, targetsHere(true));
        ASSERT_TRUE(waitUntil([&] { return silences(QStringLiteral("active")).size() == 1; }, 15000))
            << get(QStringLiteral("/api/v2/silences")).second.toStdString();
        const QJsonObject silence = silences(QStringLiteral("active")).first();
        std::cout << "silence: " << QJsonDocument(silence).toJson(QJsonDocument::Compact).toStdString() << '\n';
        EXPECT_EQ(silence[u"createdBy"].toString(), QStringLiteral("taro"));
        EXPECT_EQ(silence[u"comment"].toString(), QStringLiteral("対応中"));
        QMap<QString, QString> matchers;
        for (const QJsonValue &value : silence[u"matchers"].toArray()) {
            const QJsonObject matcher = value.toObject();
            EXPECT_FALSE(matcher[u"isRegex"].toBool());
            // A matcher without isEqual counts as equal.
            EXPECT_TRUE(matcher[u"isEqual"].toBool(true));
            matchers.insert(matcher[u"name"].toString(), matcher[u"value"].toString());
        }
        const QMap<QString, QString> expected{{QStringLiteral("station"), QStringLiteral("owl-test")},
                                              {QStringLiteral("id"), QStringLiteral("ID001")},
                                              {QStringLiteral("outlet"), QStringLiteral("2")},
                                              {QStringLiteral("alertname"), QStringLiteral("ZotowlOutletAlarm")}};
        // The silence matches on exactly these four labels, leaving out device, group, kind and
        // severity.
        EXPECT_EQ(matchers, expected);
        // Kept until the recovery: a rolling end some minutes ahead.
        const qint64 ahead = QDateTime::currentDateTime().secsTo(
            QDateTime::fromString(silence[u"endsAt"].toString(), Qt::ISODateWithMs));
        EXPECT_GT(ahead, AlertSilences::ExtendBeforeSeconds);
        // The 5 s above RollingSeconds allows for the time between the silence's creation and this
        // check.
        EXPECT_LE(ahead, AlertSilences::RollingSeconds + 5);
        EXPECT_TRUE(QFile::exists(AlertForwarder::silencesPath(*rig.station)));
    }

    // A restart goes on with the same silence instead of making a second one.
    AlertForwarder forwarder(*rig.station, targetsHere(true));
    const QString id = silences(QStringLiteral("active")).first()[u"id"].toString();
    for (int poll = 0; poll < 3; ++poll)
        forwarder.poll();
    // Gives a duplicate silence 3 s to appear; the result is checked below rather than here.
    waitUntil([&] { return silences(QStringLiteral("active")).size() > 1; }, 3000);
    ASSERT_EQ(silences(QStringLiteral("active")).size(), 1);
    EXPECT_EQ(silences(QStringLiteral("active")).first()[u"id"].toString(), id);
    EXPECT_TRUE(silences(QStringLiteral("expired")).isEmpty());

    // Withdrawn: the silence is expired.
    ASSERT_TRUE(rig.station->acknowledgements().withdraw(1, 2, QStringLiteral("taro")));
    forwarder.poll();
    EXPECT_TRUE(waitUntil([&] { return silences(QStringLiteral("active")).isEmpty(); }, 15000))
        << get(QStringLiteral("/api/v2/silences")).second.toStdString();
    // An expired silence stays listed under the same id, which shows it was the restarted
    // forwarder's reused silence that ended.
    ASSERT_EQ(silences(QStringLiteral("expired")).size(), 1);
    EXPECT_EQ(silences(QStringLiteral("expired")).first()[u"id"].toString(), id);
}

TEST_F(RealAlertmanager, AnAcknowledgementMakesNoSilenceWhileTheOptionIsOff) {
    startWithAlarm();
    ASSERT_TRUE(
        rig.station->acknowledgements().acknowledge(1, 2, QStringLiteral("taro"), QStringLiteral("対応中"), 0, false));
    // The option is off, yet the acknowledgement must still reach the alert as annotations.
    AlertForwarder forwarder(*rig.station, targetsHere(false));
    forwarder.poll();
    ASSERT_TRUE(waitUntil(
        [&] {
            const QList<QJsonObject> alerts = activeAlerts();
            return alerts.size() == 1 && alerts[0][u"annotations"].toObject().contains(u"acknowledged_by");
        },
        15000));
    // All silences are counted here, whatever their state, so even an expired one would fail the
    // check.
    EXPECT_EQ(QJsonDocument::fromJson(get(QStringLiteral("/api/v2/silences")).second).array().size(), 0);
    EXPECT_FALSE(QFile::exists(AlertForwarder::silencesPath(*rig.station)));
}

} // namespace

// Alerts from a station fed real datagrams reach real HTTP receivers on 127.0.0.1 whatever the
// receivers do: refused, failing, busy, silent or cutting the connection. Deliveries are tried
// again until taken, in order, and survive a restart in the queue file.

#include "alerting/alertforwarder.h"
#include "data/devicetables.h"
#include "data/settings.h"
#include "evaluation/evaluator.h"
#include "platform/smtpclient.h"
#include "reception/receptionhandler.h"
#include "station/acknowledgements.h"
#include "station/notificationgate.h"
#include "station/powercommandaudit.h"
#include "station/poweroutcomewatch.h"
#include "support/childprocess.h"
#include "support/httpreceiver.h"
#include "support/stationrig.h"
#include "support/testcertificates.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

#include <sys/stat.h>

using namespace stationrig;

namespace {

class AlertingStation : public ::testing::Test {
protected:
    // Starts the station; with `firstReport` its device reports everything normal once.
    void boot(bool firstReport = true) {
        DeviceConfigLines device;
        device.mac = QStringLiteral("02:A7:C4:00:00:01");
        rig.writeRegistry({{1, device}});
        rig.writeSettings({QStringLiteral("LTIME=0")});
        rig.boot();
        ASSERT_TRUE(rig.station->OwlStart());
        if (firstReport) {
            ASSERT_TRUE(sendPing(VerdictNormal));
        }
    }

    bool sendPing(quint16 verdict) {
        DeviceStatus status = fourOutletStatus(1);
        status.ping.outlets[1].words[PingRecord::Verdict] = verdict;
        return rig.send(DatagramBuilder::notification(status));
    }

    std::unique_ptr<AlertForwarder> forwarder(const QStringList &webhooks) {
        AlertTargets targets;
        targets.webhookUrls = webhooks;
        targets.station = QStringLiteral("owl-1");
        return std::make_unique<AlertForwarder>(*rig.station, targets, limits);
    }

    // The lines of that code in every day's system log, oldest first.
    QStringList syslog(const QString &code) const {
        QStringList found;
        const QStringList days = QDir(rig.dir.path()).entryList({QStringLiteral("syslog*.log")}, QDir::Files, QDir::Name);
        for (const QString &day : days) {
            for (const QString &line : rig.fileLines(day))
                if (line.startsWith(QLatin1Char('(') + code + QLatin1Char(')')))
                    found << line.mid(27);
        }
        return found;
    }

    static QJsonObject json(const QByteArray &body) { return QJsonDocument::fromJson(body).object(); }

    static QStringList queueFileLines(const QString &path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    Rig rig;
    AlertDeliveryLimits limits{std::chrono::milliseconds(800), std::chrono::milliseconds(100),
                               std::chrono::milliseconds(1500), 24 * 3600};
};

TEST_F(AlertingStation, WebhookGetsTheFiringAndResolvedGroupInTheAlertManagerFormat) {
    boot();
    HttpReceiver receiver;
    auto sender = forwarder({receiver.url()});
    sender->setStatusPage(QStringLiteral("http://owl.example.jp:8080/"));
    ASSERT_TRUE(sendPing(VerdictAbnormal));
    sender->poll();
    ASSERT_TRUE(waitUntil([&] { return receiver.taken.size() == 1; }));
    const QJsonObject firing = json(receiver.taken[0]);
    EXPECT_EQ(firing[u"version"].toString(), QStringLiteral("4"));
    EXPECT_EQ(firing[u"status"].toString(), QStringLiteral("firing"));
    EXPECT_EQ(firing[u"groupKey"].toString(), QStringLiteral("{}:{station=\"owl-1\"}"));
    EXPECT_EQ(firing[u"groupLabels"].toObject()[u"station"].toString(), QStringLiteral("owl-1"));
    const QJsonArray alerts = firing[u"alerts"].toArray();
    ASSERT_EQ(alerts.size(), 1);
    const QJsonObject alert = alerts[0].toObject();
    const QJsonObject labels = alert[u"labels"].toObject();
    EXPECT_EQ(labels[u"alertname"].toString(), QStringLiteral("ZotowlOutletAlarm"));
    EXPECT_EQ(labels[u"id"].toString(), QStringLiteral("ID001"));
    EXPECT_EQ(labels[u"device"].toString(), QStringLiteral("テスト機"));
    EXPECT_EQ(labels[u"group"].toString(), QStringLiteral("G001 グループ1"));
    EXPECT_EQ(labels[u"outlet"].toString(), QStringLiteral("2"));
    EXPECT_EQ(labels[u"severity"].toString(), QStringLiteral("critical"));
    EXPECT_FALSE(labels.contains(u"acknowledged"));
    EXPECT_EQ(firing[u"commonLabels"].toObject(), labels);
    EXPECT_EQ(alert[u"annotations"].toObject()[u"summary"].toString(), QStringLiteral("ID001 テスト機 Outlet2 PING 異常"));
    EXPECT_EQ(alert[u"status"].toString(), QStringLiteral("firing"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^2024-01-01T12:00:00(Z|[+-]\\d\\d:\\d\\d)$"))
                    .match(alert[u"startsAt"].toString())
                    .hasMatch())
        << alert[u"startsAt"].toString().toStdString();
    EXPECT_EQ(alert[u"endsAt"].toString(), WebhookSender::ZeroTime);
    EXPECT_EQ(alert[u"fingerprint"].toString().size(), 16);

    // Links back to the outlet on the status page, and to the page.
    EXPECT_EQ(alert[u"generatorURL"].toString(), QStringLiteral("http://owl.example.jp:8080/#ID001-2"));
    EXPECT_EQ(firing[u"externalURL"].toString(), QStringLiteral("http://owl.example.jp:8080/"));

    // Nothing changed: nothing is sent again.
    sender->poll();
    // An acknowledgement is told in annotations: the same alert (labels, fingerprint, start)
    // goes on firing, nothing resolves.
    ASSERT_TRUE(
        rig.station->acknowledgements().acknowledge(1, 2, QStringLiteral("taro"), QStringLiteral("対応中"), 0, false));
    sender->poll();
    ASSERT_TRUE(waitUntil([&] { return receiver.taken.size() == 2; }));
    const QJsonArray acknowledged = json(receiver.taken[1])[u"alerts"].toArray();
    ASSERT_EQ(acknowledged.size(), 1);
    const QJsonObject same = acknowledged[0].toObject();
    EXPECT_EQ(same[u"status"].toString(), QStringLiteral("firing"));
    EXPECT_EQ(same[u"labels"].toObject(), labels);
    EXPECT_EQ(same[u"fingerprint"].toString(), alert[u"fingerprint"].toString());
    EXPECT_EQ(same[u"startsAt"].toString(), alert[u"startsAt"].toString());
    const QJsonObject noted = same[u"annotations"].toObject();
    EXPECT_EQ(noted[u"acknowledged_by"].toString(), QStringLiteral("taro"));
    EXPECT_EQ(noted[u"acknowledged_comment"].toString(), QStringLiteral("対応中"));
    EXPECT_EQ(noted[u"acknowledged_until"].toString(), QStringLiteral("recovery"));
    // An expiry is told as its time.
    ASSERT_TRUE(
        rig.station->acknowledgements().acknowledge(1, 2, QStringLiteral("taro"), QStringLiteral("対応中"), 2, false));
    sender->poll();
    ASSERT_TRUE(waitUntil([&] { return receiver.taken.size() == 3; }));
    const QJsonArray expiring = json(receiver.taken[2])[u"alerts"].toArray();
    ASSERT_EQ(expiring.size(), 1);
    EXPECT_EQ(expiring[0][u"annotations"][u"acknowledged_until"].toString(),
              AlertSet::rfc3339(rig.clock.now().addSecs(2 * 3600)));
    EXPECT_EQ(expiring[0][u"fingerprint"].toString(), alert[u"fingerprint"].toString());

    rig.clock.advanceSeconds(90);
    ASSERT_TRUE(sendPing(VerdictNormal));
    sender->poll();
    ASSERT_TRUE(waitUntil([&] { return receiver.taken.size() == 4; }));
    const QJsonObject resolved = json(receiver.taken[3]);
    // The resolution links to the outlet and the page as well.
    EXPECT_EQ(resolved[u"externalURL"].toString(), QStringLiteral("http://owl.example.jp:8080/"));
    ASSERT_EQ(resolved[u"alerts"].toArray().size(), 1);
    EXPECT_EQ(resolved[u"alerts"].toArray()[0].toObject()[u"generatorURL"].toString(),
              QStringLiteral("http://owl.example.jp:8080/#ID001-2"));
    EXPECT_EQ(resolved[u"status"].toString(), QStringLiteral("resolved"));
    const QJsonObject gone = resolved[u"alerts"].toArray()[0].toObject();
    EXPECT_EQ(gone[u"status"].toString(), QStringLiteral("resolved"));
    EXPECT_EQ(gone[u"endsAt"].toString(), AlertSet::rfc3339(rig.clock.now()));
    // The receiver has the body before the station has its answer.
    ASSERT_TRUE(waitUntil([&] { return sender->delivery().queueLength() == 0; }));
    EXPECT_EQ(sender->delivery().attempts(AlertDelivery::WebhookTarget, true), 4u);
}

TEST_F(AlertingStation, AReceiverThatFailsGetsEveryDeliveryInOrderWithoutStallingTheStation) {
    using A = ReceiverAnswer;
    const struct {
        const char *name;
        QList<ReceiverAnswer> answers;
        int failures;
    } cases[] = {
        {"server error", {A::ServerError, A::ServerError}, 2},
        {"too many with Retry-After", {A::TooMany}, 1},
        {"no answer", {A::Hang}, 1},
        {"connection reset", {A::Reset, A::Reset}, 2},
        {"mixed", {A::Reset, A::Hang, A::ServerError, A::TooMany}, 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        rig.station.reset();
        boot();
        HttpReceiver receiver;
        receiver.plan(c.answers);
        auto sender = forwarder({receiver.url()});
        int turns = 0;
        int turnsWhileHanging = 0;
        QTimer spinner;
        QObject::connect(&spinner, &QTimer::timeout, [&] {
            ++turns;
            turnsWhileHanging += receiver.hanging > 0;
        });
        spinner.start(0);

        ASSERT_TRUE(sendPing(VerdictAbnormal));
        sender->poll();
        ASSERT_TRUE(sendPing(VerdictNormal));
        sender->poll();
        ASSERT_TRUE(waitUntil([&] { return receiver.taken.size() == 2; }, 20000));
        EXPECT_EQ(json(receiver.taken[0])[u"status"].toString(), QStringLiteral("firing"));
        EXPECT_EQ(json(receiver.taken[1])[u"status"].toString(), QStringLiteral("resolved"));
        EXPECT_EQ(receiver.given.size(), c.failures + 2);
        // The receiver has the body before the station has its answer.
        ASSERT_TRUE(waitUntil([&] { return sender->delivery().queueLength() == 0; }));
        EXPECT_EQ(sender->delivery().attempts(AlertDelivery::WebhookTarget, false), quint64(c.failures));
        EXPECT_EQ(sender->delivery().attempts(AlertDelivery::WebhookTarget, true), 2u);
        // A 429 asked for a second's wait, longer than the first retry's.
        const qsizetype tooMany = c.answers.indexOf(A::TooMany);
        if (tooMany >= 0) {
            EXPECT_GE(receiver.arrivedMs[tooMany + 1] - receiver.arrivedMs[tooMany], 900);
        }
        if (c.answers.contains(A::Hang)) {
            EXPECT_GT(turnsWhileHanging, 0) << "the event loop stood still while the receiver was silent";
        }
        EXPECT_GT(turns, 0);
        // One line at the first failure, one when the receiver takes it again.
        EXPECT_FALSE(syslog(QStringLiteral("0950")).isEmpty());
        EXPECT_FALSE(syslog(QStringLiteral("0951")).isEmpty());
    }
}

TEST_F(AlertingStation, WhileAReceiverIsDownLaterChangesWaitAsOneBodyThatKeepsEveryResolution) {
    boot();
    HttpReceiver receiver;
    receiver.plan({ReceiverAnswer::ServerError, ReceiverAnswer::ServerError, ReceiverAnswer::ServerError});
    auto sender = forwarder({receiver.url()});
    int longest = 0;
    QObject::connect(&sender->delivery(), &AlertDelivery::queueChanged, &sender->delivery(),
                     [&longest](int length) { longest = std::max(longest, length); });
    const auto send = [this](quint16 ping, quint8 temperature) {
        DeviceStatus status = fourOutletStatus(1);
        status.ping.outlets[1].words[PingRecord::Verdict] = ping;
        status.temperature->status = temperature;
        return rig.send(DatagramBuilder::notification(status));
    };

    // PING alarm (first body, being sent), its recovery, then a temperature alarm: the last two
    // wait behind the first as one body.
    ASSERT_TRUE(send(VerdictAbnormal, 0));
    sender->poll();
    ASSERT_TRUE(send(VerdictNormal, 0));
    sender->poll();
    ASSERT_TRUE(send(VerdictNormal, 2));
    sender->poll();
    EXPECT_EQ(sender->delivery().queueLength(), 2);

    ASSERT_TRUE(waitUntil([&] { return receiver.taken.size() == 2; }, 20000));
    EXPECT_EQ(longest, 2);
    const QJsonArray first = json(receiver.taken[0])[u"alerts"].toArray();
    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(first[0].toObject()[u"labels"].toObject()[u"outlet"].toString(), QStringLiteral("2"));
    const QJsonObject merged = json(receiver.taken[1]);
    EXPECT_EQ(merged[u"status"].toString(), QStringLiteral("firing"));
    QStringList alerts;
    for (const QJsonValue &alert : merged[u"alerts"].toArray())
        alerts << alert[u"labels"][u"outlet"].toString() + u' ' + alert[u"status"].toString();
    EXPECT_EQ(alerts, (QStringList{QStringLiteral("3 firing"), QStringLiteral("2 resolved")}));
    EXPECT_EQ(merged[u"commonLabels"][u"outlet"].toString(), QString()); // two outlets: not common
    ASSERT_TRUE(waitUntil([&] { return sender->delivery().queueLength() == 0; }));
}

TEST_F(AlertingStation, ARefusedDeliveryIsLoggedOnceWithTheReceiversAnswerAndNotRetried) {
    boot();
    HttpReceiver receiver;
    receiver.plan({ReceiverAnswer::BadRequest});
    // What tells the user why: the receiver's own words, with its escape sequences and line breaks
    // made harmless, cut after 200 bytes.
    receiver.refusal = "invalid_payload\x1b[31m\r\nline two " + QByteArray(300, 'x');
    // A URL with its secrets: they never reach the log.
    auto sender =
        forwarder({QStringLiteral("http://owl:secret@127.0.0.1:%1/hook?token=abc&room=7").arg(receiver.port())});
    ASSERT_TRUE(sendPing(VerdictAbnormal));
    sender->poll();
    ASSERT_TRUE(sendPing(VerdictNormal));
    sender->poll();
    ASSERT_TRUE(waitUntil([&] { return receiver.taken.size() == 1 && sender->delivery().queueLength() == 0; }));
    EXPECT_EQ(receiver.given, (QList<ReceiverAnswer>{ReceiverAnswer::BadRequest, ReceiverAnswer::Ok}));
    EXPECT_EQ(json(receiver.taken[0])[u"status"].toString(), QStringLiteral("resolved"));
    const QStringList refused = syslog(QStringLiteral("0950"));
    ASSERT_EQ(refused.size(), 1);
    const std::string line = refused[0].toStdString();
    EXPECT_TRUE(refused[0].contains(QStringLiteral("HTTP 400"))) << line;
    EXPECT_TRUE(refused[0].contains(QStringLiteral("invalid_payload[31m line two "))) << line;
    EXPECT_TRUE(refused[0].contains(QString(169, u'x'))) << line;
    EXPECT_FALSE(refused[0].contains(QString(170, u'x'))) << line;
    EXPECT_FALSE(refused[0].contains(QLatin1Char('\x1b'))) << line;
    EXPECT_FALSE(refused[0].contains(QStringLiteral("\"alerts\""))) << "the station's own body was logged: " << line;
    EXPECT_TRUE(
        refused[0].contains(QStringLiteral("http://owl:***@127.0.0.1:%1/hook?token=***&room=***").arg(receiver.port())))
        << line;
    EXPECT_FALSE(refused[0].contains(QStringLiteral("secret"))) << line;
    EXPECT_FALSE(refused[0].contains(QStringLiteral("abc"))) << line;
}

// A receiver that asks for no pause at all (Retry-After 0, a negative value, a date gone by) is
// still given at least a second, and the lane's back-off keeps growing while it keeps asking.
TEST_F(AlertingStation, RetryAfterNeverMakesALaneRetryWithoutAPause) {
    // A date three seconds ahead, made when its case runs.
    const QByteArray soon = "soon";
    const struct {
        QByteArray retryAfter;
        qint64 firstGapMs;
        qint64 secondGapMs;
    } cases[] = {
        {"0", 900, 1500},
        {"-5", 900, 1500},
        {"Sun, 06 Nov 1994 08:49:37 GMT", 900, 1500},
        {soon, 1500, 1500},
    };
    // Back-off 900 ms, then 1800 ms: the first wait is the floor of a second, the second clearly
    // above it, with room for a loaded machine's late arrivals either way.
    limits.firstRetry = std::chrono::milliseconds(900);
    limits.maxRetry = std::chrono::milliseconds(5000);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.retryAfter.toStdString());
        rig.station.reset();
        boot();
        HttpReceiver receiver;
        receiver.retryAfter = c.retryAfter != soon ? c.retryAfter
                                                   : QLocale::c()
                                                         .toString(QDateTime::currentDateTimeUtc().addSecs(3),
                                                                   u"ddd, dd MMM yyyy hh:mm:ss 'GMT'")
                                                         .toUtf8();
        receiver.plan({ReceiverAnswer::TooMany, ReceiverAnswer::TooMany});
        auto sender = forwarder({receiver.url()});
        ASSERT_TRUE(sendPing(VerdictAbnormal));
        sender->poll();
        ASSERT_TRUE(waitUntil([&] { return receiver.taken.size() == 1; }, 20000));
        ASSERT_EQ(receiver.arrivedMs.size(), 3);
        EXPECT_GE(receiver.arrivedMs[1] - receiver.arrivedMs[0], c.firstGapMs);
        EXPECT_GE(receiver.arrivedMs[2] - receiver.arrivedMs[1], c.secondGapMs);
    }
}

// A receiver that moved is followed, the POST kept, for up to three redirects within the same
// scheme; more, or a redirect elsewhere, is a refusal with its reason.
TEST_F(AlertingStation, RedirectsAreFollowedWithTheBodyUpToThreeAndThenRefused) {
    using A = ReceiverAnswer;
    const struct {
        const char *name;
        QByteArray status;
        QList<ReceiverAnswer> answers;
        bool taken;
    } cases[] = {
        {"307", "307 Temporary Redirect", {A::Redirect}, true},
        {"308 three times", "308 Permanent Redirect", {A::Redirect, A::Redirect, A::Redirect}, true},
        {"301", "301 Moved Permanently", {A::Redirect}, true},
        {"303", "303 See Other", {A::Redirect}, true},
        {"four times", "307 Temporary Redirect", {A::Redirect, A::Redirect, A::Redirect, A::Redirect}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        rig.station.reset();
        boot();
        HttpReceiver receiver;
        receiver.redirectStatus = c.status;
        receiver.plan(c.answers);
        auto sender = forwarder({receiver.url()});
        ASSERT_TRUE(sendPing(VerdictAbnormal));
        sender->poll();
        ASSERT_TRUE(waitUntil([&] { return sender->delivery().queueLength() == 0; }, 10000));
        const QStringList failed = syslog(QStringLiteral("0950"));
        if (c.taken) {
            ASSERT_EQ(receiver.taken.size(), 1);
            EXPECT_EQ(json(receiver.taken[0])[u"status"].toString(), QStringLiteral("firing"));
            EXPECT_EQ(receiver.paths.size(), c.answers.size() + 1);
            EXPECT_EQ(receiver.paths.last(), QByteArray("/moved"));
            EXPECT_TRUE(failed.isEmpty()) << failed.join(u'|').toStdString();
        } else {
            EXPECT_TRUE(receiver.taken.isEmpty());
            EXPECT_EQ(receiver.given.size(), 4) << "a refused redirect was tried again";
            ASSERT_EQ(failed.size(), 1);
            EXPECT_TRUE(failed[0].contains(QStringLiteral("HTTP 307"))) << failed[0].toStdString();
            EXPECT_TRUE(failed[0].contains(QStringLiteral("転送"))) << failed[0].toStdString();
        }
    }
}

TEST_F(AlertingStation, PendingDeliveriesSurviveARestartAndOldOnesAreDropped) {
    boot();
    quint16 port = 0;
    QString url;
    {
        HttpReceiver probe; // a port that was free, then nobody listens there: the receiver is down
        port = probe.port();
        url = probe.url();
    }
    const QString path = AlertForwarder::queuePath(*rig.station);
    {
        auto sender = forwarder({url});
        ASSERT_TRUE(sendPing(VerdictAbnormal));
        sender->poll();
        rig.clock.advanceSeconds(3600);
        ASSERT_TRUE(sendPing(VerdictNormal));
        sender->poll();
        ASSERT_TRUE(waitUntil([&] { return sender->delivery().attempts(AlertDelivery::WebhookTarget, false) > 0; }));
        EXPECT_EQ(sender->delivery().queueLength(), 2);
        // Written within the save delay while the station runs, not only at its end (a crash).
        EXPECT_TRUE(waitUntil([&] { return queueFileLines(path).size() == 2; }, 5000));
    }
    const QStringList lines = queueFileLines(path);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(QFile::permissions(path) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());

    // After the restart, 24 h and a half after the first delivery was made: it is dropped with its
    // line, the second (an hour younger) still goes out to the receiver that is up again.
    rig.clock.advanceSeconds(23 * 3600 + 1800);
    HttpReceiver upAgain(port);
    const int droppedBefore = int(syslog(QStringLiteral("0950")).size());
    auto restarted = forwarder({url});
    ASSERT_TRUE(waitUntil([&] { return upAgain.taken.size() == 1; }));
    EXPECT_EQ(json(upAgain.taken[0])[u"status"].toString(), QStringLiteral("resolved"));
    EXPECT_TRUE(waitUntil([&] { return restarted->delivery().queueLength() == 0; }));
    const QStringList failed = syslog(QStringLiteral("0950"));
    ASSERT_EQ(failed.size(), droppedBefore + 1);
    EXPECT_TRUE(failed.last().contains(QStringLiteral("破棄"))) << failed.last().toStdString();
}

TEST_F(AlertingStation, TheQueueFileHoldsTheLastChangeWhenTheForwarderEndsWithinTheSaveDelay) {
    boot();
    QString url;
    {
        HttpReceiver probe; // nobody listens there afterwards: the delivery stays queued
        url = probe.url();
    }
    const QString path = AlertForwarder::queuePath(*rig.station);
    QElapsedTimer sinceChange;
    {
        auto sender = forwarder({url});
        ASSERT_TRUE(sendPing(VerdictAbnormal));
        sinceChange.start();
        sender->poll();
        ASSERT_EQ(sender->delivery().queueLength(), 1);
        EXPECT_FALSE(QFile::exists(path));
    }
    // Only the end can have written it: the save delay had not passed.
    ASSERT_LT(sinceChange.elapsed(), AlertDelivery::SaveDelayMs);
    const QStringList lines = queueFileLines(path);
    ASSERT_EQ(lines.size(), 1);
    const QJsonObject body = json(json(lines[0].toUtf8())[u"body"].toString().toUtf8());
    EXPECT_EQ(body[u"status"].toString(), QStringLiteral("firing"));
}

// What each receiver was told survives a restart of the station: an alert that ended while the
// station was down is resolved there with the start it was told; one still in trouble, or whose
// device stays silent, goes on as the same alert, never resolved in between.
TEST_F(AlertingStation, ARestartResolvesWhatEndedMeanwhileAndKeepsTheStartOfWhatGoesOn) {
    const struct {
        const char *name;
        std::optional<quint16> reportAfterStart; // the device's verdict once it is heard again
        qint64 secondsUnheard;                   // before that (or instead of it)
        bool resolved;
    } cases[] = {
        {"recovered while the station was down", VerdictNormal, 5, true},
        {"still in trouble", VerdictAbnormal, 5, false},
        {"still in trouble, heard an hour later", VerdictAbnormal, 3600, false},
        {"never heard again", std::nullopt, 3600, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        rig.station.reset();
        boot();
        QFile::remove(AlertForwarder::toldPath(*rig.station)); // the last case's
        HttpReceiver receiver;
        QJsonObject fired;
        {
            auto sender = forwarder({receiver.url()});
            ASSERT_TRUE(sendPing(VerdictAbnormal));
            sender->poll();
            ASSERT_TRUE(waitUntil([&] { return receiver.taken.size() == 1 && sender->delivery().queueLength() == 0; }));
            fired = json(receiver.taken[0])[u"alerts"][0].toObject();
            ASSERT_EQ(fired[u"status"].toString(), QStringLiteral("firing"));
        }
        rig.station.reset();
        rig.clock.advanceSeconds(300);
        boot(false);
        auto restarted = forwarder({receiver.url()});
        restarted->poll();
        rig.clock.advanceSeconds(c.secondsUnheard);
        restarted->poll();
        if (c.reportAfterStart) {
            ASSERT_TRUE(sendPing(*c.reportAfterStart));
            restarted->poll();
        }
        ASSERT_TRUE(waitUntil([&] { return restarted->delivery().queueLength() == 0; }));
        QStringList told; // every alert posted after the restart, in order
        for (qsizetype i = 1; i < receiver.taken.size(); ++i) {
            for (const QJsonValue &alert : json(receiver.taken[i])[u"alerts"].toArray()) {
                told << alert[u"status"].toString();
                EXPECT_EQ(alert[u"fingerprint"].toString(), fired[u"fingerprint"].toString());
                EXPECT_EQ(alert[u"startsAt"].toString(), fired[u"startsAt"].toString());
            }
        }
        if (c.resolved)
            EXPECT_EQ(told, QStringList{QStringLiteral("resolved")});
        else
            EXPECT_FALSE(told.contains(QStringLiteral("resolved"))) << told.join(u' ').toStdString();
    }
}

TEST_F(AlertingStation, UnreadableLinesOfTheToldFileAreLoggedAndTheOthersStillCount) {
    boot();
    HttpReceiver receiver;
    {
        auto sender = forwarder({receiver.url()});
        ASSERT_TRUE(sendPing(VerdictAbnormal));
        sender->poll();
        ASSERT_TRUE(waitUntil([&] { return receiver.taken.size() == 1 && sender->delivery().queueLength() == 0; }));
    }
    QFile told(AlertForwarder::toldPath(*rig.station));
    ASSERT_TRUE(told.open(QIODevice::Append));
    // Not JSON, and an alert whose fingerprint is not that of its labels.
    told.write("{not json\n");
    told.write(R"({"target":"webhook","url":"http://127.0.0.1:1/x","alerts":[{"labels":{"alertname":"A"},)"
               R"("startsAt":"2024-01-01T12:00:00Z","fingerprint":"0000000000000000"}]})"
               "\n");
    told.close();
    rig.station.reset();
    boot(false);
    auto restarted = forwarder({receiver.url()});
    const QStringList failed = syslog(QStringLiteral("0950"));
    ASSERT_EQ(failed.size(), 1);
    EXPECT_TRUE(failed[0].contains(QStringLiteral("2 行を読めず"))) << failed[0].toStdString();
    ASSERT_TRUE(sendPing(VerdictNormal));
    restarted->poll();
    ASSERT_TRUE(waitUntil([&] { return receiver.taken.size() == 2; }));
    EXPECT_EQ(json(receiver.taken[1])[u"status"].toString(), QStringLiteral("resolved"));
}

// An earlier version labelled an acknowledged outlet's alert acknowledged="true". The first start
// after the upgrade resolves that alert once at the receiver; later starts do not again.
TEST_F(AlertingStation, TheAcknowledgedLabelOfAnEarlierVersionIsResolvedOnceAfterTheUpgrade) {
    boot();
    ASSERT_TRUE(sendPing(VerdictAbnormal));
    ASSERT_TRUE(
        rig.station->acknowledgements().acknowledge(1, 2, QStringLiteral("taro"), QStringLiteral("対応中"), 0, false));
    ASSERT_FALSE(QFile::exists(AlertForwarder::toldPath(*rig.station)));
    HttpReceiver receiver;
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start == 0 ? "first start" : "second start");
        auto sender = forwarder({receiver.url()});
        sender->poll();
        ASSERT_TRUE(waitUntil([&] { return receiver.taken.size() == 1 && sender->delivery().queueLength() == 0; }));
        EXPECT_TRUE(QFile::exists(AlertForwarder::toldPath(*rig.station)));
    }
    QStringList alerts;
    for (const QJsonValue &alert : json(receiver.taken[0])[u"alerts"].toArray())
        alerts << alert[u"status"].toString() + u' ' + alert[u"labels"][u"acknowledged"].toString();
    EXPECT_EQ(alerts, (QStringList{QStringLiteral("firing "), QStringLiteral("resolved true")}));
}

TEST_F(AlertingStation, UnreadableQueueLinesAreDroppedAndTheOriginalKeptAside) {
    rig.writeRegistry({});
    rig.boot();
    HttpReceiver receiver;
    const QString path = AlertForwarder::queuePath(*rig.station);
    const QByteArray good = QJsonDocument(QJsonObject{{"target", AlertDelivery::WebhookTarget},
                                                      {"url", receiver.url()},
                                                      {"body", "{}"},
                                                      {"created", "2024-01-01T11:59:00"}})
                                .toJson(QJsonDocument::Compact);
    const QByteArray original = "not json\n" + good + "\n{\"target\":\"webhook\"}\n";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(original) == original.size());
    }
    auto sender = forwarder({receiver.url()});
    EXPECT_TRUE(waitUntil([&] { return receiver.taken.size() == 1; }));
    const QString copy = path + QStringLiteral(".unreadable-20240101-120000");
    QFile kept(copy);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), original);
    const QStringList failed = syslog(QStringLiteral("0950"));
    ASSERT_EQ(failed.size(), 1);
    EXPECT_TRUE(failed.first().contains(QStringLiteral("2 行を読めず破棄")) && failed.first().contains(copy))
        << failed.first().toStdString();
}

TEST_F(AlertingStation, AQueueFileThatIsAFifoIsRefusedAtOnce) {
    const QString failure = childprocess::run(
        [&] {
            rig.writeRegistry({});
            rig.boot();
            const QString path = AlertForwarder::queuePath(*rig.station);
            if (::mkfifo(QFile::encodeName(path).constData(), 0600) != 0)
                return QStringLiteral("no FIFO made");
            auto sender = forwarder({QStringLiteral("http://127.0.0.1:9/")});
            const QStringList failed = syslog(QStringLiteral("0950"));
            if (failed.size() != 1 || !failed.first().contains(QStringLiteral("通常のファイルではありません")))
                return QStringLiteral("not told: ") + failed.join('\n');
            return QString();
        },
        10000);
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
}

} // namespace

namespace {

TEST_F(AlertingStation, AlertManagerGetsTheAlertAgainEveryMinuteWithARollingEnd) {
    boot();
    HttpReceiver receiver;
    AlertTargets targets;
    targets.alertmanagerUrls = {receiver.url(QStringLiteral("/am"))};
    targets.station = QStringLiteral("owl-1");
    AlertForwarder sender(*rig.station, targets, limits);
    // The one alert's end in that post; a post of another number of alerts fails the test.
    const auto endsAt = [&](int index) {
        const QJsonArray alerts = QJsonDocument::fromJson(receiver.taken[index]).array();
        EXPECT_EQ(alerts.size(), 1) << receiver.taken[index].toStdString();
        return alerts.size() == 1 ? alerts[0].toObject()[u"endsAt"].toString() : QString();
    };

    sender.poll(); // nothing in trouble: nothing to send
    ASSERT_TRUE(sendPing(VerdictAbnormal));
    sender.poll();
    ASSERT_TRUE(waitUntil([&] { return receiver.taken.size() == 1; }));
    EXPECT_EQ(endsAt(0), AlertSet::rfc3339(rig.clock.now().addSecs(180)));
    // The status page is off: no link, not even an empty one the alert manager would refuse.
    EXPECT_FALSE(QJsonDocument::fromJson(receiver.taken[0]).array()[0].toObject().contains(u"generatorURL"));
    const struct {
        int seconds;
        int sent;
    } steps[] = {{0, 1}, {59, 1}, {1, 2}, {30, 2}, {30, 3}};
    QString lastEnd = endsAt(0);
    for (const auto &step : steps) {
        rig.clock.advanceSeconds(step.seconds);
        const bool due = step.sent > receiver.taken.size();
        sender.poll();
        waitUntil([&] { return receiver.taken.size() == step.sent; }, 500);
        ASSERT_EQ(receiver.taken.size(), step.sent) << "after " << step.seconds << " s more";
        if (due)
            lastEnd = AlertSet::rfc3339(rig.clock.now().addSecs(180));
        EXPECT_EQ(endsAt(step.sent - 1), lastEnd);
    }
    ASSERT_TRUE(sendPing(VerdictNormal));
    sender.poll();
    ASSERT_TRUE(waitUntil([&] { return receiver.taken.size() == 4; }));
    EXPECT_EQ(endsAt(3), AlertSet::rfc3339(rig.clock.now()));
    EXPECT_EQ(receiver.paths.value(0), QByteArray("/am/api/v2/alerts"));

    // With the status page on, the alert links to its outlet there.
    sender.setStatusPage(QStringLiteral("http://owl.example.jp:8080/"));
    ASSERT_TRUE(sendPing(VerdictAbnormal));
    sender.poll();
    ASSERT_TRUE(waitUntil([&] { return receiver.taken.size() == 5; }));
    EXPECT_EQ(QJsonDocument::fromJson(receiver.taken[4]).array()[0].toObject()[u"generatorURL"].toString(),
              QStringLiteral("http://owl.example.jp:8080/#ID001-2"));
}

} // namespace

namespace {

// The extra authorities' file variable for the clients made while it lives (empty: unset), put
// back as it was afterwards.
class CaFileVariable {
public:
    explicit CaFileVariable(const QString &path) : m_before(qgetenv(SmtpClient::CaFileVariable)) { set(path); }
    ~CaFileVariable() {
        if (m_before.isNull())
            qunsetenv(SmtpClient::CaFileVariable);
        else
            qputenv(SmtpClient::CaFileVariable, m_before);
    }
    void set(const QString &path) {
        if (path.isEmpty())
            qunsetenv(SmtpClient::CaFileVariable);
        else
            qputenv(SmtpClient::CaFileVariable, QFile::encodeName(path));
    }

private:
    QByteArray m_before;
};

// A webhook over HTTPS: taken when the receiver's certificate verifies against the extra
// authorities' file, host included. A certificate that does not verify fails every attempt with
// the reason and the delivery waits, retried, until the receiver shows one that does (or the
// station is restarted knowing the authority); it is never lost.
TEST_F(AlertingStation, HttpsWebhookArrivesOnlyOverAVerifiedCertificateAndWaitsUntilThen) {
    const TestCertificates &certificates = TestCertificates::instance();
    ASSERT_TRUE(certificates.isValid()) << certificates.error().toStdString();
    const struct {
        const char *name;
        bool authorityGiven;
        TestCertificates::KeyPair first;
        bool verified;
    } cases[] = {
        {"verified certificate", true, certificates.server(), true},
        {"authority not given", false, certificates.server(), false},
        {"certificate for another host", true, certificates.otherHost(), false},
        {"unknown authority", true, certificates.stranger(), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        rig.station.reset();
        boot();
        HttpReceiver receiver(c.first.certificateFile, c.first.keyFile);
        ASSERT_TRUE(receiver.isListening());
        ASSERT_TRUE(receiver.url().startsWith(QStringLiteral("https://127.0.0.1:")));
        CaFileVariable authority(c.authorityGiven ? certificates.authorityFile() : QString());
        auto sender = forwarder({receiver.url()});
        const auto linesOf = [&](const QString &code) { return syslog(code).filter(receiver.url()); };
        ASSERT_TRUE(sendPing(VerdictAbnormal));
        sender->poll();

        if (!c.verified) {
            // Tried again and again, never handed over, never dropped.
            ASSERT_TRUE(waitUntil([&] { return sender->delivery().attempts(AlertDelivery::WebhookTarget, false) >= 3; },
                                  20000));
            EXPECT_TRUE(receiver.taken.isEmpty());
            EXPECT_TRUE(receiver.paths.isEmpty()) << "a request went out before the certificate was verified";
            EXPECT_GE(receiver.handshakes, 3) << "the attempts did not reach the receiver's handshake";
            EXPECT_EQ(sender->delivery().queueLength(), 1);
            const QStringList failed = linesOf(QStringLiteral("0950"));
            ASSERT_EQ(failed.size(), 1);
            EXPECT_TRUE(failed[0].contains(QStringLiteral("証明書を確認できません"))) << failed[0].toStdString();
            EXPECT_TRUE(failed[0].contains(QStringLiteral("再送します"))) << failed[0].toStdString();

            ASSERT_TRUE(receiver.setCertificate(certificates.server().certificateFile, certificates.server().keyFile));
            if (!c.authorityGiven) {
                sender.reset();
                authority.set(certificates.authorityFile());
                sender = forwarder({receiver.url()});
            }
        }
        ASSERT_TRUE(waitUntil([&] { return !receiver.taken.isEmpty(); }, 20000));
        const QJsonObject firing = json(receiver.taken[0]);
        EXPECT_EQ(firing[u"status"].toString(), QStringLiteral("firing"));
        EXPECT_EQ(firing[u"alerts"].toArray()[0].toObject()[u"labels"].toObject()[u"outlet"].toString(),
                  QStringLiteral("2"));
        EXPECT_TRUE(waitUntil([&] { return sender->delivery().queueLength() == 0; }));
        EXPECT_EQ(linesOf(QStringLiteral("0951")).size(), c.verified || !c.authorityGiven ? 0 : 1);
        if (c.verified) {
            EXPECT_EQ(sender->delivery().attempts(AlertDelivery::WebhookTarget, false), 0u);
            EXPECT_TRUE(linesOf(QStringLiteral("0950")).isEmpty());
        }
    }
}

// A receiver over HTTPS that sends the station on to plain HTTP gets a refusal: the alert never
// leaves encrypted.
TEST_F(AlertingStation, ARedirectFromHttpsToHttpIsRefused) {
    const TestCertificates &certificates = TestCertificates::instance();
    ASSERT_TRUE(certificates.isValid()) << certificates.error().toStdString();
    boot();
    HttpReceiver plain;
    HttpReceiver secure(certificates.server().certificateFile, certificates.server().keyFile);
    ASSERT_TRUE(secure.isListening());
    secure.redirectTo = plain.url();
    secure.plan({ReceiverAnswer::Redirect});
    CaFileVariable authority(certificates.authorityFile());
    auto sender = forwarder({secure.url()});
    ASSERT_TRUE(sendPing(VerdictAbnormal));
    sender->poll();
    ASSERT_TRUE(waitUntil([&] { return sender->delivery().queueLength() == 0; }, 10000));
    EXPECT_TRUE(plain.paths.isEmpty());
    EXPECT_EQ(secure.given.size(), 1);
    const QStringList failed = syslog(QStringLiteral("0950"));
    ASSERT_EQ(failed.size(), 1);
    EXPECT_TRUE(failed[0].contains(QStringLiteral("HTTP 307"))) << failed[0].toStdString();
    EXPECT_TRUE(failed[0].contains(QStringLiteral("転送"))) << failed[0].toStdString();
}

// A change is on its way to the receiver by the end of the datagram that brought it, before any
// timer of the forwarder could have run: a subscriber added after everything else hears it with the
// log line written and the gate's trouble recorded, and once the record is taken in the alert is
// queued.
TEST_F(AlertingStation, AnAnnouncedChangeIsOnItsWayToTheReceiverWhenItsDatagramIsTakenIn) {
    boot();
    HttpReceiver receiver;
    auto sender = forwarder({receiver.url()});
    QStringList heard;
    rig.station->evaluator().announcements().subscribe([&](const Announcement &announcement) {
        bool inTrouble = false;
        for (const OutletTrouble &trouble : rig.station->notificationGate().troubles())
            inTrouble = inTrouble || (trouble.latest.row == 1 && trouble.latest.outlet == announcement.outlet);
        heard << QStringLiteral("outlet %1 logged %2 trouble %3")
                     .arg(announcement.outlet)
                     .arg(syslog(QStringLiteral("0200")).contains(QStringLiteral("ID001 Outlet2 PING 異常")))
                     .arg(inTrouble);
    });
    std::vector<bool> pendingWhenTaken;
    QObject::connect(&rig.station->reception(), &ReceptionHandler::deviceRecordTaken, rig.station.get(),
                     [&] { pendingWhenTaken.push_back(sender->delivery().hasPending(receiver.url())); });
    ASSERT_TRUE(sendPing(VerdictAbnormal));
    EXPECT_EQ(heard, QStringList{QStringLiteral("outlet 2 logged 1 trouble 1")});
    EXPECT_EQ(pendingWhenTaken, std::vector<bool>{true});
    ASSERT_TRUE(waitUntil([&] { return receiver.taken.size() == 1; }));
    EXPECT_EQ(json(receiver.taken[0])[u"status"].toString(), QStringLiteral("firing"));
}

// An accepted power command whose outlet never reports the commanded state is posted the moment
// its outcome is known, without waiting for anything to look.
TEST_F(AlertingStation, AnUnconfirmedPowerCommandIsOnItsWayWhenItsOutcomeIsKnown) {
    boot();
    HttpReceiver receiver;
    auto sender = forwarder({receiver.url()});
    PowerCommandAudit &audit = rig.station->powerCommandAudit();
    audit.outcomes().setVerifyMs(50);
    std::vector<std::pair<PowerResult, bool>> outcomes;
    QObject::connect(&audit, &PowerCommandAudit::outcomeKnown, rig.station.get(),
                     [&](quint64, int, int, PowerResult result, const QString &) {
                         outcomes.push_back({result, sender->delivery().hasPending(receiver.url())});
                     });
    audit.record(QStringLiteral("operator"), 1, 1, PowerAction::Off, PowerResult::Ok, QStringLiteral("OK."));
    ASSERT_TRUE(waitUntil([&] { return !outcomes.empty(); }));
    EXPECT_EQ(outcomes[0].first, PowerResult::Unconfirmed);
    EXPECT_TRUE(outcomes[0].second);
    ASSERT_TRUE(waitUntil([&] { return receiver.taken.size() == 1; }));
    const QJsonArray alerts = json(receiver.taken[0])[u"alerts"].toArray();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0][u"labels"][u"alertname"].toString(), QStringLiteral("ZotowlPowerUnconfirmed"));
}

} // namespace

namespace {

TEST(AlertmanagerSenderTest, AMergedBodyKeepsTheLaterStateOfEachAlertAndTheResolutionsOnlyTheWaitingOneHad) {
    const QByteArray waiting = R"([{"labels":{"outlet":"1"},"endsAt":"2024-01-01T12:03:00Z"},
                                   {"labels":{"outlet":"2"},"endsAt":"2024-01-01T12:00:00Z"}])";
    const QByteArray later = R"([{"labels":{"outlet":"1"},"endsAt":"2024-01-01T12:01:00Z"},
                                 {"labels":{"outlet":"3"},"endsAt":"2024-01-01T12:04:00Z"}])";
    QStringList alerts;
    for (const QJsonValue &alert : QJsonDocument::fromJson(AlertmanagerSender::merged(waiting, later)).array())
        alerts << alert[u"labels"][u"outlet"].toString() + u' ' + alert[u"endsAt"].toString();
    EXPECT_EQ(alerts, (QStringList{QStringLiteral("1 2024-01-01T12:01:00Z"), QStringLiteral("3 2024-01-01T12:04:00Z"),
                                   QStringLiteral("2 2024-01-01T12:00:00Z")}));
}

TEST(AlertTargetsTest, SettingsGiveTheUsableUrlsAndTellTheOthers) {
    const struct {
        QString alertmanager;
        QString webhooks;
        QStringList alertmanagerUrls;
        QStringList webhookUrls;
        int problems;
    } cases[] = {
        {QString(), QString(), {}, {}, 0},
        {QStringLiteral(" http://127.0.0.1:9093 , https://am.example.jp/ "),
         QStringLiteral("http://127.0.0.1:8080/hook"),
         {QStringLiteral("http://127.0.0.1:9093"), QStringLiteral("https://am.example.jp/")},
         {QStringLiteral("http://127.0.0.1:8080/hook")},
         0},
        {QStringLiteral("ftp://127.0.0.1/,127.0.0.1:9093"),
         QStringLiteral("http://,,http://127.0.0.1/x"),
         {},
         {QStringLiteral("http://127.0.0.1/x")},
         3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.alertmanager.toStdString() + " | " + c.webhooks.toStdString());
        Settings settings;
        settings.alertmanagerUrls = c.alertmanager;
        settings.webhookUrls = c.webhooks;
        const AlertTargets targets = AlertTargets::fromSettings(settings);
        EXPECT_EQ(targets.alertmanagerUrls, c.alertmanagerUrls);
        EXPECT_EQ(targets.webhookUrls, c.webhookUrls);
        EXPECT_EQ(targets.problems.size(), c.problems) << targets.problems.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(targets.station, QSysInfo::machineHostName());
    }
    // A URL left out is told without its secrets.
    Settings secret;
    secret.webhookUrls = QStringLiteral("ftp://owl:secret@127.0.0.1/?token=abc");
    const QStringList problems = AlertTargets::fromSettings(secret).problems;
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0].contains(QStringLiteral("ftp://owl:***@127.0.0.1/?token=***")))
        << problems[0].toStdString();
    EXPECT_FALSE(problems[0].contains(QStringLiteral("secret"))) << problems[0].toStdString();
    EXPECT_EQ(AlertTargets::alertsApi(QStringLiteral("http://127.0.0.1:9093/")),
              QStringLiteral("http://127.0.0.1:9093/api/v2/alerts"));
}

} // namespace

#include "station/powerbatch.h"

#include "data/devicetables.h"
#include "data/passcodec.h"
#include "data/settings.h"
#include "evaluation/logfiles.h"
#include "evaluation/systemlog.h"
#include "platform/clock.h"
#include "sim/simtelnetservice.h"
#include "support/stationrig.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace stationrig;

namespace {

using Power = SimTelnetService::Power;

// A telnet port that accepts connections and never says a word.
class SilentServer {
public:
    SilentServer() {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
            while (QTcpSocket *socket = server.nextPendingConnection())
                socket->setParent(&server);
        });
    }
    quint16 port() const { return server.serverPort(); }

private:
    QTcpServer server;
};

// A port nobody listens on right now.
quint16 closedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

class PowerBatchTest : public ::testing::Test {
protected:
    // A registered device row: power control on or off, `outlets` outlets, telnet on 127.0.0.1:port.
    void registerRow(int row, quint16 port, int outlets, const QString &password = QStringLiteral("tulip"),
                     bool powerControl = true) {
        CellTable &devices = tables.StringGrid1;
        devices.setCell(DeviceColumn::MacAddress, row,
                        QStringLiteral("00-11-22-33-44-%1").arg(row, 2, 10, QLatin1Char('0')));
        devices.setCell(DeviceColumn::OutletPingCount, row, QStringLiteral("%1,4").arg(outlets));
        devices.setCell(DeviceColumn::DeviceName, row, QStringLiteral("機器%1").arg(row));
        devices.setCell(DeviceColumn::GroupText, row, QStringLiteral("G001 グループ1"));
        devices.setCell(DeviceColumn::ConnectSetting, row,
                        QStringLiteral("telnet,127.0.0.1,23,") + PassEncode(password) + u',' + QString::number(port) +
                            QStringLiteral(",0,") + (powerControl ? u'1' : u'0'));
    }

    // A simulated controller whose received commands are kept, with the order they came in.
    SimTelnetService &simulator(quint32 number, int outlets) {
        SimTelnetService::Setup setup;
        setup.number = number;
        setup.outlets = outlets;
        services.push_back(std::make_unique<SimTelnetService>(setup));
        SimTelnetService &service = *services.back();
        QString error;
        EXPECT_TRUE(service.listen(0, &error)) << error.toStdString();
        QObject::connect(&service, &SimTelnetService::powerCommand, &service, [this, number](Power action, int outlet) {
            received << Received{number, action, outlet};
        });
        return service;
    }

    std::unique_ptr<PowerBatch> batch(const QList<IconKey> &targets, PowerAction action,
                                      PowerBatch::Options options = {}) {
        if (options.loginPauseMs == TelnetConversation::DefaultLoginPauseMs)
            options.loginPauseMs = 10;
        auto made =
            std::make_unique<PowerBatch>(tables, audit, *clock, targets, action, QStringLiteral("夜間停止"), options);
        QObject::connect(made.get(), &PowerBatch::outletStarted, made.get(), [this, b = made.get()](int index) {
            events << QStringLiteral("start %1").arg(index);
            maxRunning = std::max(maxRunning, b->runningCount());
        });
        QObject::connect(made.get(), &PowerBatch::outletFinished, made.get(),
                         [this](int index) { events << QStringLiteral("end %1").arg(index); });
        return made;
    }

    static bool runToEnd(PowerBatch &b, int deadlineMs = 20000) {
        QSignalSpy finished(&b, &PowerBatch::finished);
        b.start();
        return waitUntil([&] { return b.isFinished(); }, deadlineMs) && finished.size() == 1;
    }

    struct Received {
        quint32 device;
        Power action;
        int outlet;
        bool operator==(const Received &) const = default;
    };

    SystemClock systemClock;
    ManualClock manualClock;
    Clock *clock = &systemClock; // the batch's clock
    Settings settings;
    LogFiles logFiles{systemClock};
    SystemLog log{settings, systemClock, logFiles};
    DeviceTables tables;
    PowerCommandAudit audit{tables, log, systemClock};
    std::vector<std::unique_ptr<SimTelnetService>> services;
    QList<Received> received;
    QStringList events;
    int maxRunning = 0;
};

TEST_F(PowerBatchTest, TargetsAreEveryOutletOfTheRowsThatAllowPowerControl) {
    registerRow(1, 23, 2);
    registerRow(2, 23, 4, QStringLiteral("tulip"), false); // no power control from here
    registerRow(3, 23, 12);                                // more outlets than a device can have
    registerRow(4, 23, 1);
    // Row 5 is not registered; row 1 is named twice.
    const QList<IconKey> expected{{1, 1}, {1, 2}, {4, 1}, {3, 1}, {3, 2}, {3, 3},
                                  {3, 4}, {3, 5}, {3, 6}, {3, 7}, {3, 8}};
    EXPECT_EQ(powerTargetsBelow(tables, {1, 2, 5, 4, 3, 1}), expected);
    EXPECT_TRUE(powerTargetsBelow(tables, {2, 5, 0, -1, 1000}).isEmpty());

    // A group's rows by its code, as a schedule names its scope.
    tables.StringGrid1.setCell(DeviceColumn::GroupText, 3, QStringLiteral("G002 グループ2"));
    EXPECT_EQ(deviceRowsOfGroup(tables, QStringLiteral("G001")), (QList<int>{1, 2, 4}));
    EXPECT_EQ(deviceRowsOfGroup(tables, QStringLiteral("G002")), (QList<int>{3}));
    EXPECT_TRUE(deviceRowsOfGroup(tables, QStringLiteral("G00")).isEmpty());
    EXPECT_TRUE(deviceRowsOfGroup(tables, QStringLiteral("G009")).isEmpty());

    // Chosen outlets keep their order; those without power control, impossible ones and repeats go.
    EXPECT_EQ(powerTargetsOf(tables, {{4, 1}, {2, 1}, {1, 2}, {1, 0}, {1, 9}, {5, 1}, {4, 1}}),
              (QList<IconKey>{{4, 1}, {1, 2}}));
}

// REBOOT over a group of four devices: each outlet ends with its own result, each is audited once
// with the actor, and the device that never answers holds up nobody else.
TEST_F(PowerBatchTest, EachOutletEndsWithItsOwnResultAndAuditLine) {
    SimTelnetService &good = simulator(1, 2);
    SimTelnetService &strict = simulator(4, 1);
    SilentServer silent;
    registerRow(1, good.port(), 2);
    registerRow(2, closedPort(), 1);
    registerRow(3, silent.port(), 1);
    registerRow(4, strict.port(), 1, QStringLiteral("wrong"));
    PowerBatch::Options options;
    options.timeLimitMs = 3000; // the silent device ends here, long after the others
    auto b = batch(powerTargetsBelow(tables, {1, 2, 3, 4}), PowerAction::Reboot, options);
    ASSERT_EQ(b->count(), 5);
    ASSERT_TRUE(runToEnd(*b));

    struct Case {
        int index;
        QString target; // as the audit line names it
        PowerResult result;
        QString answer; // the device's answer as the line quotes it
    };
    const QString simulatorAnswer = QStringLiteral(" 応答「OK. SIM001>」");
    const QList<Case> cases{
        {0, QStringLiteral("ID001 機器1 Outlet1"), PowerResult::Ok, simulatorAnswer},
        {1, QStringLiteral("ID001 機器1 Outlet2"), PowerResult::Ok, simulatorAnswer},
        {2, QStringLiteral("ID002 機器2 Outlet1"), PowerResult::Refused},
        {3, QStringLiteral("ID003 機器3 Outlet1"), PowerResult::Timeout},
        {4, QStringLiteral("ID004 機器4 Outlet1"), PowerResult::Password},
    };
    const QStringList lines = log.lines();
    ASSERT_EQ(lines.size(), cases.size()) << lines.join(u'\n').toStdString();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        EXPECT_EQ(b->state(c.index), PowerBatch::State::Ended);
        EXPECT_EQ(b->result(c.index), c.result);
        const QString line = QStringLiteral("電源操作 ") + c.target + QStringLiteral(" REBOOT [夜間停止] ") +
                             PowerCommandAudit::resultText(c.result) + c.answer;
        EXPECT_EQ(std::count_if(
                      lines.begin(), lines.end(),
                      [&](const QString &l) { return l.startsWith(QStringLiteral("(0330) ")) && l.endsWith(line); }),
                  1)
            << line.toStdString();
        EXPECT_EQ(audit.count(PowerAction::Reboot, c.result), c.result == PowerResult::Ok ? 2u : 1u);
    }
    EXPECT_EQ(received, (QList<Received>{{1, Power::Reboot, 1}, {1, Power::Reboot, 2}}));

    // Never more than three conversations; one device's commands one after the other; the
    // silent device's time limit did not hold up the device behind it.
    EXPECT_EQ(maxRunning, PowerBatch::MaxConversations); // the first three start together, no fourth

    EXPECT_LT(events.indexOf(QStringLiteral("end 0")), events.indexOf(QStringLiteral("start 1")));
    EXPECT_LT(events.indexOf(QStringLiteral("end 4")), events.indexOf(QStringLiteral("end 3")));
}

// Staggered ON: across the whole batch, two ON commands never start within the delay, even on
// different devices; every outlet is switched.
TEST_F(PowerBatchTest, OnCommandsStartAtLeastTheDelayApart) {
    SimTelnetService &first = simulator(1, 3);
    SimTelnetService &second = simulator(2, 2);
    registerRow(1, first.port(), 3);
    registerRow(2, second.port(), 2);
    PowerBatch::Options options;
    options.onDelayMs = 300;
    auto b = batch({{1, 1}, {2, 1}, {1, 2}, {2, 2}, {1, 3}}, PowerAction::On, options);
    ASSERT_TRUE(runToEnd(*b));

    QList<QDateTime> starts;
    for (int index = 0; index < b->count(); ++index) {
        EXPECT_EQ(b->result(index), PowerResult::Ok);
        starts << b->startedAt(index);
    }
    std::sort(starts.begin(), starts.end());
    for (int k = 1; k < starts.size(); ++k)
        EXPECT_GE(starts[k - 1].msecsTo(starts[k]), options.onDelayMs) << "start " << k;
    EXPECT_EQ(received.size(), 5);
    EXPECT_TRUE(std::all_of(received.begin(), received.end(), [](const Received &r) { return r.action == Power::On; }));
}

// The delay is measured on the station's clock, not only by the timer: while a hand-driven clock
// stands still the next ON waits however often the timer fires, and it starts once the clock has
// moved past the delay.
TEST_F(PowerBatchTest, TheNextOnWaitsForTheClockToPassTheDelay) {
    clock = &manualClock;
    SimTelnetService &device = simulator(1, 2);
    registerRow(1, device.port(), 2);
    PowerBatch::Options options;
    options.onDelayMs = 20;
    auto b = batch({{1, 1}, {1, 2}}, PowerAction::On, options);
    QSignalSpy ended(b.get(), &PowerBatch::outletFinished);
    b->start();
    ASSERT_TRUE(waitUntil([&] { return ended.size() == 1; }));
    EXPECT_FALSE(waitUntil([&] { return b->state(1) != PowerBatch::State::Waiting; }, 10 * options.onDelayMs));
    EXPECT_EQ(received.size(), 1);

    manualClock.advanceSeconds(1);
    ASSERT_TRUE(waitUntil([&] { return b->isFinished(); }));
    EXPECT_EQ(b->startedAt(0).msecsTo(b->startedAt(1)), 1000);
    EXPECT_EQ(received.size(), 2);
}

// The batch built from the settings waits the power-on delay in seconds: a second ON of a one-second
// delay has not started 999 ms after the first, and starts once the clock has passed the second.
TEST_F(PowerBatchTest, TheSettingsPowerOnDelayIsSeconds) {
    clock = &manualClock;
    SimTelnetService &device = simulator(1, 2);
    registerRow(1, device.port(), 2);
    settings.powerOnDelaySeconds = 1;
    auto b = batch({{1, 1}, {1, 2}}, PowerAction::On, PowerBatch::Options::of(settings));
    QSignalSpy ended(b.get(), &PowerBatch::outletFinished);
    b->start();
    ASSERT_TRUE(waitUntil([&] { return ended.size() == 1; }));
    manualClock.setNow(manualClock.now().addMSecs(999));
    EXPECT_FALSE(waitUntil([&] { return b->state(1) != PowerBatch::State::Waiting; }, 300));
    EXPECT_EQ(received.size(), 1);

    manualClock.setNow(manualClock.now().addMSecs(1));
    ASSERT_TRUE(waitUntil([&] { return b->isFinished(); }));
    EXPECT_EQ(b->startedAt(0).msecsTo(b->startedAt(1)), 1000);
    EXPECT_EQ(received.size(), 2);
}

// OFF is not staggered: the start times come from the station's clock, so a clock that stands
// still gives every command the same start, and nothing waits for it to move.
TEST_F(PowerBatchTest, OffIsNotHeldByThePowerOnDelay) {
    clock = &manualClock;
    SimTelnetService &first = simulator(1, 1);
    SimTelnetService &second = simulator(2, 1);
    registerRow(1, first.port(), 1);
    registerRow(2, second.port(), 1);
    PowerBatch::Options options;
    options.onDelayMs = 600000;
    auto b = batch({{1, 1}, {2, 1}}, PowerAction::Off, options);
    ASSERT_TRUE(runToEnd(*b));
    EXPECT_EQ(b->startedAt(0), clock->now());
    EXPECT_EQ(b->startedAt(1), clock->now());
    EXPECT_EQ(received.size(), 2);
}

// "中止" ends what has not started as cancelled: nothing more reaches the device, nothing more is
// audited, and the running conversation still ends with its result.
TEST_F(PowerBatchTest, CancelStopsWhatHasNotStarted) {
    struct Case {
        const char *what;
        PowerAction action;
        int onDelayMs;
    };
    const QList<Case> cases{
        {"OFF, cancelled once the first outlet started", PowerAction::Off, 0},
        {"ON, cancelled while the others wait for the delay", PowerAction::On, 600000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        received.clear();
        services.clear();
        SimTelnetService &device = simulator(1, 4);
        registerRow(1, device.port(), 4);
        const int linesBefore = int(log.lines().size());
        PowerBatch::Options options;
        options.onDelayMs = c.onDelayMs;
        auto b = batch(powerTargetsBelow(tables, {1}), c.action, options);
        QSignalSpy cancelled(b.get(), &PowerBatch::outletCancelled);
        QObject::connect(b.get(), &PowerBatch::outletStarted, b.get(), [&b](int index) {
            if (index == 0)
                b->cancel();
        });
        ASSERT_TRUE(runToEnd(*b));
        EXPECT_EQ(b->result(0), PowerResult::Ok);
        for (int index = 1; index < 4; ++index) {
            EXPECT_EQ(b->state(index), PowerBatch::State::Cancelled);
            EXPECT_FALSE(b->result(index).has_value());
        }
        EXPECT_EQ(cancelled.size(), 3);
        EXPECT_TRUE(b->wasCancelled());
        EXPECT_EQ(received.size(), 1);
        EXPECT_EQ(int(log.lines().size()), linesBefore + 1);
    }
}

TEST_F(PowerBatchTest, AnEmptyBatchFinishesAtOnce) {
    auto b = batch({}, PowerAction::Off);
    QSignalSpy finished(b.get(), &PowerBatch::finished);
    b->start();
    EXPECT_EQ(finished.size(), 1);
    EXPECT_TRUE(b->isFinished());
    EXPECT_TRUE(log.lines().isEmpty());
}

} // namespace

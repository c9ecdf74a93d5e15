// The temperature chart's presenter driven without a window: what it shows after real datagrams
// carrying a temperature over 127.0.0.1, after clearing, while closed, and with no usable
// temperature device.

#include "presenters/temperaturechartpresenter.h"

#include "reception/receptionhandler.h"
#include "support/stationrig.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace stationrig;

namespace {

// HeardRow sends notifications, while SilentRow is registered but never sends anything.
constexpr int HeardRow = 1;
constexpr int SilentRow = 2;

class TemperatureChartPresenterTest : public ::testing::Test {
protected:
    // Row HeardRow sends readings; row SilentRow is registered but never heard from.
    void boot(const QString &tempDevice = QString::number(HeardRow)) {
        DeviceConfigLines heard;
        heard.mac = DatagramBuilder::macText(DatagramBuilder::simulatedMac(HeardRow));
        heard.name = QStringLiteral("温度機");
        DeviceConfigLines silent;
        silent.mac = DatagramBuilder::macText(DatagramBuilder::simulatedMac(SilentRow));
        silent.name = QStringLiteral("無音機");
        // Monitoring must be running so that datagrams sent to the station are received.
        rig.bootMonitoring({{HeardRow, heard}, {SilentRow, silent}}, {QStringLiteral("TEMP=") + tempDevice});
        ASSERT_TRUE(rig.station->monitoring());
        presenter = std::make_unique<TemperatureChartPresenter>(*rig.station);
    }

    // One reading per temperature (hundredths of a degree), a second apart.
    void readings(const QList<qint16> &hundredths) {
        for (qint16 value : hundredths) {
            // Each reading is a notification of HeardRow's four-outlet status with only the
            // temperature changed.
            DeviceStatus status = fourOutletStatus(HeardRow);
            status.temperature->temperature = value;
            // The clock moves one second before each send, so readings made from 12:00:00 are
            // stamped 12:00:01, 02, 03.
            rig.clock.advanceSeconds(1);
            ASSERT_TRUE(rig.send(DatagramBuilder::notification(status)));
        }
    }

    static QList<QPointF> temperatures(const TemperatureChartView &view) {
        QList<QPointF> points;
        for (const tempchart::TemperaturePoint &point : view.series.temperature)
            points << point.point;
        return points;
    }

    Rig rig;
    std::unique_ptr<TemperatureChartPresenter> presenter;
};

TEST_F(TemperatureChartPresenterTest, ViewAfterReadings) {
    boot();
    // Values are hundredths of a degree: 2000, 550 and -1250 become 20.0, 5.5 and -12.5.
    readings({2000, 550, -1250});

    const TemperatureChartView view = presenter->view();
    // The top line comes from the newest reading.
    EXPECT_EQ(view.latestLine, "2024/01/01 12:00:03 -12.5℃ ");
    EXPECT_EQ(temperatures(view), (QList<QPointF>{{97, 20.0}, {98, 5.5}, {99, -12.5}}));
    ASSERT_EQ(view.series.temperature.size(), 3);
    EXPECT_EQ(view.series.temperature.last().label, "24/01/01\r12:00:03\r(-12.5℃)");
    // The device's limits from fourOutletStatus, one point per drawn slot.
    EXPECT_EQ(view.series.lowerAlarm, (QList<QPointF>{{97, 5}, {98, 5}, {99, 5}}));
    EXPECT_EQ(view.series.lowerCaution, (QList<QPointF>{{97, 10}, {98, 10}, {99, 10}}));
    EXPECT_EQ(view.series.upperCaution, (QList<QPointF>{{97, 35}, {98, 35}, {99, 35}}));
    EXPECT_EQ(view.series.upperAlarm, (QList<QPointF>{{97, 40}, {98, 40}, {99, 40}}));
    EXPECT_EQ(presenter->readingList(),
              (QStringList{"2024/01/01 12:00:01  20.0℃", "2024/01/01 12:00:02   5.5℃", "2024/01/01 12:00:03 -12.5℃"}));
}

TEST_F(TemperatureChartPresenterTest, ReadingsSignalOnlyWhileOpen) {
    boot();
    QSignalSpy changed(presenter.get(), &TemperatureChartPresenter::viewChanged);
    readings({2000});
    EXPECT_EQ(changed.count(), 0) << "never opened";

    presenter->setOpen(true);
    readings({2100, 2200});
    // Each reading received while open emits one viewChanged, so two readings give two signals.
    EXPECT_EQ(changed.count(), 2);

    presenter->setOpen(false);
    readings({2300});
    EXPECT_EQ(changed.count(), 2);
    // All four readings count, including the one sent before the chart was ever opened.
    EXPECT_EQ(presenter->view().series.temperature.size(), 4) << "the history keeps growing while closed";
}

TEST_F(TemperatureChartPresenterTest, ClearEmptiesTheHistoryButNotTheLatestReading) {
    boot();
    readings({2000, 2100});
    presenter->setOpen(true);
    QSignalSpy changed(presenter.get(), &TemperatureChartPresenter::viewChanged);

    // Clearing an open chart emits exactly one redraw.
    presenter->clearHistory();
    EXPECT_EQ(changed.count(), 1) << "an open chart redraws";
    const TemperatureChartView cleared = presenter->view();
    EXPECT_TRUE(cleared.series.temperature.isEmpty());
    EXPECT_TRUE(cleared.series.upperAlarm.isEmpty());
    EXPECT_TRUE(presenter->readingList().isEmpty());
    // The reception history keeps its fixed TempHistorySize length after clearing, while the chart
    // and the list show nothing.
    EXPECT_EQ(rig.station->reception().TempHistory().size(), ReceptionHandler::TempHistorySize);
    EXPECT_EQ(cleared.latestLine, "2024/01/01 12:00:02  21.0℃ ") << "the device's record stays";
    EXPECT_EQ(rig.station->reception().tempLabelText(), "21.0") << "the main window's temperature panel stays";

    readings({2300});
    // After clearing, a new reading is drawn alone, in the last slot.
    EXPECT_EQ(temperatures(presenter->view()), QList<QPointF>{QPointF(99, 23.0)});
}

TEST_F(TemperatureChartPresenterTest, NoUsableTemperatureDeviceShowsBlankFields) {
    const struct {
        const char *what;
        QString setting;
    } cases[] = {
        {"unset", QStringLiteral("0")},
        {"a silent device", QString::number(SilentRow)},
        {"below the rows", QStringLiteral("-3")},
        {"beyond the rows", QStringLiteral("1000")},
        {"not a number", QStringLiteral("abc")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The presenter is dropped before the station it refers to, and then both are rebuilt with
        // this case's TEMP text.
        presenter.reset();
        rig.station.reset();
        boot(c.setting);
        presenter->setOpen(true);
        QSignalSpy changed(presenter.get(), &TemperatureChartPresenter::viewChanged);
        readings({2000});
        // Zero signals is expected here, since none of these settings names a device that sends
        // readings.
        EXPECT_EQ(changed.count(), 0);
        const TemperatureChartView view = presenter->view();
        // Only the unit stays in the top line, after the blank spaces.
        EXPECT_EQ(view.latestLine, "       ℃ ");
        EXPECT_TRUE(view.series.temperature.isEmpty());
        EXPECT_TRUE(view.series.lowerCaution.isEmpty());
        EXPECT_TRUE(presenter->readingList().isEmpty());
    }
}

} // namespace

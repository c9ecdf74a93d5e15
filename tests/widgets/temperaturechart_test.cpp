/*
 * Drives the temperature chart TForm11 over a booted main window whose device 1 sends temperature
 * notifications through the rig. Each reading is drawn into a 100-slot window, newest at x = 99,
 * as series 1. Series 2 to 5 are flat lines at fixed levels, with series 5 at 40. Readings also
 * gather in the reception's TempHistory even while the chart is closed, and opening the chart
 * redraws from that history. Clearing asks first and empties both the series and the history.
 */
#include "mainwindowfixture.h"

#include "dialogs/temperaturechart.h"

#include <QChart>
#include <QLabel>
#include <QLineSeries>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QValueAxis>

namespace {

// Device 1 is the fixed temperature device; its readings come over the real reception road.
class TemperatureChart : public Form2Fixture {
protected:
    void SetUp() override {
        // Boots with device 1 and a TEMP=1 setting, then ToolButton1 starts monitoring, so the
        // chart is built over a running station.
        boot({{1, device(1)}}, {QStringLiteral("TEMP=1")});
        child<QToolButton>(QStringLiteral("ToolButton1"))->click();
        ASSERT_TRUE(station().monitoring());
        chart = std::make_unique<TForm11>(station());
    }

    // One reading per temperature (hundredths of a degree), a second apart.
    void readings(const QList<qint16> &hundredths) {
        for (qint16 value : hundredths) {
            DeviceStatus status = stationrig::fourOutletStatus(1);
            status.temperature->temperature = value;
            rig.clock.advanceSeconds(1);
            ASSERT_TRUE(rig.send(DatagramBuilder::notification(status)));
        }
    }

    QList<QPointF> points(int series) { return chart->series(series)->points(); }
    QPushButton *button(const char *name) { return chart->findChild<QPushButton *>(QString::fromLatin1(name)); }

    std::unique_ptr<TForm11> chart;
};

TEST_F(TemperatureChart, ThreeReadingsTakeTheNewestSlots) {
    chart->showChart(QStringLiteral("ID001 機器1"));
    readings({2000, 2100, 2250});
    // Three readings fill the last three of the 100 slots, x = 97, 98 and 99.
    const QList<QPointF> temperature{{97, 20.0}, {98, 21.0}, {99, 22.5}};
    EXPECT_EQ(points(1), temperature);
    const QList<QPointF> upperAlarm{{97, 40}, {98, 40}, {99, 40}};
    EXPECT_EQ(points(5), upperAlarm);
    EXPECT_EQ(points(2).size(), 3);
    EXPECT_EQ(points(2).first().y(), 10.0);
    EXPECT_EQ(points(4).first().y(), 5.0);
    // The point label separates date, time and temperature with carriage returns, and uses a
    // two-digit year.
    EXPECT_EQ(chart->pointLabel(99), "24/01/01\r12:00:03\r(22.5℃)");
    EXPECT_EQ(chart->label1()->text(), "2024/01/01 12:00:03  22.5℃ ");
    EXPECT_EQ(chart->chart()->title(), "ID001 機器1");
    // Opening drew once, each reading once more.
    EXPECT_EQ(chart->memo1()->toPlainText().split(QLatin1Char('\n')).size(), 4);
}

TEST_F(TemperatureChart, TheHundredAndFirstReadingPushesTheOldestOut) {
    chart->showChart(QStringLiteral("ID001 機器1"));
    QList<qint16> values;
    for (int i = 0; i < 101; ++i)
        values << qint16(i * 10); // 0.0, 0.1, ... 10.0
    readings(values);
    const QList<QPointF> temperature = points(1);
    ASSERT_EQ(temperature.size(), 100);
    // After 101 readings the first (0.0) has been pushed out. The new first point's y equals 0.1f,
    // which is the value at float precision.
    EXPECT_EQ(temperature.first(), QPointF(0, 0.1f));
    EXPECT_EQ(temperature.last(), QPointF(99, 10.0));
    for (int series = 2; series <= 5; ++series)
        EXPECT_EQ(points(series).size(), 100);
}

TEST_F(TemperatureChart, ClearAsksAndOnlyYesEmptiesTheHistory) {
    chart->showChart(QStringLiteral("ID001 機器1"));
    readings({2000, 2100});

    // The scripted No keeps both the series and the history.
    boxes.answer({MessageBox::No});
    button("BitBtn2")->click();
    EXPECT_EQ(boxes.texts(), QStringList{"グラフデータをクリアしますか？"});
    EXPECT_EQ(points(1).size(), 2);
    EXPECT_FALSE(station().reception().TempHistory().first().isEmpty());

    boxes.answer({MessageBox::Yes});
    button("BitBtn2")->click();
    EXPECT_TRUE(points(1).isEmpty());
    EXPECT_TRUE(points(3).isEmpty());
    // Clearing blanks every history entry but keeps all 100 slots.
    EXPECT_EQ(station().reception().TempHistory().join(QString()), "");
    EXPECT_EQ(station().reception().TempHistory().size(), 100);
    EXPECT_EQ(station().reception().tempLabelText(), "21.0") << "the main window's temperature panel stays";

    readings({2300});
    // After a clear, the next reading stands alone in the newest slot.
    EXPECT_EQ(points(1), QList<QPointF>{QPointF(99, 23.0)});
}

TEST_F(TemperatureChart, AClosedChartIgnoresReadingsButKeepsTheHistory) {
    // A reading that arrives before the chart was ever shown draws nothing but stays in the
    // history, so showing the chart gives 1 point, and reopening after another reading gives 2.
    readings({2000});
    EXPECT_TRUE(points(1).isEmpty()) << "never opened";
    chart->showChart(QStringLiteral("ID001 機器1"));
    EXPECT_EQ(points(1).size(), 1);
    button("BitBtn1")->click();
    EXPECT_FALSE(chart->ChartOpen());
    const QString list = chart->memo1()->toPlainText();
    readings({2100});
    // While the chart is closed, the reading list is left unchanged.
    EXPECT_EQ(chart->memo1()->toPlainText(), list);
    EXPECT_EQ(points(1).size(), 1);

    chart->showChart(QStringLiteral("ID001 機器1"));
    EXPECT_EQ(points(1).size(), 2);
}

TEST_F(TemperatureChart, ReadingListShowsAndHides) {
    chart->showChart(QStringLiteral("ID001 機器1"));
    readings({2000, 550});
    EXPECT_TRUE(chart->memo1()->isHidden());
    button("BitBtn4")->click();
    EXPECT_FALSE(chart->memo1()->isHidden());
    // The temperature is padded to a fixed width, so 5.5 is written with a leading space to line
    // up under 20.0.
    EXPECT_EQ(chart->memo1()->toPlainText(), "2024/01/01 12:00:01  20.0℃\n2024/01/01 12:00:02   5.5℃");
    button("BitBtn3")->click();
    EXPECT_TRUE(chart->memo1()->isHidden());
    EXPECT_EQ(chart->memo1()->toPlainText().split(QLatin1Char('\n')).size(), 2) << "hiding keeps the lines";
}

TEST_F(TemperatureChart, LinesAxisAndNames) {
    const struct {
        int series;
        QColor colour;
        int width;
        Qt::PenStyle style;
    } cases[] = {{1, Qt::blue, 2, Qt::SolidLine},
                 {2, QColor(255, 255, 128), 1, Qt::DotLine},
                 {3, QColor(255, 255, 128), 1, Qt::DotLine},
                 {4, QColor(255, 128, 128), 1, Qt::DotLine},
                 {5, QColor(255, 128, 128), 1, Qt::DotLine}};
    for (const auto &item : cases) {
        const QPen pen = chart->series(item.series)->pen();
        EXPECT_EQ(pen.color(), item.colour) << "Series" << item.series;
        EXPECT_EQ(pen.width(), item.width) << "Series" << item.series;
        EXPECT_EQ(pen.style(), item.style) << "Series" << item.series;
    }
    // The first vertical axis is expected to be a QValueAxis spanning −20 to 60.
    const auto *axis = qobject_cast<QValueAxis *>(chart->chart()->axes(Qt::Vertical).first());
    ASSERT_NE(axis, nullptr);
    EXPECT_EQ(axis->min(), -20);
    EXPECT_EQ(axis->max(), 60);
    EXPECT_FALSE(chart->chart()->legend()->isVisible());
    EXPECT_EQ(chart->windowTitle(), "温度センサー");
    EXPECT_EQ(button("BitBtn2")->accessibleName(), "クリア");
    EXPECT_EQ(button("BitBtn1")->accessibleName(), "閉じる");
}

} // namespace

// The history window over a real log folder: the lines in the table, a gap left blank in the bands,
// exports, and "中止" stopping a long read.

#include "dialogs/historytimeline.h"
#include "dialogs/outlethistorywindow.h"

#include "../history/historyfixture.h"
#include "data/settings.h"
#include "widgetkit/pictures.h"

#include <QAccessible>
#include <QComboBox>
#include <QDateEdit>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>

#include <gtest/gtest.h>

namespace {

// A fixed day, so the line times, the table text and the timeline positions do not depend on the
// clock.
const QDate Day(2026, 11, 2);

// Builds one line every 600 seconds from start to end inclusive. For example, 8:00 to 9:00 gives 7
// lines (8:00, 8:10 … 9:00), and 0:00 to 23:50 gives 144.
QList<QByteArray> linesEvery10Minutes(int row, int outlet, const QDate &day, const QTime &start, const QTime &end) {
    QList<QByteArray> lines;
    for (int s = start.msecsSinceStartOfDay() / 1000; s <= end.msecsSinceStartOfDay() / 1000; s += 600)
        lines.append(csvLine(row, outlet, day, {QTime(0, 0).addSecs(s), 1, 0, 0, "20.0"}));
    return lines;
}

// Returns a placeholder when no accessible interface exists, so a failed comparison shows that
// text instead of dereferencing null.
QString accessibleText(QWidget *widget, QAccessible::Text kind) {
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(kind) : QStringLiteral("<no interface>");
}

class HistoryWindow : public ::testing::Test {
protected:
    // Each test gets a fresh HistoryFolder as the log directory. The presenter's clock is pinned
    // to a fixed time on the day after Day, so the chosen period does not drift with the real
    // date.
    void SetUp() override {
        settings.logDir = folder.path();
        settings.timeoutMinutes = 10;
        window = std::make_unique<OutletHistoryWindow>(settings);
        window->presenter().setNow([] { return at(Day.addDays(1), 12); });
    }

    // Matches the exact caption text and returns null when no button has it.
    QPushButton *button(const QString &caption) {
        for (QPushButton *b : window->findChildren<QPushButton *>())
            if (b->text() == caption)
                return b;
        return nullptr;
    }

    HistoryFolder folder;
    Settings settings;
    std::unique_ptr<OutletHistoryWindow> window;
};

// Two runs of 7 lines each (8:00–9:00 and 12:00–13:00) give 14 rows. Asking for 12:04 selects row
// 7, the 12:00 line, which is the first line of the second run.
TEST_F(HistoryWindow, ShowsTheLinesNearTheAskedTimeAndLeavesTheGapBlank) {
    QList<QByteArray> lines = linesEvery10Minutes(3, 2, Day, QTime(8, 0), QTime(9, 0));
    lines += linesEvery10Minutes(3, 2, Day, QTime(12, 0), QTime(13, 0));
    ASSERT_TRUE(folder.append(3, 2, Day, lines));

    QSignalSpy finished(&window->presenter(), &OutletHistoryPresenter::readFinished);
    window->showOutlet(3, 2, at(Day, 12, 4));
    ASSERT_TRUE(finished.wait(20000));

    QTableView *table = window->table();
    ASSERT_EQ(table->model()->rowCount(), 14);
    EXPECT_EQ(table->currentIndex().row(), 7);
    EXPECT_EQ(table->model()->index(7, 0).data().toString(), QStringLiteral("2026/11/02 12:00:00"));
    // The whole date and time fit their column.
    EXPECT_GT(table->columnWidth(HistoryLineModel::Time),
              table->fontMetrics().horizontalAdvance(table->model()->index(7, 0).data().toString()));

    HistoryTimeline *timeline = window->timeline();
    const QImage picture = timeline->grab().toImage();
    const int y = timeline->bandCentreY(HistoryTimeline::PowerBand);
    const auto colourAt = [&](int h, int m) {
        return picture.pixelColor(timeline->xOf(at(Day, h, m).toSecsSinceEpoch()), y);
    };
    // Inside each run the power band has colour 7. At 10:30, in the gap, the power band keeps the
    // window background and only the time-out band is painted, with colour 8.
    EXPECT_EQ(colourAt(8, 30), Pictures::iconStateColor(7));
    EXPECT_EQ(colourAt(12, 30), Pictures::iconStateColor(7));
    EXPECT_EQ(colourAt(10, 30), timeline->palette().color(QPalette::Window));
    EXPECT_EQ(picture.pixelColor(timeline->xOf(at(Day, 10, 30).toSecsSinceEpoch()),
                                 timeline->bandCentreY(HistoryTimeline::TimeOutBand)),
              Pictures::iconStateColor(8));

    const QString csv = folder.path() + QStringLiteral("/history.csv");
    const QString png = folder.path() + QStringLiteral("/history.png");
    ASSERT_TRUE(window->exportCsvTo(csv));
    ASSERT_TRUE(window->saveImageTo(png));
    QFile written(csv);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The exported CSV holds one line more than the 14 table rows.
    EXPECT_EQ(written.readAll().count('\n'), 15);
    EXPECT_FALSE(QImage(png).isNull());
}

TEST_F(HistoryWindow, EveryControlIsNamedByItsCaption) {
    // Each button's accessible name must equal its visible caption. The button helper finds the
    // button by that caption.
    for (const QString &caption : {QStringLiteral("表示"), QStringLiteral("中止"), QStringLiteral("拡大"),
                                   QStringLiteral("縮小"), QStringLiteral("全体"), QStringLiteral("CSV出力..."),
                                   QStringLiteral("画像保存..."), QStringLiteral("閉じる")}) {
        QPushButton *b = button(caption);
        ASSERT_NE(b, nullptr) << caption.toStdString();
        EXPECT_EQ(b->accessibleName(), caption);
    }
    EXPECT_EQ(window->findChild<QComboBox *>()->accessibleName(), QStringLiteral("期間"));
    EXPECT_EQ(window->findChild<QDateEdit *>(QStringLiteral("FirstDayEdit"))->accessibleName(),
              QStringLiteral("開始日"));
    EXPECT_EQ(window->findChild<QDateEdit *>(QStringLiteral("LastDayEdit"))->accessibleName(),
              QStringLiteral("終了日"));
}

TEST_F(HistoryWindow, CancelStopsALongRead) {
    // 1000 days of 144 lines each, 144,000 in total, makes the read long enough to stop partway.
    constexpr int Days = 1000;
    const QDate first = Day.addDays(-(Days - 1));
    for (QDate day = first; day <= Day; day = day.addDays(1))
        ASSERT_TRUE(folder.append(1, 1, day, linesEvery10Minutes(1, 1, day, QTime(0, 0), QTime(23, 50))));

    // The Chosen period with these two dates covers every written day.
    window->findChild<QComboBox *>()->setCurrentIndex(int(HistoryPeriod::Chosen));
    window->findChild<QDateEdit *>(QStringLiteral("FirstDayEdit"))->setDate(first);
    window->findChild<QDateEdit *>(QStringLiteral("LastDayEdit"))->setDate(Day);
    QSignalSpy progress(&window->presenter(), &OutletHistoryPresenter::progressChanged);
    QSignalSpy finished(&window->presenter(), &OutletHistoryPresenter::readFinished);
    window->showOutlet(1, 1);
    // Waiting for the first progress signal ensures the read has started before 中止 is clicked.
    ASSERT_TRUE(progress.wait(20000));
    QPushButton *cancel = button(QStringLiteral("中止"));
    ASSERT_TRUE(cancel->isEnabled());
    cancel->click();
    ASSERT_TRUE(finished.wait(20000));

    EXPECT_TRUE(window->presenter().history().cancelled);
    // Fewer rows than written shows that the read stopped early. 中止 is then disabled, and the
    // summary reports the stop.
    EXPECT_LT(window->table()->model()->rowCount(), Days * 144);
    EXPECT_FALSE(cancel->isEnabled());
    auto *summary = window->findChild<QLabel *>(QStringLiteral("SummaryLabel"));
    EXPECT_TRUE(summary->text().contains(QStringLiteral("中止")));
    // The screen reader gets the same words as the eye.
    EXPECT_EQ(accessibleText(summary, QAccessible::Description), summary->text());
}

TEST_F(HistoryWindow, TitleAndTopLineNameTheDeviceAndOutletAndTheSummaryIsReadOut) {
    ASSERT_TRUE(folder.append(3, 2, Day, linesEvery10Minutes(3, 2, Day, QTime(8, 0), QTime(9, 0))));
    // Pads the row to three digits, so row 3 and outlet 2 give "ID003 Outlet2 受付 「出力2」".
    const auto namer = [](int row, int outlet) {
        return QStringLiteral("ID%1 Outlet%2 受付 「出力%2」").arg(row, 3, 10, QLatin1Char('0')).arg(outlet);
    };
    window->presenter().setNamer(namer);
    // A second window over the same settings and log folder. Its title must name its own outlet,
    // 4, not the first window's.
    OutletHistoryWindow other(settings);
    other.presenter().setNow([] { return at(Day.addDays(1), 12); });
    other.presenter().setNamer(namer);

    QSignalSpy finished(&window->presenter(), &OutletHistoryPresenter::readFinished);
    window->showOutlet(3, 2, at(Day, 8));
    other.showOutlet(3, 4, at(Day, 8));
    // Only the first window's read is awaited. The other window's title is checked at the same
    // point.
    ASSERT_TRUE(finished.wait(20000));

    EXPECT_EQ(window->windowTitle(), QStringLiteral("履歴 - ID003 Outlet2 受付 「出力2」"));
    EXPECT_EQ(other.windowTitle(), QStringLiteral("履歴 - ID003 Outlet4 受付 「出力4」"));
    EXPECT_EQ(accessibleText(window.get(), QAccessible::Name), window->windowTitle());
    auto *line = window->findChild<QLabel *>(QStringLiteral("OutletLabel"));
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(line->text(), QStringLiteral("ID003 Outlet2 受付 「出力2」"));
    EXPECT_EQ(accessibleText(line, QAccessible::Name), QStringLiteral("対象"));
    EXPECT_EQ(accessibleText(line, QAccessible::Description), line->text());

    auto *summary = window->findChild<QLabel *>(QStringLiteral("SummaryLabel"));
    // The 7 lines written from 8:00 to 9:00 are reported as "7行", and the label's accessible
    // description repeats that text.
    EXPECT_EQ(summary->text(), QStringLiteral("7行"));
    EXPECT_EQ(accessibleText(summary, QAccessible::Name), QStringLiteral("概要"));
    EXPECT_EQ(accessibleText(summary, QAccessible::Description), QStringLiteral("7行"));
}

} // namespace

// The uptime window "稼働率" over a real log folder: one row per outlet and the sum once the read
// is done, a header click sorting by value, the CSV export, "中止" stopping a long read, and the
// tree menu's "稼働率..." opening it for a group or a device.

#include "dialogs/uptimetablewindow.h"

#include "../history/historyfixture.h"
#include "data/settings.h"
#include "mainwindowfixture.h"

#include <QAccessible>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Day is fixed, and "now" is set to noon the next day, so the chosen day lies fully in the past.
const QDate Day(2026, 11, 2);

// 201 lines a minute apart from midnight, so 200 minutes of known state: the first `onMinutes`
// minutes powered on (or, with `offFirst`, all but the first minute), the rest off.
QList<QByteArray> minutesOn(int row, int outlet, int onMinutes, bool offFirst = false) {
    QList<QByteArray> lines;
    for (int i = 0; i <= 200; ++i) {
        const int power = offFirst ? (i == 0 ? 0 : 1) : (i < onMinutes ? 1 : 0);
        lines.append(csvLine(row, outlet, Day, {QTime(0, 0).addSecs(i * 60), power, 0, 9, {}}));
    }
    return lines;
}

// Two outlets on device 1 and one on device 2, listed in the order the table is expected to show
// them before any sort.
QList<UptimeOutlet> threeOutlets() {
    return {{1, 1, QStringLiteral("ラックA"), QStringLiteral("web")},
            {1, 2, QStringLiteral("ラックA"), QStringLiteral("db")},
            {2, 1, QStringLiteral("ラックB"), QStringLiteral("mail")}};
}

class UptimeWindow : public ::testing::Test {
protected:
    // The settings must be filled in before the window is built from them.
    void SetUp() override {
        settings.logDir = folder.path();
        settings.timeoutMinutes = 10;
        window = std::make_unique<UptimeTableWindow>(settings);
        // Fixes the presenter's "now" so the chosen period does not depend on the real clock.
        window->presenter().setNow([] { return at(Day.addDays(1), 12); });
        // The Chosen period, with first and last day both set to Day, limits the read to that
        // single day.
        window->findChild<QComboBox *>(QStringLiteral("PeriodBox"))->setCurrentIndex(int(HistoryPeriod::Chosen));
        window->findChild<QDateEdit *>(QStringLiteral("FirstDayEdit"))->setDate(Day);
        window->findChild<QDateEdit *>(QStringLiteral("LastDayEdit"))->setDate(Day);
    }

    void writeThreeOutlets() {
        ASSERT_TRUE(folder.append(1, 1, Day, minutesOn(1, 1, 200)));
        ASSERT_TRUE(folder.append(1, 2, Day, minutesOn(1, 2, 0, true)));
        ASSERT_TRUE(folder.append(2, 1, Day, minutesOn(2, 1, 18)));
    }

    bool showAndWait(const QList<UptimeOutlet> &outlets) {
        // The spy exists before showOutlets starts the read, so a quick readFinished is not
        // missed. The wait turns the event loop for up to 20 s.
        QSignalSpy finished(&window->presenter(), &UptimeTablePresenter::readFinished);
        window->showOutlets(outlets, QStringLiteral("G001 サーバ室"));
        return finished.wait(20000);
    }

    QStringList column(QTableView *view, int column) {
        QStringList texts;
        for (int r = 0; r < view->model()->rowCount(); ++r)
            texts << view->model()->index(r, column).data().toString();
        return texts;
    }

    void clickHeader(int column) {
        QHeaderView *header = window->table()->horizontalHeader();
        // Aims at the middle of the section in viewport coordinates: its viewport position plus
        // half its width, at half the header's height.
        const QPoint centre(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                            header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, centre);
    }

    // Finds a button by its visible caption, or returns nullptr when none has it.
    QPushButton *button(const QString &caption) {
        for (QPushButton *b : window->findChildren<QPushButton *>())
            if (b->text() == caption)
                return b;
        return nullptr;
    }

    // Declared first, so it is destroyed after the window.
    ScriptedMessageBoxes boxes;
    HistoryFolder folder;
    Settings settings;
    std::unique_ptr<UptimeTableWindow> window;
};

TEST_F(UptimeWindow, ShowsOneRowPerOutletAndTheirSum) {
    writeThreeOutlets();
    ASSERT_TRUE(showAndWait(threeOutlets()));

    EXPECT_EQ(window->windowTitle(), QStringLiteral("稼働率 - G001 サーバ室"));
    QTableView *table = window->table();
    EXPECT_EQ(column(table, UptimeTableModel::Name),
              (QStringList{QStringLiteral("web"), QStringLiteral("db"), QStringLiteral("mail")}));
    // These follow minutesOn: 200, 199 and 18 of 200 minutes each.
    EXPECT_EQ(column(table, UptimeTableModel::PoweredOn),
              (QStringList{QStringLiteral("100.0%"), QStringLiteral("99.5%"), QStringLiteral("9.0%")}));
    EXPECT_EQ(column(table, UptimeTableModel::Id),
              (QStringList{QStringLiteral("ID001"), QStringLiteral("ID001"), QStringLiteral("ID002")}));

    // 200 + 199 + 18 of 600 minutes powered on.
    QTableView *total = window->totalRow();
    ASSERT_EQ(total->model()->rowCount(), 1);
    EXPECT_EQ(total->model()->index(0, UptimeTableModel::Device).data().toString(), QStringLiteral("合計"));
    EXPECT_EQ(total->model()->index(0, UptimeTableModel::Id).data().toString(), QString());
    // 417 / 600 = 0.695, shown as 69.5%.
    EXPECT_EQ(total->model()->index(0, UptimeTableModel::PoweredOn).data().toString(), QStringLiteral("69.5%"));
    // The total row's columns must track the main table's widths column by column.
    for (int c = 0; c < UptimeTableModel::ColumnCount; ++c)
        EXPECT_EQ(total->columnWidth(c), table->columnWidth(c)) << c;

    EXPECT_FALSE(button(QStringLiteral("中止"))->isEnabled());
    EXPECT_EQ(window->findChild<QLabel *>(QStringLiteral("SummaryLabel"))->text(), QStringLiteral("3 アウトレット"));

    // A screenshot is saved only when ZOT_SHOT_DIR is set in the environment.
    if (const QByteArray shots = qgetenv("ZOT_SHOT_DIR"); !shots.isEmpty())
        window->grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/uptime-window.png"));
}

TEST_F(UptimeWindow, AHeaderClickSortsByValueAndASecondOneTurnsTheOrder) {
    writeThreeOutlets();
    ASSERT_TRUE(showAndWait(threeOutlets()));
    QTableView *table = window->table();
    QHeaderView *header = table->horizontalHeader();

    const struct {
        int column;
        QStringList ascending; // the cells of column `column`, lowest value first
        QStringList names;     // the outlets' names in that order
    } cases[] = {
        {UptimeTableModel::PoweredOn,
         {QStringLiteral("9.0%"), QStringLiteral("99.5%"), QStringLiteral("100.0%")},
         {QStringLiteral("mail"), QStringLiteral("db"), QStringLiteral("web")}},
        {UptimeTableModel::Device,
         {QStringLiteral("ラックA"), QStringLiteral("ラックA"), QStringLiteral("ラックB")},
         {QStringLiteral("web"), QStringLiteral("db"), QStringLiteral("mail")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.column);
        // The first click's direction is not assumed. Whichever order the indicator shows, the
        // ascending expectation is reversed for a descending sort, and the second click must flip
        // it.
        for (int click = 0; click < 2; ++click) {
            clickHeader(c.column);
            ASSERT_EQ(header->sortIndicatorSection(), c.column);
            QStringList cells = c.ascending;
            QStringList names = c.names;
            if (header->sortIndicatorOrder() == Qt::DescendingOrder) {
                std::reverse(cells.begin(), cells.end());
                std::reverse(names.begin(), names.end());
            }
            EXPECT_EQ(column(table, c.column), cells);
            if (c.column != UptimeTableModel::Device) { // equal devices keep no defined order
                EXPECT_EQ(column(table, UptimeTableModel::Name), names);
            }
        }
    }
}

TEST_F(UptimeWindow, ExportsTheRowsAsUtf8CsvAndTellsWhenItCannot) {
    writeThreeOutlets();
    ASSERT_TRUE(showAndWait(threeOutlets()));

    const QString path = folder.path() + QStringLiteral("/稼働率.csv");
    ASSERT_TRUE(window->exportCsvTo(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file is read back as UTF-8 and split on CRLF.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
    // Five parts: the header, three rows, and the empty string after the final CRLF.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("ID,機器,アウトレット,名称,通電率,"))) << lines[0].toStdString();
    // Row order is still the unsorted one, so lines[1] is web and lines[2] is db.
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("ID001,ラックA,2,db,99.5%,"))) << lines[2].toStdString();
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("ID002,ラックB,1,mail,9.0%,"))) << lines[3].toStdString();
    EXPECT_EQ(lines[4], QString());
    EXPECT_TRUE(boxes.shown().isEmpty());

    // A path inside a folder that does not exist makes the export fail. A single Error box must
    // name the path, and no file may be left behind.
    const QString nowhere = folder.path() + QStringLiteral("/no such folder/稼働率.csv");
    EXPECT_FALSE(window->exportCsvTo(nowhere));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].kind, MessageBox::Error);
    EXPECT_TRUE(boxes.shown()[0].text.contains(nowhere));
    EXPECT_FALSE(QFile::exists(nowhere));
}

TEST_F(UptimeWindow, CancelStopsALongRead) {
    // Long enough that the outlets after the first take far longer to read than a click takes.
    constexpr int Days = 150;
    constexpr int Outlets = 10;
    QList<UptimeOutlet> outlets;
    for (int o = 1; o <= Outlets; ++o) {
        outlets.append({1, o, QStringLiteral("ラックA"), QStringLiteral("o%1").arg(o)});
        for (QDate day = Day.addDays(-(Days - 1)); day <= Day; day = day.addDays(1)) {
            QList<QByteArray> lines;
            // Every sample has the power on, every five minutes.
            for (int s = 0; s < 86400; s += 300)
                lines.append(csvLine(1, o, day, {QTime(0, 0).addSecs(s), 1, 0, 9, {}}));
            ASSERT_TRUE(folder.append(1, o, day, lines));
        }
    }
    // Widens the chosen period to cover all 150 written days.
    window->findChild<QDateEdit *>(QStringLiteral("FirstDayEdit"))->setDate(Day.addDays(-(Days - 1)));

    QSignalSpy progress(&window->presenter(), &UptimeTablePresenter::progressChanged);
    QSignalSpy finished(&window->presenter(), &UptimeTablePresenter::readFinished);
    window->showOutlets(outlets, QStringLiteral("ID001 ラックA"));
    // Waiting for the first progress signal makes sure the read is under way before the cancel
    // click.
    ASSERT_TRUE(progress.wait(20000));
    QPushButton *cancel = button(QStringLiteral("中止"));
    ASSERT_TRUE(cancel->isEnabled());
    cancel->click();
    ASSERT_TRUE(finished.wait(20000));

    EXPECT_TRUE(window->presenter().cancelled());
    // Stopping early leaves fewer rows than outlets.
    EXPECT_LT(window->table()->model()->rowCount(), Outlets);
    EXPECT_FALSE(cancel->isEnabled());
    // After a cancel, the summary says so.
    EXPECT_TRUE(window->findChild<QLabel *>(QStringLiteral("SummaryLabel"))->text().contains(QStringLiteral("中止")));
}

TEST_F(UptimeWindow, TheTableAndEveryButtonAreNamedOnTheAccessibilityBus) {
    writeThreeOutlets();
    ASSERT_TRUE(showAndWait(threeOutlets()));

    for (const QString &caption : {QStringLiteral("表示"), QStringLiteral("中止"), QStringLiteral("CSV出力..."),
                                   QStringLiteral("閉じる")}) {
        QPushButton *b = button(caption);
        ASSERT_NE(b, nullptr) << caption.toStdString();
        EXPECT_EQ(QAccessible::queryAccessibleInterface(b)->text(QAccessible::Name), caption);
    }
    QAccessibleInterface *view = QAccessible::queryAccessibleInterface(window->table());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->role(), QAccessible::Table);
    EXPECT_EQ(view->text(QAccessible::Name), QStringLiteral("稼働率"));
    QAccessibleTableInterface *cells = view->tableInterface();
    ASSERT_NE(cells, nullptr);
    // Row 2 in the unsorted order is mail, at 9.0%.
    QAccessibleInterface *cell = cells->cellAt(2, UptimeTableModel::PoweredOn);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->text(QAccessible::Name), QStringLiteral("9.0%"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(window->totalRow())->text(QAccessible::Name), QStringLiteral("合計"));
}

// The tree menu over a station with two devices of four outlets in one group.
class UptimeFromTree : public Form2Fixture {
protected:
    // Two devices in one group, so group G001 holds eight outlets.
    void SetUp() override { boot({{1, device(1)}, {2, device(2)}}); }
};

TEST_F(UptimeFromTree, OfferedOnGroupsAndDevicesOnly) {
    const struct {
        const char *node;
        bool offered;
    } cases[] = {{"G001", true}, {"ID002", true}, {"G000", false}, {"状態表示", false}};
    for (const auto &c : cases) {
        treeView()->setCurrentIndex(node(QString::fromUtf8(c.node)));
        ASSERT_TRUE(treeView()->currentIndex().isValid()) << c.node;
        // Calls the popup handler directly, so the item's state is updated without opening the
        // menu.
        form->treePane()->PopupMenu1Popup();
        QAction *item = treeMenuItem(QStringLiteral("PopBtnUptime"));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text(), QStringLiteral("稼働率..."));
        EXPECT_EQ(item->isVisible(), c.offered) << c.node;
        EXPECT_EQ(item->isEnabled(), c.offered) << c.node;
    }
}

TEST_F(UptimeFromTree, OpensAWindowOverTheOutletsBelowTheNode) {
    const struct {
        const char *node;
        QString title;
        QStringList devices;
    } cases[] = {
        {"G001", QStringLiteral("稼働率 - G001 グループ1"),
         {QStringLiteral("機器1"), QStringLiteral("機器1"), QStringLiteral("機器1"), QStringLiteral("機器1"),
          QStringLiteral("機器2"), QStringLiteral("機器2"), QStringLiteral("機器2"), QStringLiteral("機器2")}},
        {"ID002", QStringLiteral("稼働率 - ID002 機器2"),
         {QStringLiteral("機器2"), QStringLiteral("機器2"), QStringLiteral("機器2"), QStringLiteral("機器2")}},
    };
    for (const auto &c : cases) {
        treeView()->setCurrentIndex(node(QString::fromUtf8(c.node)));
        form->treePane()->PopupMenu1Popup();
        treeMenuItem(QStringLiteral("PopBtnUptime"))->trigger();
        // Each trigger adds a new window as a child of the form, so the last child is the one just
        // opened. After both cases there are two.
        const QList<UptimeTableWindow *> windows = form->findChildren<UptimeTableWindow *>();
        ASSERT_FALSE(windows.isEmpty()) << c.node;
        UptimeTableWindow *window = windows.last();
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->windowTitle(), c.title);
        QSignalSpy finished(&window->presenter(), &UptimeTablePresenter::readFinished);
        // The read is still running right after the trigger, so the spy created above cannot have
        // missed readFinished.
        ASSERT_TRUE(window->presenter().reading());
        ASSERT_TRUE(finished.wait(20000)) << c.node;
        QAbstractItemModel *rows = window->table()->model();
        QStringList devices;
        for (int r = 0; r < rows->rowCount(); ++r)
            devices << rows->index(r, UptimeTableModel::Device).data().toString();
        EXPECT_EQ(devices, c.devices) << c.node;
        // Within a device the outlets run in order, so the last row is Outlet4.
        EXPECT_EQ(rows->index(rows->rowCount() - 1, UptimeTableModel::Name).data().toString(), QStringLiteral("Outlet4"));
        EXPECT_EQ(window->totalRow()->model()->rowCount(), 1);
    }
    EXPECT_EQ(form->findChildren<UptimeTableWindow *>().size(), 2);
}

} // namespace

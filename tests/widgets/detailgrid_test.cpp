/*
 * Tests DetailGrid, the grid that shows one page of a device's details when a node of the group
 * tree is clicked. The fixture fills row 5 of StringGrid1 with a four-outlet device and builds a
 * tree with that device under G001 and one unregistered entry. It feeds the grid a DetailPages
 * source whose outlet states come from statecode::OutletStateCode and whose date is fixed.
 * cellText(column, row) addresses the whole page with row 0 and column 0 as headings, while the
 * model holds the body cells shifted by one and gives the headings as header data. The last test
 * uses a booted station instead of the fixture.
 */
#include "mainwindow/detailgrid.h"

#include "data/devicetables.h"
#include "data/texthelpers.h"
#include "evaluation/statecode.h"
#include "mainwindow/detailgridmodel.h"
#include "models/grouptreemodel.h"
#include "support/stationrig.h"

#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QStandardItem>

#include <gtest/gtest.h>

namespace {

// The same number is the table row and the device ID, so the settings page shows ID005 and the log
// name contains 005.
constexpr int Row = 5;
// A fixed date makes the log file name predictable: d00501240506.csv contains 240506 for this
// date.
const QDate Today(2024, 5, 6);

void setField(DeviceTables &tables, int row, int field, const QString &text) {
    // The received status fields sit at StatusBase plus the field number in StringGrid1.
    tables.StringGrid1.setCell(DeviceTables::StatusBase + field, row, text);
}

// A device with four outlets: power on, PING normal, temperature caution, PING abnormal.
void putDevice(DeviceTables &tables, int row) {
    CellTable &grid = tables.StringGrid1;
    grid.setCell(DeviceColumn::MacAddress, row, QStringLiteral("00:0C:06:00:00:05"));
    grid.setCell(DeviceColumn::OutletPingCount, row, QStringLiteral("4,1"));
    grid.setCell(DeviceColumn::ConnectSetting, row, QStringLiteral("http,192.168.0.5,80,,23,0,0"));
    grid.setCell(DeviceColumn::IpAddress, row, QStringLiteral("192.168.0.5"));
    grid.setCell(DeviceColumn::LogFlags, row, QStringLiteral("11000000"));
    grid.setCell(DeviceColumn::MonitorKinds, row, QStringLiteral("01210000"));
    grid.setCell(DeviceColumn::DeviceName, row, QStringLiteral("本社ラック"));
    grid.setCell(DeviceColumn::OutletNames, row, QStringLiteral("WEB,DB,空調,予備,Outlet5,Outlet6,Outlet7,Outlet8,"));
    grid.setCell(DeviceColumn::GroupText, row, QStringLiteral("G001 グループ1"));
    grid.setCell(DeviceColumn::LastTick, row, QStringLiteral("1000"));
    setField(tables, row, RecordField::RxDate, QStringLiteral("2024/05/06"));
    setField(tables, row, RecordField::RxTime, QStringLiteral("10:00:00"));
    setField(tables, row, RecordField::OutletCount, QStringLiteral("4"));
    // The words are space-separated, one per outlet. Outlet 4's judge word 0002 is the one drawn
    // as 異常, and outlet 3 alone has a temperature action.
    setField(tables, row, RecordField::PingPower, QStringLiteral("0001 0001 0000 0001"));
    setField(tables, row, RecordField::PingJudge, QStringLiteral("0000 0000 0000 0002"));
    setField(tables, row, RecordField::PingAction, QStringLiteral("0001 0001 0001 0001"));
    setField(tables, row, RecordField::TempActionList, QStringLiteral("00 00 01 00"));
    setField(tables, row, RecordField::Status, QStringLiteral("01"));
    setField(tables, row, RecordField::Temperature, QStringLiteral("36.0"));
}

class DetailGridTest : public ::testing::Test {
protected:
    DetailGridTest() {
        putDevice(tables, Row);
        QStandardItem *group = tree.groupNode(QStringLiteral("G001"));
        device = tree.TreeNewDataSet(group, QStringLiteral("ID") + ZeroPad(Row, 3), QStringLiteral("本社ラック"));
        // This puts an entry under G000. The click test below expects the grid to ignore it.
        tree.TreeUnRegData(QStringLiteral("[00:0C:06:00:00:09] 192.168.0.9"), 0);
        tree.TreeNodeRef();
        // 29 rows of 16 px are 464 px, more than the 300 px height, so the grid must scroll
        // vertically as the selection test requires.
        grid.resize(360, 300);
    }

    // Finds a page node of the device by its text and returns an invalid index when no child
    // matches, which the ASSERT in the click test catches.
    QModelIndex page(const QString &name) const {
        for (int r = 0; r < device->rowCount(); ++r) {
            if (device->child(r)->text() == name)
                return device->child(r)->index();
        }
        return {};
    }

    DeviceTables tables;
    GroupTreeModel tree{tables};
    QStandardItem *device = nullptr;
    // DetailGrid is declared after tables and tree, so both exist when it is built. The lambda
    // reads tables when it is called, not when it is built.
    DetailGrid grid{DetailGridSource{DetailPages(tables,
                                                 [this](int row, int o) {
                                                     return statecode::OutletStateCode(tables.StringGrid1, row, o,
                                                                                       10, 1000);
                                                 }),
                                     [] { return Today; }}};
};

TEST_F(DetailGridTest, HasTheGridsShape) {
    EXPECT_EQ(grid.objectName(), QStringLiteral("StringGrid2"));
    // Grid column 0 and row 0 become the vertical and horizontal headers, each 16 px.
    EXPECT_EQ(grid.verticalHeader()->width(), 16) << "fixed column 0";
    EXPECT_EQ(grid.horizontalHeader()->height(), 16) << "fixed row 0";
    // The model has only the four body columns; widths[c] belongs to grid column c + 1.
    ASSERT_EQ(grid.model()->columnCount(), 4);
    ASSERT_EQ(grid.model()->rowCount(), 29);
    const int widths[] = {73, 123, 62, 62};
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(grid.columnWidth(c), widths[c]) << "column " << c + 1;
    for (int r = 0; r < 29; ++r)
        EXPECT_EQ(grid.rowHeight(r), 16) << "row " << r + 1;
    EXPECT_EQ(grid.selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(grid.editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_TRUE(grid.showGrid());
    EXPECT_EQ(grid.font().family(), QStringLiteral("IPAPGothic"));
    EXPECT_EQ(grid.font().pixelSize(), 12);
    EXPECT_TRUE(grid.page().isEmpty()) << "empty when the window opens";
    // Grid rows count from 1 for the body, so 0 means no row is selected. selectRow(3) later
    // reports 4.
    EXPECT_EQ(grid.selectedGridRow(), 0);
}

TEST_F(DetailGridTest, TreeClicksFillTheClickedPage) {
    const struct {
        QModelIndex node;
        QString column1Row1;
        QString column2Row1;
    } cases[] = {
        {device->index(), QStringLiteral("更新日時"), QStringLiteral("2024/05/06 10:00:00")},
        {page(QStringLiteral("状態表示")), QStringLiteral("電源状態"), QStringLiteral("電源ON")},
        {page(QStringLiteral("アウトレット")), QStringLiteral("ON"), QStringLiteral("WEB")},
        {page(QStringLiteral("温度監視")), QStringLiteral("現在温度"), QStringLiteral("36.0℃")},
        {page(QStringLiteral("ネットワーク")), QStringLiteral("更新日時"), QStringLiteral("2024/05/06 10:00:00")},
        {page(QStringLiteral("設定内容")), QStringLiteral("ID番号"), QStringLiteral("ID005")},
        {page(QStringLiteral("ログ記録")), QStringLiteral("有効"), QStringLiteral("d00501240506.csv")},
        {page(QStringLiteral("メモ")), QString(), QString()},
    };
    for (const auto &c : cases) {
        // The name is read before the ASSERT, but it is used only to label failures.
        const QString name = c.node.data().toString();
        ASSERT_TRUE(c.node.isValid());
        grid.TreeView1Click(c.node);
        EXPECT_EQ(grid.cellText(1, 1), c.column1Row1) << name.toStdString();
        EXPECT_EQ(grid.cellText(2, 1), c.column2Row1) << name.toStdString();
        // What the view shows is the page: body cells through the model, row 0 and column 0 as headings.
        QAbstractItemModel *model = grid.model();
        EXPECT_EQ(model->index(0, 1).data().toString(), c.column2Row1);
        // Model column 1 is grid column 2, and the model's vertical header for row 0 is grid cell
        // (0, 1).
        EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), grid.cellText(2, 0));
        EXPECT_EQ(model->headerData(0, Qt::Vertical).toString(), grid.cellText(0, 1));
    }
}

TEST_F(DetailGridTest, ClicksOutsideADeviceLeaveTheGridAsItWas) {
    grid.TreeView1Click(page(QStringLiteral("アウトレット")));
    const DetailPage before = grid.page();
    ASSERT_FALSE(before.isEmpty());
    const QModelIndex g000 = tree.unregisteredGroupNode()->index();
    for (const QModelIndex &node : {tree.groupNode(QStringLiteral("G001"))->index(), g000, tree.index(0, 0, g000),
                                    QModelIndex()}) {
        grid.TreeView1Click(node);
        EXPECT_EQ(grid.page(), before) << node.data().toString().toStdString();
    }
}

TEST_F(DetailGridTest, ClickClearsTheSelectionAndScrollsBack) {
    grid.TreeView1Click(page(QStringLiteral("温度監視")));
    grid.selectRow(3);
    ASSERT_EQ(grid.selectedGridRow(), 4);
    grid.horizontalScrollBar()->setValue(grid.horizontalScrollBar()->maximum());
    grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum());
    // Both scroll bars are moved to their ends first, so the click has something to reset.
    ASSERT_GT(grid.verticalScrollBar()->value(), 0) << "the grid is taller than its view";

    grid.TreeView1Click(page(QStringLiteral("状態表示")));
    EXPECT_EQ(grid.selectedGridRow(), 0);
    EXPECT_FALSE(grid.selectionModel()->currentIndex().isValid());
    EXPECT_EQ(grid.horizontalScrollBar()->value(), 0);
    EXPECT_EQ(grid.verticalScrollBar()->value(), 0);
    EXPECT_EQ(grid.rowAt(0), 0) << "row 1 is the first row shown";
    EXPECT_EQ(grid.columnAt(0), 0) << "column 1 is the first column shown";
}

TEST_F(DetailGridTest, SelectingATakesTheWholeRow) {
    grid.TreeView1Click(page(QStringLiteral("状態表示")));
    // Selecting a single cell with the Rows flag must select all four columns of that row.
    grid.selectionModel()->select(grid.model()->index(1, 1), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(grid.selectionModel()->selectedIndexes().size(), 4);
}

// Pixels inside a body cell of the rendered grid that are close to the colour (text edges are
// smoothed, so only the cores of the strokes carry it exactly).
int pixelsOfColour(DetailGrid &grid, int column, int row, const QColor &colour) {
    const QImage image = grid.grab().toImage();
    const QModelIndex index = grid.model()->index(row - 1, column - 1);
    // visualRect is in viewport coordinates, so it is moved by the viewport's offset inside the
    // grid (the header sizes) to match the grabbed image.
    const QRect cell = grid.visualRect(index).translated(grid.viewport()->mapTo(&grid, QPoint(0, 0)));
    int count = 0;
    for (int y = cell.top(); y <= cell.bottom(); ++y) {
        for (int x = cell.left(); x <= cell.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            const int dr = pixel.red() - colour.red(), dg = pixel.green() - colour.green(),
                      db = pixel.blue() - colour.blue();
            // A pixel counts when its squared RGB distance is under 1600, which means its
            // Euclidean distance is under 40.
            if (dr * dr + dg * dg + db * db < 40 * 40)
                ++count;
        }
    }
    return count;
}

TEST_F(DetailGridTest, StateWordsAreDrawnInTheirColours) {
    grid.show();
    grid.TreeView1Click(page(QStringLiteral("状態表示")));
    const QColor green(0, 128, 0), olive(128, 128, 0), red(255, 0, 0);
    // Outlet 1 電源ON green, 2 正常 green, 3 注意 olive, 4 異常 red; kind words keep the normal colour.
    const struct {
        int column;
        int row;
        QString text;
        QColor colour;
    } cases[] = {
        {2, 1, QStringLiteral("電源ON"), green},
        {2, 2, QStringLiteral("正常"), green},
        {2, 3, QStringLiteral("注意"), olive},
        {2, 4, QStringLiteral("異常"), red},
    };
    for (const auto &c : cases) {
        ASSERT_EQ(grid.cellText(c.column, c.row), c.text);
        EXPECT_EQ(grid.model()->index(c.row - 1, c.column - 1).data(Qt::ForegroundRole).value<QColor>(), c.colour);
        EXPECT_GT(pixelsOfColour(grid, c.column, c.row, c.colour), 0) << c.text.toStdString();
    }
    // The heading word in grid column 1 has no ForegroundRole, so no green pixels may appear in
    // its cell.
    EXPECT_FALSE(grid.model()->index(0, 0).data(Qt::ForegroundRole).isValid()) << "電源状態 keeps the normal colour";
    EXPECT_EQ(pixelsOfColour(grid, 1, 1, green), 0);

    // On a selected row the state word keeps its colour.
    grid.selectRow(0);
    // The selection highlight must not replace the green of the state word.
    EXPECT_GT(pixelsOfColour(grid, 2, 1, green), 0);

    grid.TreeView1Click(page(QStringLiteral("アウトレット")));
    EXPECT_EQ(grid.cellText(1, 1), QStringLiteral("ON"));
    // On the outlet page, column 1 holds the ON/OFF words: ON is green and OFF is not.
    EXPECT_GT(pixelsOfColour(grid, 1, 1, green), 0) << "ON in column 1 is green";
    EXPECT_EQ(grid.cellText(1, 3), QStringLiteral("OFF"));
    EXPECT_EQ(pixelsOfColour(grid, 1, 3, green), 0);
}

TEST(DetailGridOnStation, ShowsTheStationsDeviceAndToday) {
    stationrig::Rig rig;
    stationrig::DeviceConfigLines config;
    config.mac = QStringLiteral("00:0C:06:00:00:01");
    rig.writeRegistry({{1, config}});
    Station &station = rig.boot();
    // The outlet count is written after boot, straight into the station's tables.
    setField(station.tables(), 1, RecordField::OutletCount, QStringLiteral("2"));

    DetailGrid grid(station);
    const QModelIndex group = station.tree().groupNode(QStringLiteral("G001"))->index();
    const QModelIndex deviceNode = station.tree().index(0, 0, group);
    ASSERT_TRUE(deviceNode.data().toString().startsWith(QStringLiteral("ID001")));
    // Child 5 of the device node is the log page. Child 0, used below, is the state page.
    const QModelIndex logPage = station.tree().index(5, 0, deviceNode);
    ASSERT_EQ(logPage.data().toString(), QStringLiteral("ログ記録"));

    grid.TreeView1Click(logPage);
    EXPECT_EQ(grid.cellText(2, 1), QStringLiteral("d00101240101.csv")) << "the station clock names the day";
    EXPECT_EQ(grid.cellText(1, 2), QStringLiteral("無効"));
    grid.TreeView1Click(station.tree().index(0, 0, deviceNode));
    // No status fields were written for this device, so the station's evaluation gives 不明.
    EXPECT_EQ(grid.cellText(2, 1), QStringLiteral("不明")) << "state page through the station's evaluation";
}

} // namespace

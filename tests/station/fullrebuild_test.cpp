/*
 * Checks ReStetingData, which rebuilds the group tree and the icon list from the device table
 * StringGrid1 and the candidate table StringGrid2. Devices go under the top node whose group code
 * matches their group text, in row order, and rows whose group code is no longer listed are left
 * out. Unregistered candidates go under G000 in table order, and each top node's text carries its
 * child count. Every placed row also goes through a registration round trip that normalises its
 * cells and resets its icon states. The fixture wires a real settings, clock, log, evaluator and
 * icon model together and sets three groups with G000 last.
 */
#include "../models/treetestutil.h"

#include "data/settings.h"
#include "evaluation/evaluator.h"
#include "evaluation/logfiles.h"
#include "evaluation/systemlog.h"
#include "models/iconlistmodel.h"
#include "platform/clock.h"
#include "platform/soundplayer.h"
#include "station/fullrebuild.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// G000 is the last top node, and the node that candidates are listed under.
const QString G000 = QStringLiteral("G000 未登録グループ");

class FullRebuild : public ::testing::Test {
protected:
    Settings settings;
    // The manual clock stays at 5000 unless a test moves it, so nothing here depends on real time.
    ManualClock clock{5000};
    DeviceTables tables;
    IconListModel icons;
    LogFiles logFiles{clock};
    SystemLog log{settings, clock, logFiles};
    SoundPlayer sound;
    Evaluator evaluator{tables, settings, clock, icons, log, sound};
    GroupTreeModel tree{tables};

    void SetUp() override {
        // The order given here is the order of the top rows, which topTexts and the item(0..2)
        // checks rely on.
        tree.setGroups({QStringLiteral("G001 一"), QStringLiteral("G002 二"), G000});
        tree.setGroupListEnabled(true);
    }

    void rebuild() { ReStetingData(tree, tables, evaluator, icons); }

    QStringList topTexts() const {
        QStringList texts;
        for (int r = 0; r < tree.rowCount(); ++r)
            texts.append(tree.item(r)->text());
        return texts;
    }

    QStringList childTexts(int group) const {
        QStringList texts;
        const QStandardItem *node = tree.item(group);
        for (int r = 0; r < node->rowCount(); ++r)
            texts.append(node->child(r)->text());
        return texts;
    }

    // The last row of StringGrid2 is a spare that is not listed. Growing the count by one turns
    // the record just written into a listed candidate.
    void addCandidate(const QString &mac, const QString &ip) {
        putCandidateRecord(tables, mac, ip);
        tables.StringGrid2.setRowCount(tables.StringGrid2.rowCount() + 1);
    }
};

TEST_F(FullRebuild, PlacesDevicesByGroupCodeInRowOrderAndCandidatesInTableOrder) {
    // Row 2 is put before row 1, yet the children come out in row order.
    putDevice(tables, 2, QStringLiteral("b"), QStringLiteral("G002 二"));
    putDevice(tables, 1, QStringLiteral("a"), QStringLiteral("G001 一"));
    // Row 5's group text has a different name but the code G002, so it is placed under "G002 二" by
    // its code alone.
    putDevice(tables, 5, QStringLiteral("e"), QStringLiteral("G002 古い名前"));
    // G009 is not in the group list, so row 3 gets no node and no icons.
    putDevice(tables, 3, QStringLiteral("c"), QStringLiteral("G009 消えた"));
    tables.StringGrid1.setCell(DeviceColumn::MacAddress, 4, QStringLiteral("00:11:22")); // not registered
    tables.StringGrid1.setCell(DeviceColumn::DeviceName, 4, QStringLiteral("d"));
    addCandidate(QStringLiteral("00:80:87:00:00:0B"), QStringLiteral("10.0.0.11"));
    addCandidate(QStringLiteral("00:80:87:00:00:0A"), QStringLiteral("10.0.0.10"));

    rebuild();

    // Counts: one device under G001, rows 2 and 5 under G002, and the two candidates under G000.
    EXPECT_EQ(topTexts(), (QStringList{QStringLiteral("G001 一 (1)"), QStringLiteral("G002 二 (2)"), G000 + QStringLiteral(" (2)")}));
    EXPECT_EQ(childTexts(0), QStringList{QStringLiteral("ID001 a")});
    EXPECT_EQ(childTexts(1), (QStringList{QStringLiteral("ID002 b"), QStringLiteral("ID005 e")}));
    // The candidates stay in table order, so 0B comes before 0A.
    EXPECT_EQ(childTexts(2), (QStringList{QStringLiteral("[00:80:87:00:00:0B] 10.0.0.11 未登録"),
                                         QStringLiteral("[00:80:87:00:00:0A] 10.0.0.10 未登録")}));
    EXPECT_EQ(tree.item(1)->child(1)->rowCount(), 7);
    EXPECT_EQ(imageOf(tree.item(0)), 0);
    EXPECT_EQ(imageOf(tree.item(1)), 0);
    EXPECT_EQ(imageOf(tree.item(2)), 2);
    EXPECT_EQ(imageOf(tree.item(1)->child(0)), 3);
    EXPECT_EQ(imageOf(tree.item(2)->child(0)), 1);

    // Two displayed outlets each for rows 1, 2 and 5; the device of a vanished group has none.
    EXPECT_EQ(icons.keys(), (QStringList{QStringLiteral("0001 0001"), QStringLiteral("0001 0002"),
                                         QStringLiteral("0002 0001"), QStringLiteral("0002 0002"),
                                         QStringLiteral("0005 0001"), QStringLiteral("0005 0002")}));
    EXPECT_EQ(icons.at(0).caption, QStringLiteral("A"));
    EXPECT_EQ(tree.groups(), (QStringList{QStringLiteral("G001 一"), QStringLiteral("G002 二"), G000}));
    // After a rebuild the first group is the current one.
    EXPECT_EQ(tree.currentGroupText(), QStringLiteral("G001 一"));
}

TEST_F(FullRebuild, RunsTheRegistrationRoundTripForEveryPlacedRow) {
    putDevice(tables, 1, QStringLiteral("a"), QStringLiteral("G001 一"));
    putDevice(tables, 3, QStringLiteral("c"), QStringLiteral("G009 消えた"));
    CellTable &grid = tables.StringGrid1;
    // Only the second of these flags is set, which leaves outlet 2 as the one displayed outlet.
    grid.setCell(DeviceColumn::IconFlags, 1, QStringLiteral("01000000"));
    grid.setCell(DeviceColumn::IconStates, 1, QStringLiteral("0002 ").repeated(8));
    grid.setCell(DeviceColumn::IconStates, 3, QStringLiteral("0002 ").repeated(8));
    // The ping outlet count 3 and ping IP count 4 from the status columns end up in
    // OutletPingCount as "3,4".
    grid.setCell(DeviceTables::StatusBase + RecordField::PingOutletCount, 1, QStringLiteral("3"));
    grid.setCell(DeviceTables::StatusBase + RecordField::PingIpCount, 1, QStringLiteral("4"));
    // The telnet port "0023" in the fifth field comes back as "23" after the round trip.
    grid.setCell(DeviceColumn::ConnectSetting, 1, QStringLiteral("telnet,h,80,,0023,0,0"));

    rebuild();

    EXPECT_EQ(grid.cell(DeviceColumn::IconStates, 1), QStringLiteral("0009 ").repeated(8));
    EXPECT_EQ(grid.cell(DeviceColumn::OutletPingCount, 1), QStringLiteral("3,4"));
    EXPECT_EQ(grid.cell(DeviceColumn::ConnectSetting, 1), QStringLiteral("telnet,h,80,,23,0,0"));
    EXPECT_EQ(grid.cell(DeviceColumn::NotifyFlags, 1), QStringLiteral("00000000 00000000"));
    // Only the displayed outlet of the two counted before the store comes back.
    EXPECT_EQ(icons.keys(), QStringList{QStringLiteral("0001 0002")});
    // The row without a group is left alone.
    EXPECT_EQ(grid.cell(DeviceColumn::IconStates, 3), QStringLiteral("0002 ").repeated(8));
    // Row 3's group is gone, so the round trip never touched it and its notify flags stay empty.
    EXPECT_TRUE(grid.cell(DeviceColumn::NotifyFlags, 3).isEmpty());
}

TEST_F(FullRebuild, ClearsIconsOfRowsThatAreGone) {
    putDevice(tables, 1, QStringLiteral("a"), QStringLiteral("G001 一"));
    putDevice(tables, 7, QStringLiteral("g"), QStringLiteral("G001 一"));
    rebuild();
    // Two devices with two displayed outlets each make four icons.
    ASSERT_EQ(icons.count(), 4);
    tables.StringGrid1.clearRow(7, 1);
    // The rebuild drops the icons and node of cleared row 7, not only adds what is present.
    rebuild();
    EXPECT_EQ(icons.keys(), (QStringList{QStringLiteral("0001 0001"), QStringLiteral("0001 0002")}));
    EXPECT_EQ(childTexts(0), QStringList{QStringLiteral("ID001 a")});
}

TEST_F(FullRebuild, EmptyGroupsGetTheirZeroCountSoTheyCanBeDeleted) {
    addCandidate(QStringLiteral("00:80:87:00:00:01"), QStringLiteral("10.0.0.1"));
    rebuild();
    EXPECT_EQ(topTexts(), (QStringList{QStringLiteral("G001 一 (0)"), QStringLiteral("G002 二 (0)"), G000 + QStringLiteral(" (1)")}));
    // An empty group with its zero count leads to an Ask deletion check, so it can be offered for
    // deletion.
    EXPECT_EQ(tree.groupDeletionCheck(tree.index(1, 0)).kind, TreeDeletion::Kind::Ask);
    ASSERT_TRUE(tree.deleteGroup(tree.index(1, 0)));
    // deleteGroup removed G002 from the tree's group list, so the rebuild no longer creates it.
    rebuild();
    EXPECT_EQ(topTexts(), (QStringList{QStringLiteral("G001 一 (0)"), G000 + QStringLiteral(" (1)")}));
}

TEST_F(FullRebuild, ASpareRowAloneIsNoCandidate) {
    putCandidateRecord(tables, QStringLiteral("00:80:87:00:00:01"), QStringLiteral("10.0.0.1"));
    // The record sits in the spare row with the table not grown, so it stays unlisted.
    ASSERT_EQ(tables.StringGrid2.rowCount(), 2);
    rebuild();
    EXPECT_EQ(tree.item(2)->rowCount(), 0);
}

TEST_F(FullRebuild, TheFullSpareRowOfAFullTableIsListed) {
    // The table is already at ReceiveRowLimit and cannot grow, so its spare row holds a real
    // record and is listed. The rebuild does not grow the table past the limit.
    tables.StringGrid2.setRowCount(DeviceTables::ReceiveRowLimit);
    putCandidateRecord(tables, QStringLiteral("00:80:87:00:00:63"), QStringLiteral("10.0.0.99"));
    rebuild();
    EXPECT_EQ(childTexts(2), QStringList{QStringLiteral("[00:80:87:00:00:63] 10.0.0.99 未登録")});
    EXPECT_EQ(tables.StringGrid2.rowCount(), DeviceTables::ReceiveRowLimit);
}

TEST_F(FullRebuild, DeviceNodesTakeTheirStateImageAtTheNextListIconRef) {
    putDevice(tables, 1, QStringLiteral("a"), QStringLiteral("G001 一"));
    tables.StringGrid1.setCell(DeviceTables::StatusBase + RecordField::RxDate, 1, QStringLiteral("2025/01/15"));
    tables.StringGrid1.setCell(DeviceColumn::IconStates, 1, QStringLiteral("0008 ").repeated(8));
    // The node is added by hand first, so ListIconRef has a device node to set an image on before
    // the rebuild.
    tree.TreeNewDataSet(tree.item(0), QStringLiteral("ID001"), QStringLiteral("a"));
    tree.ListIconRef();
    ASSERT_EQ(imageOf(tree.item(0)->child(0)), 20);
    rebuild();
    EXPECT_EQ(imageOf(tree.item(0)->child(0)), 3);
    tree.ListIconRef();
    EXPECT_EQ(imageOf(tree.item(0)->child(0)), 3); // the round trip reset every state to 9
}

TEST_F(FullRebuild, AsksToSelectTheFirstGroup) {
    QSignalSpy selected(&tree, &GroupTreeModel::selectionRequested);
    rebuild();
    ASSERT_FALSE(selected.isEmpty());
    EXPECT_EQ(selected.last().at(0).value<QModelIndex>(), tree.index(0, 0));
}

TEST_F(FullRebuild, FillsAWholeDeviceTable) {
    // Odd rows go to G001 and even rows to G002, giving 500 and 499. The MAC takes the row's high
    // and low bytes in upper-case hex, e.g. row 300 gives 00:0C:06:00:01:2C, so every row has its
    // own.
    for (int row = 1; row <= DeviceTables::MaxDevices; ++row)
        putDevice(tables, row, QStringLiteral("d"), row % 2 ? QStringLiteral("G001 一") : QStringLiteral("G002 二"),
                  QStringLiteral("00:0C:06:00:%1:%2").arg(row / 256, 2, 16, QLatin1Char('0')).arg(row % 256, 2, 16, QLatin1Char('0')).toUpper());
    rebuild();
    EXPECT_EQ(topTexts(), (QStringList{QStringLiteral("G001 一 (500)"), QStringLiteral("G002 二 (499)"), G000 + QStringLiteral(" (0)")}));
    EXPECT_EQ(icons.count(), 2 * DeviceTables::MaxDevices);
    // Child 499 of G001 is the 500th odd row, row 999.
    EXPECT_EQ(tree.item(0)->child(499)->text(), QStringLiteral("ID999 d"));
}

} // namespace

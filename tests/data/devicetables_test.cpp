/*
 * Tests CellTable, a text grid addressed as (column, row), and DeviceTables, which holds the
 * device grid StringGrid1, the candidate grid StringGrid2 and a buffer grid. CellTable reads cells
 * outside the grid as empty and ignores writes there. It also keeps a revision counter with a
 * bounded record of written rows, so callers can ask which rows changed. DeviceTables derives
 * LastRow and RegCount from the rows that hold a MAC, finds a registered row by MAC, picks a free
 * row, and looks up and deletes candidate rows.
 */
#include "data/celltable.h"
#include "data/devicetables.h"

#include "datatestutil.h"

#include <QSignalSpy>

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(CellTable, UnwrittenAndOutOfRangeCellsReadEmpty) {
    CellTable table(5, 3);
    table.setCell(2, 1, QStringLiteral("x"));
    EXPECT_EQ(table.cell(2, 1), QStringLiteral("x"));
    EXPECT_EQ(table.cell(1, 1), QString());
    // Each pair is one past the last column or row, a negative index, or far outside the grid, and
    // every one must read as empty text.
    const std::pair<int, int> outside[] = {{5, 0}, {0, 3}, {-1, 0}, {0, -1}, {100, 100}};
    for (const auto &[column, row] : outside)
        EXPECT_EQ(table.cell(column, row), QString()) << column << "," << row;
}

TEST(CellTable, WritesOutsideTheGridAreIgnored) {
    CellTable table(2, 2);
    table.setCell(2, 0, QStringLiteral("x"));
    table.setCell(0, 2, QStringLiteral("x"));
    table.setCell(-1, -1, QStringLiteral("x"));
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column)
            EXPECT_EQ(table.cell(column, row), QString());
}

TEST(CellTable, RemoveRowMovesLaterRowsUp) {
    CellTable table(2, 4);
    for (int row = 0; row < 4; ++row)
        table.setCell(1, row, QString::number(row));
    // Removing row 1 of four moves rows 2 and 3 up to rows 1 and 2. Removing row 7, which lies
    // past the end, leaves the count unchanged.
    table.removeRow(1);
    EXPECT_EQ(table.rowCount(), 3);
    EXPECT_EQ(table.cell(1, 1), QStringLiteral("2"));
    EXPECT_EQ(table.cell(1, 2), QStringLiteral("3"));
    table.removeRow(7);
    EXPECT_EQ(table.rowCount(), 3);
}

TEST(CellTable, GrowingAddsEmptyRowsAndClearRowKeepsLeadingColumns) {
    CellTable table(3, 1);
    table.setCell(0, 0, QStringLiteral("0"));
    table.setCell(1, 0, QStringLiteral("a"));
    table.setCell(2, 0, QStringLiteral("b"));
    // Growing from one row to three adds empty rows and leaves row 0 as it was.
    table.setRowCount(3);
    EXPECT_EQ(table.cell(1, 2), QString());
    EXPECT_EQ(table.cell(1, 0), QStringLiteral("a"));
    // Clears row 0 from column 1 onward, while column 0 keeps its text.
    table.clearRow(0, 1);
    EXPECT_EQ(table.cell(0, 0), QStringLiteral("0"));
    EXPECT_EQ(table.cell(1, 0), QString());
    EXPECT_EQ(table.cell(2, 0), QString());
}

// Sorts a copy so the comparisons do not depend on the order in which rowsWrittenSince reports
// rows.
std::vector<int> sorted(std::vector<int> rows) {
    std::sort(rows.begin(), rows.end());
    return rows;
}

// The rows written since a revision, each once; an unchanged write is no write; a table that
// lost track (too many rows written, rows removed or added) says so instead of answering short.
TEST(CellTable, RowsWrittenSinceARevision) {
    CellTable table(5, 200);
    std::vector<int> rows;
    const quint64 start = table.revision();
    // Asked at the current revision with nothing written, the answer is true with an empty list.
    EXPECT_TRUE(table.rowsWrittenSince(start, rows));
    EXPECT_TRUE(rows.empty());

    table.setCell(1, 7, QStringLiteral("a"));
    table.setCell(2, 7, QStringLiteral("b"));
    table.setCell(1, 3, QStringLiteral("c"));
    const quint64 middle = table.revision();
    table.setCell(4, 7, QStringLiteral("d"));
    table.setCell(4, 3, QStringLiteral("c")); // new cell, same row as before
    table.setCell(1, 3, QStringLiteral("c")); // same text: no write
    ASSERT_TRUE(table.rowsWrittenSince(start, rows));
    // Row 7 was written three times and row 3 twice, yet each appears once. The rewrite of row 3's
    // cell with unchanged text adds nothing.
    EXPECT_EQ(sorted(rows), (std::vector<int>{3, 7}));
    ASSERT_TRUE(table.rowsWrittenSince(middle, rows));
    // Since middle, column 4 was written in both row 7 and row 3, so the answer matches the one
    // from start.
    EXPECT_EQ(sorted(rows), (std::vector<int>{3, 7}));
    ASSERT_TRUE(table.rowsWrittenSince(table.revision(), rows));
    EXPECT_TRUE(rows.empty());

    // More rows than it keeps track of: the oldest revision is no longer answered, a recent one is.
    const quint64 beforeMany = table.revision();
    // Writes TrackedRowWrites + 1 distinct rows from row 10 upward, one more than the table
    // records, so the revision taken before them can no longer be answered.
    for (int row = 10; row < 10 + int(CellTable::TrackedRowWrites) + 1; ++row)
        table.setCell(0, row, QStringLiteral("x"));
    EXPECT_FALSE(table.rowsWrittenSince(beforeMany, rows));
    const quint64 recent = table.revision();
    table.setCell(0, 150, QStringLiteral("y"));
    table.setCell(0, 151, QStringLiteral("y"));
    // A revision taken after the overflow is answered again and lists only the two rows written
    // since.
    ASSERT_TRUE(table.rowsWrittenSince(recent, rows));
    EXPECT_EQ(sorted(rows), (std::vector<int>{150, 151}));

    const quint64 beforeRemove = table.revision();
    table.removeRow(5);
    // Removing or adding rows changes what row numbers mean, so a revision from before such a
    // change returns false.
    EXPECT_FALSE(table.rowsWrittenSince(beforeRemove, rows));
    const quint64 beforeGrow = table.revision();
    table.setRowCount(210);
    EXPECT_FALSE(table.rowsWrittenSince(beforeGrow, rows));
    ASSERT_TRUE(table.rowsWrittenSince(table.revision(), rows));
    EXPECT_TRUE(rows.empty());
}

TEST(DeviceTables, StartState) {
    DeviceTables tables;
    // StringGrid1 is 70 columns by 1000 rows, and row 0 holds each column's number as text, as the
    // check on column 5 shows.
    EXPECT_EQ(tables.StringGrid1.columnCount(), 70);
    EXPECT_EQ(tables.StringGrid1.rowCount(), 1000);
    EXPECT_EQ(tables.StringGrid2.rowCount(), 2);
    EXPECT_EQ(tables.StringGrid2.columnCount(), 45);
    EXPECT_EQ(tables.StringGridBuff.rowCount(), 21);
    EXPECT_EQ(tables.StringGrid1.cell(5, 0), QStringLiteral("5"));
    EXPECT_EQ(tables.StringGrid2.cell(44, 0), QStringLiteral("44"));
    EXPECT_EQ(tables.RevCount, 0);
    EXPECT_EQ(tables.LastRow, 0);
    EXPECT_TRUE(tables.CandidateGate);
    EXPECT_EQ(tables.BufferSlot, 0);
    EXPECT_EQ(DeviceTables::StatusBase, 20);
}

TEST(DeviceTables, LastDataCntWithNoDevices) {
    DeviceTables tables;
    // With no MAC in any row, LastRow still becomes 1 and RegCount 0. The labels read
    // "LastRow/RegCount" and "Max: " followed by RegCount.
    tables.LastDataCnt();
    EXPECT_EQ(tables.LastRow, 1);
    EXPECT_EQ(tables.RegCount, 0);
    EXPECT_EQ(tables.label1Text(), QStringLiteral("1/0"));
    EXPECT_EQ(tables.label2Text(), QStringLiteral("Max: 0"));
}

TEST(DeviceTables, LastDataCntCountsRowsWithAMac) {
    DeviceTables tables;
    // The spy checks that one LastDataCnt call emits countsChanged exactly once.
    QSignalSpy spy(&tables, &DeviceTables::countsChanged);
    tables.StringGrid1.setCell(DeviceColumn::MacAddress, 3, QStringLiteral("00:00:00:00:00:03"));
    tables.StringGrid1.setCell(DeviceColumn::MacAddress, 999, QStringLiteral("00:00:00:00:03:E7"));
    // Text elsewhere in a row does not make it used.
    tables.StringGrid1.setCell(DeviceColumn::DeviceName, 500, QStringLiteral("名前だけ"));
    tables.LastDataCnt();
    // LastRow is the highest row with a MAC (999) and RegCount the number of such rows (2). Row
    // 500 has only a name, so it counts as unused and the first free row is 1.
    EXPECT_EQ(tables.LastRow, 999);
    EXPECT_EQ(tables.RegCount, 2);
    EXPECT_EQ(tables.label1Text(), QStringLiteral("999/2"));
    EXPECT_EQ(tables.label2Text(), QStringLiteral("Max: 2"));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_FALSE(tables.rowInUse(500));
    EXPECT_EQ(tables.freeRow(), 1);
}

TEST(DeviceTables, RegisteredRowLookup) {
    DeviceTables tables;
    const QString mac = QStringLiteral("00:1A:2B:3C:4D:5E");
    tables.StringGrid1.setCell(DeviceColumn::MacAddress, 2, mac);
    tables.LastDataCnt();
    EXPECT_EQ(tables.registeredRow(mac), 2);
    EXPECT_EQ(tables.registeredRow(QStringLiteral("00:1A:2B:3C:4D:5F")), 0);
    // Empty never matches, not even a free row.
    EXPECT_EQ(tables.registeredRow(QString()), 0);
    // Rows up to LastRow + 1 are searched, so a device just written below is found.
    tables.StringGrid1.setCell(DeviceColumn::MacAddress, 3, QStringLiteral("AA"));
    EXPECT_EQ(tables.registeredRow(QStringLiteral("AA")), 3);
}

// The look-up is asked after every change of the table, so an answer kept from before a change
// would show here: each step changes the MAC column or LastRow and asks again.
TEST(DeviceTables, RegisteredRowFollowsEveryChangeOfTheTable) {
    DeviceTables tables;
    CellTable &grid = tables.StringGrid1;
    const QString a = QStringLiteral("02:A7:C4:00:00:0A");
    const QString b = QStringLiteral("02:A7:C4:00:00:0B");
    grid.setCell(DeviceColumn::MacAddress, 1, a);
    tables.LastDataCnt();
    EXPECT_EQ(tables.registeredRow(a), 1);
    EXPECT_EQ(tables.registeredRow(b), 0);

    // No LastDataCnt call comes between this edit and the look-ups, so registeredRow must read the
    // grid as it is now.
    grid.setCell(DeviceColumn::MacAddress, 1, b); // edited in place
    EXPECT_EQ(tables.registeredRow(a), 0);
    EXPECT_EQ(tables.registeredRow(b), 1);

    grid.setCell(DeviceColumn::MacAddress, 2, b); // a second row with the same MAC: the first wins
    tables.LastDataCnt();
    EXPECT_EQ(tables.registeredRow(b), 1);
    grid.clearRow(1, 1); // deleted: the later row answers
    EXPECT_EQ(tables.registeredRow(b), 2);

    grid.setCell(DeviceColumn::MacAddress, 5, a); // beyond LastRow + 1: not searched
    EXPECT_EQ(tables.registeredRow(a), 0);
    tables.LastDataCnt(); // LastRow moves to 5
    EXPECT_EQ(tables.registeredRow(a), 5);

    grid.removeRow(2); // rows move up
    EXPECT_EQ(tables.registeredRow(b), 0);
    // Row 5 moved up to row 4, which still lies within the searched range, so a is found there.
    EXPECT_EQ(tables.registeredRow(a), 4);
}

TEST(DeviceTables, FreeRowReuseAfterDeleteAndFullTable) {
    DeviceTables tables;
    // Fills rows 1 through MaxDevices with distinct MACs, so no row is free and freeRow returns 0.
    for (int row = 1; row <= DeviceTables::MaxDevices; ++row)
        tables.StringGrid1.setCell(DeviceColumn::MacAddress, row, QStringLiteral("M") + QString::number(row));
    EXPECT_EQ(tables.freeRow(), 0);
    // Clearing from column 1 removes row 7's MAC and makes it the free row, while column 0 keeps
    // its ID text.
    tables.StringGrid1.clearRow(7, 1);
    EXPECT_EQ(tables.freeRow(), 7);
    EXPECT_EQ(tables.StringGrid1.cell(0, 7), QStringLiteral("7")); // ID column stays
    tables.LastDataCnt();
    // One row out of the full range is cleared, and 998 remain counted, so MaxDevices is 999 here.
    EXPECT_EQ(tables.RegCount, 998);
}

TEST(DeviceTables, CandidateLookupAndDelete) {
    DeviceTables tables;
    tables.StringGrid2.setRowCount(4);
    tables.StringGrid2.setCell(RecordField::RxMac, 1, QStringLiteral("A"));
    tables.StringGrid2.setCell(RecordField::RxMac, 2, QStringLiteral("B"));
    EXPECT_EQ(tables.candidateRow(QStringLiteral("B")), 2);
    // A return of 0 means no candidate row holds that MAC.
    EXPECT_EQ(tables.candidateRow(QStringLiteral("C")), 0);
    // Deleting row 1 moves B up to row 1 and shrinks the grid from four rows to three.
    tables.StringGrid2ColDelete(1);
    EXPECT_EQ(tables.StringGrid2.rowCount(), 3);
    EXPECT_EQ(tables.candidateRow(QStringLiteral("B")), 1);
    EXPECT_EQ(tables.candidateRow(QStringLiteral("A")), 0);
}

TEST(DeviceTables, CandidateDeleteUnderThreeRowsDoesNothing) {
    DeviceTables tables;
    tables.StringGrid2.setCell(RecordField::RxMac, 1, QStringLiteral("A"));
    // With only two rows, the header and one candidate, the delete does nothing, and row 1 keeps
    // its MAC.
    tables.StringGrid2ColDelete(1);
    EXPECT_EQ(tables.StringGrid2.rowCount(), 2);
    EXPECT_EQ(tables.candidateRow(QStringLiteral("A")), 1);
}

} // namespace

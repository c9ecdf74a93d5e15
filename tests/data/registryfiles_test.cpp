/*
 * Tests SettingDataLoad and SettingDataSave, which move the device grid of a DeviceTables and a
 * group list to and from the device and group files named by a BasePath. Each test works in its
 * own QTemporaryDir. It writes input bytes or fills grid cells, runs a load or a save, then checks
 * cells, the LastRow and RegCount counters, the RichEdit1 line count and the exact bytes on disk.
 * The device file holds twenty CRLF-ended lines per grid row, and line k goes to column k % 20 + 1
 * of row k / 20 + 1, with text passed through sjis::encode.
 */
#include "data/registryfiles.h"

#include "data/basepath.h"
#include "data/devicetables.h"
#include "data/sjiscodec.h"
#include "data/texthelpers.h"

#include "datatestutil.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Group entry expected at the end of the loaded lists checked below, and passed to each save here.
const QString Unregistered = QStringLiteral("G000 未登録グループ");

// Every test gets a fresh fixture, so its temporary directory and everything written into it are
// removed when the test ends.
class RegistryFilesTest : public ::testing::Test {
protected:
    BasePath base() const { return BasePath(m_dir.filePath(QStringLiteral("zotowl"))); }

    // Writes count lines L1, L2, ... joined by CRLF. With finalLineEnd false the last line has
    // none, so count 2 gives "L1\r\nL2" and loads can be checked on an unterminated last line.
    void writeDeviceLines(int count, bool finalLineEnd = true) {
        QByteArray bytes;
        for (int i = 0; i < count; ++i) {
            bytes += sjis::encode(QStringLiteral("L%1").arg(i + 1));
            if (finalLineEnd || i + 1 < count)
                bytes += "\r\n";
        }
        // A failed ASSERT here returns only from this helper, and the calling test goes on
        // running.
        ASSERT_TRUE(writeBytes(base().deviceFile(), bytes));
    }

    // Fills the cells that the save tests read back for one device row. The MAC cell is what makes
    // a row count as used, as the save test with name-only rows expects.
    static void putDevice(DeviceTables &tables, int row, const QString &mac, const QString &name) {
        tables.StringGrid1.setCell(DeviceColumn::MacAddress, row, mac);
        tables.StringGrid1.setCell(DeviceColumn::StatusBaseText, row, QStringLiteral("20"));
        tables.StringGrid1.setCell(DeviceColumn::DeviceName, row, name);
        tables.StringGrid1.setCell(DeviceColumn::GroupText, row, QStringLiteral("G001 グループ1"));
        tables.StringGrid1.setCell(DeviceColumn::LastTick, row, QStringLiteral("99"));
        // Status columns are never saved.
        tables.StringGrid1.setCell(DeviceTables::StatusBase + 1, row, QStringLiteral("2024/01/01"));
    }

    QTemporaryDir m_dir;
};

// Rows 1 and 3 of the fixture hold devices and row 2 is empty. Loading, then saving to a second
// base, must reproduce both files byte for byte.
TEST_F(RegistryFilesTest, FixtureLoadsAndSavesToIdenticalBytes) {
    const QByteArray devices = fileBytes(dataFixture(QStringLiteral("devices_rows1_3.dat")));
    const QByteArray groups = fileBytes(dataFixture(QStringLiteral("groups.lst")));
    ASSERT_FALSE(devices.isEmpty());
    ASSERT_TRUE(writeBytes(base().deviceFile(), devices));
    ASSERT_TRUE(writeBytes(base().groupFile(), groups));

    DeviceTables tables;
    // The load fills tables in place and returns the group list plus whether the group file was
    // there.
    const RegistryLoad loaded = SettingDataLoad(tables, base());
    EXPECT_TRUE(loaded.groupFileFound);
    EXPECT_EQ(loaded.groups,
              QStringList({QStringLiteral("G001 グループ1"), QStringLiteral("G002 倉庫"), Unregistered}));
    EXPECT_EQ(tables.StringGrid1.cell(DeviceColumn::MacAddress, 1), QStringLiteral("00:1A:2B:3C:4D:01"));
    EXPECT_EQ(tables.StringGrid1.cell(DeviceColumn::DeviceName, 1), QStringLiteral("サーバ室ラック１"));
    EXPECT_EQ(CsvField(tables.StringGrid1.cell(DeviceColumn::OutletNames, 1), 2), QStringLiteral("予備～１"));
    EXPECT_EQ(tables.StringGrid1.cell(DeviceColumn::MemoText, 1), QString());
    EXPECT_EQ(tables.StringGrid1.cell(DeviceColumn::LastTick, 1), QStringLiteral("123456"));
    EXPECT_FALSE(tables.rowInUse(2));
    // Row 2 lies between the two used rows, so it is the free row reported.
    EXPECT_EQ(tables.freeRow(), 2);
    EXPECT_EQ(tables.StringGrid1.cell(DeviceColumn::DeviceName, 3), QStringLiteral("倉庫－電源"));
    EXPECT_EQ(tables.StringGrid1.cell(DeviceColumn::MemoText, 3), QStringLiteral("メモ: 二階"));
    EXPECT_EQ(tables.registeredRow(QStringLiteral("00:1A:2B:3C:4D:03")), 3);
    // LastRow is the highest used row, while RegCount counts only rows with a device: 3 and 2
    // here.
    EXPECT_EQ(tables.LastRow, 3);
    EXPECT_EQ(tables.RegCount, 2);

    const BasePath copy(m_dir.filePath(QStringLiteral("copy/zotowl")));
    // The save is expected not to create folders, as the missing-folder test below shows, so the
    // copy's parent is made first.
    ASSERT_TRUE(QDir().mkpath(m_dir.filePath(QStringLiteral("copy"))));
    QString error;
    ASSERT_TRUE(SettingDataSave(tables, loaded.groups, copy, &error)) << error.toStdString();
    EXPECT_EQ(fileBytes(copy.deviceFile()), devices);
    EXPECT_EQ(fileBytes(copy.groupFile()), groups);
    // After the save RichEdit1 holds the lines just written: rows 1 to LastRow 3, twenty each,
    // give 60.
    EXPECT_EQ(tables.RichEdit1.size(), 60);
}

// Devices are in rows 1 and 3, and rows 2 and 4 hold name-only text. The file runs to LastRow 3,
// so it has 60 lines, with row 2 as twenty empty lines and row 4 not written.
TEST_F(RegistryFilesTest, SaveWritesTwentyLinesPerRowWithFreeRowsEmpty) {
    DeviceTables tables;
    putDevice(tables, 1, QStringLiteral("00:00:00:00:00:01"), QStringLiteral("一号機"));
    putDevice(tables, 3, QStringLiteral("00:00:00:00:00:03"), QStringLiteral("三号機"));
    // Text in a free row is not saved: only rows with a MAC count.
    tables.StringGrid1.setCell(DeviceColumn::DeviceName, 2, QStringLiteral("残り"));
    tables.StringGrid1.setCell(DeviceColumn::DeviceName, 4, QStringLiteral("残り"));
    QString error;
    ASSERT_TRUE(SettingDataSave(tables, {QStringLiteral("G001 グループ1"), Unregistered}, base(), &error));

    const QStringList lines = sjis::readLines(base().deviceFile());
    ASSERT_EQ(lines.size(), 60);
    // Indexes 20 to 39 are row 2, so each must be empty although its name cell held text.
    for (int i = 20; i < 40; ++i)
        EXPECT_EQ(lines[i], QString()) << "line " << i + 1;
    EXPECT_EQ(lines[0], QStringLiteral("00:00:00:00:00:01"));
    // Index 9 is column 10 of row 1, the DeviceName cell. Index 49 is column 49 % 20 + 1 = 10 of
    // row 49 / 20 + 1 = 3.
    EXPECT_EQ(lines[9], QStringLiteral("一号機"));
    EXPECT_EQ(lines[12], QString()); // the empty memo keeps its line
    EXPECT_EQ(lines[19], QStringLiteral("99"));
    EXPECT_EQ(lines[40], QStringLiteral("00:00:00:00:00:03"));
    EXPECT_EQ(lines[49], QStringLiteral("三号機"));
    EXPECT_FALSE(lines.contains(QStringLiteral("2024/01/01")));
    EXPECT_TRUE(fileBytes(base().deviceFile()).endsWith("99\r\n"));
    // Groups are written in the order given, each followed by CRLF.
    EXPECT_EQ(fileBytes(base().groupFile()), sjis::encode(QStringLiteral("G001 グループ1\r\nG000 未登録グループ\r\n")));
    EXPECT_EQ(tables.LastRow, 3);
    EXPECT_EQ(tables.RegCount, 2);
}

// With no device rows the save still creates the device file, with zero bytes, whereas a load of
// missing files creates nothing.
TEST_F(RegistryFilesTest, SaveWithNoDevicesWritesAnEmptyFile) {
    DeviceTables tables;
    QString error;
    ASSERT_TRUE(SettingDataSave(tables, {Unregistered}, base(), &error));
    EXPECT_TRUE(QFileInfo::exists(base().deviceFile()));
    EXPECT_EQ(fileBytes(base().deviceFile()), QByteArray());
}

// The memo's CRLF is expected back as two spaces, so the memo stays on one line and LastTick still
// lands in its own column.
TEST_F(RegistryFilesTest, LineBreaksInACellNeverShiftTheLines) {
    DeviceTables tables;
    putDevice(tables, 1, QStringLiteral("00:00:00:00:00:01"), QStringLiteral("a"));
    tables.StringGrid1.setCell(DeviceColumn::MemoText, 1, QStringLiteral("一行目\r\n二行目"));
    QString error;
    ASSERT_TRUE(SettingDataSave(tables, {Unregistered}, base(), &error));
    DeviceTables back;
    SettingDataLoad(back, base());
    EXPECT_EQ(back.StringGrid1.cell(DeviceColumn::MemoText, 1), QStringLiteral("一行目  二行目"));
    EXPECT_EQ(back.StringGrid1.cell(DeviceColumn::LastTick, 1), QStringLiteral("99"));
}

// Each case gives the line count, whether the last line is CRLF-ended, and the LastRow expected
// after the load.
TEST_F(RegistryFilesTest, LoadFillsRowsByTwentiesIncludingAShortLastRow) {
    const struct {
        int lineCount;
        bool finalLineEnd;
        int lastFilledRow;
    } cases[] = {{40, true, 2}, {40, false, 2}, {25, true, 2}, {20, false, 1}, {1, false, 1}};
    for (const auto &c : cases) {
        writeDeviceLines(c.lineCount, c.finalLineEnd);
        DeviceTables tables;
        // The row after the last full row is written with empty cells.
        const int emptiedRow = c.lineCount / 20 + 1;
        tables.StringGrid1.setCell(DeviceColumn::DeviceName, emptiedRow, QStringLiteral("old"));
        tables.StringGrid1.setCell(DeviceColumn::DeviceName, emptiedRow + 1, QStringLiteral("untouched"));
        SettingDataLoad(tables, base());
        for (int line = 0; line < c.lineCount; ++line)
            EXPECT_EQ(tables.StringGrid1.cell(line % 20 + 1, line / 20 + 1), QStringLiteral("L%1").arg(line + 1))
                << c.lineCount << " lines, line " << line + 1;
        for (int line = c.lineCount; line < emptiedRow * 20; ++line)
            EXPECT_EQ(tables.StringGrid1.cell(line % 20 + 1, line / 20 + 1), QString())
                << c.lineCount << " lines, line " << line + 1;
        EXPECT_EQ(tables.StringGrid1.cell(DeviceColumn::DeviceName, emptiedRow + 1), QStringLiteral("untouched"));
        EXPECT_EQ(tables.LastRow, c.lastFilledRow) << c.lineCount;
        // RichEdit1 counts the lines read with or without a final line end, so an unterminated
        // last line is counted and a terminating CRLF adds no empty line.
        EXPECT_EQ(tables.RichEdit1.size(), c.lineCount);
    }
}

TEST_F(RegistryFilesTest, MissingFilesGiveAnEmptyTableAndTheStartingGroups) {
    DeviceTables tables;
    const RegistryLoad loaded = SettingDataLoad(tables, base());
    EXPECT_FALSE(loaded.groupFileFound);
    EXPECT_EQ(loaded.groups, QStringList({QStringLiteral("G001 グループ1"), Unregistered}));
    EXPECT_EQ(tables.RegCount, 0);
    EXPECT_EQ(tables.LastRow, 1);
    EXPECT_EQ(tables.StringGrid1.cell(DeviceColumn::MacAddress, 1), QString());
    EXPECT_FALSE(QFileInfo::exists(base().deviceFile()));
}

// A save into a folder that does not exist must fail, name the device file in the error, leave the
// tables as they were and write no group file.
TEST_F(RegistryFilesTest, FailedDeviceFileWriteNamesItAndChangesNothing) {
    DeviceTables tables;
    putDevice(tables, 1, QStringLiteral("00:00:00:00:00:01"), QStringLiteral("a"));
    // Set to a value a recount would not give, so any recount would show.
    tables.LastRow = 0; // not recounted by a failed save
    const BasePath nowhere(m_dir.filePath(QStringLiteral("no/such/folder/zotowl")));
    QString error;
    EXPECT_FALSE(SettingDataSave(tables, {Unregistered}, nowhere, &error));
    EXPECT_EQ(error, nowhere.deviceFile() + QStringLiteral(" に書き込めません"));
    EXPECT_EQ(tables.LastRow, 0);
    EXPECT_EQ(tables.StringGrid1.cell(DeviceColumn::DeviceName, 1), QStringLiteral("a"));
    EXPECT_FALSE(QFileInfo::exists(nowhere.groupFile()));
}

TEST_F(RegistryFilesTest, FailedGroupFileWriteNamesThatFile) {
    // A directory at the group file's path makes the group write fail, so the error must name that
    // file.
    ASSERT_TRUE(QDir().mkpath(base().groupFile())); // a folder where the group file should be
    DeviceTables tables;
    putDevice(tables, 1, QStringLiteral("00:00:00:00:00:01"), QStringLiteral("a"));
    QString error;
    EXPECT_FALSE(SettingDataSave(tables, {Unregistered}, base(), &error));
    EXPECT_EQ(error, base().groupFile() + QStringLiteral(" に書き込めません"));
    EXPECT_TRUE(QFileInfo(base().groupFile()).isDir());
}

TEST_F(RegistryFilesTest, FailedWriteLeavesThePreviousFileIntact) {
    // A name so long that no temporary file can be made beside it: the write fails
    // even for a user who may write anywhere.
    const BasePath longBase(m_dir.filePath(QString(250, QLatin1Char('z'))));
    const QByteArray previous = sjis::encode(QStringLiteral("前の内容\r\n"));
    // A plain write of the old content works at this path, so the failure below belongs to the
    // save alone and must leave these bytes in place.
    ASSERT_TRUE(writeBytes(longBase.deviceFile(), previous));
    DeviceTables tables;
    putDevice(tables, 1, QStringLiteral("00:00:00:00:00:01"), QStringLiteral("a"));
    QString error;
    EXPECT_FALSE(SettingDataSave(tables, {Unregistered}, longBase, &error));
    EXPECT_EQ(error, longBase.deviceFile() + QStringLiteral(" に書き込めません"));
    EXPECT_EQ(fileBytes(longBase.deviceFile()), previous);
}

} // namespace

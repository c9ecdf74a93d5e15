/*
 * Tests DetailSheet, which on refresh(row) fills a DetailContent from one device row. That content
 * holds header panels, the two outlet grids olGrid and olGrid2, outlet pictures and names,
 * temperature setting texts, and painted power and judgement cells. The fixture registers and
 * receives a device at row 5 and clears its temperature actions, so the rows start with PING
 * meanings. Outlet state codes come from the editable `codes` list. Each test writes fields and
 * calls refreshed(); the same content object is reused across refreshes, which the last tests rely
 * on.
 */
#include "presenters/detailsheet.h"

#include "data/devicetables.h"
#include "evaluation/evaluationfixture.h"

#include <gtest/gtest.h>

using evaltest::setField;
using evaltest::wordList;

namespace {

constexpr int Row = 5;

class DetailSheetTest : public ::testing::Test {
protected:
    DetailSheetTest() {
        evaltest::registerDevice(tables, Row, QStringLiteral("11111111"));
        // Receives at time 100; the state codes do not depend on it because they come from
        // `codes`.
        evaltest::receive(tables, Row, 100);
        // No temperature actions unless a test sets them: the rows keep their PING meanings.
        setField(tables, Row, RecordField::TempActionList, QStringLiteral("00 00 00 00 00 00 00 00"));
    }

    // The sheet after a notification, with the given state code per outlet (default "10").
    const DetailContent &refreshed() {
        // refresh must come first: content() returns the sheet's own object, which holds the
        // previous refresh until the next one.
        sheet.refresh(Row);
        return sheet.content();
    }

    DeviceTables tables;
    // Indexed by outlet - 1. QList::value returns an empty string past the end, and so does the
    // lambda for any other row.
    QStringList codes = QStringList(8, QStringLiteral("10"));
    DetailSheet sheet{tables, [this](int row, int outlet) { return row == Row ? codes.value(outlet - 1) : QString(); }};
};

// Headers and outlet numbers are checked without any refresh, so they must be set when the sheet
// is built.
TEST_F(DetailSheetTest, GridHeadersAndOutletNumbersAreThereFromTheStart) {
    const DetailContent &c = sheet.content();
    EXPECT_EQ(c.olGrid[0][0], "No.");
    EXPECT_EQ(c.olGrid[0][2], "判定/温度判断");
    EXPECT_EQ(c.olGrid[0][7], "実行数/現在温度");
    EXPECT_EQ(c.olGrid2[0][1], "状態");
    EXPECT_EQ(c.olGrid2[0][8], "無応答数");
    EXPECT_EQ(c.olGrid[8][0], "8");
    EXPECT_EQ(c.olGrid2[1][0], "1");
}

TEST_F(DetailSheetTest, HeaderPanelsAndAddresses) {
    tables.StringGrid1.setCell(DeviceColumn::MemoText, Row, QStringLiteral("ラック3"));
    tables.StringGrid1.setCell(DeviceColumn::DeviceInfo, Row, QStringLiteral("RPC-8 Ver1.2"));
    setField(tables, Row, RecordField::RxTime, QStringLiteral("09:08:07"));
    const DetailContent &c = refreshed();
    EXPECT_EQ(c.namePanel, "リモートパワー");
    EXPECT_EQ(c.memoPanel, "ラック3");
    // Only the time is set here; the date part comes from the fixture's reception.
    EXPECT_EQ(c.datePanel, "2024/01/01 09:08:07");
    EXPECT_EQ(c.ipaddrPanel, "192.168.0.5");
    EXPECT_EQ(c.label7, "MACアドレス");
    EXPECT_EQ(c.macAddrPanel, "00:0C:06:00:00:05");
    EXPECT_EQ(c.label26, "RPC-8 Ver1.2");
}

TEST_F(DetailSheetTest, TerminalIdOfTheOlderForm) {
    setField(tables, Row, RecordField::RxMac, QStringLiteral("FF:FF:FF:00:12:34"));
    const DetailContent &c = refreshed();
    EXPECT_EQ(c.label7, "ターミナルID");
    // The trailing bytes 12:34 read as hexadecimal 0x1234 = 4660, shown without padding.
    EXPECT_EQ(c.macAddrPanel, "4660");
}

// Each four-digit hexadecimal word becomes a decimal count: 000A gives 10 and 0011 gives 17. The
// action word picks a text: 2 is リブート, 9 is 不明, 0 is 無動作, 1 is ログのみ, and 5 gives nothing.
TEST_F(DetailSheetTest, PingColumnsAreHexReadAsDecimalWithTheActionText) {
    setField(tables, Row, RecordField::PingSendCount, QStringLiteral("000A 000A"));
    setField(tables, Row, RecordField::PingNoRespLimit, QStringLiteral("0003 0003"));
    setField(tables, Row, RecordField::PingTargetCount, QStringLiteral("0004 0001"));
    setField(tables, Row, RecordField::PingAction, QStringLiteral("0002 0009 0000 0001 0005"));
    setField(tables, Row, RecordField::PingExecCount, QStringLiteral("0011 0000"));
    const DetailContent &c = refreshed();
    EXPECT_EQ(c.olGrid[1][3], "10");
    EXPECT_EQ(c.olGrid[1][4], "3");
    EXPECT_EQ(c.olGrid[1][5], "4");
    EXPECT_EQ(c.olGrid[1][7], "17");
    const QStringList actions{"リブート", "不明", "無動作", "ログのみ", ""};
    for (int o = 1; o <= 5; ++o)
        EXPECT_EQ(c.olGrid[o][6], actions[o - 1]) << "outlet " << o;
}

// Eight outlets, two addresses: the entry of outlet o and address a is entry a * 8 + o.
TEST_F(DetailSheetTest, AnswerStatesComeFromTheirAddressMajorEntries) {
    tables.StringGrid1.setCell(DeviceColumn::OutletPingCount, Row, QStringLiteral("8,2"));
    QList<int> noResponse(16, 0);
    noResponse[12] = 2; // entry 13: outlet 5, address 2
    noResponse[13] = 3; // entry 14: outlet 6, address 2 (its limit)
    setField(tables, Row, RecordField::IpNoResp, wordList(noResponse));
    noResponse[12] = 7; // the count column reads the second list
    setField(tables, Row, RecordField::IpNoResp2, wordList(noResponse));
    // The limit is 3 for every outlet. Entry 13 holds 2 (below the limit) and reads 注意; entry 14
    // holds 3 (at the limit) and reads 異常; 0 reads 正常.
    setField(tables, Row, RecordField::PingNoRespLimit, wordList(QList<int>(8, 3)));
    const DetailContent &c = refreshed();
    EXPECT_EQ(c.olGrid2[5][1], "正常");
    EXPECT_EQ(c.olGrid2[5][2], "0");
    EXPECT_EQ(c.olGrid2[5][3], "注意");
    EXPECT_EQ(c.olGrid2[5][4], "7");
    EXPECT_EQ(c.olGrid2[6][3], "異常");
    EXPECT_EQ(c.olGrid2[6][4], "3");
    // Only two addresses are watched: the other column pairs stay empty.
    EXPECT_EQ(c.olGrid2[5][5], "");
    EXPECT_EQ(c.olGrid2[5][6], "");
}

TEST_F(DetailSheetTest, NoActionLeavesTheAnswerStatesEmpty) {
    // Outlet 1 has action 0 and outlet 2 has action 1.
    setField(tables, Row, RecordField::PingAction, wordList({0, 1}));
    QList<int> noResponse(32, 0);
    noResponse[0] = 2; // outlet 1 does not answer on address 1
    noResponse[1] = 2;
    setField(tables, Row, RecordField::IpNoResp, wordList(noResponse));
    setField(tables, Row, RecordField::IpNoResp2, wordList(noResponse));
    const DetailContent &c = refreshed();
    // Outlet 1 misses two answers, yet with action 0 both its state and its count stay empty.
    EXPECT_EQ(c.olGrid2[1][1], "");
    EXPECT_EQ(c.olGrid2[1][2], "");
    // Entry 1 is outlet 2 on address 1. With action 1 it shows 注意 and the count 2.
    EXPECT_EQ(c.olGrid2[2][1], "注意");
    EXPECT_EQ(c.olGrid2[2][2], "2");
}

// With two outlets the entries are strided by two: entry 2 (value 1) is outlet 1 on address 2.
// Entries 3 and 4 are missing, so outlet 2 address 2 and outlet 1 address 3 stay empty.
TEST_F(DetailSheetTest, AnAddressListThatEndsEarlyStopsThatOutlet) {
    tables.StringGrid1.setCell(DeviceColumn::OutletPingCount, Row, QStringLiteral("2,4"));
    setField(tables, Row, RecordField::IpNoResp, wordList({0, 0, 1}));
    const DetailContent &c = refreshed();
    EXPECT_EQ(c.olGrid2[1][3], "注意");
    EXPECT_EQ(c.olGrid2[1][5], "");
    EXPECT_EQ(c.olGrid2[2][3], "");
}

TEST_F(DetailSheetTest, OutletRowsPicturesAndNames) {
    tables.StringGrid1.setCell(DeviceColumn::OutletPingCount, Row, QStringLiteral("4,4"));
    // Only three power words are given for four visible outlets.
    setField(tables, Row, RecordField::OutletPower, QStringLiteral("0001 0000 0002"));
    const DetailContent &c = refreshed();
    EXPECT_EQ(c.visibleOutlets, 4);
    EXPECT_EQ(c.outletPictures[0], 1);
    EXPECT_EQ(c.outletPictures[1], 0);
    EXPECT_EQ(c.outletPictures[2], -1) << "a value other than 0 and 1 is neither on nor off";
    EXPECT_EQ(c.outletPictures[3], -1) << "no entry, no picture";
    // A missing name falls back to "Outlet" plus the number, but only for visible outlets; the
    // fifth stays empty.
    EXPECT_EQ(c.outletNames[3], "Outlet4");
    EXPECT_EQ(c.outletNames[4], "");
}

TEST_F(DetailSheetTest, TheOutletCountDefaultsToOneAndStaysWithinTheGrid) {
    const struct {
        QString counts;
        int rows;
    } cases[] = {{"", 1}, {"x,4", 1}, {"12,4", 8}, {"0,4", 0}};
    for (const auto &item : cases) {
        tables.StringGrid1.setCell(DeviceColumn::OutletPingCount, Row, item.counts);
        EXPECT_EQ(refreshed().visibleOutlets, item.rows) << item.counts.toStdString();
    }
}

TEST_F(DetailSheetTest, TemperatureActionRowAndSettingText) {
    // Outlet 1 has no action, outlet 2 has action 3 and outlet 3 has action 2. The expectations
    // show 3 turning the outlet OFF above the upper alarm and 2 turning it ON below the lower
    // alarm.
    setField(tables, Row, RecordField::TempActionList, QStringLiteral("00 03 02"));
    setField(tables, Row, RecordField::UpperAlarm, QStringLiteral("40"));
    setField(tables, Row, RecordField::UpperCaution, QStringLiteral("35"));
    setField(tables, Row, RecordField::UpperHys, QStringLiteral("2"));
    setField(tables, Row, RecordField::LowerAlarm, QStringLiteral("-5"));
    setField(tables, Row, RecordField::LowerCaution, QStringLiteral("0"));
    setField(tables, Row, RecordField::LowerHys, QStringLiteral("1"));
    setField(tables, Row, RecordField::Temperature, QStringLiteral("23.5"));
    setField(tables, Row, RecordField::PingSendCount, wordList(QList<int>(8, 5)));
    const DetailContent &c = refreshed();
    EXPECT_EQ(c.settingTexts[0], "");
    EXPECT_EQ(c.settingTexts[1], "温度が40℃以上になった場合、アウトレット2をOFF");
    EXPECT_EQ(c.settingTexts[2], "温度が-5℃以下になった場合、アウトレット3をON");
    const QStringList row2{"正常", "上限OFF", "40℃", "35℃", "2℃", "23.5℃"};
    const QStringList row3{"正常", "下限ON", "-5℃", "0℃", "1℃", "23.5℃"};
    // For a temperature outlet, columns 2 to 7 switch to judgement, action, the alarm, caution and
    // hysteresis of its side, and the current temperature, each with ℃.
    for (int col = 2; col <= 7; ++col) {
        EXPECT_EQ(c.olGrid[2][col], row2[col - 2]) << "column " << col;
        EXPECT_EQ(c.olGrid[3][col], row3[col - 2]) << "column " << col;
    }
    // An outlet without a temperature action keeps the PING meanings.
    EXPECT_EQ(c.olGrid[1][3], "5");
    EXPECT_EQ(c.upperAlarm, "40");
    EXPECT_EQ(c.tempLabel, "23.5");
}

TEST_F(DetailSheetTest, AnUnknownTemperatureActionShowsNothing) {
    // Neither 05 nor xx is a known action, so both outlets keep their PING columns.
    setField(tables, Row, RecordField::TempActionList, QStringLiteral("05 xx"));
    setField(tables, Row, RecordField::PingSendCount, QStringLiteral("0005 0006"));
    const DetailContent &c = refreshed();
    EXPECT_EQ(c.settingTexts[0], "");
    EXPECT_EQ(c.olGrid[1][3], "5");
    EXPECT_EQ(c.olGrid[2][3], "6");
}

TEST_F(DetailSheetTest, TemperatureStatusPanel) {
    const struct {
        QString status;
        QString text;
        QColor colour;
    } cases[] = {
        {"", "未測定", QColor(192, 192, 192)}, {"zz", "未測定", QColor(192, 192, 192)},
        {"00", "正常", QColor(0, 255, 0)},      {"01", "上限注意", QColor(Qt::yellow)},
        {"02", "上限警報", QColor(Qt::red)},     {"03", "下限注意", QColor(Qt::yellow)},
        {"04", "下限警報", QColor(Qt::red)},     {"07", "正常", QColor(0, 255, 0)},
    };
    for (const auto &item : cases) {
        setField(tables, Row, RecordField::Status, item.status);
        const DetailContent &c = refreshed();
        EXPECT_EQ(c.alamPanelText, item.text) << item.status.toStdString();
        EXPECT_EQ(c.alamPanelColour, item.colour) << item.status.toStdString();
    }
}

TEST_F(DetailSheetTest, PaintedPowerColumn) {
    tables.StringGrid1.setCell(DeviceColumn::OutletPingCount, Row, QStringLiteral("3,4"));
    // "xx" does not parse and is painted OFF, like 0000.
    setField(tables, Row, RecordField::PingPower, QStringLiteral("0001 0000 xx"));
    const DetailContent &c = refreshed();
    EXPECT_EQ(c.powerCells[0], (PaintedCell{"ON", QColor(160, 255, 160)}));
    EXPECT_EQ(c.powerCells[1], (PaintedCell{"OFF", QColor(224, 224, 224)}));
    EXPECT_EQ(c.powerCells[2], (PaintedCell{"OFF", QColor(224, 224, 224)}));
    EXPECT_FALSE(c.powerCells[3].colour.isValid()) << "outlets past the count are not painted";
}

TEST_F(DetailSheetTest, PaintedJudgementColumn) {
    // The judgement cell uses lighter tints than the status panel.
    const QColor green(160, 255, 160), yellow(255, 255, 160), red(255, 160, 160), white(Qt::white);
    const struct {
        QString code;
        int verdict;
        QString actionStatus;
        PaintedCell expected;
    } cases[] = {
        {"00", 2, "00", {"", white}},        // power icon: nothing, whatever the verdict
        {"10", 0, "00", {"正常", green}},
        {"11", 1, "00", {"注意", yellow}},
        {"12", 2, "00", {"異常", red}},
        {"10", 3, "00", {"回復中", yellow}}, // the device's verdict counts, not the icon state
        {"19", 7, "00", {"", white}},
        {"20", 0, "01", {"正常", green}},    // a running action shows only off normal
        {"21", 0, "00", {"注意", yellow}},
        {"22", 0, "01", {"実行中", red}},
        {"28", 0, "01", {"実行中", white}},
        {"28", 0, "00", {"", white}},
        {"", 0, "00", {"", white}},
    };
    for (const auto &item : cases) {
        // Only outlet 1's code is changed; the verdict comes from PingJudge and the action status
        // from its own field.
        codes[0] = item.code;
        setField(tables, Row, RecordField::PingJudge, wordList({item.verdict}));
        setField(tables, Row, RecordField::ActionStatus, item.actionStatus);
        EXPECT_EQ(refreshed().judgementCells[0], item.expected)
            << item.code.toStdString() << " verdict " << item.verdict;
    }
}

TEST_F(DetailSheetTest, ARefreshForgetsTheCellsOfTheDeviceBefore) {
    // Outlet 1 gets a temperature action on row 5 before switching to row 6.
    setField(tables, Row, RecordField::TempActionList, QStringLiteral("01"));
    refreshed();
    constexpr int Other = 6;
    evaltest::registerDevice(tables, Other, QStringLiteral("00000000"));
    evaltest::receive(tables, Other, 100);
    setField(tables, Other, RecordField::TempActionList, QStringLiteral("00"));
    setField(tables, Other, RecordField::IpNoResp, QString());
    sheet.refresh(Other);
    const DetailContent &c = sheet.content();
    // Row 6 has no temperature action, so outlet 1 must show PING counts again and not the
    // temperature values of row 5.
    EXPECT_EQ(c.olGrid[1][3], "0");
    EXPECT_EQ(c.olGrid[1][7], "0");
    EXPECT_EQ(c.olGrid2[1][1], "");
    EXPECT_EQ(c.settingTexts[0], "");
}

TEST_F(DetailSheetTest, NoDeviceReadsAsEmptyNotAsTheHeaderRow) {
    // Row 0 must not be read as a device.
    sheet.refresh(0);
    const DetailContent &c = sheet.content();
    EXPECT_EQ(c.namePanel, "");
    // The date and the time are empty, so only the space that joins them is left.
    EXPECT_EQ(c.datePanel, " ");
    EXPECT_EQ(c.tempLabel, "");
    // A missing status reads 未測定, as in the status panel test.
    EXPECT_EQ(c.alamPanelText, "未測定");
}

} // namespace

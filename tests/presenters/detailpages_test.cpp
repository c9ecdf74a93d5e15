/*
 * Tests DetailPages, which turns one device row of DeviceTables into the DetailPage grid shown for
 * a tree node's caption. The fixture fills row 3 with cells in StringGrid1 and fields of a
 * received record. Each test then asks for a page the way the detail grid does: through
 * detailPageOfNodeText and TreeDataState, with a fixed date. Outlet state codes come from a
 * callback into statecode::OutletStateCode that reads the fixture's `now`, so a test can move
 * `now` to make a device time out. The static helpers stateWord, OutletSettingText and
 * DetailPage::colourOf are also checked directly against case tables.
 */
#include "presenters/detailpages.h"

#include "data/devicetables.h"
#include "evaluation/logpaths.h"
#include "evaluation/statecode.h"
#include "evaluation/evaluationfixture.h"
#include "models/grouptreemodel.h"

#include <QStandardItem>

#include <gtest/gtest.h>

using evaltest::setField;
using evaltest::wordList;

namespace {

// Every fixture cell and field is written to this row. The number appears in the expectations as
// "ID003" on the settings page and as "003" in the log file names.
constexpr int Row = 3;
// Passed to OutletStateCode on every state lookup. StatePageShowsTimeOutOfASilentDevice moves
// `now` by 10 * 60 + 1 = 601 past the reception to cross it.
constexpr int TimeoutMinutes = 10;
// A fixed date keeps the log file names on the log page independent of the clock.
const QDate Today(2024, 5, 6);

// Column 1 and 2 of rows 1..count, the way a page reads.
QList<std::pair<QString, QString>> lines(const DetailPage &page, int count) {
    QList<std::pair<QString, QString>> result;
    for (int r = 1; r <= count; ++r)
        result.append({page.cell(1, r), page.cell(2, r)});
    return result;
}

// The headings are row 0 of columns 0 to 2; column 0 is empty on pages without a "No" column.
QStringList headings(const DetailPage &page) { return {page.cell(0, 0), page.cell(1, 0), page.cell(2, 0)}; }

// Rows beyond `lastRow` and columns 3 and 4 hold nothing.
bool emptyBeyond(const DetailPage &page, int lastRow) {
    for (int r = 0; r < DetailPage::RowCount; ++r) {
        for (int c = 0; c < DetailPage::ColumnCount; ++c) {
            // A cell fails the check if it lies below `lastRow` or right of column 2. With
            // `lastRow` 0, only the heading row may hold text.
            if ((r > lastRow || c > 2) && !page.cell(c, r).isEmpty())
                return false;
        }
    }
    return true;
}

class DetailPagesTest : public ::testing::Test {
protected:
    // Writes the device's cells first and then its received record, so every page has data to show
    // in the default case.
    DetailPagesTest() {
        evaltest::registerDevice(tables, Row, QStringLiteral("01200000"));
        CellTable &grid = tables.StringGrid1;
        grid.setCell(DeviceColumn::MacAddress, Row, QStringLiteral("00:0C:06:00:00:03"));
        grid.setCell(DeviceColumn::ConnectSetting, Row, QStringLiteral("telnet,10.0.0.9,8080,xx,23,0,1"));
        grid.setCell(DeviceColumn::IpAddress, Row, QStringLiteral("192.168.0.3"));
        grid.setCell(DeviceColumn::LogFlags, Row, QStringLiteral("10010000"));
        grid.setCell(DeviceColumn::DeviceName, Row, QStringLiteral("サーバ室"));
        // Holds eight names and a trailing comma, while OutletCount below is 4. The outlet page
        // must stop after the fourth name.
        grid.setCell(DeviceColumn::OutletNames, Row, QStringLiteral("WEB,DB,空調,予備,Outlet5,Outlet6,Outlet7,Outlet8,"));
        grid.setCell(DeviceColumn::GroupText, Row, QStringLiteral("G002 本社"));
        grid.setCell(DeviceColumn::OutletPingCount, Row, QStringLiteral("4,2"));
        grid.setCell(DeviceColumn::PrevReceived, Row, QStringLiteral("2024/05/06,09:59:30"));
        grid.setCell(DeviceColumn::MemoText, Row, QStringLiteral("ラック3段目"));
        evaltest::Reception reception;
        reception.date = QStringLiteral("2024/05/06");
        reception.time = QStringLiteral("10:00:00");
        // The reception time equals `now` (5000), so no outlet counts as timed out until a test
        // advances `now`. The network page joins the date and the time with a space.
        evaltest::receive(tables, Row, now, reception);
        setField(tables, Row, RecordField::OutletCount, QStringLiteral("4"));
        setField(tables, Row, RecordField::PingIpCount, QStringLiteral("2"));
        // Expected on the outlet page as ON, OFF, ON, OFF, and on the state page as 電源ON for
        // outlet 1 and 電源OFF for outlet 4.
        setField(tables, Row, RecordField::PingPower, wordList({1, 0, 1, 0}));
        // Only outlet 3 has a temperature action, so the state page expects 温度監視 as its kind.
        setField(tables, Row, RecordField::TempActionList, QStringLiteral("00 00 03 00"));
        setField(tables, Row, RecordField::Status, QStringLiteral("02"));
        setField(tables, Row, RecordField::Temperature, QStringLiteral("41.5"));
        setField(tables, Row, RecordField::UpperAlarm, QStringLiteral("40"));
        setField(tables, Row, RecordField::UpperCaution, QStringLiteral("35"));
        setField(tables, Row, RecordField::UpperHys, QStringLiteral("2"));
        setField(tables, Row, RecordField::LowerAlarm, QStringLiteral("-5"));
        setField(tables, Row, RecordField::LowerCaution, QStringLiteral("0"));
        setField(tables, Row, RecordField::LowerHys, QStringLiteral("1"));
        setField(tables, Row, RecordField::UpperOff, QStringLiteral("01"));
        setField(tables, Row, RecordField::LowerOff, QStringLiteral("00"));
        setField(tables, Row, RecordField::ActionStatus, QStringLiteral("01"));
        setField(tables, Row, RecordField::TempEnabled, QStringLiteral("01"));
        setField(tables, Row, RecordField::TestMode, QStringLiteral("00"));
        setField(tables, Row, RecordField::TestSimMode, QStringLiteral("02"));
    }

    // The page a tree node's text shows, reached as the detail grid reaches it.
    DetailPage page(const QString &name, int row = Row) const {
        // A caption that names no page yields nullopt, and the test then gets an empty DetailPage
        // without calling TreeDataState.
        const std::optional<DetailPageName> pageName = detailPageOfNodeText(name);
        return pageName ? pages.TreeDataState(row, *pageName, Today) : DetailPage();
    }
    // Clearing writes an empty string rather than removing the field; the temperature test relies
    // on this for its unit rule.
    void clearField(int field) { setField(tables, Row, field, QString()); }

    DeviceTables tables;
    // Matches the reception time given to evaltest::receive in the constructor.
    qint64 now = 5000;
    // The lambda captures `this`, so each lookup reads the current `now` and StringGrid1 at call
    // time, not when DetailPages was built.
    DetailPages pages{tables, [this](int row, int o) {
                          return statecode::OutletStateCode(tables.StringGrid1, row, o, TimeoutMinutes, now);
                      }};
};

TEST_F(DetailPagesTest, PageNamesAreTheTreesPageNodes) {
    // Uses its own tables so that building a tree leaves the fixture's row untouched.
    DeviceTables treeTables;
    GroupTreeModel tree(treeTables);
    QStandardItem *device = tree.TreeNewDataSet(tree.groupNode(QStringLiteral("G001")), QStringLiteral("ID001"),
                                                QStringLiteral("x"));
    QStringList children;
    for (int r = 0; r < device->rowCount(); ++r)
        children.append(device->child(r)->text());
    QStringList captions;
    for (const DetailPageName page : DetailPageOrder)
        captions.append(detailPageCaption(page));
    // The device node's children must be the page captions in DetailPageOrder, in the same order,
    // so that every tree node resolves to a page.
    EXPECT_EQ(children, captions);
}

TEST_F(DetailPagesTest, NetworkPageIsAlsoTheDeviceNodesPage) {
    const QList<std::pair<QString, QString>> expected{
        {QStringLiteral("更新日時"), QStringLiteral("2024/05/06 10:00:00")},
        {QStringLiteral("MACアドレス"), QStringLiteral("00:0C:06:00:00:03")},
        {QStringLiteral("IPアドレス"), QStringLiteral("192.168.0.3")},
        {QStringLiteral("接続方式"), QStringLiteral("telnet")},
        {QStringLiteral("接続IPアドレス"), QStringLiteral("10.0.0.9")},
        {QStringLiteral("接続PORT"), QStringLiteral("8080")},
    };
    // An empty name stands for the device node itself; it must show exactly the network page.
    for (const QString &name : {QString(), QStringLiteral("ネットワーク")}) {
        SCOPED_TRACE(name.toStdString());
        const DetailPage shown = page(name);
        EXPECT_EQ(headings(shown), (QStringList{QString(), QStringLiteral("名"), QStringLiteral("値")}));
        EXPECT_EQ(lines(shown, 6), expected);
        EXPECT_TRUE(emptyBeyond(shown, 6));
    }
}

// A MAC starting FF:FF:FF is shown as a terminal ID, with its trailing bytes read as hexadecimal.
// 01:2C gives 0x12C = 300, and 00:07 gives "007", padded to three digits. A FE prefix keeps the
// plain MAC row.
TEST_F(DetailPagesTest, TerminalAddressesShowTheirNumber) {
    const struct {
        QString mac;
        QString name;
        QString value;
    } cases[] = {
        {QStringLiteral("FF:FF:FF:00:01:2C"), QStringLiteral("ターミナルID"), QStringLiteral("300")},
        {QStringLiteral("FF:FF:FF:00:00:07"), QStringLiteral("ターミナルID"), QStringLiteral("007")},
        {QStringLiteral("FF:FF:FE:00:01:2C"), QStringLiteral("MACアドレス"), QStringLiteral("FF:FF:FE:00:01:2C")},
    };
    for (const auto &c : cases) {
        tables.StringGrid1.setCell(DeviceColumn::MacAddress, Row, c.mac);
        const DetailPage shown = page(QString());
        EXPECT_EQ(shown.cell(1, 2), c.name) << c.mac.toStdString();
        EXPECT_EQ(shown.cell(2, 2), c.value) << c.mac.toStdString();
    }
}

// Every threshold and the current temperature get ℃. The Off, Status and mode fields stay as raw
// two-digit codes.
TEST_F(DetailPagesTest, TemperaturePageAddsDegreesWhereThereAreValues) {
    const QList<std::pair<QString, QString>> withData{
        {QStringLiteral("現在温度"), QStringLiteral("41.5℃")}, {QStringLiteral("上限警報"), QStringLiteral("40℃")},
        {QStringLiteral("上限注意"), QStringLiteral("35℃")},   {QStringLiteral("上限Hys"), QStringLiteral("2℃")},
        {QStringLiteral("下限警報"), QStringLiteral("-5℃")},   {QStringLiteral("下限注意"), QStringLiteral("0℃")},
        {QStringLiteral("下限Hys"), QStringLiteral("1℃")},     {QStringLiteral("UpperOff"), QStringLiteral("01")},
        {QStringLiteral("LowerOff"), QStringLiteral("00")},    {QStringLiteral("Status"), QStringLiteral("02")},
        {QStringLiteral("ActionStatus"), QStringLiteral("01")}, {QStringLiteral("TempEnabled"), QStringLiteral("01")},
        {QStringLiteral("TestMode"), QStringLiteral("00")},    {QStringLiteral("TestSimMode"), QStringLiteral("02")},
    };
    DetailPage shown = page(QStringLiteral("温度監視"));
    EXPECT_EQ(headings(shown), (QStringList{QString(), QStringLiteral("名"), QStringLiteral("値")}));
    EXPECT_EQ(lines(shown, 14), withData);
    EXPECT_TRUE(emptyBeyond(shown, 14));

    // Without an upper alarm value no threshold carries the unit; without a temperature the line is empty.
    clearField(RecordField::UpperAlarm);
    clearField(RecordField::Temperature);
    shown = page(QStringLiteral("温度監視"));
    EXPECT_EQ(shown.cell(2, 1), QString());
    EXPECT_EQ(shown.cell(2, 2), QString());
    // The thresholds that are still set now show without ℃. The unit rule depends on the upper
    // alarm field, not on each value's own presence.
    EXPECT_EQ(shown.cell(2, 3), QStringLiteral("35"));
    // Row 5, the lower alarm, loses its unit as well, so the rule covers the lower thresholds too.
    EXPECT_EQ(shown.cell(2, 5), QStringLiteral("-5"));
}

TEST_F(DetailPagesTest, StatePageShowsKindAndStateWordPerOutlet) {
    // Outlet 1 power on, 2 PING normal, 3 temperature alarm (action 3, status 2), 4 power off.
    const DetailPage shown = page(QStringLiteral("状態表示"));
    EXPECT_EQ(headings(shown), (QStringList{QStringLiteral("No"), QStringLiteral("設定内容"), QStringLiteral("状態")}));
    EXPECT_EQ(lines(shown, 4), (QList<std::pair<QString, QString>>{
                                   {QStringLiteral("電源状態"), QStringLiteral("電源ON")},
                                   {QStringLiteral("PING監視"), QStringLiteral("正常")},
                                   {QStringLiteral("温度監視"), QStringLiteral("警報")},
                                   {QStringLiteral("電源状態"), QStringLiteral("電源OFF")},
                               }));
    // Column 0 numbers the outlet lines from 1.
    for (int r = 1; r <= 4; ++r)
        EXPECT_EQ(shown.cell(0, r), QString::number(r));
    EXPECT_TRUE(emptyBeyond(shown, 4));
}

TEST_F(DetailPagesTest, StatePageShowsTimeOutOfASilentDevice) {
    // 601 past the reception makes every outlet TimeOut, whatever kind of monitoring it has.
    now += TimeoutMinutes * 60 + 1;
    const DetailPage shown = page(QStringLiteral("状態表示"));
    for (int r = 1; r <= 4; ++r)
        EXPECT_EQ(shown.cell(2, r), QStringLiteral("TimeOut")) << r;
}

// A code is two characters: the first picks the kind (0, 1 or 2), the second the state. 8 and 9
// mean TimeOut and 不明 for every kind. The same digit can read differently by kind: "12" is 異常 but
// "22" is 警報. Unused pairs ("02", "23") and wrong lengths ("8", "", "010") give an empty word.
TEST_F(DetailPagesTest, StateWords) {
    const struct {
        const char *code;
        QString word;
    } cases[] = {
        {"00", QStringLiteral("電源OFF")}, {"01", QStringLiteral("電源ON")}, {"08", QStringLiteral("TimeOut")},
        {"09", QStringLiteral("不明")},    {"10", QStringLiteral("正常")},   {"11", QStringLiteral("注意")},
        {"12", QStringLiteral("異常")},    {"13", QStringLiteral("回復中")}, {"18", QStringLiteral("TimeOut")},
        {"19", QStringLiteral("不明")},    {"20", QStringLiteral("正常")},   {"21", QStringLiteral("注意")},
        {"22", QStringLiteral("警報")},    {"28", QStringLiteral("TimeOut")}, {"29", QStringLiteral("不明")},
        {"02", QString()},                 {"23", QString()},                {"8", QString()},
        {"", QString()},                   {"010", QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DetailPages::stateWord(QString::fromLatin1(c.code)), c.word) << c.code;
}

// In Power mode any nonzero integer reads ON ("0002", "-1"), while zero, empty and unparseable
// text ("00x1") read OFF. In Kind mode 0 to 2 name a kind, 3 and 9 give nothing, and empty or
// non-numeric text reads as kind 0.
TEST_F(DetailPagesTest, OutletSettingText) {
    using Mode = DetailPages::SettingMode;
    const struct {
        const char *text;
        Mode mode;
        QString words;
    } cases[] = {
        {"0001", Mode::Power, QStringLiteral("ON")}, {"0000", Mode::Power, QStringLiteral("OFF")},
        {"0002", Mode::Power, QStringLiteral("ON")}, {"-1", Mode::Power, QStringLiteral("ON")},
        {"", Mode::Power, QStringLiteral("OFF")},    {"00x1", Mode::Power, QStringLiteral("OFF")},
        {"0", Mode::Kind, QStringLiteral("電源状態")}, {"1", Mode::Kind, QStringLiteral("PING監視")},
        {"2", Mode::Kind, QStringLiteral("温度監視")}, {"3", Mode::Kind, QString()},
        {"9", Mode::Kind, QString()},                {"", Mode::Kind, QStringLiteral("電源状態")},
        {"x", Mode::Kind, QStringLiteral("電源状態")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DetailPages::OutletSettingText(QString::fromLatin1(c.text), c.mode), c.words) << c.text;
}

TEST_F(DetailPagesTest, OutletPageShowsPowerAndNames) {
    const DetailPage shown = page(QStringLiteral("アウトレット"));
    EXPECT_EQ(headings(shown),
              (QStringList{QStringLiteral("No"), QStringLiteral("電源状態"), QStringLiteral("アウトレット名称")}));
    EXPECT_EQ(lines(shown, 4), (QList<std::pair<QString, QString>>{
                                   {QStringLiteral("ON"), QStringLiteral("WEB")},
                                   {QStringLiteral("OFF"), QStringLiteral("DB")},
                                   {QStringLiteral("ON"), QStringLiteral("空調")},
                                   {QStringLiteral("OFF"), QStringLiteral("予備")},
                               }));
    // The No column also follows OutletCount: the last line is numbered 4.
    EXPECT_EQ(shown.cell(0, 4), QStringLiteral("4"));
    EXPECT_TRUE(emptyBeyond(shown, 4)) << "four outlets in the datagram, eight names stored";
}

// Values are shown as stored: the group text keeps its code prefix, and the previous reception
// time keeps its comma.
TEST_F(DetailPagesTest, SettingsPage) {
    const DetailPage shown = page(QStringLiteral("設定内容"));
    EXPECT_EQ(headings(shown), (QStringList{QStringLiteral("No"), QStringLiteral("名"), QStringLiteral("値")}));
    EXPECT_EQ(lines(shown, 6), (QList<std::pair<QString, QString>>{
                                   {QStringLiteral("ID番号"), QStringLiteral("ID003")},
                                   {QStringLiteral("機器名称"), QStringLiteral("サーバ室")},
                                   {QStringLiteral("グループ名"), QStringLiteral("G002 本社")},
                                   {QStringLiteral("アウトレット数"), QStringLiteral("4")},
                                   {QStringLiteral("PING監視数"), QStringLiteral("2")},
                                   {QStringLiteral("前回受信時間"), QStringLiteral("2024/05/06,09:59:30")},
                               }));
    EXPECT_TRUE(emptyBeyond(shown, 6));
}

TEST_F(DetailPagesTest, LogPageNamesTodaysFilesOfEveryOutlet) {
    const DetailPage shown = page(QStringLiteral("ログ記録"));
    EXPECT_EQ(headings(shown), (QStringList{QStringLiteral("No"), QStringLiteral("記録"), QStringLiteral("ファイル名")}));
    // The 有効/無効 words match the first four LogFlags characters (1, 0, 0, 1) in order. The names
    // carry the row as 003, the outlet as 01 to 04, and Today as 240506.
    EXPECT_EQ(lines(shown, 4), (QList<std::pair<QString, QString>>{
                                   {QStringLiteral("有効"), QStringLiteral("d00301240506.csv")},
                                   {QStringLiteral("無効"), QStringLiteral("d00302240506.csv")},
                                   {QStringLiteral("無効"), QStringLiteral("d00303240506.csv")},
                                   {QStringLiteral("有効"), QStringLiteral("d00304240506.csv")},
                               }));
    for (int r = 1; r <= 4; ++r)
        EXPECT_EQ(shown.cell(2, r), csvLogFileName(Row, r, Today)) << "the file the CSV log writes today";
    EXPECT_TRUE(emptyBeyond(shown, 4));
}

TEST_F(DetailPagesTest, MemoPage) {
    const DetailPage shown = page(QStringLiteral("メモ"));
    EXPECT_EQ(headings(shown), (QStringList{QString(), QString(), QStringLiteral("メモ内容")}));
    EXPECT_EQ(shown.cell(2, 1), QStringLiteral("ラック3段目"));
    EXPECT_EQ(shown.cell(1, 1), QString());
    EXPECT_TRUE(emptyBeyond(shown, 1));
}

TEST_F(DetailPagesTest, NoOutletLinesWithoutADatagram) {
    // Empty, non-numeric, zero and negative counts all mean no outlet data. All three outlet-based
    // pages must then show their headings and nothing else.
    for (const QString &count : {QString(), QStringLiteral("abc"), QStringLiteral("0"), QStringLiteral("-2")}) {
        setField(tables, Row, RecordField::OutletCount, count);
        for (const char16_t *name : {u"状態表示", u"アウトレット", u"ログ記録"}) {
            const DetailPage shown = page(QString::fromUtf16(name));
            EXPECT_FALSE(shown.cell(2, 0).isEmpty()) << "headings stay";
            EXPECT_TRUE(emptyBeyond(shown, 0)) << count.toStdString() << " " << QString::fromUtf16(name).toStdString();
        }
    }
}

TEST_F(DetailPagesTest, AnEmptyRowShowsEmptyValues) {
    // Row 77 was never registered or received.
    const DetailPage shown = page(QString(), 77);
    EXPECT_EQ(shown.cell(1, 1), QStringLiteral("更新日時"));
    // Trimmed because joining an empty date and an empty time can leave a lone space.
    EXPECT_EQ(shown.cell(2, 1).trimmed(), QString());
    EXPECT_EQ(shown.cell(2, 2), QString());
}

TEST_F(DetailPagesTest, AnOutletCountBeyondTheGridFillsItsLinesOnly) {
    // 255 is more than the page has rows. The lines stop at the grid's last row instead of reading
    // past it.
    setField(tables, Row, RecordField::OutletCount, QStringLiteral("255"));
    const DetailPage shown = page(QStringLiteral("状態表示"));
    // The last grid row must carry its own number, so the lines fill the page right up to the end.
    EXPECT_EQ(shown.cell(0, DetailPage::RowCount - 1), QString::number(DetailPage::RowCount - 1));
    EXPECT_EQ(shown.cell(1, 9), QStringLiteral("電源状態")) << "an outlet beyond the stored kinds reads kind 0";
}

TEST_F(DetailPagesTest, UnknownPagesAndRowsShowNothing) {
    // An unknown caption, row 0 and a row past the tables all give a page that isEmpty() reports
    // as blank.
    EXPECT_TRUE(page(QStringLiteral("時計")).isEmpty());
    EXPECT_TRUE(page(QString(), 0).isEmpty());
    EXPECT_TRUE(page(QString(), 1000).isEmpty());
}

// The colour depends on the column and the exact text. Column 2 colours state words. Column 1
// colours only "ON". Columns 0 and 3 stay Normal. Text with a trailing space ("正常 ") matches
// nothing.
TEST(DetailPageColour, StateWordsByColumn) {
    const struct {
        int column;
        QString text;
        DetailColour colour;
    } cases[] = {
        {2, QStringLiteral("電源ON"), DetailColour::Green}, {2, QStringLiteral("正常"), DetailColour::Green},
        {2, QStringLiteral("TimeOut"), DetailColour::Blue}, {2, QStringLiteral("不明"), DetailColour::Blue},
        {2, QStringLiteral("注意"), DetailColour::Olive},   {2, QStringLiteral("警報"), DetailColour::Red},
        {2, QStringLiteral("異常"), DetailColour::Red},     {2, QStringLiteral("回復中"), DetailColour::Normal},
        {2, QStringLiteral("電源OFF"), DetailColour::Normal}, {2, QStringLiteral("正常 "), DetailColour::Normal},
        {2, QStringLiteral("ON"), DetailColour::Normal},    {1, QStringLiteral("ON"), DetailColour::Green},
        {1, QStringLiteral("OFF"), DetailColour::Normal},   {1, QStringLiteral("正常"), DetailColour::Normal},
        {0, QStringLiteral("ON"), DetailColour::Normal},    {3, QStringLiteral("異常"), DetailColour::Normal},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(DetailPage::colourOf(c.column, c.text), c.colour)
            << c.column << " " << c.text.toStdString();
    }
}

} // namespace

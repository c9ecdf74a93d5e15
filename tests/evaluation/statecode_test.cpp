/*
 * Exercises statecode's rules: an outlet's two-character code read from a device row, the image
 * chosen for a code, the temperature caption, each image's state text and the state-button filter.
 * Rows are set up with registerDevice and receive from the evaluation fixture. There the kinds
 * string gives one digit per outlet, and a Reception holds the received values that the lambdas
 * change. In these cases the code's first digit is the outlet's kind and the second its state,
 * with 8 for time-out and 9 where a verdict brings no action or nothing was measured.
 */
#include "evaluation/statecode.h"

#include "data/devicetables.h"
#include "data/sjiscodec.h"

#include "evaluationfixture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace evaltest;

namespace {

// Passed both as the reception time and as the current time, so a row read at Now is never timed
// out.
constexpr qint64 Now = 100000;

struct CodeCase {
    const char *name;
    QString kinds;
    // Changes the default Reception before it is received; nullptr keeps the defaults, which give
    // power on and a PING verdict of 0 with all counts zero.
    std::function<void(Reception &)> edit;
    QString expected;
};

class StateCodes : public ::testing::TestWithParam<CodeCase> {};

TEST_P(StateCodes, CodeOfOutletOne) {
    DeviceTables tables;
    registerDevice(tables, 5, GetParam().kinds);
    Reception r;
    if (GetParam().edit)
        GetParam().edit(r);
    receive(tables, 5, Now, r);
    // Outlet 1 of row 5, with a time-out setting of 10.
    EXPECT_EQ(statecode::OutletStateCode(tables.StringGrid1, 5, 1, 10, Now), GetParam().expected);
}

// The four addresses of outlet 1 are entries 1, 9, 17, 25 of the per-address list.
void counts(Reception &r, int a0, int a1, int a2, int a3) {
    r.noResponse[0] = a0;
    r.noResponse[8] = a1;
    r.noResponse[16] = a2;
    r.noResponse[24] = a3;
}

// For PING outlets, verdicts 0 and 3 give state 0 while all four counts are zero and state 1 once
// any is not. Verdict 1 still gives 0, and verdict 2 gives 2, or 9 when its action is 0. For
// temperature outlets, the state here follows the action: 3 or 4 gives 2, 2 gives 1, 1 gives 0.
// Action 0 or an empty status gives 9. Kind 5 or an empty kinds string gives no code at all.
INSTANTIATE_TEST_SUITE_P(
    Table, StateCodes,
    ::testing::Values(
        CodeCase{"PowerOn", "00000000", nullptr, "01"},
        CodeCase{"PowerOff", "00000000", [](Reception &r) { r.power[0] = 0; }, "00"},
        CodeCase{"PingVerdict0Counts0030", "11111111", [](Reception &r) { counts(r, 0, 0, 3, 0); }, "11"},
        CodeCase{"PingVerdict0AllZero", "11111111", nullptr, "10"},
        CodeCase{"PingRecoveringIsNormal", "11111111", [](Reception &r) { r.pingJudge[0] = 3; }, "10"},
        CodeCase{"PingRecoveringWithCount", "11111111",
                 [](Reception &r) {
                     r.pingJudge[0] = 3;
                     counts(r, 1, 0, 0, 0);
                 },
                 "11"},
        CodeCase{"PingCaution", "11111111", [](Reception &r) { r.pingJudge[0] = 1; }, "10"},
        CodeCase{"PingAbnormal", "11111111", [](Reception &r) { r.pingJudge[0] = 2; }, "12"},
        CodeCase{"PingNoAction", "11111111",
                 [](Reception &r) {
                     r.pingJudge[0] = 2;
                     r.pingAction[0] = 0;
                 },
                 "19"},
        CodeCase{"TempAction3Status2", "22222222",
                 [](Reception &r) {
                     r.tempActions = "03";
                     r.status = "02";
                 },
                 "22"},
        CodeCase{"TempAction4Status4", "22222222",
                 [](Reception &r) {
                     r.tempActions = "04";
                     r.status = "04";
                 },
                 "22"},
        CodeCase{"TempAction1Status4", "22222222",
                 [](Reception &r) {
                     r.tempActions = "01";
                     r.status = "04";
                 },
                 "20"},
        CodeCase{"TempAction2Status3", "22222222",
                 [](Reception &r) {
                     r.tempActions = "02";
                     r.status = "03";
                 },
                 "21"},
        CodeCase{"TempAction0", "22222222", [](Reception &r) { r.tempActions = "00"; }, "29"},
        CodeCase{"TempNotMeasured", "22222222", [](Reception &r) { r.status = ""; }, "29"},
        CodeCase{"UnknownKind", "50000000", nullptr, ""},
        CodeCase{"KindMissing", "", nullptr, ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(StateCodeTimeOut, SixHundredSecondsIsNotYetTimeOutSixHundredAndOneIs) {
    DeviceTables tables;
    registerDevice(tables, 7, "01200000");
    receive(tables, 7, Now);
    const CellTable &grid = tables.StringGrid1;
    // With a setting of 10, a read 600 after the reception still gives the normal code and one 601
    // after gives time-out. So the limit is 60 times the setting, and reaching it exactly is not
    // yet over.
    EXPECT_EQ(statecode::OutletStateCode(grid, 7, 1, 10, Now + 600), "01");
    EXPECT_EQ(statecode::OutletStateCode(grid, 7, 1, 10, Now + 601), "08");
    // The time-out digit keeps the kind digit: outlet 2 of kind 1 gives 18, outlets 1 and 5 of
    // kind 0 give 08.
    EXPECT_EQ(statecode::OutletStateCode(grid, 7, 2, 10, Now + 601), "18");
    EXPECT_EQ(statecode::OutletStateCode(grid, 7, 5, 10, Now + 601), "08");
    // An unknown kind in time-out is just "8".
    tables.StringGrid1.setCell(DeviceColumn::MonitorKinds, 7, "71200000");
    EXPECT_EQ(statecode::OutletStateCode(grid, 7, 1, 10, Now + 601), "8");
    // Time-out off, or a device that never received, never times out.
    EXPECT_EQ(statecode::OutletStateCode(grid, 7, 2, 0, Now + 100000), "10");
    // An empty reception date is what makes the row count as never received.
    setField(tables, 7, RecordField::RxDate, "");
    EXPECT_EQ(statecode::OutletStateCode(grid, 7, 2, 10, Now + 100000), "10");
}

TEST(StateCodeLog, RecoveringVerdictLogsTwoWhileTheIconShowsNormal) {
    DeviceTables tables;
    registerDevice(tables, 3, "11111111");
    Reception r;
    r.pingJudge[0] = 3;
    r.pingAction[0] = 2;
    receive(tables, 3, Now, r);
    // Read as the log reads it, the recovering verdict 3 with action 2 gives digit 2, while the
    // icon code for the same row still shows state 0.
    EXPECT_EQ(statecode::pingStateDigit(tables.StringGrid1, 3, 1, false), 2);
    EXPECT_EQ(statecode::OutletStateCode(tables.StringGrid1, 3, 1, 10, Now), "10");
}

TEST(ImageRule, PictureOfEveryKindOfCode) {
    const struct {
        QString code;
        int current;
        int image;
    } cases[] = {
        {"00", 9, 6}, {"01", 9, 7}, {"10", 9, 0}, {"11", 9, 1}, {"12", 9, 2}, {"13", 9, 3},
        {"20", 9, 3}, {"21", 9, 4}, {"22", 9, 5}, {"08", 7, 8}, {"29", 3, 9}, {"8", 4, 99},
        {"", 4, 99},  {"0-1", 7, 99}, {"61", 4, 4},
    };
    // 00 and 01 give 6 and 7, 1x gives x, 2x gives 3 plus x, 08 gives 8 and 29 gives 9. A code of
    // kind 6 keeps the current image, here 4, while a one-digit, empty or malformed code gives 99.
    for (const auto &c : cases)
        EXPECT_EQ(statecode::imageFor(c.code, c.current), c.image) << c.code.toStdString();
}

TEST(CaptionRule, TemperatureCaptions) {
    const QString celsius = QStringLiteral("℃");
    const struct {
        QString caption;
        QString temperature;
        QString expected;
    } cases[] = {
        {"Outlet1", "21.5", "Outlet1" + QString(5, ' ') + "(21.5" + celsius + ")"},
        {"Outlet1", "", "Outlet1" + QString(5, ' ') + "(--" + celsius + ")"},
        // A later refresh replaces the temperature instead of appending a second one.
        {"Outlet1" + QString(5, ' ') + "(21.5" + celsius + ")", "-3.0",
         "Outlet1" + QString(5, ' ') + "(-3.0" + celsius + ")"},
        // Longer than 12 bytes without the degree sign: left alone.
        {"温度センサー１２", "21.5", "温度センサー１２"},
        {"Outlet-number-1", "21.5", "Outlet-number-1"},
        {"Outlet-number" + celsius, "2.0", "Outlet-numbe(2.0" + celsius + ")"},
        // Exactly 12 bytes: no padding needed.
        {"温度センサー", "1.0", "温度センサー(1.0" + celsius + ")"},
        // A double-byte character cut at byte 12 is left out and replaced by a blank.
        {"a温度センサー" + celsius + "x", "5.5", "a温度センサ (5.5" + celsius + ")"},
    };
    // The caption is padded with blanks to 12 Shift-JIS bytes and followed by the bracketed
    // temperature, or -- when it is empty; Outlet1 is 7 bytes, hence 5 blanks. A caption holding
    // the degree sign is cut back to 12 bytes first, so Outlet-number with the sign becomes
    // Outlet-numbe.
    for (const auto &c : cases) {
        const QString result = statecode::temperatureCaption(c.caption, c.temperature);
        EXPECT_EQ(result, c.expected) << c.caption.toStdString();
    }
    // The bracket always starts at byte position 13.
    EXPECT_EQ(sjis::byteLength(statecode::temperatureCaption("a温度センサー" + celsius, "1.0").section('(', 0, 0)), 12);
}

TEST(StateText, TextOfEveryImage) {
    const QString t = QStringLiteral(" (21.5℃)");
    const QStringList expected{"PING 正常",     "PING 注意",     "PING 異常", "温度 正常" + t, "温度 注意" + t,
                               "温度 警報" + t, "電源 OFF",      "電源 ON",   "TimeOut",       "不明"};
    // Only images 3 to 5, the temperature ones, append the temperature, with the leading blank and
    // brackets shown in t.
    for (int image = 0; image < 10; ++image)
        EXPECT_EQ(statecode::iconStateText(image, "21.5"), expected[image]) << image;
    // With no temperature the bracket is left out entirely.
    EXPECT_EQ(statecode::iconStateText(3, ""), "温度 正常");
    // An image outside 0 to 9 has no text.
    EXPECT_EQ(statecode::iconStateText(99, "21.5"), "");
}

TEST(FilterRule, ButtonsAgainstKindsAndStates) {
    using statecode::FilterButtons;
    const FilterButtons all{true, true, true, true, true, true, true};
    // Starts from all seven buttons down and lifts the listed ones. In these cases buttons 0 to 2
    // each hide one kind, and 3 to 6 hide states.
    auto up = [&](std::initializer_list<int> buttons) {
        FilterButtons down = all;
        for (int b : buttons)
            down[size_t(b)] = false;
        return down;
    };
    const struct {
        FilterButtons down;
        int k;
        int s;
        bool shown;
    } cases[] = {
        {all, 0, 1, true},          {all, 1, 0, true},           {all, 2, 9, true},
        {up({0}), 0, 1, false},     {up({1}), 1, 0, false},      {up({2}), 2, 0, false},
        {up({3}), 0, 1, true},      // OK up, outlets down: a power outlet that is on still shows
        {up({3}), 1, 0, false},     // OK up: a PING outlet in state 0 does not
        {up({4}), 1, 1, false},     {up({5}), 2, 2, false},      {up({5}), 0, 2, true},
        {up({6}), 0, 8, false},     // "?" up hides a power outlet in time-out
        {up({6}), 1, 9, false},     {up({3, 4, 5, 6}), 1, 3, true}, // state 3 passes every state button
        {up({0, 3}), 0, 0, false},  {up({1}), 0, 1, true},       {all, 99, 99, true},
    };
    // Button 4 up hides state 1 only for kind 1, and button 5 hides state 2 only for kind 2.
    // Button 6 hides states 8 and 9, state 3 passes every state button, and kind 0 in state 0 is
    // hidden with button 0 up.
    for (const auto &c : cases)
        EXPECT_EQ(statecode::passesFilter(c.down, c.k, c.s), c.shown) << c.k << "," << c.s;
}

} // namespace

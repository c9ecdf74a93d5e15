/*
 * Derives a two-character state code for each outlet of a device row from the device table's
 * status cells: the monitor kind digit followed by a state digit. OutletStateCode reads the kind
 * from MonitorKinds and the state from that outlet's ping, temperature or power fields. It then
 * replaces the state with 8 when the last tick is older than the timeout. imageFor, iconStateText
 * and passesFilter work only on those digits.
 */
#include "evaluation/statecode.h"

#include "data/celltable.h"
#include "data/devicetables.h"
#include "data/sjiscodec.h"
#include "data/texthelpers.h"
#include "domain/outletstate.h"

#include <algorithm>

namespace statecode {

namespace {

const QString &field(const CellTable &grid, int row, int recordField) {
    return grid.cell(DeviceTables::StatusBase + recordField, row);
}

int wordEntryDecimal(const CellTable &grid, int row, int recordField, int entry, int fallback) {
    return decimalOr(wordListEntry(field(grid, row, recordField), entry), fallback);
}

const QString Celsius = QStringLiteral("℃");

} // namespace

int outletCount(const CellTable &grid, int row) {
    return decimalOr(CsvField(grid.cell(DeviceColumn::OutletPingCount, row), 1), 1);
}

int pingAddressCount(const CellTable &grid, int row) {
    return decimalOr(CsvField(grid.cell(DeviceColumn::OutletPingCount, row), 2), 1);
}

// The no-response list holds p groups of n entries, so with n = 4 and p = 2, outlet 3 sums entries
// 3 and 7.
int pingNoResponseSum(const CellTable &grid, int row, int o) {
    const int n = outletCount(grid, row);
    const int p = pingAddressCount(grid, row);
    int sum = 0;
    for (int a = 0; a < p; ++a)
        sum += wordEntryDecimal(grid, row, RecordField::IpNoResp2, a * n + o, 0);
    return sum;
}

int pingStateDigit(const CellTable &grid, int row, int o, bool recoveringIsNormal) {
    // A missing or non-numeric verdict counts as 10. Traced through the steps, verdict 0 with one
    // no-response and a nonzero action gives 0, then 1, then 2, returning 1; verdict 2 gives 3,
    // returning 2.
    int s = wordEntryDecimal(grid, row, RecordField::PingJudge, o, 10);
    // The steps run in sequence: a recovering verdict becomes caution-level 1 and may then be
    // raised to 2 by a no-response count, like a normal one.
    if (recoveringIsNormal && s == 3)
        s = 1;
    if (s == 0)
        s = 1;
    if (s == 2)
        s = 3;
    if (s == 1 && pingNoResponseSum(grid, row, o) > 0)
        s = 2;
    const int act = wordEntryDecimal(grid, row, RecordField::PingAction, o, 0);
    // A zero action gives 9 whatever the verdict.
    return act != 0 ? s - 1 : 9;
}

int temperatureStateDigit(const CellTable &grid, int row, int o) {
    const int t = decimalOr(field(grid, row, RecordField::Status), 9);
    const int d = decimalOr(byteListEntry(field(grid, row, RecordField::TempActionList), o), 0);
    // Actions 1 and 3 accept statuses 0 to 2 as they are, and actions 2 and 4 map statuses 3 to 5
    // onto 1 to 3. For example, status 4 with action 2 gives 2. An out-of-range status gives 0,
    // and any other action or status 9 gives 9.
    int s = -1;
    if (d == 1 || d == 3)
        s = (t >= 0 && t <= 2) ? t : 0;
    else if (d == 2 || d == 4)
        s = (t >= 3 && t <= 5) ? t - 2 : 0;
    if (s < 0 || t == 9)
        s = 9;
    return s;
}

QString baseStateCode(const CellTable &grid, int row, int o) {
    const QString &kinds = grid.cell(DeviceColumn::MonitorKinds, row);
    int k = 99;
    // MonitorKinds holds one kind digit per outlet, 1-based; a missing or non-digit character
    // makes k 99 and the code empty.
    if (o >= 1 && o <= kinds.size() && kinds[o - 1].isDigit())
        k = kinds[o - 1].digitValue();
    switch (k) {
    case 0:
        return QLatin1Char('0') + QString::number(wordEntryDecimal(grid, row, RecordField::PingPower, o, 9));
    case 1:
        return QLatin1Char('1') + QString::number(pingStateDigit(grid, row, o, true));
    case 2:
        return QLatin1Char('2') + QString::number(temperatureStateDigit(grid, row, o));
    default:
        return {};
    }
}

qint64 timeOutBase(const CellTable &grid, int row, int timeoutMinutes) {
    // A base of 0 means the outlet can never time out: this happens when the timeout is 0, no
    // reception date exists, or LastTick is not a number.
    if (timeoutMinutes == 0 || field(grid, row, RecordField::RxDate).isEmpty())
        return 0;
    bool ok = false;
    const qint64 b = grid.cell(DeviceColumn::LastTick, row).trimmed().toLongLong(&ok);
    return ok ? b : 0;
}

bool timedOut(qint64 base, int timeoutMinutes, qint64 now) {
    // The minutes are turned into seconds, so with a 5-minute timeout and now at 1000, a base
    // below 700 has timed out.
    return base > 0 && base < now - qint64(timeoutMinutes) * 60;
}

QString timeOutCode(const QString &code) {
    // The kind digit is kept, so "12" becomes "18"; an empty code becomes "8".
    return code.isEmpty() ? QStringLiteral("8") : code.left(1) + QLatin1Char('8');
}

QString OutletStateCode(const CellTable &grid, int row, int o, int timeoutMinutes, qint64 now) {
    const QString code = baseStateCode(grid, row, o);
    return timedOut(timeOutBase(grid, row, timeoutMinutes), timeoutMinutes, now) ? timeOutCode(code) : code;
}

int codeDigit(const QString &code, int i) {
    // isDigit also accepts non-ASCII digits, which the check against '9' excludes.
    if (i < 0 || i >= code.size() || !code[i].isDigit() || code[i].unicode() > u'9')
        return 99;
    return code[i].digitValue();
}

int imageFor(const QString &code, int current) {
    const int k = codeDigit(code, 0);
    const int s = codeDigit(code, 1);
    // A state of 8 or 9 is the picture number itself, whatever the kind.
    if (s >= 8)
        return s;
    // Power, ping and temperature states take pictures from 6, 0 and 3 on, so "21" gives 4; any
    // other kind keeps the current picture.
    switch (k) {
    case 0:
        return s + 6;
    case 1:
        return s;
    case 2:
        return s + 3;
    default:
        return current;
    }
}

QString temperatureCaption(const QString &caption, const QString &temperature) {
    const QString t = temperature.isEmpty() ? QStringLiteral("--") : temperature;
    const QString tail = QLatin1Char('(') + t + Celsius + QLatin1Char(')');
    // Plain ASCII counts one byte per character; only other text needs the codec.
    const bool ascii = std::all_of(caption.begin(), caption.end(), [](QChar ch) { return ch.unicode() < 0x80; });
    if (ascii)
        return caption.size() > 12 ? caption : caption + QString(12 - caption.size(), QLatin1Char(' ')) + tail;
    if (sjis::byteLength(caption) > 12 && !caption.contains(Celsius))
        return caption;
    // Other text is measured in Shift JIS bytes and brought to 12 bytes by sjis::padToBytes; a
    // caption holding the degree sign always goes this way.
    return sjis::padToBytes(caption + QString(10, QLatin1Char(' ')), 12) + tail;
}

QString iconStateText(int image, const QString &temperature) {
    const std::optional<OutletState> state = outletstate::fromPicture(image);
    // A picture number with no outlet state gives an empty text.
    if (!state)
        return {};
    QString text = outletstate::text(*state);
    if (outletstate::kindOf(*state) == OutletKind::Temperature && !temperature.isEmpty())
        text += QStringLiteral(" (") + temperature + Celsius + QLatin1Char(')');
    return text;
}

bool passesFilter(const FilterButtons &down, int k, int s) {
    bool shown = true;
    // Buttons 0 to 2 hide kinds 0 to 2, and buttons 3 to 5 hide states 0 to 2 when they are up.
    if (!down[0] && k == 0)
        shown = false;
    if (!down[1] && k == 1)
        shown = false;
    if (!down[2] && k == 2)
        shown = false;
    if (!down[3] && s == 0)
        shown = false;
    if (!down[4] && s == 1)
        shown = false;
    if (!down[5] && s == 2)
        shown = false;
    // Power outlets ignore the OK, "!" and NG buttons, but not "?".
    if (down[0] && k == 0)
        shown = true;
    // Button 6 covers states 8 and 9, and is applied after the power override, so it hides power
    // outlets too.
    if (!down[6] && (s == 8 || s == 9))
        shown = false;
    return shown;
}

} // namespace statecode

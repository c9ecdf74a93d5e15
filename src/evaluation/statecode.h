#pragma once

#include <QString>

#include <array>

class CellTable;

// The state rules shared by the evaluation, the icon list and the CSV log. Every rule reads the
// device table row as text and falls back to its stated default; none fails.
namespace statecode {

// First comma field of OutletPingCount, decimal, default 1.
int outletCount(const CellTable &grid, int row);
// Second comma field of OutletPingCount, decimal, default 1.
int pingAddressCount(const CellTable &grid, int row);
// Sum of the no-response counts (IpNoResp2) of outlet o over the row's watched addresses.
int pingNoResponseSum(const CellTable &grid, int row, int o);
// The PING state digit: the verdict mapped to 0 normal, 1 caution, 2 abnormal (9 when the outlet
// has no action). The icon treats a recovering verdict (3) as normal; the CSV log does not.
int pingStateDigit(const CellTable &grid, int row, int o, bool recoveringIsNormal);
// The temperature state digit from Status and the outlet's temperature action.
int temperatureStateDigit(const CellTable &grid, int row, int o);
// The state code without the time-out override: kind digit and state ("00", "11", "29", ...);
// empty for an unknown monitoring kind.
QString baseStateCode(const CellTable &grid, int row, int o);
// The LastTick value that counts for the time-out: 0 when the row never received, when the
// time-out is off (timeoutMinutes 0) or when LastTick is no number.
qint64 timeOutBase(const CellTable &grid, int row, int timeoutMinutes);
// True when the row's outlets are in time-out at `now` (seconds since boot).
bool timedOut(qint64 base, int timeoutMinutes, qint64 now);
// A code with the time-out override applied: its kind followed by "8" ("8" for an empty code).
QString timeOutCode(const QString &code);
// `OutletStateCode`: the base code with the time-out override.
QString OutletStateCode(const CellTable &grid, int row, int o, int timeoutMinutes, qint64 now);

// Character i (0 or 1) of a code as a decimal digit, 99 when it is no digit or missing.
int codeDigit(const QString &code, int i);
// The image rule: the icon picture of a code; `current` when the kind is unknown.
int imageFor(const QString &code, int current);
// The caption rule of temperature icons: the caption cut or padded to 12 Shift-JIS byte positions,
// then "(" + temperature (or "--") + "℃)". A caption longer than 12 bytes without "℃" stays.
// A double-byte character cut at the 12th byte is left out and replaced by a blank, so the
// bracket always starts at byte position 13.
QString temperatureCaption(const QString &caption, const QString &temperature);
// `IconStateText` for an image and the row's temperature text.
QString iconStateText(int image, const QString &temperature);

// The seven filter buttons' down states: outlets, PING, temperature, OK, !, NG, ?.
using FilterButtons = std::array<bool, 7>;
// The filter rule for an icon of kind k and state s.
bool passesFilter(const FilterButtons &down, int k, int s);

} // namespace statecode

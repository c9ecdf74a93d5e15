/*
 * Builds the detail dialog's DetailContent for one device row: the two outlet grids, the header
 * panels, the outlet pictures and names, the temperature values and the coloured power and
 * judgement cells. The constructor writes the fixed headings and row numbers once through
 * Outletst. refresh() then runs Ol1_output, temp_output and TmpPngrefh in that order and fills the
 * remaining fields. The order matters because TmpPngSt, reached from temp_output, writes cells 2
 * to 7 of temperature outlets' olGrid lines (overwriting the ping values Ol1_output put in 3 to 7)
 * and reads the limits temp_output has just stored. TmpPngrefh can also run alone to repaint only
 * the coloured cells.
 */
#include "presenters/detailsheet.h"

#include "data/devicetables.h"
#include "data/texthelpers.h"

#include <algorithm>

namespace {

const QString Degrees = QStringLiteral("℃");

const QColor PaleGreen(160, 255, 160);
const QColor PaleYellow(255, 255, 160);
const QColor PaleRed(255, 160, 160);
const QColor PowerOff(224, 224, 224);

} // namespace

DetailSheet::DetailSheet(const DeviceTables &tables, StateCode stateCode)
    : m_tables(tables), m_stateCode(std::move(stateCode)) {
    // Headings and row numbers are written only here. Ol1_output clears each line from column 1
    // on, so column 0 keeps its number.
    Outletst();
}

void DetailSheet::Outletst() {
    static const std::array<QString, DetailContent::OlGridColumns> olHeaders{
        QStringLiteral("No."),           QStringLiteral("電源"),            QStringLiteral("判定/温度判断"),
        QStringLiteral("送信数/動作設定"), QStringLiteral("無応答/警報温度"), QStringLiteral("対象数/注意温度"),
        QStringLiteral("動作/Hys温度"),    QStringLiteral("実行数/現在温度")};
    m_content.olGrid[0] = olHeaders;
    m_content.olGrid2[0][0] = QStringLiteral("No.");
    // olGrid2 holds two columns per target address: address a's state is in column 2a + 1 and its
    // no-response count in 2a + 2. For example, address 0 uses columns 1 and 2, and address 1 uses
    // 3 and 4.
    for (int a = 0; a < DetailContent::Addresses; ++a) {
        m_content.olGrid2[0][2 * a + 1] = QStringLiteral("状態");
        m_content.olGrid2[0][2 * a + 2] = QStringLiteral("無応答数");
    }
    for (int r = 1; r < DetailContent::GridRows; ++r) {
        m_content.olGrid[r][0] = QString::number(r);
        m_content.olGrid2[r][0] = QString::number(r);
    }
}

void DetailSheet::refresh(int row) {
    Ol1_output(row);
    temp_output(row);
    TmpPngrefh(row);
    m_content.label26 = column(row, DeviceColumn::DeviceInfo);
    // The temperature tab is shown only when TempEnabled is a number above 0.
    m_content.temperatureTab = decimalOr(field(row, RecordField::TempEnabled), 0) > 0;
}

void DetailSheet::Ol1_output(int row) {
    DetailContent &c = m_content;
    for (int r = 1; r < DetailContent::GridRows; ++r) {
        // Every line from row 1 on is cleared except its number, so values left by a previous
        // device with more outlets do not remain.
        std::fill(c.olGrid[r].begin() + 1, c.olGrid[r].end(), QString());
        std::fill(c.olGrid2[r].begin() + 1, c.olGrid2[r].end(), QString());
    }

    const QString counts = column(row, DeviceColumn::OutletPingCount);
    // An absent or non-numeric count defaults to 1 for both n and m. n is also the stride of the
    // IpNoResp list, and m is clamped to the address columns olGrid2 has.
    const int n = decimalOr(CsvField(counts, 1), 1);
    const int m = std::clamp(decimalOr(CsvField(counts, 2), 1), 0, int(DetailContent::Addresses));
    const int rows = outletRows(row);
    c.visibleOutlets = rows;

    c.datePanel = field(row, RecordField::RxDate) + QLatin1Char(' ') + field(row, RecordField::RxTime);
    c.namePanel = column(row, DeviceColumn::DeviceName);
    c.memoPanel = column(row, DeviceColumn::MemoText);
    c.ipaddrPanel = field(row, RecordField::RxIp);

    // A MAC beginning with FF:FF:FF comes from the older datagram form and carries a terminal ID.
    const QString mac = field(row, RecordField::RxMac);
    if (mac.left(8) == QLatin1String("FF:FF:FF")) {
        c.label7 = QStringLiteral("ターミナルID");
        c.macAddrPanel = ZeroPad(HexToInt(mac.mid(12, 2) + mac.mid(15, 2)), 3);
    } else {
        c.label7 = QStringLiteral("MACアドレス");
        c.macAddrPanel = mac;
    }

    const auto word = [&](int recordField, int entry) { return wordListEntry(field(row, recordField), entry); };
    const auto hexText = [&](int recordField, int entry) {
        return QString::number(HexToInt(word(recordField, entry)));
    };
    for (int o = 1; o <= rows; ++o) {
        auto &line = c.olGrid[o];
        line[3] = hexText(RecordField::PingSendCount, o);
        line[4] = hexText(RecordField::PingNoRespLimit, o);
        line[5] = hexText(RecordField::PingTargetCount, o);
        line[6] = pingActionText(HexToInt(word(RecordField::PingAction, o)));
        line[7] = hexText(RecordField::PingExecCount, o);

        const int action = HexToInt(word(RecordField::PingAction, o));
        const int limit = HexToInt(word(RecordField::PingNoRespLimit, o));
        for (int a = 0; a < m; ++a) {
            // The IpNoResp list runs address by address, n entries each. With n = 4, outlet 2 of
            // address 1 is entry 1 × 4 + 2 = 6. An empty entry ends the addresses for this outlet.
            const QString entry = word(RecordField::IpNoResp, a * n + o);
            if (entry.isEmpty())
                break;
            const int v = HexToInt(entry);
            QString state;
            // The state and the second count are set only when the outlet's ping action is above
            // 0. Otherwise the state cell is written empty and the count cell keeps the clear from
            // the top. A count equal to the no-response limit reads as 異常, and any other non-zero
            // count reads as 注意.
            if (action > 0) {
                state = v == 0 ? QStringLiteral("正常") : v == limit ? QStringLiteral("異常") : QStringLiteral("注意");
                c.olGrid2[o][2 * a + 2] = hexText(RecordField::IpNoResp2, a * n + o);
            }
            c.olGrid2[o][2 * a + 1] = state;
        }
    }

    const QString names = column(row, DeviceColumn::OutletNames);
    for (int o = 1; o <= DetailContent::Outlets; ++o) {
        const QString power = word(RecordField::OutletPower, o);
        // All Outlets slots are written, those past the visible rows with -1 and empty names, so a
        // smaller device clears what a larger one left.
        const bool shown = o <= rows;
        // Only 1 and 0 have a picture; any other value is not shown as on or off.
        const int v = power.isEmpty() ? -1 : HexToInt(power);
        c.outletPictures[o - 1] = shown && (v == 0 || v == 1) ? v : -1;
        c.outletNames[o - 1] = shown ? CsvField(names, o) : QString();
    }
}

void DetailSheet::temp_output(int row) {
    DetailContent &c = m_content;
    c.tempLabel = field(row, RecordField::Temperature);
    c.upperAlarm = field(row, RecordField::UpperAlarm);
    c.upperCaution = field(row, RecordField::UpperCaution);
    c.upperHys = field(row, RecordField::UpperHys);
    c.lowerAlarm = field(row, RecordField::LowerAlarm);
    c.lowerCaution = field(row, RecordField::LowerCaution);
    c.lowerHys = field(row, RecordField::LowerHys);
    c.settingTexts.fill(QString());

    // A missing or non-numeric Status reads as 99, which TempStatusImg maps to 未測定. Any unlisted
    // value falls to the default, 正常.
    const PaintedCell state = TempStatusImg(decimalOr(field(row, RecordField::Status), 99));
    c.alamPanelText = state.text;
    c.alamPanelColour = state.colour;

    const int rows = outletRows(row);
    for (int t = 0; t < rows; ++t) {
        const int w = temperatureAction(row, t);
        c.settingTexts[t] = temperatureSettingText(w, t);
        // Only actions 1 to 4 get setting text and their grid line rewritten. Other outlets keep
        // the ping values from Ol1_output.
        if (w >= 1 && w <= 4)
            TmpPngSt(row, t);
    }
}

void DetailSheet::TmpPngSt(int row, int t) {
    if (t < 0 || t >= DetailContent::Outlets)
        return;
    const int w = temperatureAction(row, t);
    if (w < 1 || w > 4)
        return;
    DetailContent &c = m_content;
    auto &line = c.olGrid[t + 1];
    // w encodes the side and the switching: 1 is upper/ON, 2 is lower/ON, 3 is upper/OFF and 4 is
    // lower/OFF.
    const bool upper = w == 1 || w == 3;
    const bool on = w == 1 || w == 2;
    line[2] = QStringLiteral("正常");
    line[3] = (upper ? QStringLiteral("上限") : QStringLiteral("下限")) + (on ? QStringLiteral("ON") : QStringLiteral("OFF"));
    // The limits and the temperature come from m_content, so temp_output must have stored them
    // before this runs.
    line[4] = (upper ? c.upperAlarm : c.lowerAlarm) + Degrees;
    line[5] = (upper ? c.upperCaution : c.lowerCaution) + Degrees;
    line[6] = (upper ? c.upperHys : c.lowerHys) + Degrees;
    line[7] = c.tempLabel + Degrees;
}

void DetailSheet::TmpPngrefh(int row) {
    DetailContent &c = m_content;
    // Both arrays are reset in full, so outlets past the row count end with default PaintedCells.
    c.powerCells.fill(PaintedCell{});
    c.judgementCells.fill(PaintedCell{});
    const int rows = outletRows(row);
    const QString powers = field(row, RecordField::PingPower);
    const QString verdicts = field(row, RecordField::PingJudge);
    const int actionStatus = decimalOr(field(row, RecordField::ActionStatus), 0);
    for (int o = 1; o <= rows; ++o) {
        const bool on = decimalOr(wordListEntry(powers, o), 0) != 0;
        c.powerCells[o - 1] = on ? PaintedCell{QStringLiteral("ON"), PaleGreen} : PaintedCell{QStringLiteral("OFF"), PowerOff};

        PaintedCell judgement{QString(), QColor(Qt::white)};
        const QString code = m_stateCode ? m_stateCode(row, o) : QString();
        // The state code's first character picks the rule and its second gives the state. For a
        // code "21", kind is '2' and state is '1'. An empty or one-character code leaves a white
        // empty cell.
        const QChar kind = code.isEmpty() ? QChar() : code.at(0);
        const QChar state = code.size() < 2 ? QChar() : code.at(1);
        if (kind == QLatin1Char('1')) {
            // For kind '1' the text comes from the row's PingJudge list, not from the code's
            // second character. A verdict outside 0 to 3 leaves a white empty cell.
            switch (decimalOr(wordListEntry(verdicts, o), 0)) {
            case 0: judgement = {QStringLiteral("正常"), PaleGreen}; break;
            case 1: judgement = {QStringLiteral("注意"), PaleYellow}; break;
            case 2: judgement = {QStringLiteral("異常"), PaleRed}; break;
            case 3: judgement = {QStringLiteral("回復中"), PaleYellow}; break;
            default: break;
            }
        } else if (kind == QLatin1Char('2')) {
            if (state == QLatin1Char('0'))
                judgement = {QStringLiteral("正常"), PaleGreen};
            else if (state == QLatin1Char('1'))
                judgement = {QStringLiteral("注意"), PaleYellow};
            else if (state == QLatin1Char('2'))
                judgement = {QStringLiteral("警報"), PaleRed};
            // While ActionStatus is above 0, any kind-2 outlet not in state '0' shows 実行中 but
            // keeps its state's colour. A state outside '0' to '2' therefore gets that text on
            // white.
            if (state != QLatin1Char('0') && actionStatus > 0)
                judgement.text = QStringLiteral("実行中");
        }
        c.judgementCells[o - 1] = judgement;
    }
}

PaintedCell DetailSheet::TempStatusImg(int status) {
    switch (status) {
    case 1: return {QStringLiteral("上限注意"), QColor(Qt::yellow)};
    case 2: return {QStringLiteral("上限警報"), QColor(Qt::red)};
    case 3: return {QStringLiteral("下限注意"), QColor(Qt::yellow)};
    case 4: return {QStringLiteral("下限警報"), QColor(Qt::red)};
    case 99: return {QStringLiteral("未測定"), QColor(192, 192, 192)};
    default: return {QStringLiteral("正常"), QColor(0, 255, 0)};
    }
}

QString DetailSheet::pingActionText(int action) {
    switch (action) {
    case 0: return QStringLiteral("無動作");
    case 1: return QStringLiteral("ログのみ");
    case 2: return QStringLiteral("リブート");
    case 9: return QStringLiteral("不明");
    default: return {};
    }
}

// Example: w = 3, an upper alarm of "40" and t = 0 give "温度が40℃以上になった場合、アウトレット1をOFF". The outlet
// number shown is t + 1.
QString DetailSheet::temperatureSettingText(int w, int t) const {
    if (w < 1 || w > 4)
        return {};
    const bool upper = w == 1 || w == 3;
    const bool on = w == 1 || w == 2;
    return QStringLiteral("温度が") + (upper ? m_content.upperAlarm : m_content.lowerAlarm) +
           (upper ? QStringLiteral("℃以上になった場合、") : QStringLiteral("℃以下になった場合、")) +
           QStringLiteral("アウトレット") + QString::number(t + 1) + (on ? QStringLiteral("をON") : QStringLiteral("をOFF"));
}

QString DetailSheet::field(int row, int recordField) const {
    return column(row, DeviceTables::StatusBase + recordField);
}

// Rows outside the devices (the header row of column numbers included) read as empty.
QString DetailSheet::column(int row, int column) const {
    if (row < 1 || row > DeviceTables::MaxDevices)
        return {};
    return m_tables.StringGrid1.cell(column, row);
}

int DetailSheet::outletRows(int row) const {
    // A missing count shows one outlet, not zero, and the result is clamped to the Outlets slots.
    const int n = decimalOr(CsvField(column(row, DeviceColumn::OutletPingCount), 1), 1);
    return std::clamp(n, 0, int(DetailContent::Outlets));
}

int DetailSheet::temperatureAction(int row, int t) const {
    // Outlet t is read at entry t + 1 of TempActionList. A missing or non-numeric entry gives 0,
    // which no temperature rule acts on.
    return decimalOr(byteListEntry(field(row, RecordField::TempActionList), t + 1), 0);
}

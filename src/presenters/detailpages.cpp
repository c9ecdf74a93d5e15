/*
 * Builds the text of the detail grid's pages from one device row of StringGrid1, one DetailPage
 * per page name. TreeDataState checks the row and dispatches to a page builder. Each builder reads
 * raw columns or record fields (a record field is a column offset by DeviceTables::StatusBase),
 * writes headings into row 0 and writes one line per item below. Outlet state codes and notes come
 * through the injected callbacks, so the pages hold no link to the evaluator or the station.
 * DetailGridSource::of wires those callbacks and the current date from a Station.
 */
#include "presenters/detailpages.h"

#include "data/devicetables.h"
#include "data/texthelpers.h"
#include "evaluation/evaluator.h"
#include "evaluation/logpaths.h"
#include "platform/clock.h"
#include "presenters/acknowledgementrequest.h"
#include "station/station.h"

#include <QHash>

namespace {

const QString Celsius = QStringLiteral("℃");

// Lines of a name/value page, written from row 1 down.
struct Line {
    // Points at a UTF-16 literal that is converted to a QString only when fillNameValue writes the
    // line.
    const char16_t *name;
    QString value;
};

// Headings go into row 0 from column 0. Each Line then takes one row from row 1 on, with the name
// in column 1 and the value in column 2, leaving column 0 empty. Lines past row 29 are dropped by
// setCell.
void fillNameValue(DetailPage &page, const QStringList &headings, const QList<Line> &lines) {
    for (int c = 0; c < headings.size(); ++c)
        page.setCell(c, 0, headings[c]);
    int row = 1;
    for (const Line &line : lines) {
        page.setCell(1, row, QString::fromUtf16(line.name));
        page.setCell(2, row, line.value);
        ++row;
    }
}

} // namespace

// Cells are stored row by row: column 2 of row 3 is at index 3 × 5 + 2 = 17. Out-of-range reads
// return a function-static empty string, so the returned reference is always valid.
const QString &DetailPage::cell(int column, int row) const {
    static const QString empty;
    if (column < 0 || column >= ColumnCount || row < 0 || row >= RowCount)
        return empty;
    return m_cells[size_t(row * ColumnCount + column)];
}

void DetailPage::setCell(int column, int row, const QString &text) {
    if (column < 0 || column >= ColumnCount || row < 0 || row >= RowCount)
        return;
    m_cells[size_t(row * ColumnCount + column)] = text;
}

void DetailPage::clear() {
    for (QString &text : m_cells)
        text.clear();
}

bool DetailPage::isEmpty() const {
    for (const QString &text : m_cells) {
        if (!text.isEmpty())
            return false;
    }
    return true;
}

// Column 1 turns green only for the exact text "ON", so "OFF" stays normal. Column 2 looks up the
// whole word, and words not in the table, such as "電源OFF" or "回復中", keep the normal colour.
DetailColour DetailPage::colourOf(int column, const QString &text) {
    if (column == 1)
        return text == QLatin1String("ON") ? DetailColour::Green : DetailColour::Normal;
    if (column != 2)
        return DetailColour::Normal;
    static const QHash<QString, DetailColour> words{
        {QStringLiteral("電源ON"), DetailColour::Green}, {QStringLiteral("正常"), DetailColour::Green},
        {QStringLiteral("TimeOut"), DetailColour::Blue}, {QStringLiteral("不明"), DetailColour::Blue},
        {QStringLiteral("注意"), DetailColour::Olive},   {QStringLiteral("警報"), DetailColour::Red},
        {QStringLiteral("異常"), DetailColour::Red},
    };
    return words.value(text, DetailColour::Normal);
}

DetailPages::DetailPages(const DeviceTables &tables, StateCode stateCode, OutletNote outletNote)
    : m_tables(tables), m_stateCode(std::move(stateCode)), m_outletNote(std::move(outletNote)) {}

// Because a non-number counts as 0, an empty or non-numeric entry reads as "電源状態" in Kind mode and
// as "OFF" in Power mode. In Kind mode, numbers above 2 or below 0 give empty text.
QString DetailPages::OutletSettingText(const QString &text, SettingMode mode) {
    const int value = decimalOr(text, 0);
    if (mode == SettingMode::Power)
        return value != 0 ? QStringLiteral("ON") : QStringLiteral("OFF");
    switch (value) {
    case 0:
        return QStringLiteral("電源状態");
    case 1:
        return QStringLiteral("PING監視");
    case 2:
        return QStringLiteral("温度監視");
    default:
        return {};
    }
}

// Codes are looked up whole, as two-character text. Any code not listed, the empty code included,
// gives an empty word.
QString DetailPages::stateWord(const QString &code) {
    static const QHash<QString, QString> words{
        {QStringLiteral("00"), QStringLiteral("電源OFF")}, {QStringLiteral("01"), QStringLiteral("電源ON")},
        {QStringLiteral("08"), QStringLiteral("TimeOut")}, {QStringLiteral("09"), QStringLiteral("不明")},
        {QStringLiteral("10"), QStringLiteral("正常")},    {QStringLiteral("11"), QStringLiteral("注意")},
        {QStringLiteral("12"), QStringLiteral("異常")},    {QStringLiteral("13"), QStringLiteral("回復中")},
        {QStringLiteral("18"), QStringLiteral("TimeOut")}, {QStringLiteral("19"), QStringLiteral("不明")},
        {QStringLiteral("20"), QStringLiteral("正常")},    {QStringLiteral("21"), QStringLiteral("注意")},
        {QStringLiteral("22"), QStringLiteral("警報")},    {QStringLiteral("28"), QStringLiteral("TimeOut")},
        {QStringLiteral("29"), QStringLiteral("不明")},
    };
    return words.value(code);
}

// Rows outside 1 to MaxDevices return a page with every cell empty, whatever the page name.
DetailPage DetailPages::TreeDataState(int row, DetailPageName pageName, const QDate &today) const {
    DetailPage page;
    if (row < 1 || row > DeviceTables::MaxDevices)
        return page;
    switch (pageName) {
    case DetailPageName::Network:
        networkPage(page, row);
        break;
    case DetailPageName::Temperature:
        temperaturePage(page, row);
        break;
    case DetailPageName::State:
        statePage(page, row);
        break;
    case DetailPageName::Outlets:
        outletPage(page, row);
        break;
    case DetailPageName::Settings:
        settingsPage(page, row);
        break;
    case DetailPageName::Log:
        logPage(page, row, today);
        break;
    case DetailPageName::Memo:
        memoPage(page, row);
        break;
    }
    return page;
}

int DetailPages::outletCount(int row) const {
    // A datagram may claim more outlets than the grid has lines; the rest would not show anyway.
    return qBound(0, decimalOr(field(row, RecordField::OutletCount), 0), DetailPage::RowCount - 1);
}

QString DetailPages::field(int row, int recordField) const {
    return column(row, DeviceTables::StatusBase + recordField);
}

QString DetailPages::column(int row, int column) const {
    return m_tables.StringGrid1.cell(column, row);
}

void DetailPages::networkPage(DetailPage &page, int row) const {
    const QString mac = column(row, DeviceColumn::MacAddress);
    Line identity{u"MACアドレス", mac};
    // Example: "FF:FF:FF:00:00:07" takes mid(12, 2) = "00" and mid(15, 2) = "07", joins them to
    // "0007" and shows the value 7 padded as "007".
    if (mac.left(8) == QLatin1String("FF:FF:FF")) {
        // Terminals carry their number in the last two octets of a made-up MAC address.
        identity = {u"ターミナルID", ZeroPad(HexToInt(mac.mid(12, 2) + mac.mid(15, 2)), 3)};
    }
    // The connection setting is CSV text. Its fields 1, 2 and 3 are shown as the method, the
    // address and the port.
    const QString connect = column(row, DeviceColumn::ConnectSetting);
    fillNameValue(
        page, {QString(), QStringLiteral("名"), QStringLiteral("値")},
        {
            {u"更新日時", field(row, RecordField::RxDate) + QLatin1Char(' ') + field(row, RecordField::RxTime)},
            identity,
            {u"IPアドレス", column(row, DeviceColumn::IpAddress)},
            {u"接続方式", CsvField(connect, 1)},
            {u"接続IPアドレス", CsvField(connect, 2)},
            {u"接続PORT", CsvField(connect, 3)},
        });
}

void DetailPages::temperaturePage(DetailPage &page, int row) const {
    const QString temperature = field(row, RecordField::Temperature);
    // Limits get the degree sign only when the upper alarm field is non-empty, so a device with no
    // limits shows empty values rather than a bare "℃". The current temperature gets the sign
    // whenever it is non-empty.
    const QString unit = field(row, RecordField::UpperAlarm).isEmpty() ? QString() : Celsius;
    const auto limit = [&](int recordField) { return field(row, recordField) + unit; };
    fillNameValue(page, {QString(), QStringLiteral("名"), QStringLiteral("値")},
                  {
                      {u"現在温度", temperature.isEmpty() ? QString() : temperature + Celsius},
                      {u"上限警報", limit(RecordField::UpperAlarm)},
                      {u"上限注意", limit(RecordField::UpperCaution)},
                      {u"上限Hys", limit(RecordField::UpperHys)},
                      {u"下限警報", limit(RecordField::LowerAlarm)},
                      {u"下限注意", limit(RecordField::LowerCaution)},
                      {u"下限Hys", limit(RecordField::LowerHys)},
                      {u"UpperOff", field(row, RecordField::UpperOff)},
                      {u"LowerOff", field(row, RecordField::LowerOff)},
                      {u"Status", field(row, RecordField::Status)},
                      {u"ActionStatus", field(row, RecordField::ActionStatus)},
                      {u"TempEnabled", field(row, RecordField::TempEnabled)},
                      {u"TestMode", field(row, RecordField::TestMode)},
                      {u"TestSimMode", field(row, RecordField::TestSimMode)},
                  });
}

void DetailPages::statePage(DetailPage &page, int row) const {
    page.setCell(0, 0, QStringLiteral("No"));
    page.setCell(1, 0, QStringLiteral("設定内容"));
    page.setCell(2, 0, QStringLiteral("状態"));
    const QString kinds = column(row, DeviceColumn::MonitorKinds);
    const int n = outletCount(row);
    for (int r = 1; r <= n; ++r) {
        page.setCell(0, r, QString::number(r));
        // MonitorKinds holds one character per outlet, with outlet r at character r − 1. A missing
        // character gives the kind for 0.
        page.setCell(1, r, OutletSettingText(kinds.mid(r - 1, 1), SettingMode::Kind));
        // Without a state-code callback, every outlet's state word is empty.
        page.setCell(2, r, stateWord(m_stateCode ? m_stateCode(row, r) : QString()));
        const QString note = m_outletNote ? m_outletNote(row, r) : QString();
        // The column 3 heading is written the first time any outlet has a note, so a page with no
        // notes leaves that column entirely empty.
        if (!note.isEmpty()) {
            page.setCell(3, 0, QStringLiteral("確認・メンテナンス"));
            page.setCell(3, r, note);
        }
    }
}

void DetailPages::outletPage(DetailPage &page, int row) const {
    page.setCell(0, 0, QStringLiteral("No"));
    page.setCell(1, 0, QStringLiteral("電源状態"));
    page.setCell(2, 0, QStringLiteral("アウトレット名称"));
    const QString power = field(row, RecordField::PingPower);
    const QString names = column(row, DeviceColumn::OutletNames);
    const int n = outletCount(row);
    for (int r = 1; r <= n; ++r) {
        page.setCell(0, r, QString::number(r));
        // Each line takes the r-th entry of the row's ping-power list and the r-th field of its
        // outlet-name CSV.
        page.setCell(1, r, OutletSettingText(wordListEntry(power, r), SettingMode::Power));
        page.setCell(2, r, CsvField(names, r));
    }
}

void DetailPages::settingsPage(DetailPage &page, int row) const {
    // OutletPingCount is CSV text. Its fields 1 and 2 are shown as stored and are not checked
    // against outletCount().
    const QString outletPing = column(row, DeviceColumn::OutletPingCount);
    fillNameValue(page, {QStringLiteral("No"), QStringLiteral("名"), QStringLiteral("値")},
                  {
                      {u"ID番号", QStringLiteral("ID") + ZeroPad(row, 3)},
                      {u"機器名称", column(row, DeviceColumn::DeviceName)},
                      {u"グループ名", column(row, DeviceColumn::GroupText)},
                      {u"アウトレット数", CsvField(outletPing, 1)},
                      {u"PING監視数", CsvField(outletPing, 2)},
                      {u"前回受信時間", column(row, DeviceColumn::PrevReceived)},
                  });
}

void DetailPages::logPage(DetailPage &page, int row, const QDate &today) const {
    page.setCell(0, 0, QStringLiteral("No"));
    page.setCell(1, 0, QStringLiteral("記録"));
    page.setCell(2, 0, QStringLiteral("ファイル名"));
    const QString flags = column(row, DeviceColumn::LogFlags);
    const int n = outletCount(row);
    for (int r = 1; r <= n; ++r) {
        page.setCell(0, r, QString::number(r));
        // The flag is read per outlet from LogFlags. A disabled outlet still gets its file name in
        // column 2.
        page.setCell(1, r, flagAt(flags, r) ? QStringLiteral("有効") : QStringLiteral("無効"));
        // The same name the CSV log writes to today, whether or not the outlet is logged.
        page.setCell(2, r, csvLogFileName(row, r, today));
    }
}

void DetailPages::memoPage(DetailPage &page, int row) const {
    // The memo fills a single cell, column 2 of row 1, and no other heading is written.
    page.setCell(2, 0, QStringLiteral("メモ内容"));
    page.setCell(2, 1, column(row, DeviceColumn::MemoText));
}

// The callbacks hold references to the station and its evaluator, so the returned source is usable
// only while the station lives. today reads the station's clock on each call, not once at
// creation.
DetailGridSource DetailGridSource::of(Station &station) {
    return {
        DetailPages(
            station.tables(),
            [&evaluator = station.evaluator()](int row, int outlet) { return evaluator.OutletStateCode(row, outlet); },
            [&station](int row, int outlet) { return acknowledging::outletNote(station, row, outlet); }),
        [&station] { return station.clock().now().date(); }};
}

#pragma once

#include "models/detailpagename.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

class DeviceTables;
class Station;

// The colour a state word is drawn in by the detail grid.
enum class DetailColour { Normal, Green, Blue, Olive, Red };

// One filled page of the detail grid `StringGrid2`: 5 columns by 30 rows of text; row 0 holds the
// page's headings, column 0 the running numbers.
class DetailPage final {
public:
    static constexpr int ColumnCount = 5;
    static constexpr int RowCount = 30;

    // Empty text outside the grid.
    const QString &cell(int column, int row) const;
    // Writes outside the grid are ignored.
    void setCell(int column, int row, const QString &text);
    void clear();
    bool isEmpty() const;
    // The colour of the cell's text (`StringGrid2DrawCell`).
    DetailColour colour(int column, int row) const { return colourOf(column, cell(column, row)); }

    // The colour rule of the state words: in column 2 by the whole text, in column 1 only "ON";
    // every other column keeps the normal colour.
    static DetailColour colourOf(int column, const QString &text);

    bool operator==(const DetailPage &) const = default;

private:
    std::array<QString, ColumnCount * RowCount> m_cells;
};

// The contents of the detail grid's pages for one device row, read from the device table as a
// snapshot. Knows nothing of widgets.
class DetailPages final {
public:
    // `OutletStateCode`(row, outlet) of the evaluation.
    using StateCode = std::function<QString(int row, int outlet)>;
    // What the state page adds to an outlet in its fourth column (acknowledged, in maintenance);
    // empty for none. The column and its heading appear only on a page with a note.
    using OutletNote = std::function<QString(int row, int outlet)>;

    enum class SettingMode { Power, Kind };

    DetailPages(const DeviceTables &tables, StateCode stateCode, OutletNote outletNote = {});

    // The page of the device in the given row. `today` names the day's CSV log files.
    DetailPage TreeDataState(int row, DetailPageName pageName, const QDate &today) const;

    // An outlet setting as words: power "ON"/"OFF"; kind "電源状態", "PING監視", "温度監視" or empty.
    // A text that is no number counts as 0.
    static QString OutletSettingText(const QString &text, SettingMode mode);
    // The word the state page shows for a state code; empty for an unknown code.
    static QString stateWord(const QString &code);

private:
    // The row's outlet count from its last datagram; 0 when it has none.
    int outletCount(int row) const;
    QString field(int row, int recordField) const;
    QString column(int row, int column) const;

    void networkPage(DetailPage &page, int row) const;
    void temperaturePage(DetailPage &page, int row) const;
    void statePage(DetailPage &page, int row) const;
    void outletPage(DetailPage &page, int row) const;
    void settingsPage(DetailPage &page, int row) const;
    void logPage(DetailPage &page, int row, const QDate &today) const;
    void memoPage(DetailPage &page, int row) const;

    const DeviceTables &m_tables;
    StateCode m_stateCode;
    OutletNote m_outletNote;
};

// What the main window's detail grid reads: the pages of the station's devices, each outlet's
// state from the station's evaluation, and the station's day, which names the day's logs.
struct DetailGridSource {
    DetailPages pages;
    std::function<QDate()> today;

    static DetailGridSource of(Station &station);
};

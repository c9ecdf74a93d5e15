#pragma once

#include <QColor>
#include <QString>

#include <array>
#include <functional>

class DeviceTables;

// A painted cell of the detail dialog's outlet grid: a filled rectangle with black text over the
// "電源" and "判定/温度判断" cells. An invalid colour means nothing is painted there.
struct PaintedCell {
    QString text;
    QColor colour;

    bool operator==(const PaintedCell &) const = default;
};

// Everything the detail dialog "詳細情報" shows for one device row, as texts and colours.
struct DetailContent {
    static constexpr int Outlets = 8;
    static constexpr int GridRows = 9;       // header row and outlets 1..8
    static constexpr int OlGridColumns = 8;  // `OlGrid`
    static constexpr int OlGrid2Columns = 9; // `OlGrid2`: number, then state and count per address
    static constexpr int Addresses = 4;

    // Header panels.
    QString namePanel; // "機器名称"
    QString memoPanel; // "メモ"
    QString datePanel; // "更新時間"

    // Tab "基本情報".
    QString ipaddrPanel;
    QString label7; // "MACアドレス" or "ターミナルID"
    QString macAddrPanel;
    int visibleOutlets = 0; // outlet rows 1..visibleOutlets are shown
    std::array<QString, Outlets> outletNames;
    // 1 the ON picture, 0 the OFF picture, -1 no picture.
    std::array<int, Outlets> outletPictures{-1, -1, -1, -1, -1, -1, -1, -1};
    QString label26; // information line

    // Tabs "死活状態" and "応答状態": texts by [row][column].
    std::array<std::array<QString, OlGridColumns>, GridRows> olGrid;
    std::array<std::array<QString, OlGrid2Columns>, GridRows> olGrid2;
    // The painted power and judgement columns of `OlGrid`, by outlet.
    std::array<PaintedCell, Outlets> powerCells;
    std::array<PaintedCell, Outlets> judgementCells;

    // Tab "温度情報".
    bool temperatureTab = false;
    QString tempLabel;
    QString upperAlarm, upperCaution, upperHys, lowerAlarm, lowerCaution, lowerHys;
    std::array<QString, Outlets> settingTexts; // "設定内容" rows 1..8
    QString alamPanelText;
    QColor alamPanelColour;

    bool operator==(const DetailContent &) const = default;
};

// Fills the detail dialog's content from the device table, knowing nothing of widgets. The
// operations keep the dialog's own names: the grid headers `Outletst`, the outlet part
// `Ol1_output`, the temperature part `temp_output` with its grid rows `TmpPngSt`, and the
// painted columns `TmpPngrefh`.
class DetailSheet final {
public:
    // `OutletStateCode`(row, outlet) of the evaluation.
    using StateCode = std::function<QString(int row, int outlet)>;

    DetailSheet(const DeviceTables &tables, StateCode stateCode);

    const DetailContent &content() const { return m_content; }

    // Everything a notification of the device changes: Ol1_output, temp_output and TmpPngrefh,
    // plus the information line and whether the temperature tab is offered.
    void refresh(int row);

    void Outletst();
    void Ol1_output(int row);
    void temp_output(int row);
    void TmpPngSt(int row, int t);
    void TmpPngrefh(int row);

    // The temperature state panel's text and colour for a status value.
    static PaintedCell TempStatusImg(int status);
    // The "動作" text of a PING action value; empty for an unknown one.
    static QString pingActionText(int action);
    // The "設定内容" text of a temperature action w of outlet t + 1; empty unless w is 1 to 4.
    QString temperatureSettingText(int w, int t) const;

private:
    QString field(int row, int recordField) const;
    QString column(int row, int column) const;
    // Outlet count n of the device's configuration, limited to the grid's eight rows.
    int outletRows(int row) const;
    int temperatureAction(int row, int t) const;

    const DeviceTables &m_tables;
    StateCode m_stateCode;
    DetailContent m_content;
};

#pragma once

#include "presenters/detailsheet.h"

#include <QObject>

class Station;

// What the detail dialog "詳細情報" holds and does, without widgets: the device row it follows,
// the content last built for a row, and whether a refresh waits for the dialog to open. "詳細",
// "接続" and "編集" on a device choose the row; the content follows it from the row's next record
// on, and "詳細" builds it at once. While the dialog is closed a record of its row only marks the
// content stale, so a reception costs it nothing.
class DetailDialogPresenter final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DetailDialogPresenter)

public:
    explicit DetailDialogPresenter(Station &station, QObject *parent = nullptr);

    // The device row followed (0 none).
    int row() const { return m_row; }
    // The row the content was last built for; it stays until the next refresh, even when another
    // row has been chosen meanwhile.
    int shownRow() const { return m_shownRow; }
    const DetailContent &content() const { return m_sheet.content(); }
    // Per outlet of the shown row: acknowledged (who, when, why) and in maintenance, or empty.
    const std::array<QString, DetailContent::Outlets> &outletNotes() const { return m_outletNotes; }
    bool refreshPending() const { return m_refreshPending; }

    // The dialog opened (a pending refresh is done now) or closed.
    void setOpen(bool open);
    bool isOpen() const { return m_open; }

    // "詳細(&S)": the row is followed and its content built now.
    void showRow(int row);
    // Brings the painted power and judgement columns up to the shown device's present state (a
    // temperature outlet that fell silent stops showing its last verdict); true when they changed.
    // Nothing is done while a refresh is pending: the columns stay with the rest of the content.
    bool followPaintedColumns();

public slots:
    // "詳細", "接続" or "編集" chose a device: its next record refreshes the content.
    void chooseRow(int row);

signals:
    // The content was built again.
    void viewChanged();
    // The station's reset command closes the open dialogs.
    void closeRequested();

private:
    void deviceRecordTaken(int row);
    void refresh();
    // Reads the outlet notes of the shown row again; true when they changed.
    bool readOutletNotes();

    Station &m_station;
    DetailSheet m_sheet;
    std::array<QString, DetailContent::Outlets> m_outletNotes;
    int m_row = 0;
    int m_shownRow = 0;
    bool m_open = false;
    bool m_refreshPending = false;
};

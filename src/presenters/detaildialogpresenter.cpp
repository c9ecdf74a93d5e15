/*
 * Keeps the detail dialog's DetailSheet in step with one chosen device row. A record of the chosen
 * row triggers refresh(), which copies m_row to m_shownRow, rebuilds the sheet and re-reads the
 * outlet notes. While the dialog is closed, such a record only sets m_refreshPending, and
 * setOpen(true) then performs the deferred refresh. Acknowledgement and maintenance changes
 * re-read just the notes, and they announce a view change only when the notes differ.
 */
#include "presenters/detaildialogpresenter.h"

#include "evaluation/evaluator.h"
#include "presenters/acknowledgementrequest.h"
#include "reception/receptionhandler.h"
#include "station/acknowledgements.h"
#include "station/maintenanceschedule.h"
#include "station/station.h"

DetailDialogPresenter::DetailDialogPresenter(Station &station, QObject *parent)
    : QObject(parent), m_station(station), m_sheet(station.tables(), [&evaluator = station.evaluator()](int row, int outlet) {
          return evaluator.OutletStateCode(row, outlet);
      }) {
    connect(&station.reception(), &ReceptionHandler::deviceRecordTaken, this,
            &DetailDialogPresenter::deviceRecordTaken);
    connect(&station, &Station::dialogsCloseRequested, this, &DetailDialogPresenter::closeRequested);
    const auto notesMayHaveChanged = [this] {
        // Nothing is shown for row 0, so notes are not read until a refresh has set m_shownRow.
        if (m_shownRow > 0 && readOutletNotes())
            emit viewChanged();
    };
    connect(&station.acknowledgements(), &Acknowledgements::changed, this, notesMayHaveChanged);
    connect(&station.maintenance(), &MaintenanceSchedule::changed, this, notesMayHaveChanged);
}

bool DetailDialogPresenter::readOutletNotes() {
    std::array<QString, DetailContent::Outlets> notes;
    // With no shown row the loop runs zero times, and notes stays all empty.
    for (int outlet = 1; outlet <= DetailContent::Outlets && m_shownRow > 0; ++outlet)
        notes[size_t(outlet - 1)] = acknowledging::outletNote(m_station, m_shownRow, outlet);
    // Comparing with the stored notes keeps unchanged notes from emitting viewChanged.
    if (notes == m_outletNotes)
        return false;
    m_outletNotes = notes;
    return true;
}

void DetailDialogPresenter::setOpen(bool open) {
    m_open = open;
    if (m_open && m_refreshPending)
        refresh();
}

void DetailDialogPresenter::chooseRow(int row) {
    m_row = row;
}

void DetailDialogPresenter::showRow(int row) {
    chooseRow(row);
    refresh();
}

void DetailDialogPresenter::deviceRecordTaken(int row) {
    // Records of other rows are ignored, including those of m_shownRow once another row has been
    // chosen.
    if (row != m_row)
        return;
    if (m_open)
        refresh();
    else
        m_refreshPending = true;
}

bool DetailDialogPresenter::followPaintedColumns() {
    if (m_refreshPending)
        return false;
    const DetailContent &content = m_sheet.content();
    // Copies of the cells are taken before TmpPngrefh rewrites them in place, so the comparison
    // sees the old values against the new.
    const auto power = content.powerCells;
    const auto judgement = content.judgementCells;
    m_sheet.TmpPngrefh(m_shownRow);
    return content.powerCells != power || content.judgementCells != judgement;
}

void DetailDialogPresenter::refresh() {
    m_refreshPending = false;
    m_shownRow = m_row;
    m_sheet.refresh(m_shownRow);
    readOutletNotes();
    emit viewChanged();
}

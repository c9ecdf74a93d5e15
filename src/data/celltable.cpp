/*
 * Holds a grid of texts stored row-major in one vector, index row × columns + column. Every
 * changed cell takes a new number from m_nextRevision for its row and its column, so callers can
 * tell what changed since a revision they saw. A ring of recent row writes lets rowsWrittenSince
 * list changed rows cheaply; resizing or removing rows renumbers everything and empties the ring.
 */
#include "data/celltable.h"

#include <algorithm>

CellTable::CellTable(int columnCount, int rowCount)
    : m_columns(columnCount), m_rows(rowCount), m_cells(size_t(columnCount) * size_t(rowCount)),
      m_rowRevisions(size_t(rowCount), 0), m_columnRevisions(size_t(columnCount), 0) {}

void CellTable::setRowCount(int rowCount) {
    if (rowCount < 0)
        rowCount = 0;
    m_rows = rowCount;
    // Kept cells stay in place only in row order; new cells and revisions start empty or zero
    // before all are renumbered.
    m_cells.resize(size_t(m_columns) * size_t(rowCount));
    m_rowRevisions.resize(size_t(rowCount), 0);
    // Rows past a shrink may come back as new rows; mark every row changed.
    for (quint64 &revision : m_rowRevisions)
        revision = m_nextRevision++;
    for (quint64 &revision : m_columnRevisions)
        revision = m_nextRevision++;
    forgetRowWrites();
}

const QString &CellTable::cell(int column, int row) const {
    // Out-of-range reads return a reference to one shared empty text instead of failing.
    static const QString empty;
    if (column < 0 || row < 0 || column >= m_columns || row >= m_rows)
        return empty;
    return m_cells[size_t(row) * size_t(m_columns) + size_t(column)];
}

void CellTable::setCell(int column, int row, const QString &text) {
    if (column < 0 || row < 0 || column >= m_columns || row >= m_rows)
        return;
    QString &target = m_cells[size_t(row) * size_t(m_columns) + size_t(column)];
    if (target == text)
        return;
    target = text;
    // Noted before the counter advances, so the ring entry carries the same revision as the row
    // and column.
    noteRowWrite(row);
    m_rowRevisions[size_t(row)] = m_nextRevision;
    m_columnRevisions[size_t(column)] = m_nextRevision++;
}

void CellTable::noteRowWrite(int row) {
    // Consecutive writes to the same row share one ring entry, which just takes the newest
    // revision.
    if (m_rowWriteCount > 0) {
        RowWrite &latest = m_rowWrites[(m_rowWriteCount - 1) % TrackedRowWrites];
        if (latest.row == row) {
            latest.revision = m_nextRevision;
            return;
        }
    }
    RowWrite &slot = m_rowWrites[m_rowWriteCount % TrackedRowWrites];
    // The run pushed out of the ring may have been written up to its revision.
    if (m_rowWriteCount >= TrackedRowWrites)
        m_rowWritesKnownFrom = std::max(m_rowWritesKnownFrom, slot.revision + 1);
    slot = {row, m_nextRevision};
    ++m_rowWriteCount;
}

void CellTable::forgetRowWrites() {
    m_rowWriteCount = 0;
    m_rowWritesKnownFrom = m_nextRevision;
}

bool CellTable::rowsWrittenSince(quint64 since, std::vector<int> &rows) const {
    rows.clear();
    // False tells the caller the list is incomplete and every row must be taken as changed.
    if (since < m_rowWritesKnownFrom)
        return false;
    const size_t kept = std::min(m_rowWriteCount, TrackedRowWrites);
    for (size_t k = 0; k < kept; ++k) {
        // Walks from newest to oldest and stops at the first entry older than since, listing each
        // row once.
        const RowWrite &write = m_rowWrites[(m_rowWriteCount - 1 - k) % TrackedRowWrites];
        if (write.revision < since)
            break;
        if (std::find(rows.begin(), rows.end(), write.row) == rows.end())
            rows.push_back(write.row);
    }
    return true;
}

void CellTable::clearRow(int row, int firstColumn) {
    // Goes through setCell, so only cells that were not already empty get new revisions.
    for (int column = qMax(firstColumn, 0); column < m_columns; ++column)
        setCell(column, row, QString());
}

void CellTable::removeRow(int row) {
    if (row < 0 || row >= m_rows)
        return;
    const auto first = m_cells.begin() + ptrdiff_t(row) * m_columns;
    m_cells.erase(first, first + m_columns);
    m_rowRevisions.erase(m_rowRevisions.begin() + row);
    --m_rows;
    // Rows below the removed one moved up, so each gets a new revision.
    for (int moved = row; moved < m_rows; ++moved)
        m_rowRevisions[size_t(moved)] = m_nextRevision++;
    for (quint64 &revision : m_columnRevisions)
        revision = m_nextRevision++;
    forgetRowWrites();
}

quint64 CellTable::columnRevision(int column) const {
    if (column < 0 || column >= m_columns)
        return 0;
    return m_columnRevisions[size_t(column)];
}

quint64 CellTable::rowRevision(int row) const {
    if (row < 0 || row >= m_rows)
        return 0;
    return m_rowRevisions[size_t(row)];
}

void CellTable::fillHeader() {
    // Column 0 of the header row is left as it is; the others get their numbers from 1.
    for (int column = 1; column < m_columns; ++column)
        setCell(column, 0, QString::number(column));
}

#include "data/celltable.h"

CellTable::CellTable(int columnCount, int rowCount)
    : m_columns(columnCount), m_rows(rowCount), m_cells(size_t(columnCount) * size_t(rowCount)) {}

void CellTable::setRowCount(int rowCount) {
    if (rowCount < 0)
        rowCount = 0;
    m_rows = rowCount;
    m_cells.resize(size_t(m_columns) * size_t(rowCount));
}

const QString &CellTable::cell(int column, int row) const {
    static const QString empty;
    if (column < 0 || row < 0 || column >= m_columns || row >= m_rows)
        return empty;
    return m_cells[size_t(row) * size_t(m_columns) + size_t(column)];
}

void CellTable::setCell(int column, int row, const QString &text) {
    if (column < 0 || row < 0 || column >= m_columns || row >= m_rows)
        return;
    m_cells[size_t(row) * size_t(m_columns) + size_t(column)] = text;
}

void CellTable::clearRow(int row, int firstColumn) {
    for (int column = qMax(firstColumn, 0); column < m_columns; ++column)
        setCell(column, row, QString());
}

void CellTable::removeRow(int row) {
    if (row < 0 || row >= m_rows)
        return;
    const auto first = m_cells.begin() + ptrdiff_t(row) * m_columns;
    m_cells.erase(first, first + m_columns);
    --m_rows;
}

void CellTable::fillHeader() {
    for (int column = 1; column < m_columns; ++column)
        setCell(column, 0, QString::number(column));
}

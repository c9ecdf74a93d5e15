/*
 * Adapts a CellTable to a read-only Qt table model, shifting rows by one so that table row 0
 * serves as the horizontal header. The constructor records each shown row's revision. refresh
 * first inserts or removes rows to match the table. It then compares revisions and emits
 * dataChanged and headerDataChanged only for what differs.
 */
#include "presenters/celltablemodel.h"

#include "data/celltable.h"

CellTableModel::CellTableModel(const CellTable &table, QObject *parent) : QAbstractTableModel(parent), m_table(table) {
    m_shownRows = dataRows();
    m_shownRevisions.resize(size_t(m_shownRows));
    for (int row = 0; row < m_shownRows; ++row)
        m_shownRevisions[size_t(row)] = m_table.rowRevision(tableRow(row));
    m_headerRevision = m_table.rowRevision(0);
}

int CellTableModel::dataRows() const {
    // A table with no rows, or only the header row, shows zero rows.
    return qMax(0, m_table.rowCount() - 1);
}

int CellTableModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : m_shownRows;
}

int CellTableModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : m_table.columnCount();
}

QVariant CellTableModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    return m_table.cell(index.column(), tableRow(index.row()));
}

QVariant CellTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return tableRow(section);
    const QString number = m_table.cell(section, 0);
    // An empty number falls back to the section index.
    return number.isEmpty() ? QVariant(section) : QVariant(number);
}

void CellTableModel::refresh() {
    const int rows = dataRows();
    if (rows > m_shownRows) {
        beginInsertRows({}, m_shownRows, rows - 1);
        // New rows start at revision 0, so the loop below also reports them as changed unless the
        // table's revision for them is 0.
        m_shownRevisions.resize(size_t(rows), 0);
        m_shownRows = rows;
        endInsertRows();
    } else if (rows < m_shownRows) {
        beginRemoveRows({}, rows, m_shownRows - 1);
        m_shownRevisions.resize(size_t(rows));
        m_shownRows = rows;
        endRemoveRows();
    }

    // Neighbouring changed rows are reported as one range.
    int firstChanged = -1;
    const auto flush = [&](int endRow) {
        if (firstChanged >= 0)
            emit dataChanged(index(firstChanged, 0), index(endRow - 1, columnCount() - 1), {Qt::DisplayRole});
        firstChanged = -1;
    };
    // Example: when rows 2, 3 and 4 changed and row 5 did not, reaching row 5 flushes one
    // dataChanged for rows 2 to 4.
    for (int row = 0; row < m_shownRows; ++row) {
        const quint64 revision = m_table.rowRevision(tableRow(row));
        if (revision != m_shownRevisions[size_t(row)]) {
            m_shownRevisions[size_t(row)] = revision;
            if (firstChanged < 0)
                firstChanged = row;
        } else {
            flush(row);
        }
    }
    // Flushes a run of changed rows that reaches the last row.
    flush(m_shownRows);
    if (m_table.rowRevision(0) != m_headerRevision) {
        m_headerRevision = m_table.rowRevision(0);
        emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    }
}

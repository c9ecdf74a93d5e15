#pragma once

#include <QAbstractTableModel>

#include <vector>

class CellTable;

// Read-only view of a cell table for the debug window. Row 0 of the table (the column
// numbers) becomes the horizontal header; model row r shows table row r + 1. The table has no
// signals of its own, so refresh() compares row counts and row revisions with what was shown
// last and tells the views only about what changed.
class CellTableModel final : public QAbstractTableModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CellTableModel)

public:
    explicit CellTableModel(const CellTable &table, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Table row shown in a model row, and back.
    static int tableRow(int modelRow) { return modelRow + 1; }
    static int modelRow(int tableRow) { return tableRow - 1; }

public slots:
    void refresh();

private:
    int dataRows() const;

    const CellTable &m_table;
    int m_shownRows = 0;
    std::vector<quint64> m_shownRevisions; // per model row
    quint64 m_headerRevision = 0;
};

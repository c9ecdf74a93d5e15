#pragma once

#include <QString>

#include <array>
#include <vector>

// A grid of text cells addressed (column, row). A cell never written, or outside the grid,
// reads as the empty text; writes outside the grid are ignored.
class CellTable final {
public:
    CellTable(int columnCount, int rowCount);

    int columnCount() const { return m_columns; }
    int rowCount() const { return m_rows; }

    // Grows or shrinks the grid; new rows start empty.
    void setRowCount(int rowCount);

    const QString &cell(int column, int row) const;
    void setCell(int column, int row, const QString &text);

    // Empties the cells of the row from firstColumn on.
    void clearRow(int row, int firstColumn = 0);

    // Removes the row; the rows below move up one and the row count drops by one.
    void removeRow(int row);

    // Row 0 holds the column numbers as decimal text.
    void fillHeader();

    // A number that changes whenever a cell of the row is written, so derived values
    // (state codes, icon captions) can be cached per row and recomputed only on change.
    quint64 rowRevision(int row) const;
    // The same for a column: changes whenever a cell of the column is written or rows move.
    quint64 columnRevision(int column) const;
    // Changes whenever any cell is written.
    quint64 revision() const { return m_nextRevision; }
    // Puts into `rows` each row written since revision() returned `since`, once, in no particular
    // order. False when the table no longer knows them all: more rows were written than it keeps
    // track of, or rows were added, removed or moved since.
    bool rowsWrittenSince(quint64 since, std::vector<int> &rows) const;

    // Row writes kept track of; a datagram writes one row, a sweep a few.
    static constexpr size_t TrackedRowWrites = 64;

private:
    void noteRowWrite(int row);
    void forgetRowWrites();

    int m_columns;
    int m_rows;
    std::vector<QString> m_cells;
    std::vector<quint64> m_rowRevisions;
    std::vector<quint64> m_columnRevisions;
    quint64 m_nextRevision = 1;
    // The newest writes as (row, latest revision) runs, a ring; complete for revisions from
    // m_rowWritesKnownFrom on.
    struct RowWrite {
        int row = -1;
        quint64 revision = 0;
    };
    std::array<RowWrite, TrackedRowWrites> m_rowWrites{};
    size_t m_rowWriteCount = 0;
    quint64 m_rowWritesKnownFrom = 0;
};

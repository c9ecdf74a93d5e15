/*
 * Backs one grid with its own copy of DetailContent and derives every role from the row and
 * column. Row 0 is the header and column 0 is grey with white text. In OlGrid, rows 1 to Outlets
 * of columns 1 and 2 take their text and colour from powerCells or judgementCells when that cell's
 * colour is valid. setContent replaces the whole copy and reports every cell changed.
 */
#include "dialogs/olgridmodel.h"

#include <QFont>

OlGridModel::OlGridModel(Grid grid, QObject *parent) : QAbstractTableModel(parent), m_grid(grid) {}

void OlGridModel::setContent(const DetailContent &content) {
    m_content = content;
    // Row and column counts are fixed constants, so a new content never changes the shape and a
    // dataChanged over the whole grid is enough.
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

QList<int> OlGridModel::columnWidths(Grid grid) {
    if (grid == Grid::OlGrid)
        return {25, 65, 60, 60, 60, 60, 60, 60};
    return {25, 53, 53, 53, 53, 53, 53, 53, 53};
}

int OlGridModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : DetailContent::GridRows;
}

int OlGridModel::columnCount(const QModelIndex &parent) const {
    if (parent.isValid())
        return 0;
    return m_grid == Grid::OlGrid ? DetailContent::OlGridColumns : DetailContent::OlGrid2Columns;
}

Qt::ItemFlags OlGridModel::flags(const QModelIndex &index) const {
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

const PaintedCell *OlGridModel::painted(int column, int row) const {
    // Only OlGrid has painted cells, and only in rows 1 to Outlets; row r maps to entry r - 1, so
    // row 1 reads powerCells[0].
    if (m_grid != Grid::OlGrid || row < 1 || row > DetailContent::Outlets)
        return nullptr;
    const PaintedCell *cell = nullptr;
    if (column == 1)
        cell = &m_content.powerCells[row - 1];
    else if (column == 2)
        cell = &m_content.judgementCells[row - 1];
    // A cell whose colour is invalid counts as not painted, so its text comes from olGrid and it
    // gets no background.
    return cell && cell->colour.isValid() ? cell : nullptr;
}

QString OlGridModel::text(int column, int row) const {
    if (const PaintedCell *cell = painted(column, row))
        return cell->text;
    // Indexes the content tables directly; data() checks the row and column against the counts
    // before it gets here.
    return m_grid == Grid::OlGrid ? m_content.olGrid[row][column] : m_content.olGrid2[row][column];
}

QVariant OlGridModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const int row = index.row();
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return text(column, row);
    case Qt::BackgroundRole:
        if (row == 0)
            return HeaderColour;
        if (column == 0)
            return QColor(Qt::gray);
        if (const PaintedCell *cell = painted(column, row))
            return cell->colour;
        return {};
    case Qt::ForegroundRole:
        return row > 0 && column == 0 ? QColor(Qt::white) : QColor(Qt::black);
    case Qt::FontRole: {
        QFont font;
        // Header row 9 point, outlet rows 11 point.
        font.setPointSize(row == 0 ? 9 : 11);
        return font;
    }
    case PaintedRole:
        return painted(column, row) != nullptr;
    default:
        return {};
    }
}

/*
 * Presents a DetailPage as a table model. Model index (r, c) reads grid cell (c+1, r+1), and
 * header sections read grid row 0 and column 0. setPage swaps in the whole page and signals every
 * header and cell, with no reset.
 */
#include "mainwindow/detailgridmodel.h"

#include <QColor>

DetailGridModel::DetailGridModel(QObject *parent) : QAbstractTableModel(parent) {}

void DetailGridModel::setPage(const DetailPage &page) {
    // An unchanged page emits nothing, so the view does no repaint.
    if (page == m_page)
        return;
    m_page = page;
    // Every page has the same size, so change signals over the full ranges are enough and the row
    // and column counts never change.
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    emit headerDataChanged(Qt::Vertical, 0, rowCount() - 1);
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::DisplayRole, Qt::ForegroundRole});
}

QColor DetailGridModel::colourValue(DetailColour colour) {
    switch (colour) {
    case DetailColour::Green:
        return QColor(0, 128, 0);
    case DetailColour::Blue:
        return QColor(0, 0, 255);
    case DetailColour::Olive:
        return QColor(128, 128, 0);
    case DetailColour::Red:
        return QColor(255, 0, 0);
    case DetailColour::Normal:
        break;
    }
    // Normal yields an invalid colour; data avoids it by returning an empty value for Normal.
    return {};
}

int DetailGridModel::rowCount(const QModelIndex &parent) const {
    // Grid row 0 lives in the header, so the model has one row fewer than the page.
    return parent.isValid() ? 0 : DetailPage::RowCount - 1;
}

int DetailGridModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : DetailPage::ColumnCount - 1;
}

QVariant DetailGridModel::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const int column = gridColumn(index);
    const int row = gridRow(index);
    switch (role) {
    case Qt::DisplayRole:
        return m_page.cell(column, row);
    case Qt::ForegroundRole: {
        // Normal text has no role value, so the view's own text colour applies.
        const DetailColour colour = m_page.colour(column, row);
        return colour == DetailColour::Normal ? QVariant() : QVariant(colourValue(colour));
    }
    default:
        return {};
    }
}

QVariant DetailGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    // Section n maps to grid cell (n+1, 0) horizontally and (0, n+1) vertically; for example,
    // vertical section 4 reads cell(0, 5).
    return orientation == Qt::Horizontal ? m_page.cell(section + 1, 0) : m_page.cell(0, section + 1);
}

Qt::ItemFlags DetailGridModel::flags(const QModelIndex &index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Cells can be selected but have no editable flag.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

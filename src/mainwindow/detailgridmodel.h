#pragma once

#include "presenters/detailpages.h"

#include <QAbstractTableModel>

// The detail grid's page as a table model: the grid's fixed row 0 and column 0 are the header
// sections (row 0 the horizontal headings, column 0 the running numbers), so they stay in view
// while the rest scrolls; the other cells are model rows 0..28 and columns 0..3.
class DetailGridModel final : public QAbstractTableModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DetailGridModel)

public:
    explicit DetailGridModel(QObject *parent = nullptr);

    const DetailPage &page() const { return m_page; }
    void setPage(const DetailPage &page);

    // The heading of the fixed corner cell (column 0, row 0).
    QString cornerText() const { return m_page.cell(0, 0); }

    // Grid column and row of a model index, and back.
    static int gridColumn(const QModelIndex &index) { return index.column() + 1; }
    static int gridRow(const QModelIndex &index) { return index.row() + 1; }
    QModelIndex indexAt(int gridColumn, int gridRow) const { return index(gridRow - 1, gridColumn - 1); }

    static QColor colourValue(DetailColour colour);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    DetailPage m_page;
};

#pragma once

#include "presenters/detailsheet.h"

#include <QAbstractTableModel>

// One of the detail dialog's two outlet grids, `OlGrid` (PING and temperature settings with the
// painted power and judgement columns) or `OlGrid2` (answer state per watched address), as a
// table model: row 0 is the header row, column 0 the outlet numbers. The look of every cell
// comes with it as roles, so the delegate only draws.
class OlGridModel final : public QAbstractTableModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OlGridModel)

public:
    enum class Grid { OlGrid, OlGrid2 };
    enum Role {
        // True for a painted cell: the text is drawn from its top left instead of centred.
        PaintedRole = Qt::UserRole + 1,
    };

    static constexpr int HeaderRowHeight = 40;
    static constexpr int RowHeight = 25; // 24 pixels and the grid line
    static inline const QColor HeaderColour{166, 202, 240};

    explicit OlGridModel(Grid grid, QObject *parent = nullptr);

    void setContent(const DetailContent &content);
    // Column widths of the grid.
    static QList<int> columnWidths(Grid grid);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    // The painted cell over (column, row), or nullptr when none is painted there.
    const PaintedCell *painted(int column, int row) const;
    QString text(int column, int row) const;

    Grid m_grid;
    DetailContent m_content;
};

#pragma once

#include "presenters/detailpages.h"

#include <QTableView>

#include <functional>

class DetailGridModel;
class Station;

// The detail grid `StringGrid2` under the group tree: a read-only snapshot of one page of one
// device, filled when a device node or one of its pages is clicked and not refreshed afterwards.
class DetailGrid final : public QTableView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DetailGrid)

public:
    static constexpr int RowHeight = 16;
    static constexpr int ColumnWidths[DetailPage::ColumnCount] = {16, 73, 123, 62, 62};

    explicit DetailGrid(Station &station, QWidget *parent = nullptr);
    // The pieces the grid reads: the pages of the device table and the day that names the logs.
    explicit DetailGrid(DetailGridSource source, QWidget *parent = nullptr);

    // The page shown now (row 0 headings, column 0 running numbers).
    const DetailPage &page() const;
    QString cellText(int column, int row) const { return page().cell(column, row); }
    // The grid row (1..29) that is selected, 0 when none.
    int selectedGridRow() const;

    // Fills the grid with a device's page.
    void TreeDataState(int row, DetailPageName pageName);
    // No selection; scrolled back so that column 1 and row 1 are the first ones shown.
    void StringGridSelectClear();

public slots:
    // A click on a tree node: a device node or one of its pages fills the grid; a group, G000 or a
    // candidate leaves it as it was.
    void TreeView1Click(const QModelIndex &index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showPage(const DetailPage &page);
    void paintCorner(QWidget *corner);

    DetailPages m_pages;
    std::function<QDate()> m_today;
    DetailGridModel *m_model;
    QWidget *m_corner = nullptr;
};

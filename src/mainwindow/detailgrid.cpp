/*
 * Sets up the detail table view. Model rows and columns are grid rows and columns shifted by one,
 * the headers show grid row 0 and column 0 at fixed sizes, and a custom delegate draws the cells.
 * TreeView1Click reads the device and page from the clicked node's texts, asks DetailPages for
 * that page on today's date and hands the result to the model. The corner button is painted
 * through an event filter so that it shows the page's corner heading.
 */
#include "mainwindow/detailgrid.h"

#include "mainwindow/detailgriddelegate.h"
#include "mainwindow/detailgridmodel.h"
#include "models/grouptreemodel.h"
#include "widgetkit/windowfonts.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionHeader>

namespace {

void fixSections(QHeaderView *header) {
    // The minimum section size is the column-0 width (16), so no section can be made narrower than
    // that.
    header->setMinimumSectionSize(DetailGrid::ColumnWidths[0]);
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setSectionsClickable(false);
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setFont(WindowFonts::proportional());
}

} // namespace

// Delegates to the source constructor with the station's pages and date function.
DetailGrid::DetailGrid(Station &station, QWidget *parent) : DetailGrid(DetailGridSource::of(station), parent) {}

DetailGrid::DetailGrid(DetailGridSource source, QWidget *parent)
    : QTableView(parent), m_pages(std::move(source.pages)), m_today(std::move(source.today)),
      m_model(new DetailGridModel(this)) {
    setObjectName(QStringLiteral("StringGrid2"));
    setAccessibleName(QStringLiteral("機器詳細"));
    setFont(WindowFonts::proportional());
    setModel(m_model);
    setItemDelegate(new DetailGridDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);

    // The fixed row 0 and column 0 are the header sections, so they stay in view while scrolling.
    QHeaderView *top = horizontalHeader();
    fixSections(top);
    top->setFixedHeight(RowHeight);
    // ColumnWidths is indexed by grid column, and model section c-1 is grid column c, so the
    // 73-pixel width goes to section 0.
    for (int c = 1; c < DetailPage::ColumnCount; ++c)
        top->resizeSection(c - 1, ColumnWidths[c]);

    QHeaderView *left = verticalHeader();
    fixSections(left);
    left->setMinimumSectionSize(RowHeight);
    left->setDefaultSectionSize(RowHeight);
    left->setFixedWidth(ColumnWidths[0]);

    // The corner is the fixed cell (0, 0); it carries the "No" heading of some pages.
    m_corner = findChild<QAbstractButton *>();
    if (m_corner)
        m_corner->installEventFilter(this);

    // The grid starts with nothing selected and is scrolled to the top left.
    StringGridSelectClear();
}

const DetailPage &DetailGrid::page() const { return m_model->page(); }

int DetailGrid::selectedGridRow() const {
    const QModelIndexList rows = selectionModel()->selectedRows();
    // Model row 0 is grid row 1, so a selection maps to 1 or more and 0 can mean none.
    return rows.isEmpty() ? 0 : DetailGridModel::gridRow(rows.first());
}

void DetailGrid::TreeDataState(int row, DetailPageName pageName) {
    // A date function given in the source decides the date that names the logs; without one, the
    // current date is used.
    showPage(m_pages.TreeDataState(row, pageName, m_today ? m_today() : QDate::currentDate()));
}

void DetailGrid::showPage(const DetailPage &page) {
    m_model->setPage(page);
    // The corner's text comes from the page, but it is not a header section the model refreshes,
    // so it is repainted here.
    if (m_corner)
        m_corner->update();
}

void DetailGrid::StringGridSelectClear() {
    selectionModel()->clearSelection();
    selectionModel()->clearCurrentIndex();
    horizontalScrollBar()->setValue(horizontalScrollBar()->minimum());
    verticalScrollBar()->setValue(verticalScrollBar()->minimum());
}

void DetailGrid::TreeView1Click(const QModelIndex &index) {
    StringGridSelectClear();
    // The level-1 text names the device. Text without the "ID" prefix, or a row that does not
    // resolve, leaves the grid as it was apart from the cleared selection.
    const QString device = GroupTreeModel::NodeTextAtLevel(index, 1);
    const int row = GroupTreeModel::deviceRowOf(device);
    if (!device.startsWith(QLatin1String("ID")) || row <= 0)
        return;
    // A node under a device that names no page empties the grid.
    if (const std::optional<DetailPageName> page = detailPageOfNodeText(GroupTreeModel::NodeTextAtLevel(index, 2)))
        TreeDataState(row, *page);
    else
        showPage(DetailPage());
}

bool DetailGrid::eventFilter(QObject *watched, QEvent *event) {
    // Returning true stops the button's own paint, which would overwrite the heading.
    if (watched == m_corner && event->type() == QEvent::Paint) {
        paintCorner(m_corner);
        return true;
    }
    return QTableView::eventFilter(watched, event);
}

void DetailGrid::paintCorner(QWidget *corner) {
    // The corner is only 16 pixels wide: the heading is drawn at the cells' own 2-pixel offset
    // instead of the style's wider header margins, and never greyed although the button is off.
    QPainter painter(corner);
    QStyleOptionHeader option;
    option.initFrom(corner);
    option.state |= QStyle::State_Enabled;
    option.rect = corner->rect();
    option.position = QStyleOptionHeader::OnlyOneSection;
    option.orientation = Qt::Horizontal;
    corner->style()->drawControl(QStyle::CE_HeaderSection, &option, &painter, corner);
    painter.setFont(horizontalHeader()->font());
    // The Active colour group keeps the heading's colour the same whether or not the window has
    // focus.
    painter.setPen(palette().color(QPalette::Active, QPalette::ButtonText));
    // TextOffset lines the heading up with the 2-pixel offset the delegate uses for cell text.
    painter.drawText(corner->rect().adjusted(DetailGridDelegate::TextOffset, 0, 0, 0),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_model->cornerText());
}

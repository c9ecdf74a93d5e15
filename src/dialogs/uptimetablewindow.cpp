/*
 * Builds the uptime dialog around an UptimeTablePresenter and keeps its widgets in step with the
 * presenter's signals. showOutlets stores the outlets and the name, then readChosenPeriod asks the
 * presenter to read them over the period bar's range; the bar's show button repeats that read.
 * While a read runs, progressChanged drives the progress bar and readStarted enables the cancel
 * button; readFinished disables it again, shows the summary and widens the table's and the sum
 * row's columns alike. The table shows the presenter's model through a sort proxy, and the sum row
 * shows the total model while following the table's column widths and horizontal scroll.
 */
#include "dialogs/uptimetablewindow.h"

#include "dialogs/historyperiodbar.h"
#include "widgetkit/messagebox.h"
#include "widgetkit/namedbutton.h"
#include "widgetkit/valuepanel.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Both the outlet table and the sum row are made here, so they share selection, editing and
// row-height settings; the row height is the font's line height plus 6 pixels, which the sum row's
// fixed height relies on.
QTableView *tableView(const QString &name, const QString &caption, QWidget *parent) {
    auto *view = new QTableView(parent);
    view->setObjectName(name);
    view->setAccessibleName(caption);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->verticalHeader()->hide();
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    return view;
}

} // namespace

UptimeTableWindow::UptimeTableWindow(const Settings &settings, QWidget *parent)
    : QDialog(parent), m_presenter(new UptimeTablePresenter(settings, this)) {
    setObjectName(QStringLiteral("UptimeTableWindow"));
    setWindowTitle(QStringLiteral("稼働率"));
    setAccessibleName(windowTitle());
    setModal(false);
    resize(1000, 560);

    auto *layout = new QVBoxLayout(this);

    m_periodBar = new HistoryPeriodBar(this);
    layout->addWidget(m_periodBar);
    connect(m_periodBar, &HistoryPeriodBar::showClicked, this, &UptimeTableWindow::readChosenPeriod);

    auto *progressRow = new QHBoxLayout;
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("ReadProgress"));
    m_progress->setAccessibleName(QStringLiteral("進捗"));
    // A 0..1 range at 0 shows an empty bar before the first read; progressChanged sets the real
    // range later.
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    m_cancelButton = namedButton(this, QStringLiteral("CancelButton"), QStringLiteral("中止"));
    // Enabled only between readStarted and readFinished.
    m_cancelButton->setEnabled(false);
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("SummaryLabel"));
    nameValuePanel(m_summary, QStringLiteral("概要"));
    progressRow->addWidget(m_progress, 1);
    progressRow->addWidget(m_cancelButton);
    progressRow->addWidget(m_summary, 2);
    layout->addLayout(progressRow);
    connect(m_cancelButton, &QPushButton::clicked, m_presenter, &UptimeTablePresenter::cancel);

    // Sorted by the plain numbers behind the texts; until a header is clicked, in the tree's order.
    m_sorted = new QSortFilterProxyModel(this);
    m_sorted->setSourceModel(m_presenter->model());
    m_sorted->setSortRole(Qt::UserRole);
    m_table = tableView(QStringLiteral("UptimeTable"), QStringLiteral("稼働率"), this);
    m_table->setModel(m_sorted);
    // The indicator is set to -1 before sorting is enabled, so enabling it does not sort by column
    // 0 straight away.
    m_table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    m_table->setSortingEnabled(true);
    layout->addWidget(m_table, 1);

    // The sum row keeps under the table's columns: same widths, scrolled along.
    m_totalRow = tableView(QStringLiteral("TotalRow"), QStringLiteral("合計"), this);
    m_totalRow->setModel(m_presenter->totalModel());
    m_totalRow->horizontalHeader()->hide();
    m_totalRow->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_totalRow->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Exactly one row high: the row height plus the frame above and below, e.g. a 15-pixel line
    // gives 21, plus 2 for a 1-pixel frame, 23.
    m_totalRow->setFixedHeight(m_totalRow->verticalHeader()->defaultSectionSize() + 2 * m_totalRow->frameWidth());
    QFont bold = m_totalRow->font();
    bold.setBold(true);
    m_totalRow->setFont(bold);
    layout->addWidget(m_totalRow);
    // Only the table's header is visible, so a column resized there is copied to the sum row; the
    // sum row's own scroll bar is off, so it scrolls with the table's.
    connect(m_table->horizontalHeader(), &QHeaderView::sectionResized, m_totalRow,
            [this](int column, int, int width) { m_totalRow->setColumnWidth(column, width); });
    connect(m_table->horizontalScrollBar(), &QScrollBar::valueChanged, m_totalRow->horizontalScrollBar(),
            &QScrollBar::setValue);

    auto *buttons = new QHBoxLayout;
    QPushButton *csvButton = namedButton(this, QStringLiteral("CsvButton"), QStringLiteral("CSV出力..."));
    QPushButton *closeButton = namedButton(this, QStringLiteral("CloseButton"), QStringLiteral("閉じる"));
    buttons->addWidget(csvButton);
    buttons->addStretch();
    buttons->addWidget(closeButton);
    layout->addLayout(buttons);
    connect(csvButton, &QPushButton::clicked, this, &UptimeTableWindow::exportCsvClicked);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);

    connect(m_presenter, &UptimeTablePresenter::progressChanged, this, [this](int done, int total) {
        // total can be 0 when nothing is read; max with 1 keeps the range from becoming 0..0,
        // which QProgressBar shows as a busy bar.
        m_progress->setRange(0, std::max(total, 1));
        m_progress->setValue(done);
    });
    connect(m_presenter, &UptimeTablePresenter::readStarted, this, [this] {
        m_progress->setValue(0);
        m_cancelButton->setEnabled(true);
        m_summary->setText(QStringLiteral("読み込み中..."));
    });
    connect(m_presenter, &UptimeTablePresenter::readFinished, this, &UptimeTableWindow::readFinished);
}

void UptimeTableWindow::showOutlets(const QList<UptimeOutlet> &outlets, const QString &name) {
    m_outlets = outlets;
    m_name = name;
    setWindowTitle(QStringLiteral("稼働率 - ") + name);
    // The read starts before the window is shown; raise and activateWindow bring an already open,
    // non-modal window to the front.
    readChosenPeriod();
    show();
    raise();
    activateWindow();
}

void UptimeTableWindow::readChosenPeriod() {
    // The period is worked out from the presenter's clock at each read, so the same bar choice
    // moves with the present time.
    m_presenter->read(m_outlets, m_periodBar->range(m_presenter->now()));
}

void UptimeTableWindow::readFinished() {
    m_cancelButton->setEnabled(false);
    m_summary->setText(m_presenter->summary());
    // Wide enough for the outlets' cells and for the sum's, which are often longer.
    m_table->resizeColumnsToContents();
    m_totalRow->resizeColumnsToContents();
    // Each column takes the wider of its two widths, e.g. 80 in the table and 120 in the sum row
    // gives both 120, so the sums stay under their columns.
    for (int column = 0; column < UptimeTableModel::ColumnCount; ++column) {
        const int width = std::max(m_table->columnWidth(column), m_totalRow->columnWidth(column));
        m_table->setColumnWidth(column, width);
        m_totalRow->setColumnWidth(column, width);
    }
}

bool UptimeTableWindow::exportCsvTo(const QString &path) {
    QString problem;
    // problem is filled only on failure and is shown before false returns.
    if (m_presenter->exportCsv(path, &problem))
        return true;
    MessageBox::error(this, problem);
    return false;
}

void UptimeTableWindow::exportCsvClicked() {
    // The suggested file name carries the shown group or device name.
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("CSV出力"),
                                                      QStringLiteral("稼働率_") + m_name + QStringLiteral(".csv"),
                                                      QStringLiteral("CSV (*.csv)"));
    // An empty path means the save dialog was cancelled, and nothing is written.
    if (!path.isEmpty())
        exportCsvTo(path);
}

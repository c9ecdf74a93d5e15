/*
 * Builds the history window around an OutletHistoryPresenter it owns. showOutlet or the period
 * bar's show button starts a presenter read. The presenter's readStarted, progressChanged and
 * readFinished signals drive the progress row, and readFinished fills the labels, timeline,
 * temperature chart and line table. Zooming only changes the visible range held in m_viewFrom and
 * m_viewTo, in seconds since the epoch, which showVisibleRange pushes to the timeline and the time
 * axis; nothing is reread. m_around carries a requested moment from showOutlet to readFinished,
 * and choosing a period with the bar clears it.
 */
#include "dialogs/outlethistorywindow.h"

#include "dialogs/historyperiodbar.h"
#include "dialogs/historytimeline.h"
#include "widgetkit/messagebox.h"
#include "widgetkit/valuepanel.h"
#include "widgetkit/windowplacement.h"

#include <QChart>
#include <QChartView>
#include <QColor>
#include <QDateTimeAxis>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace {

// The caption also serves as the button's accessible name.
QPushButton *captionedButton(const QString &caption, QWidget *parent) {
    auto *button = new QPushButton(caption, parent);
    button->setAccessibleName(caption);
    return button;
}

// The smallest stretch a zoom shows.
constexpr qint64 ShortestViewSeconds = 600;

} // namespace

OutletHistoryWindow::OutletHistoryWindow(const Settings &settings, QWidget *parent)
    : QDialog(parent), m_presenter(new OutletHistoryPresenter(settings, this)) {
    setObjectName(QStringLiteral("OutletHistoryWindow"));
    setWindowTitle(QStringLiteral("履歴"));
    setAccessibleName(windowTitle());
    setModal(false);
    resize(900, 760);

    auto *layout = new QVBoxLayout(this);

    m_outletLabel = new QLabel(this);
    m_outletLabel->setObjectName(QStringLiteral("OutletLabel"));
    m_outletLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    nameValuePanel(m_outletLabel, QStringLiteral("対象"));
    layout->addWidget(m_outletLabel);

    m_periodBar = new HistoryPeriodBar(this);
    layout->addWidget(m_periodBar);
    // Clearing m_around first means a period picked on the bar never reselects the line that
    // showOutlet asked for.
    connect(m_periodBar, &HistoryPeriodBar::showClicked, this, [this] {
        m_around = {};
        readChosenPeriod();
    });

    auto *progressRow = new QHBoxLayout;
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("ReadProgress"));
    m_progress->setAccessibleName(QStringLiteral("進捗"));
    // A 0..1 range at 0 shows an empty bar before the first read; a 0..0 range would show the busy
    // animation instead.
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    m_cancelButton = captionedButton(QStringLiteral("中止"), this);
    m_cancelButton->setObjectName(QStringLiteral("CancelButton"));
    // Cancel is enabled only between readStarted and readFinished.
    m_cancelButton->setEnabled(false);
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("SummaryLabel"));
    m_summary->setAccessibleName(QStringLiteral("概要"));
    progressRow->addWidget(m_progress, 1);
    progressRow->addWidget(m_cancelButton);
    progressRow->addWidget(m_summary, 2);
    layout->addLayout(progressRow);
    m_figures = new QLabel(this);
    m_figures->setObjectName(QStringLiteral("FiguresLabel"));
    m_figures->setAccessibleName(QStringLiteral("稼働率"));
    m_figures->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_figures->setWordWrap(true);
    layout->addWidget(m_figures);
    connect(m_cancelButton, &QPushButton::clicked, m_presenter, &OutletHistoryPresenter::cancel);

    auto *zoomRow = new QHBoxLayout;
    QPushButton *zoomIn = captionedButton(QStringLiteral("拡大"), this);
    QPushButton *zoomOut = captionedButton(QStringLiteral("縮小"), this);
    QPushButton *whole = captionedButton(QStringLiteral("全体"), this);
    zoomRow->addWidget(zoomIn);
    zoomRow->addWidget(zoomOut);
    zoomRow->addWidget(whole);
    zoomRow->addStretch();
    layout->addLayout(zoomRow);
    connect(zoomIn, &QPushButton::clicked, this, [this] { zoom(0.5); });
    connect(zoomOut, &QPushButton::clicked, this, [this] { zoom(2.0); });
    // "全体" drops any zoom and shows the whole read span again.
    connect(whole, &QPushButton::clicked, this, [this] {
        m_viewFrom = m_presenter->timeline().from;
        m_viewTo = m_presenter->timeline().to;
        showVisibleRange();
    });

    // The timeline and the chart make up the picture "画像保存..." saves.
    m_pictures = new QWidget(this);
    auto *pictures = new QVBoxLayout(m_pictures);
    pictures->setContentsMargins(0, 0, 0, 0);
    m_timeline = new HistoryTimeline(m_pictures);
    pictures->addWidget(m_timeline);
    // The chart gets no parent here; the QChartView built below takes ownership of it, and the
    // axes are children of the chart.
    m_chart = new QChart;
    m_chart->legend()->hide();
    m_timeAxis = new QDateTimeAxis(m_chart);
    m_timeAxis->setFormat(QStringLiteral("MM/dd HH:mm"));
    m_temperatureAxis = new QValueAxis(m_chart);
    m_temperatureAxis->setTitleText(QStringLiteral("℃"));
    m_chart->addAxis(m_timeAxis, Qt::AlignBottom);
    m_chart->addAxis(m_temperatureAxis, Qt::AlignLeft);
    m_chartView = new QChartView(m_chart, m_pictures);
    m_chartView->setObjectName(QStringLiteral("TemperatureChartView"));
    m_chartView->setAccessibleName(QStringLiteral("温度グラフ"));
    m_chartView->setMinimumHeight(200);
    pictures->addWidget(m_chartView);
    // The picture area and the table below share the spare height equally, both with stretch 2.
    layout->addWidget(m_pictures, 2);

    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("LineTable"));
    m_table->setAccessibleName(QStringLiteral("記録"));
    m_table->setModel(m_presenter->lineModel());
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->horizontalHeader()->setStretchLastSection(true);
    // Rows are one font line plus 4 pixels tall.
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 4);
    // Wide enough for any date and time, measured once: sizing to the content would visit every line.
    const QFontMetrics metrics = m_table->fontMetrics();
    // The sample text is measured, then two average character widths are added as a margin.
    m_table->setColumnWidth(HistoryLineModel::Time, metrics.horizontalAdvance(QStringLiteral("2026/12/13 23:59:59")) +
                                                        2 * metrics.averageCharWidth());
    layout->addWidget(m_table, 2);

    auto *buttons = new QHBoxLayout;
    m_csvButton = captionedButton(QStringLiteral("CSV出力..."), this);
    m_csvButton->setObjectName(QStringLiteral("CsvButton"));
    m_imageButton = captionedButton(QStringLiteral("画像保存..."), this);
    m_imageButton->setObjectName(QStringLiteral("ImageButton"));
    QPushButton *closeButton = captionedButton(QStringLiteral("閉じる"), this);
    buttons->addWidget(m_csvButton);
    buttons->addWidget(m_imageButton);
    buttons->addStretch();
    buttons->addWidget(closeButton);
    layout->addLayout(buttons);
    connect(m_csvButton, &QPushButton::clicked, this, &OutletHistoryWindow::exportCsvClicked);
    connect(m_imageButton, &QPushButton::clicked, this, &OutletHistoryWindow::saveImageClicked);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);

    connect(m_presenter, &OutletHistoryPresenter::progressChanged, this, [this](int done, int total) {
        // max(total, 1) keeps the range non-empty, so a total of 0 gives 0..1 rather than a busy
        // bar.
        m_progress->setRange(0, std::max(total, 1));
        m_progress->setValue(done);
    });
    connect(m_presenter, &OutletHistoryPresenter::readStarted, this, [this] {
        m_progress->setValue(0);
        m_cancelButton->setEnabled(true);
        showSummary(QStringLiteral("読み込み中..."));
        m_figures->clear();
    });
    connect(m_presenter, &OutletHistoryPresenter::readFinished, this, &OutletHistoryWindow::readFinished);
}

void OutletHistoryWindow::showOutlet(int row, int outlet, const QDateTime &around) {
    m_around = around;
    // With a valid moment, the bar jumps to that day before its range is taken, so the read covers
    // that day.
    if (around.isValid())
        m_periodBar->chooseDay(around.date());
    // The bar turns its choice into a range relative to the presenter's now.
    m_presenter->read(row, outlet, m_periodBar->range(m_presenter->now()));
    // Two history windows side by side are told apart by their title and the line at their top.
    m_outletLabel->setText(m_presenter->caption());
    setWindowTitle(QStringLiteral("履歴 - ") + m_outletLabel->text());
    setAccessibleName(windowTitle());
    windowplacement::placeBeside(*this);
    show();
    raise();
    activateWindow();
}

void OutletHistoryWindow::showSummary(const QString &text) {
    m_summary->setText(text);
    m_summary->setAccessibleDescription(text);
}

void OutletHistoryWindow::readChosenPeriod() {
    // Row 0 or less means no outlet has been shown yet, so the show button does nothing until
    // showOutlet has run.
    if (m_presenter->row() <= 0)
        return;
    m_presenter->read(m_presenter->row(), m_presenter->outlet(), m_periodBar->range(m_presenter->now()));
}

void OutletHistoryWindow::readFinished() {
    m_cancelButton->setEnabled(false);
    showSummary(m_presenter->summary());
    m_figures->setText(m_presenter->figuresText());
    m_figures->setAccessibleDescription(m_figures->text());
    m_timeline->setTimeline(&m_presenter->timeline());

    // Drops the series of the previous read before the new runs are added.
    m_chart->removeAllSeries();
    double low = 0, high = 0;
    bool any = false;
    // One temperature line broken at the gaps: every piece takes the first one's colour.
    QColor lineColor;
    // Each run becomes its own series, so nothing is drawn across the gaps between runs.
    for (const QList<QPointF> &run : m_presenter->temperatureRuns()) {
        auto *series = new QLineSeries(m_chart);
        series->replace(run);
        m_chart->addSeries(series);
        if (lineColor.isValid())
            series->setColor(lineColor);
        else
            lineColor = series->color();
        // Axes are attached after addSeries, because a series has to be in the chart before it can
        // attach to the chart's axes.
        series->attachAxis(m_timeAxis);
        series->attachAxis(m_temperatureAxis);
        for (const QPointF &p : run) {
            // The first point seeds both low and high; later points widen them.
            low = any ? std::min(low, p.y()) : p.y();
            high = any ? std::max(high, p.y()) : p.y();
            any = true;
        }
    }
    // Whole degrees plus one on each side: low 21.3 and high 24.8 give -20... more precisely 20 to
    // 26. With no points at all, low and high stay 0 and the axis shows -1 to 1.
    m_temperatureAxis->setRange(std::floor(low) - 1, std::ceil(high) + 1);

    // Every finished read shows the whole span, which discards any earlier zoom.
    m_viewFrom = m_presenter->timeline().from;
    m_viewTo = m_presenter->timeline().to;
    showVisibleRange();
    if (m_around.isValid()) {
        // A negative row means there is no line to select.
        const int row = m_presenter->rowNearest(m_around);
        if (row >= 0) {
            m_table->selectRow(row);
            m_table->scrollTo(m_presenter->lineModel()->index(row, 0), QAbstractItemView::PositionAtCenter);
        }
    }
    // All of the read's problems go into one warning, joined by '\r', after everything else has
    // been shown.
    if (!m_presenter->history().problems.isEmpty())
        MessageBox::warning(this, m_presenter->history().problems.join(QLatin1Char('\r')));
}

void OutletHistoryWindow::showVisibleRange() {
    m_timeline->setVisibleRange(m_viewFrom, m_viewTo);
    m_timeAxis->setRange(QDateTime::fromSecsSinceEpoch(m_viewFrom), QDateTime::fromSecsSinceEpoch(m_viewTo));
    // Views longer than two days (172800 seconds) label the date as well; shorter ones show only
    // the time.
    m_timeAxis->setFormat(m_viewTo - m_viewFrom > 2 * 86400 ? QStringLiteral("MM/dd HH:mm") : QStringLiteral("HH:mm"));
}

void OutletHistoryWindow::zoom(double factor) {
    // Zoom keeps the centre and scales the span: 0.5 halves it, 2.0 doubles it. The span is
    // clamped between 600 seconds and the whole span, or 600 when the whole span is shorter.
    // Example: view 0..3600 on a timeline starting at 0, factor 0.5, gives centre 1800 and span
    // 1800, so the view becomes 900..2700. Only the start is held at the timeline's start; the end
    // is the start plus the span.
    const qint64 whole = m_presenter->timeline().to - m_presenter->timeline().from;
    const qint64 centre = (m_viewFrom + m_viewTo) / 2;
    const qint64 span = std::clamp<qint64>(qint64(double(m_viewTo - m_viewFrom) * factor), ShortestViewSeconds,
                                           std::max<qint64>(whole, ShortestViewSeconds));
    m_viewFrom = std::max(m_presenter->timeline().from, centre - span / 2);
    m_viewTo = m_viewFrom + span;
    showVisibleRange();
}

// exportCsv fills problem when it fails, and that text is shown.
bool OutletHistoryWindow::exportCsvTo(const QString &path) {
    QString problem;
    if (m_presenter->exportCsv(path, &problem))
        return true;
    MessageBox::error(this, problem);
    return false;
}

bool OutletHistoryWindow::saveImageTo(const QString &path) {
    // Grabs the timeline and chart container as one pixmap and always saves it in PNG format,
    // whatever extension the path has.
    if (m_pictures->grab().save(path, "PNG"))
        return true;
    MessageBox::error(this, QStringLiteral("画像を保存できません: ") + path);
    return false;
}

void OutletHistoryWindow::exportCsvClicked() {
    // The suggested file name is the presenter's title; an empty path means the dialog was
    // cancelled.
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("CSV出力"), m_presenter->title() + QStringLiteral(".csv"), QStringLiteral("CSV (*.csv)"));
    if (!path.isEmpty())
        exportCsvTo(path);
}

void OutletHistoryWindow::saveImageClicked() {
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("画像保存"), m_presenter->title() + QStringLiteral(".png"), QStringLiteral("PNG (*.png)"));
    if (!path.isEmpty())
        saveImageTo(path);
}

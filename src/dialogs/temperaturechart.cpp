/*
 * Builds the 温度センサー dialog Form11 and redraws it from TemperatureChartPresenter. The window holds
 * a bold latest-reading label, a chart of five line series and a read-only list laid over the
 * chart. showChart marks the presenter open and draws; each viewChanged from the presenter then
 * calls TempChartRef, which does nothing unless the presenter is open and otherwise replaces all
 * five series and the per-slot tip labels. done marks the presenter closed again, so later
 * viewChanged signals draw nothing until the next showChart.
 */
#include "dialogs/temperaturechart.h"

#include "presenters/temperaturechartpresenter.h"
#include "widgetkit/messagebox.h"
#include "widgetkit/pictures.h"
#include "widgetkit/valuepanel.h"

#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>

namespace {

// A cosmetic pen keeps its width in pixels however the chart is scaled.
QPen seriesPen(const QColor &colour, qreal width, Qt::PenStyle style) {
    QPen pen(colour, width, style);
    pen.setCosmetic(true);
    return pen;
}

} // namespace

// The presenter is parented to the dialog, so it is deleted with it.
TForm11::TForm11(Station &station, QWidget *parent) : QDialog(parent), m_presenter(new TemperatureChartPresenter(station, this)) {
    setObjectName(QStringLiteral("Form11"));
    setWindowTitle(QStringLiteral("温度センサー"));
    setAccessibleName(windowTitle());
    setModal(false);
    resize(720, 480);

    auto *layout = new QVBoxLayout(this);
    // Created without a parent; adding it to the layout reparents it to the dialog.
    m_label1 = new QLabel;
    m_label1->setObjectName(QStringLiteral("Label1"));
    nameValuePanel(m_label1, QStringLiteral("最新の温度"));
    m_label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont bold = m_label1->font();
    bold.setBold(true);
    m_label1->setFont(bold);
    QPalette navy = m_label1->palette();
    navy.setColor(QPalette::WindowText, QColor(0, 0, 128));
    m_label1->setPalette(navy);
    layout->addWidget(m_label1);

    buildChart();
    m_memo1 = new QPlainTextEdit;
    m_memo1->setObjectName(QStringLiteral("Memo1"));
    m_memo1->setAccessibleName(QStringLiteral("温度一覧"));
    m_memo1->setReadOnly(true);
    m_memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPointSize(14);
    m_memo1->setFont(fixed);
    // The list starts hidden, leaving the chart visible.
    m_memo1->hide();
    // The list, when shown, lies over the whole chart area.
    auto *area = new QGridLayout;
    area->addWidget(m_chartView, 0, 0);
    // Both widgets share cell 0,0; BitBtn4Click raises the list so it lies on top.
    area->addWidget(m_memo1, 0, 0);
    layout->addLayout(area, 1);

    auto *buttons = new QHBoxLayout;
    // The clear button shows only an icon, so its accessible name and tooltip carry the caption.
    QPushButton *clear = addButton(QStringLiteral("BitBtn2"), QString(), QStringLiteral("クリア"));
    clear->setIcon(Pictures::clearChartPicture());
    clear->setIconSize(QSize(24, 24));
    clear->setToolTip(QStringLiteral("クリア"));
    connect(clear, &QPushButton::clicked, this, &TForm11::BitBtn2Click);
    buttons->addWidget(clear);
    QPushButton *hideList = addButton(QStringLiteral("BitBtn3"), QStringLiteral("グラフ表示"), QString());
    connect(hideList, &QPushButton::clicked, this, &TForm11::BitBtn3Click);
    buttons->addWidget(hideList);
    QPushButton *showList = addButton(QStringLiteral("BitBtn4"), QStringLiteral("リスト表示"), QString());
    connect(showList, &QPushButton::clicked, this, &TForm11::BitBtn4Click);
    buttons->addWidget(showList);
    buttons->addStretch();
    QPushButton *close = addButton(QStringLiteral("BitBtn1"), QStringLiteral("閉じる"), QString());
    connect(close, &QPushButton::clicked, this, &TForm11::BitBtn1Click);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    connect(m_presenter, &TemperatureChartPresenter::viewChanged, this, &TForm11::TempChartRef);
}

QPushButton *TForm11::addButton(const QString &objectName, const QString &text, const QString &accessibleName) {
    auto *button = new QPushButton(text, this);
    button->setObjectName(objectName);
    button->setAccessibleName(accessibleName.isEmpty() ? text : accessibleName);
    // With auto-default off, Enter in the dialog does not press any of these buttons.
    button->setAutoDefault(false);
    return button;
}

void TForm11::buildChart() {
    m_chart = new QChart;
    m_chart->setTitle(QStringLiteral("温度"));
    m_chart->legend()->hide();
    // In object bounding mode 0..1 spans the whole chart, so the gradient runs from light blue at
    // the top to white at the bottom at any size.
    QLinearGradient background(0, 0, 0, 1);
    background.setCoordinateMode(QGradient::ObjectBoundingMode);
    background.setColorAt(0, QColor(200, 220, 255));
    background.setColorAt(1, Qt::white);
    m_chart->setBackgroundBrush(background);

    auto *xAxis = new QValueAxis;
    // The x axis covers slots 0..Slots - 1, with a tick every 10 slots counted from 0.
    xAxis->setRange(0, tempchart::Slots - 1);
    xAxis->setTickType(QValueAxis::TicksDynamic);
    xAxis->setTickAnchor(0);
    xAxis->setTickInterval(10);
    xAxis->setLabelFormat(QStringLiteral("%d"));
    auto *yAxis = new QValueAxis;
    yAxis->setRange(AxisMinimum, AxisMaximum);
    // Nine ticks divide AxisMinimum..AxisMaximum into eight equal steps.
    yAxis->setTickCount(9);
    yAxis->setLabelFormat(QStringLiteral("%.1f"));
    m_chart->addAxis(xAxis, Qt::AlignBottom);
    m_chart->addAxis(yAxis, Qt::AlignLeft);

    // Index 0 is the solid blue temperature line, 1 and 2 the dotted yellow caution limits, 3 and
    // 4 the dotted red alarm limits, in the order TempChartRef fills them.
    const std::array<QPen, SeriesCount> pens{
        seriesPen(Qt::blue, 2, Qt::SolidLine),
        seriesPen(QColor(255, 255, 128), 1, Qt::DotLine),
        seriesPen(QColor(255, 255, 128), 1, Qt::DotLine),
        seriesPen(QColor(255, 128, 128), 1, Qt::DotLine),
        seriesPen(QColor(255, 128, 128), 1, Qt::DotLine),
    };
    for (int i = 0; i < SeriesCount; ++i) {
        auto *series = new QLineSeries;
        series->setObjectName(QStringLiteral("Series%1").arg(i + 1));
        series->setPen(pens[i]);
        m_chart->addSeries(series);
        series->attachAxis(xAxis);
        series->attachAxis(yAxis);
        m_series[i] = series;
    }
    // The point labels show as a tip over the temperature line.
    connect(m_series[0], &QLineSeries::hovered, this, [this](const QPointF &point, bool state) {
        // The hovered x is rounded to the nearest slot; labels separate their lines with '\r',
        // turned into '\n' for the tip, and an empty label or leaving the line hides the tip.
        const QString label = pointLabel(qRound(point.x()));
        if (state && !label.isEmpty())
            QToolTip::showText(QCursor::pos(), label.split(QLatin1Char('\r')).join(QLatin1Char('\n')), m_chartView);
        else
            QToolTip::hideText();
    });

    // The view takes the chart; the chart is shown only through this view.
    m_chartView = new QChartView(m_chart);
    m_chartView->setObjectName(QStringLiteral("Chart1"));
    m_chartView->setAccessibleName(QStringLiteral("温度"));
    m_chartView->setRenderHint(QPainter::Antialiasing);
}

bool TForm11::ChartOpen() const {
    return m_presenter->isOpen();
}

// value returns an empty string for x outside the list, including before the first draw.
QString TForm11::pointLabel(int x) const {
    return m_pointLabels.value(x);
}

void TForm11::showChart(const QString &titleLine) {
    // The presenter must be open before TempChartRef, which returns at once otherwise.
    m_presenter->setOpen(true);
    m_chart->setTitle(titleLine);
    show();
    raise();
    activateWindow();
    TempChartRef();
}

void TForm11::TempChartRef() {
    if (!m_presenter->isOpen())
        return;
    const TemperatureChartView view = m_presenter->view();
    m_label1->setText(view.latestLine);
    // Each refresh appends the latest line to the list, while BitBtn4Click replaces the list's
    // whole content.
    m_memo1->appendPlainText(view.latestLine);

    // The labels are reset to Slots empty strings on every refresh, so a slot without a point
    // shows no tip; each point's x is used as an index and must lie in 0..Slots - 1.
    m_pointLabels = QStringList(tempchart::Slots);
    QList<QPointF> temperature;
    for (const tempchart::TemperaturePoint &point : view.series.temperature) {
        temperature.append(point.point);
        m_pointLabels[int(point.point.x())] = point.label;
    }
    // The series are filled in the order the pens were set: temperature, lower and upper caution,
    // lower and upper alarm.
    m_series[0]->replace(temperature);
    m_series[1]->replace(view.series.lowerCaution);
    m_series[2]->replace(view.series.upperCaution);
    m_series[3]->replace(view.series.lowerAlarm);
    m_series[4]->replace(view.series.upperAlarm);
}

void TForm11::BitBtn1Click() {
    close();
}

void TForm11::BitBtn2Click() {
    // The history is cleared only on Yes.
    if (MessageBox::question(this, QStringLiteral("グラフデータをクリアしますか？")) != MessageBox::Yes)
        return;
    m_presenter->clearHistory();
}

void TForm11::BitBtn3Click() {
    m_memo1->hide();
}

void TForm11::BitBtn4Click() {
    // The list is rebuilt from the presenter's full reading list, one reading per line, and raised
    // above the chart.
    m_memo1->setPlainText(m_presenter->readingList().join(QLatin1Char('\n')));
    m_memo1->show();
    m_memo1->raise();
}

// Marking the presenter closed here stops TempChartRef from drawing while the dialog is not shown.
void TForm11::done(int result) {
    m_presenter->setOpen(false);
    QDialog::done(result);
}

/*
 * Paints an outlet's history as four horizontal bands, with captions on the left and the start and
 * end times underneath. setVisibleRange fixes the time window in epoch seconds, and xOf maps times
 * in that window linearly onto the plot rectangle. Each span of the borrowed OutletTimeline is
 * filled in the colour that pictureOf picks for its band and state. Time-out spans carry no state
 * and always pass 8.
 */
#include "dialogs/historytimeline.h"

#include "widgetkit/pictures.h"

#include <QDateTime>
#include <QPainter>

#include <algorithm>

namespace {

// Caption column width, band height, gap between bands and axis text height, all in pixels.
constexpr int LabelWidth = 70;
constexpr int BandHeight = 22;
constexpr int BandSpacing = 4;
constexpr int AxisHeight = 18;

// The icon picture whose colour a state of a band takes.
int pictureOf(HistoryTimeline::Band band, int state) {
    // State 9 takes picture 9 in every band and is checked before the band is looked at.
    if (state == 9)
        return 9;
    switch (band) {
    case HistoryTimeline::PowerBand:
        // For power, state 1 gives picture 7 and any other state gives 6.
        return state == 1 ? 7 : 6;
    case HistoryTimeline::PingBand:
        return state;
    case HistoryTimeline::TemperatureBand:
        // For temperature, the state is shifted by 3; for example, state 2 gives picture 5.
        return state + 3;
    default:
        // Reached by TimeOutBand, whose spans always pass state 8.
        return 8;
    }
}

} // namespace

HistoryTimeline::HistoryTimeline(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("HistoryTimeline"));
    setAccessibleName(QStringLiteral("状態の推移"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
}

void HistoryTimeline::setTimeline(const OutletTimeline *timeline) {
    m_timeline = timeline;
    update();
}

void HistoryTimeline::setVisibleRange(qint64 from, qint64 to) {
    m_from = from;
    // Keeps the range at least one second long so xOf never divides by zero. For example, from =
    // to = 100 gives to = 101.
    m_to = std::max(to, from + 1);
    update();
}

QSize HistoryTimeline::sizeHint() const {
    // The height is 4 × (22 + 4) + 18 + 4 = 126 pixels.
    return {600, BandCount * (BandHeight + BandSpacing) + AxisHeight + BandSpacing};
}

QRect HistoryTimeline::plotRect() const {
    // The plot begins after the caption column, leaves an 8-pixel right margin and is at least 1
    // pixel wide. Its height is 4 × 26 − 4 = 100, so no gap follows the last band.
    return QRect(LabelWidth, BandSpacing, std::max(1, width() - LabelWidth - 8),
                 BandCount * (BandHeight + BandSpacing) - BandSpacing);
}

int HistoryTimeline::xOf(qint64 time) const {
    const QRect plot = plotRect();
    // For example, with from = 0, to = 3600 and a plot 500 pixels wide, time 1800 maps to left +
    // 250. Times outside the range map outside the plot.
    return plot.left() + int(double(time - m_from) * plot.width() / double(m_to - m_from));
}

int HistoryTimeline::bandCentreY(Band band) const {
    // Bands are 26 pixels apart, so TemperatureBand (index 2) is centred at top + 52 + 11 = top +
    // 63.
    return plotRect().top() + band * (BandHeight + BandSpacing) + BandHeight / 2;
}

void HistoryTimeline::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const QRect plot = plotRect();
    static const QStringList captions{QStringLiteral("電源"), QStringLiteral("PING"), QStringLiteral("温度"),
                                      QStringLiteral("TimeOut")};
    painter.setPen(palette().color(QPalette::WindowText));
    for (int band = 0; band < BandCount; ++band) {
        const QRect row(plot.left(), bandCentreY(Band(band)) - BandHeight / 2, plot.width(), BandHeight);
        painter.drawText(QRect(4, row.top(), LabelWidth - 8, BandHeight), Qt::AlignVCenter | Qt::AlignLeft,
                         captions[band]);
        // The outline uses grey, and the text colour is restored afterwards so the next caption is
        // drawn in it.
        painter.setPen(QColor(0xd0, 0xd0, 0xd0));
        painter.drawRect(row.adjusted(0, 0, -1, -1));
        painter.setPen(palette().color(QPalette::WindowText));
    }
    if (m_timeline) {
        // Clipping keeps spans that start before m_from from painting over the captions.
        painter.setClipRect(plot);
        const auto paintSpans = [&](Band band, auto spans, auto stateOf) {
            // The 1-pixel inset and the height of BandHeight − 2 keep the grey outline visible
            // around the fill.
            const int top = bandCentreY(band) - BandHeight / 2 + 1;
            for (const auto &span : spans) {
                // Spans entirely outside the range are skipped, including spans that only touch
                // one of its ends.
                if (span.to <= m_from || span.from >= m_to)
                    continue;
                const int left = xOf(span.from);
                // Gives every span at least 1 pixel of width, so very short spans still show.
                const int right = std::max(xOf(span.to), left + 1);
                painter.fillRect(QRect(left, top, right - left, BandHeight - 2),
                                 Pictures::iconStateColor(pictureOf(band, stateOf(span))));
            }
        };
        const auto state = [](const StateSpell &s) { return s.state; };
        paintSpans(PowerBand, m_timeline->power, state);
        paintSpans(PingBand, m_timeline->ping, state);
        paintSpans(TemperatureBand, m_timeline->temperature, state);
        paintSpans(TimeOutBand, m_timeline->timeOuts, [](const TimeSpan &) { return 8; });
        // Clipping is turned off so the axis text below the plot can be drawn.
        painter.setClipping(false);
    }
    // Start and end of the range under the bands.
    const int axisTop = plot.bottom() + BandSpacing;
    // Ranges longer than two days (172,800 s) show the date and minutes; shorter ones show the
    // time with seconds.
    const QString format = (m_to - m_from) > 2 * 86400 ? QStringLiteral("MM/dd HH:mm") : QStringLiteral("HH:mm:ss");
    painter.drawText(QRect(plot.left(), axisTop, plot.width(), AxisHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     QDateTime::fromSecsSinceEpoch(m_from).toString(format));
    painter.drawText(QRect(plot.left(), axisTop, plot.width(), AxisHeight), Qt::AlignRight | Qt::AlignVCenter,
                     QDateTime::fromSecsSinceEpoch(m_to).toString(format));
}

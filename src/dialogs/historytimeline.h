#pragma once

#include "history/outlettimeline.h"

#include <QWidget>

// The bands of an outlet's history over a time range: power, PING, temperature state and
// time-out, each stretch in the colour of its icon picture; gaps stay blank.
class HistoryTimeline final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HistoryTimeline)

public:
    enum Band { PowerBand, PingBand, TemperatureBand, TimeOutBand, BandCount };

    explicit HistoryTimeline(QWidget *parent = nullptr);

    // The timeline is kept by the caller and must outlive its showing here.
    void setTimeline(const OutletTimeline *timeline);
    void setVisibleRange(qint64 from, qint64 to);
    qint64 visibleFrom() const { return m_from; }
    qint64 visibleTo() const { return m_to; }

    // Where a time and a band are drawn, in widget pixels.
    int xOf(qint64 time) const;
    int bandCentreY(Band band) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRect plotRect() const;

    const OutletTimeline *m_timeline = nullptr;
    qint64 m_from = 0;
    qint64 m_to = 1;
};

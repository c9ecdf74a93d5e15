#pragma once

#include "presenters/tempchart.h"

#include <QObject>
#include <QString>
#include <QStringList>

class Station;

// Everything the temperature chart shows on a redraw, as plain values.
struct TemperatureChartView {
    // `Label1` "最新の温度", and the line the reading list gets on each redraw: the temperature
    // device's last reception date, time and temperature (blank fields when no device is set).
    QString latestLine;
    // The five series over the history, with the device's present caution and alarm limits.
    tempchart::ChartSeries series;
};

// What the temperature chart "温度センサー" holds and does, without widgets: whether it is open,
// the view of the fixed temperature device read from the station, the reading list and the clear
// action. The window lays the view out and forwards clicks here.
class TemperatureChartPresenter final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TemperatureChartPresenter)

public:
    explicit TemperatureChartPresenter(Station &station, QObject *parent = nullptr);

    // While closed, new readings leave the window alone.
    bool isOpen() const { return m_open; }
    void setOpen(bool open) { m_open = open; }

    // The chart and top line from the history and the device's present record.
    TemperatureChartView view() const;
    // The reading list as the list button shows it, oldest first.
    QStringList readingList() const;
    // Empties the reception's temperature history; the main window's temperature panel stays.
    void clearHistory();

signals:
    // A new reading arrived or the history was emptied while the chart is open.
    void viewChanged();

private:
    void notifyIfOpen();

    Station &m_station;
    bool m_open = false;
};

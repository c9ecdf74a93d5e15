/*
 * Builds the temperature chart's view from the station: the cells of the configured temperature
 * device's record give the top line and the limits, and the reception handler's temperature
 * history gives the series. New readings and a cleared history raise viewChanged, but only while
 * setOpen has marked the window open.
 */
#include "presenters/temperaturechartpresenter.h"

#include "data/devicetables.h"
#include "reception/receptionhandler.h"
#include "station/station.h"

// Made once here, so every reading the reception handler adds goes through notifyIfOpen.
TemperatureChartPresenter::TemperatureChartPresenter(Station &station, QObject *parent) : QObject(parent), m_station(station) {
    connect(&m_station.reception(), &ReceptionHandler::tempReadingAdded, this, &TemperatureChartPresenter::notifyIfOpen);
}

TemperatureChartView TemperatureChartPresenter::view() const {
    // Only a device row has a record; SYSTEM.TEMP 0 (none) or out of range reads as empty.
    const int row = m_station.settings().tempDevice;
    const CellTable &devices = m_station.tables().StringGrid1;
    // Field k of the device's record sits in column StatusBase + k of that device's row.
    const auto field = [&](int k) {
        return row >= 1 && row <= DeviceTables::MaxDevices ? devices.cell(DeviceTables::StatusBase + k, row)
                                                           : QString();
    };
    TemperatureChartView view;
    view.latestLine =
        tempchart::latestLine(field(RecordField::RxDate), field(RecordField::RxTime), field(RecordField::Temperature));
    view.series = tempchart::chartSeries(m_station.reception().TempHistory(),
                                         {field(RecordField::LowerCaution), field(RecordField::UpperCaution),
                                          field(RecordField::LowerAlarm), field(RecordField::UpperAlarm)});
    return view;
}

QStringList TemperatureChartPresenter::readingList() const {
    return tempchart::readingList(m_station.reception().TempHistory());
}

void TemperatureChartPresenter::clearHistory() {
    m_station.reception().emptyTempHistory();
    // Emitted at once instead of waiting for the next reading, so an open chart redraws from the
    // emptied history.
    notifyIfOpen();
}

void TemperatureChartPresenter::notifyIfOpen() {
    if (m_open)
        emit viewChanged();
}

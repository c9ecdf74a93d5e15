/*
 * Connects the registration dialog to the station. It loads a DeviceConfig from the device tables,
 * names today's CSV log for each outlet, and stores through DeviceRegistration into the row set
 * with setEditRow. The station's request to close dialogs is passed on as closeRequested.
 */
#include "presenters/registrationdialogpresenter.h"

#include "data/devicetables.h"
#include "platform/clock.h"
#include "station/station.h"

#include <utility>

RegistrationDialogPresenter::RegistrationDialogPresenter(Station &station, QObject *parent)
    : QObject(parent), m_station(station) {
    connect(&m_station, &Station::dialogsCloseRequested, this, &RegistrationDialogPresenter::closeRequested);
}

DeviceConfig RegistrationDialogPresenter::load(int row, const QString &candidateMac, const DeviceConfig &lastShown) {
    DeviceTables &tables = m_station.tables();
    // For row 0 the tables are passed as const, so loading a candidate only reads them; a
    // registered row goes through the non-const overload.
    return row == 0 ? DeviceConfig::EditDataGet(std::as_const(tables), candidateMac, lastShown)
                    : DeviceConfig::EditDataGet(tables, row);
}

std::array<QString, DeviceConfig::Outlets> RegistrationDialogPresenter::logFileNames(int row) const {
    const QDate today = m_station.clock().now().date();
    std::array<QString, DeviceConfig::Outlets> names;
    for (int k = 1; k <= DeviceConfig::Outlets; ++k)
        names[size_t(k - 1)] = DeviceConfig::logFileName(qMax(row, 0), k, today);
    return names;
}

DeviceRegistration::Outcome RegistrationDialogPresenter::store(const DeviceConfig &config) {
    // The target row is m_editRow, not an argument, so setEditRow must be called before this.
    return DeviceRegistration::BitBtn1Click(m_station, m_editRow, config);
}

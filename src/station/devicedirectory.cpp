/*
 * Turns rows of the device table (StringGrid1, ids 1..MaxDevices) into DeviceInfo and OutletInfo
 * values, and never writes to the table. A row counts as a device when rowInUse says so. device()
 * reads the row's columns and splits the connect setting and the per-outlet columns into comma
 * fields. For each outlet it asks state(), which passes the state-code callback's answer through
 * statecode::imageFor and outletstate::fromPicture. Revisions come straight from the grid, so
 * callers can compare them and skip rebuilding values that have not changed.
 */
#include "station/devicedirectory.h"

#include "data/devicetables.h"
#include "data/passcodec.h"
#include "data/texthelpers.h"
#include "evaluation/statecode.h"

namespace {

bool validId(int id) {
    return id >= 1 && id <= DeviceTables::MaxDevices;
}

// The outlet's digit is the character at position outlet - 1 of kinds: "1" is Ping, "2" is
// Temperature, and any other character is Power. Power is also the result when kinds is too short
// to have one. With kinds "12", outlet 2 gives Temperature and outlet 3 gives Power.
OutletKind kindOfDigit(const QString &kinds, int outlet) {
    const QChar digit = outlet <= kinds.size() ? kinds[outlet - 1] : QChar();
    if (digit == QLatin1Char('1'))
        return OutletKind::Ping;
    if (digit == QLatin1Char('2'))
        return OutletKind::Temperature;
    return OutletKind::Power;
}

} // namespace

DeviceDirectory::DeviceDirectory(const DeviceTables &tables, StateCode stateCode)
    : m_tables(tables), m_stateCode(std::move(stateCode)) {}

const QString &DeviceDirectory::cell(int column, int id) const {
    return m_tables.StringGrid1.cell(column, id);
}

bool DeviceDirectory::contains(int id) const {
    return validId(id) && m_tables.rowInUse(id);
}

std::optional<DeviceInfo> DeviceDirectory::device(int id) const {
    if (!contains(id))
        return std::nullopt;
    DeviceInfo device;
    device.id = id;
    device.name = cell(DeviceColumn::DeviceName, id);
    device.group = cell(DeviceColumn::GroupText, id);
    device.mac = cell(DeviceColumn::MacAddress, id);
    device.address = cell(DeviceColumn::IpAddress, id);
    device.memo = cell(DeviceColumn::MemoText, id);

    // The connect setting is one comma field list: 1 method, 2 host, 3 port, 4 encoded telnet
    // password, 5 telnet port (23 when not decimal), 6 "1" to connect to the IP column instead of
    // field 2, and 7 "1" for power control.
    const QString &connect = cell(DeviceColumn::ConnectSetting, id);
    device.connectMethod = CsvField(connect, 1);
    device.connectHost = CsvField(connect, 6) == QLatin1String("1") ? device.address : CsvField(connect, 2);
    device.connectPort = CsvField(connect, 3);
    device.telnetPassword = PassDecode(CsvField(connect, 4));
    device.telnetPort = decimalOr(CsvField(connect, 5), 23);
    device.powerControl = CsvField(connect, 7) == QLatin1String("1");

    device.receivedDate = cell(DeviceTables::StatusBase + RecordField::RxDate, id);
    device.receivedTime = cell(DeviceTables::StatusBase + RecordField::RxTime, id);
    device.temperature = cell(DeviceTables::StatusBase + RecordField::Temperature, id);
    // The last tick is only read once a receive date exists; a tick that is not a number, or not
    // above 0, becomes 0.
    if (!device.receivedDate.isEmpty()) {
        bool ok = false;
        const qint64 lastTick = cell(DeviceColumn::LastTick, id).toLongLong(&ok);
        device.lastTick = ok && lastTick > 0 ? lastTick : 0;
    }

    const int outlets = statecode::outletCount(m_tables.StringGrid1, id);
    const QString &names = cell(DeviceColumn::OutletNames, id);
    const QString &kinds = cell(DeviceColumn::MonitorKinds, id);
    const QString &iconFlags = cell(DeviceColumn::IconFlags, id);
    const QString &logFlags = cell(DeviceColumn::LogFlags, id);
    // A count below 0 reserves nothing, and the loop below then makes no outlets.
    device.outlets.reserve(std::max(outlets, 0));
    for (int o = 1; o <= outlets; ++o) {
        OutletInfo outlet;
        outlet.id = {id, o};
        outlet.name = CsvField(names, o);
        outlet.kind = kindOfDigit(kinds, o);
        outlet.monitored = flagAt(iconFlags, o);
        outlet.logged = flagAt(logFlags, o);
        outlet.state = state(outlet.id);
        device.outlets.append(outlet);
    }
    return device;
}

// Builds the whole device, with the states of all its outlets, and copies the one asked for; an
// outlet number the device lacks gives nothing.
std::optional<OutletInfo> DeviceDirectory::outlet(OutletId id) const {
    const std::optional<DeviceInfo> found = device(id.device);
    if (!found)
        return std::nullopt;
    const OutletInfo *outlet = found->outlet(id.outlet);
    return outlet ? std::optional<OutletInfo>(*outlet) : std::nullopt;
}

int DeviceDirectory::idOfMac(const QString &mac) const {
    return m_tables.registeredRow(mac);
}

QList<int> DeviceDirectory::ids() const {
    QList<int> ids;
    for (int id = 1; id <= DeviceTables::MaxDevices; ++id) {
        if (m_tables.rowInUse(id))
            ids.append(id);
    }
    return ids;
}

QList<int> DeviceDirectory::idsInGroup(const QString &groupCode) const {
    QList<int> ids;
    if (groupCode.isEmpty())
        return ids;
    for (int id = 1; id <= DeviceTables::MaxDevices; ++id) {
        // Only the first four characters of the group text are compared, so a group text beginning
        // with "G001" matches the code "G001" whatever follows.
        if (m_tables.rowInUse(id) && QStringView(cell(DeviceColumn::GroupText, id)).left(4) == groupCode)
            ids.append(id);
    }
    return ids;
}

QString DeviceDirectory::name(int id) const {
    return contains(id) ? cell(DeviceColumn::DeviceName, id) : QString();
}

QString DeviceDirectory::group(int id) const {
    return contains(id) ? cell(DeviceColumn::GroupText, id) : QString();
}

QString DeviceDirectory::outletName(OutletId id) const {
    return contains(id.device) ? CsvField(cell(DeviceColumn::OutletNames, id.device), id.outlet) : QString();
}

OutletState DeviceDirectory::state(OutletId id) const {
    if (!m_stateCode || !contains(id.device))
        return OutletState::Unknown;
    // The code maps to a picture number, falling back to Unknown's picture when imageFor has none,
    // and the picture maps back to a state; a picture with no state also gives Unknown.
    const int picture =
        statecode::imageFor(m_stateCode(id.device, id.outlet), outletstate::picture(OutletState::Unknown));
    return outletstate::fromPicture(picture).value_or(OutletState::Unknown);
}

quint64 DeviceDirectory::revision() const {
    return m_tables.StringGrid1.revision();
}

quint64 DeviceDirectory::revision(int id) const {
    // Gives 0 for an id outside 1..MaxDevices, so such ids never seem to change.
    return validId(id) ? m_tables.StringGrid1.rowRevision(id) : 0;
}

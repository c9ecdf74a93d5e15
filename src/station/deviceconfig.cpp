/*
 * Converts between a StringGrid1 device row and a DeviceConfig value. The two row forms of
 * EditDataGet read the configuration columns and the receive record copied to StatusBase + field;
 * the candidate form builds defaults from a StringGrid2 receive record. EditDataPut writes the
 * value back, and for a new registration first moves the candidate's receive record into the
 * lowest free row. Column 16's notification flags are fixed character positions in one text.
 */
#include "station/deviceconfig.h"

#include "data/devicetables.h"
#include "data/passcodec.h"
#include "data/texthelpers.h"

namespace {

// Two blocks of eight characters split by a space: positions 1 to 8, then the space at 9, then 10
// to 17. Only positions 1 to 5 and 10 to 13 are used.
const QString NotifyFlagsBlank = QStringLiteral("00000000 00000000");
// One "0009 " entry per outlet, eight in all, written into IconStates on every store.
const QString IconStatesReset = QStringLiteral("0009 ").repeated(8);

// Character positions (from 1) of the notification flags in column 16.
enum NotifyChar : int {
    MailCaution = 1,
    MailAlarm = 2,
    MailRecovery = 3,
    MailTimeOut = 4,
    MailAddresses = 5,
    SoundCaution = 10,
    SoundAlarm = 11,
    SoundRecovery = 12,
    SoundTimeOut = 13,
};

// A row's status field k is kept at column StatusBase + k. EditDataPut copies the receive record
// there at registration.
QString recordField(const CellTable &devices, int field, int row) {
    return devices.cell(DeviceTables::StatusBase + field, row);
}

// One character per outlet in outlet order, e.g. only outlet 1 set gives "10000000".
QString flagText(const std::array<bool, DeviceConfig::Outlets> &flags) {
    QString text;
    for (bool flag : flags)
        text += flag ? QLatin1Char('1') : QLatin1Char('0');
    return text;
}

// Every digit other than '1' or '2' gives Power, as does the null QChar passed for a kinds text
// that is too short.
IconKind kindFromDigit(QChar digit) {
    switch (digit.unicode()) {
    case u'1':
        return IconKind::Ping;
    case u'2':
        return IconKind::Temperature;
    default:
        return IconKind::Power;
    }
}

} // namespace

// For a valid row, a non-empty status TempActionList is written into the TempActions column before
// the read. The const overload already prefers that field, so the returned value is the same; only
// the table changes.
DeviceConfig DeviceConfig::EditDataGet(DeviceTables &tables, int row) {
    if (row >= 1 && row <= DeviceTables::MaxDevices) {
        const QString actions = recordField(tables.StringGrid1, RecordField::TempActionList, row);
        if (!actions.isEmpty())
            tables.StringGrid1.setCell(DeviceColumn::TempActions, row, actions);
    }
    return EditDataGet(static_cast<const DeviceTables &>(tables), row);
}

DeviceConfig DeviceConfig::EditDataGet(const DeviceTables &tables, int row) {
    DeviceConfig config;
    if (row < 1 || row > DeviceTables::MaxDevices)
        return config;
    const CellTable &devices = tables.StringGrid1;
    const auto cell = [&devices, row](int column) -> const QString & { return devices.cell(column, row); };

    // Outlet count is the first CSV field of OutletPingCount, with 1 passed to decimalOr as the
    // fallback.
    config.outletCount = decimalOr(CsvField(cell(DeviceColumn::OutletPingCount), 1), 1);
    config.receivedIp = cell(DeviceColumn::IpAddress);
    config.deviceName = cell(DeviceColumn::DeviceName);
    config.macAddress = cell(DeviceColumn::MacAddress);

    const QString &iconFlags = cell(DeviceColumn::IconFlags);
    const QString &kinds = cell(DeviceColumn::MonitorKinds);
    const QString &logFlags = cell(DeviceColumn::LogFlags);
    for (int k = 1; k <= Outlets; ++k) {
        const size_t i = size_t(k - 1);
        config.iconFlags[i] = flagAt(iconFlags, k);
        config.iconKinds[i] = kindFromDigit(k <= kinds.size() ? kinds[k - 1] : QChar());
        config.logFlags[i] = flagAt(logFlags, k);
        config.outletNames[i] = CsvField(cell(DeviceColumn::OutletNames), k);
    }

    // ConnectSetting fields 1 to 7 are method, IP, port, encoded password, telnet port,
    // received-IP flag and direct-control flag, the same order EditDataPut joins them in.
    const QString &connect = cell(DeviceColumn::ConnectSetting);
    config.connectMethod = CsvField(connect, 1);
    config.telnetPassword = PassDecode(CsvField(connect, 4));
    config.telnetPort = QString::number(decimalOr(CsvField(connect, 5), 23));
    config.connectToReceivedIp = CsvField(connect, 6) == QLatin1String("1");
    config.directPowerControl = CsvField(connect, 7) == QLatin1String("1");
    config.connectPort = CsvField(connect, 3);
    // With connectToReceivedIp set, the stored IP field is ignored and connectIp mirrors the
    // received IP.
    config.connectIp = config.connectToReceivedIp ? config.receivedIp : CsvField(connect, 2);

    config.groupText = cell(DeviceColumn::GroupText);
    config.memo = cell(DeviceColumn::MemoText);
    config.deviceInfo = cell(DeviceColumn::DeviceInfo);

    // The load copies a reported field 28 into column 17 first; reading through gives the same.
    const QString actions = recordField(devices, RecordField::TempActionList, row);
    config.tempActions = actions.isEmpty() ? cell(DeviceColumn::TempActions) : actions;

    // The flag text may be short or empty; setNotifyFlags pads it.
    config.setNotifyFlags(cell(DeviceColumn::NotifyFlags));
    return config;
}

DeviceConfig DeviceConfig::EditDataGet(const DeviceTables &tables, const QString &candidateMac,
                                       const DeviceConfig &lastShown) {
    // Starting from lastShown keeps the password, telnet port, the two connection flags and the
    // notification boxes; every other field is overwritten below.
    DeviceConfig config = lastShown;
    config.deviceInfo.clear();
    config.macAddress = candidateMac;

    // An empty MAC skips the lookup. Any candidate not above 0 makes every field read as empty
    // text, so outletCount falls back to 1 and receivedIp is empty.
    const int candidate = candidateMac.isEmpty() ? 0 : tables.candidateRow(candidateMac);
    const CellTable &receive = tables.StringGrid2;
    // Row 0 is the header; a vanished candidate reads as empty text.
    const auto field = [&receive, candidate](int k) { return candidate > 0 ? receive.cell(k, candidate) : QString(); };

    config.outletCount = decimalOr(field(RecordField::OutletCount), 1);
    config.receivedIp = field(RecordField::RxIp);
    config.connectIp = config.receivedIp;
    config.deviceName = QStringLiteral("リモートパワー");
    config.memo.clear();
    for (int k = 1; k <= Outlets; ++k) {
        const size_t i = size_t(k - 1);
        config.outletNames[i] = QStringLiteral("Outlet") + QString::number(k);
        config.iconFlags[i] = true;
        config.iconKinds[i] = IconKind::Power;
        config.logFlags[i] = false;
    }
    config.connectMethod = QStringLiteral("なし");
    config.connectPort = QStringLiteral("80");
    config.tempActions = field(RecordField::TempActionList);
    return config;
}

DeviceConfig::PutResult DeviceConfig::EditDataPut(DeviceTables &tables, int row, const DeviceConfig &config) {
    CellTable &devices = tables.StringGrid1;
    int outletCount = 1;
    // A new registration needs both a free row and a live candidate, otherwise nothing is written
    // and row 0 comes back.
    if (row == 0) {
        const int freeRow = tables.freeRow();
        const int candidate = config.macAddress.isEmpty() ? 0 : tables.candidateRow(config.macAddress);
        if (freeRow == 0 || candidate == 0)
            return {};
        row = freeRow;
        CellTable &receive = tables.StringGrid2;
        outletCount = decimalOr(receive.cell(RecordField::OutletCount, candidate), 1);
        for (int k = 1; k <= RecordField::Count; ++k)
            devices.setCell(DeviceTables::StatusBase + k, row, receive.cell(k, candidate));
        tables.StringGrid2ColDelete(candidate);
    } else if (row >= 1 && row <= DeviceTables::MaxDevices) {
        outletCount = decimalOr(CsvField(devices.cell(DeviceColumn::OutletPingCount, row), 1), 1);
    } else {
        return {};
    }

    devices.setCell(0, row, QString::number(row));
    // The MacAddress column is set only from the status record. config.macAddress is not written
    // here.
    const QString mac = recordField(devices, RecordField::RxMac, row);
    if (!mac.isEmpty())
        devices.setCell(DeviceColumn::MacAddress, row, mac);
    // Joins the two ping counts, e.g. "4" and "2" give "4,2". When both are empty the text is ","
    // and the existing column is kept.
    const QString counts = recordField(devices, RecordField::PingOutletCount, row) + QLatin1Char(',') +
                           recordField(devices, RecordField::PingIpCount, row);
    if (counts != QLatin1String(","))
        devices.setCell(DeviceColumn::OutletPingCount, row, counts);
    devices.setCell(DeviceColumn::NotifyFlags, row, config.notifyFlagsText());
    devices.setCell(DeviceColumn::StatusBaseText, row, QString::number(DeviceTables::StatusBase));
    // The order must match the CsvField indexes EditDataGet reads; the password goes through
    // PassEncode here and PassDecode there.
    const QStringList connect{
        config.connectMethod,
        config.connectIp,
        config.connectPort,
        PassEncode(config.telnetPassword),
        config.telnetPort,
        config.connectToReceivedIp ? QStringLiteral("1") : QStringLiteral("0"),
        config.directPowerControl ? QStringLiteral("1") : QStringLiteral("0"),
    };
    devices.setCell(DeviceColumn::ConnectSetting, row, connect.join(QLatin1Char(',')));
    devices.setCell(DeviceColumn::IpAddress, row, config.receivedIp);
    devices.setCell(DeviceColumn::LogFlags, row, flagText(config.logFlags));
    devices.setCell(DeviceColumn::IconFlags, row, flagText(config.iconFlags));
    QString kinds;
    for (IconKind kind : config.iconKinds)
        kinds += QString::number(int(kind));
    devices.setCell(DeviceColumn::MonitorKinds, row, kinds);
    devices.setCell(DeviceColumn::DeviceName, row, config.deviceName);
    devices.setCell(DeviceColumn::GroupText, row, config.groupText);
    devices.setCell(DeviceColumn::MemoText, row, config.memo);
    devices.setCell(DeviceColumn::DeviceInfo, row, config.deviceInfo);
    QString names;
    for (const QString &name : config.outletNames)
        names += name + QLatin1Char(',');
    devices.setCell(DeviceColumn::OutletNames, row, names);
    // Raises LastRow so that a new registration above it is covered.
    if (row > tables.LastRow)
        tables.LastRow = row;

    // IconStates is reset on every store, for edits as well as new registrations.
    devices.setCell(DeviceColumn::IconStates, row, IconStatesReset);
    return {row, outletCount};
}

QStringList DeviceConfig::kindChoices(int outlet) const {
    // An outlet counts as having a temperature action when its byte-list entry parses to a
    // non-zero decimal; then temperature is offered in place of PING.
    const bool hasTempAction = decimalOr(byteListEntry(tempActions, outlet), 0) != 0;
    return {kindText(IconKind::Power), kindText(hasTempAction ? IconKind::Temperature : IconKind::Ping)};
}

// Power, and any value outside the three named kinds, gives "電源状態".
QString DeviceConfig::kindText(IconKind kind) {
    switch (kind) {
    case IconKind::Ping:
        return QStringLiteral("死活監視");
    case IconKind::Temperature:
        return QStringLiteral("温度監視");
    case IconKind::Power:
        break;
    }
    return QStringLiteral("電源状態");
}

IconKind DeviceConfig::kindFromText(const QString &text) {
    if (text == kindText(IconKind::Ping))
        return IconKind::Ping;
    if (text == kindText(IconKind::Temperature))
        return IconKind::Temperature;
    return IconKind::Power;
}

QString DeviceConfig::logFileName(int row, int outlet, const QDate &date) {
    // Row 7, outlet 3 gives "d00703", then the date as yyMMdd, then ".csv".
    return QLatin1Char('d') + ZeroPad(row, 3) + ZeroPad(outlet, 2) + date.toString(QStringLiteral("yyMMdd")) +
           QStringLiteral(".csv");
}

// Every method other than "telnet", including "http" and "なし", gives 80.
QString DeviceConfig::portForMethod(const QString &method) {
    return method == QLatin1String("telnet") ? QStringLiteral("23") : QStringLiteral("80");
}

QString DeviceConfig::notifyFlagsText() const {
    // Only '1's are written onto the blank template, so unset flags and the unused positions stay
    // '0' and the space at 9 stays.
    QString text = NotifyFlagsBlank;
    const auto put = [&text](int position, bool on) {
        if (on)
            text[position - 1] = QLatin1Char('1');
    };
    put(MailCaution, mailOnCaution);
    put(MailAlarm, mailOnAlarm);
    put(MailRecovery, mailOnRecovery);
    put(MailTimeOut, mailOnTimeOut);
    put(MailAddresses, mailAddAddresses);
    put(SoundCaution, soundOnCaution);
    put(SoundAlarm, soundOnAlarm);
    put(SoundRecovery, soundOnRecovery);
    put(SoundTimeOut, soundOnTimeOut);
    return text;
}

void DeviceConfig::setNotifyFlags(const QString &stored) {
    // Appending the blank template lets flagAt find a character at each position even when the
    // stored text is short or empty. A stored text of 13 or more characters is read only from its
    // own characters.
    const QString text = stored + NotifyFlagsBlank;
    mailOnCaution = flagAt(text, MailCaution);
    mailOnAlarm = flagAt(text, MailAlarm);
    mailOnRecovery = flagAt(text, MailRecovery);
    mailOnTimeOut = flagAt(text, MailTimeOut);
    mailAddAddresses = flagAt(text, MailAddresses);
    soundOnCaution = flagAt(text, SoundCaution);
    soundOnAlarm = flagAt(text, SoundAlarm);
    soundOnRecovery = flagAt(text, SoundRecovery);
    soundOnTimeOut = flagAt(text, SoundTimeOut);
}

/*
 * Builds the scope choices and captions the schedule editors show. Devices come from the
 * directory's ids, and groups come from the group list's text keyed by its first four characters.
 * Captions append a device or group name to the schedule's scope text. Because caption looks names
 * up through groups, the unregistered group never gets a name appended.
 */
#include "presenters/scopechoices.h"

#include "station/devicedirectory.h"

namespace scopechoices {

namespace {

// This is the code that groups() leaves out of the choices.
const QString UnregisteredGroup = QStringLiteral("G000");

} // namespace

QList<std::pair<int, QString>> devices(const DeviceDirectory &directory) {
    QList<std::pair<int, QString>> devices;
    for (const int id : directory.ids())
        devices.append({id, OutletId::deviceText(id) + QLatin1Char(' ') + directory.name(id)});
    return devices;
}

QList<std::pair<QString, QString>> groups(const QStringList &groupList) {
    QList<std::pair<QString, QString>> groups;
    for (const QString &text : groupList) {
        // The code is taken as the text's first four characters, so "G001 本社" gives "G001"; a
        // shorter text is taken whole.
        const QString code = text.left(4);
        if (code != UnregisteredGroup)
            groups.append({code, text});
    }
    return groups;
}

QString caption(const DeviceDirectory &directory, const QStringList &groupList, MaintenanceScope scope, int row,
                int outlet, const QString &group) {
    const QString text = MaintenanceSchedule::scopeText(scope, row, outlet, group);
    QString name;
    if (scope == MaintenanceScope::Group) {
        // The scan does not stop early, so if a code appears twice, the last match wins. The name
        // is the text after the code, trimmed: "G001 本社" gives "本社".
        for (const auto &[code, groupText] : groups(groupList)) {
            if (code == group)
                name = groupText.mid(code.size()).trimmed();
        }
    } else {
        name = directory.name(row);
    }
    // When no name is found, the bare scope text is returned with no trailing space.
    return name.isEmpty() ? text : text + QLatin1Char(' ') + name;
}

QString outletCaption(const DeviceDirectory &directory, int row, int outlet) {
    // The group list is passed empty because an Outlet scope never reads it.
    const QString text = caption(directory, {}, MaintenanceScope::Outlet, row, outlet, {});
    const QString name = directory.outletName({row, outlet}).trimmed();
    return name.isEmpty() ? text : text + QStringLiteral(" 「") + name + QStringLiteral("」");
}

} // namespace scopechoices

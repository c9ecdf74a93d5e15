/*
 * Maps each announcement kind to the 1-based positions of its sound and mail switches in a
 * device's notify flags and reads those switches from the device table. Noted has no switches, so
 * both checks return false for it. For example, Alarm uses sound flag 11 and mail flag 2.
 */
#include "evaluation/notifyflags.h"

#include "data/devicetables.h"
#include "data/texthelpers.h"

std::optional<NotifySwitches> notifySwitches(AnnouncementKind kind) {
    switch (kind) {
    case AnnouncementKind::Caution:
        return NotifySwitches{10, 1, SoundKind::Caution};
    case AnnouncementKind::Alarm:
        return NotifySwitches{11, 2, SoundKind::Alarm};
    case AnnouncementKind::Recovery:
        return NotifySwitches{12, 3, SoundKind::Recovery};
    case AnnouncementKind::TimeOut:
        return NotifySwitches{13, 4, SoundKind::TimeOut};
    case AnnouncementKind::Noted:
        break;
    }
    return std::nullopt;
}

bool mailsKind(const DeviceTables &tables, int row, AnnouncementKind kind) {
    const std::optional<NotifySwitches> switches = notifySwitches(kind);
    return switches && flagAt(tables.StringGrid1.cell(DeviceColumn::NotifyFlags, row), switches->mailFlag);
}

bool soundsKind(const DeviceTables &tables, int row, AnnouncementKind kind) {
    const std::optional<NotifySwitches> switches = notifySwitches(kind);
    return switches && flagAt(tables.StringGrid1.cell(DeviceColumn::NotifyFlags, row), switches->soundFlag);
}

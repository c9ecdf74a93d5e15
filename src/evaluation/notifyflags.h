#pragma once

#include "data/settings.h"
#include "domain/announcement.h"

#include <optional>

class DeviceTables;

// Where a device's notify flags (1-based positions) keep the sound and the mail switch of an
// announcement's kind, and the sound it plays. A change that is only noted has none.
struct NotifySwitches {
    int soundFlag;
    int mailFlag;
    SoundKind sound;
};

std::optional<NotifySwitches> notifySwitches(AnnouncementKind kind);
// Whether device row `row`'s flag for mailing that kind is set.
bool mailsKind(const DeviceTables &tables, int row, AnnouncementKind kind);
// Whether device row `row`'s flag for sounding that kind is set.
bool soundsKind(const DeviceTables &tables, int row, AnnouncementKind kind);

#include "domain/announcement.h"

AnnouncementKind announcementKind(int previous, int next) {
    switch (next) {
    case 0:
    case 3:
        // Normal after undetermined is the first report, not a recovery.
        return previous <= 8 ? AnnouncementKind::Recovery : AnnouncementKind::Noted;
    case 1:
    case 4:
        return AnnouncementKind::Caution;
    case 2:
    case 5:
        return AnnouncementKind::Alarm;
    case 8:
        return AnnouncementKind::TimeOut;
    default:
        return AnnouncementKind::Noted;
    }
}

#pragma once

#include <QDateTime>
#include <QString>

// What an announced change of an outlet's state calls for. Caution, alarm, recovery and time-out
// each have their own sound and mail switch in the device's notify flags; a change that is only
// noted (power on/off, undetermined, a return to normal from an undetermined state) is logged and
// nothing else.
enum class AnnouncementKind { Caution, Alarm, Recovery, TimeOut, Noted };

// The kind of a change of the announced state (icon picture) from `previous` to `next`.
AnnouncementKind announcementKind(int previous, int next);

// One change of an outlet's announced state (column 18) while monitoring runs.
struct Announcement {
    int row = 0;
    int outlet = 0;
    int previous = 0; // icon pictures: 0/3 normal, 1/4 caution, 2/5 alarm, 6 off, 7 on, 8 time-out, 9 unknown
    int next = 0;
    QString previousText; // the state texts as the icon list's tip shows them
    QString nextText;
    AnnouncementKind kind = AnnouncementKind::Noted;
    QDateTime when;

    bool operator==(const Announcement &other) const = default;
};

// What of an announcement is sent: its sound, its mail line.
struct NotificationChannels {
    bool sound = true;
    bool mail = true;

    static NotificationChannels none() { return {false, false}; }
    bool any() const { return sound || mail; }
    bool operator==(const NotificationChannels &other) const = default;
};

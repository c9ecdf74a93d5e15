#pragma once

#include "evaluation/announcementpoint.h"

#include <QHash>
#include <QObject>
#include <QSet>

#include <functional>

class Acknowledgements;
class Clock;
class DeviceTables;
class MaintenanceSchedule;
class NotificationMail;
class SystemLog;
struct MaintenanceWindow;
struct Settings;

// Decides when an announced change sounds and mails; never what is shown or logged. With no hold
// time, no reminder and no maintenance window every change goes out as it happens, as always.
//
// - Hold time (NOTIFY.HOLD): a change to caution, alarm or time-out waits that long before its
//   sound and mail; one that ends first (a blip) sends neither, nor the recovery that ended it.
// - Maintenance: an outlet inside an open window sends nothing, except the recovery of trouble
//   that was announced before (so the mail that told of it gets its end). When the window ends,
//   every outlet of its scope still in trouble is announced once.
// - Reminders (NOTIFY.REMIND_SOUND / REMIND_MAIL): an outlet in alarm or time-out that was
//   announced and is neither acknowledged nor in maintenance sounds again every N minutes, and one
//   mail lists all of them every M minutes.
// The gate is a stage of the chain of announcements (after the system-log line, before the
// notifier): it narrows what of a change sounds and mails and knows nothing of who sends it. What it
// lets go later (held changes, the end of a window, reminder sounds) it publishes into the chain
// from the notifier on. Due work is done by `tick` on the station's clock timer; its times are the
// monotonic clock's.
// An outlet in caution, alarm or time-out as the gate sees it.
struct OutletTrouble {
    Announcement latest; // the change into the trouble it is in now (its time: since when)
    bool announced = false; // its sound or mail went out (or would have, had the flags allowed)
    bool held = false;      // waiting for the hold time

    bool operator==(const OutletTrouble &other) const = default;
};

class NotificationGate final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NotificationGate)

public:
    static constexpr int MaintenanceEndAnnouncedCode = 313;
    static constexpr int ReminderMailCode = 320;
    static constexpr int BlipCode = 321;

    // Subscribes to `chain` at its gate stage.
    NotificationGate(const Clock &clock, const Settings &settings, const DeviceTables &tables, AnnouncementPoint &chain,
                     const Acknowledgements &acknowledgements, const MaintenanceSchedule &maintenance,
                     NotificationMail &mail, SystemLog &systemLog, QObject *parent = nullptr);
    ~NotificationGate() override;

    // What of a change goes out now.
    NotificationChannels decide(const Announcement &announcement);
    // Sends held changes whose hold time passed and the reminders that are due.
    void tick();
    // A window closed: announce once what is still in trouble in its scope.
    void maintenanceEnded(const MaintenanceWindow &window);
    // Monitoring stopped, or device rows' registrations went: what was held or tracked is dropped.
    void forgetAll();
    void forgetRowsOutOfUse(const std::function<bool(int row)> &inUse);

    // How many changes wait for their hold time to pass.
    int heldCount() const { return int(m_held.size()); }
    // Every outlet in trouble, in row and outlet order.
    QList<OutletTrouble> troubles() const;
    // Moves whenever a trouble begins, changes, is announced or ends.
    quint64 revision() const { return m_revision; }

signals:
    // Troubles were dropped without an announcement (monitoring stopped, registrations went).
    void troublesDropped();

private:
    // What the gate knows of one outlet in trouble.
    struct Trouble {
        Announcement latest;      // the change into the trouble it is in now
        bool announced = false;   // its sound or mail went out (or would have, had flags allowed)
        qint64 heldUntil = 0;     // > 0: the change waits until then
        qint64 announcedAt = 0;   // when it was announced (or would have been)
        qint64 soundedAt = 0;     // when its sound last went out (announcement or reminder)
    };

    static quint32 keyOf(int row, int outlet) { return quint32(row) << 8 | quint32(outlet); }
    bool inMaintenance(const Announcement &announcement) const;
    static void markAnnounced(Trouble &trouble, qint64 now);
    bool remindable(const Trouble &trouble) const;
    void releaseHeld(qint64 now);
    void remindBySound(qint64 now);
    void remindByMail(qint64 now);
    QString reminderLine(const Trouble &trouble) const;
    // The troubles' keys in row and outlet order, so what goes out together goes in that order.
    QList<quint32> orderedKeys() const;

    const Clock &m_clock;
    const Settings &m_settings;
    const DeviceTables &m_tables;
    AnnouncementPoint &m_chain;
    AnnouncementPoint::SubscriptionId m_subscription = 0;
    const Acknowledgements &m_acknowledgements;
    const MaintenanceSchedule &m_maintenance;
    NotificationMail &m_mail;
    SystemLog &m_systemLog;
    QHash<quint32, Trouble> m_troubles;
    QSet<quint32> m_held; // keys of the troubles that wait
    // The reminder mail's interval counts from here: the earliest announcement of the outlets the
    // list has held since it was last empty, then the last reminder mail. 0 while the list is empty.
    qint64 m_reminderMailFrom = 0;
    quint64 m_revision = 0;
};

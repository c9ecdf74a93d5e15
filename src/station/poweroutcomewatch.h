#pragma once

#include "control/telnetconversation.h"

#include <QDeadlineTimer>
#include <QList>
#include <QObject>
#include <QTimer>

#include <optional>

class DeviceTables;

// The outlet's power as its device last reported it (the outlet word of the status record in the
// device table): true on, false off, nothing when the row holds no such word.
std::optional<bool> reportedOutletPower(const DeviceTables &tables, int row, int outlet);

// Whether outlets reached the state a power command asked for, judged only from what their devices
// report afterwards: the station calls check() after every datagram it handled, and an outlet is
// confirmed when a status written to its device's row after the command shows it ON (ON), OFF
// (OFF), or OFF and then ON again (REBOOT). An outlet not there when its time runs out is
// unconfirmed, and still watched: once it gets there after all, caughtUp() says so. A new watch of
// the same outlet ends the older one (superseded() when it was overdue, else without a word).
class PowerOutcomeWatch final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PowerOutcomeWatch)

public:
    static constexpr int DefaultVerifyMs = 30000;

    explicit PowerOutcomeWatch(const DeviceTables &tables, QObject *parent = nullptr);

    // How long an outlet has to get there ([POWER] VERIFY_SEC).
    void setVerifyMs(int ms) { m_verifyMs = ms; }
    int verifyMs() const { return m_verifyMs; }

    // Starts watching; `id` names the watch in outcome().
    void watch(quint64 id, int row, int outlet, PowerAction action);
    // Looks at every watched outlet whose device row was written since it last looked.
    void check();
    int watchedCount() const { return int(m_watches.size()); }

signals:
    // The watch `id` ended: the outlet got there (confirmed) or its time ran out.
    void outcome(quint64 id, bool confirmed);
    // An unconfirmed outlet reported the commanded state after all; its watch is over.
    void caughtUp(quint64 id);
    // An unconfirmed outlet got a new command; its old watch is over.
    void superseded(quint64 id);

private:
    struct Watch {
        quint64 id = 0;
        int row = 0;
        int outlet = 0;
        PowerAction action = PowerAction::On;
        quint64 seenRevision = 0;
        bool offSeen = false; // REBOOT: the OFF half was reported
        QDeadlineTimer deadline;
        bool overdue = false; // its outcome (unconfirmed) is out; watched until it catches up
    };

    // True when the outlet's report shows the command carried out.
    bool reached(Watch &watch) const;
    void expire();
    void armTimer();

    const DeviceTables &m_tables;
    int m_verifyMs = DefaultVerifyMs;
    QList<Watch> m_watches;
    QTimer m_timer;
};

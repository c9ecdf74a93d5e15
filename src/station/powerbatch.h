#pragma once

#include "control/telnetconversation.h"
#include "models/iconlistmodel.h"
#include "station/powercommandaudit.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>

class Clock;
class DeviceTables;
struct Settings;

// Whether device row `row` allows ON/OFF/REBOOT from this station (field 7 of its ConnectSetting
// is "1"), as the outlet window's power buttons follow.
bool hasPowerControl(const DeviceTables &tables, int row);

// Every outlet with direct power control of the given device rows, in the order of the rows and
// then of the outlets (1 to the row's outlet count). Rows that are not registered or have no
// power control give nothing; a row named twice is taken once.
QList<IconKey> powerTargetsBelow(const DeviceTables &tables, const QList<int> &rows);

// The registered device rows of a group, by its 4-character code ("G001") as the device table
// keeps it, in row order: a group scope for powerTargetsBelow.
QList<int> deviceRowsOfGroup(const DeviceTables &tables, const QString &groupCode);

// Of the given outlets, those whose device has direct power control, each once, in their order.
QList<IconKey> powerTargetsOf(const DeviceTables &tables, const QList<IconKey> &outlets);

// One ON, OFF or REBOOT sent to several outlets: the commands to one device go one after another,
// different devices side by side, at most MaxConversations conversations at once, each with a
// fresh TelnetConversation. Every outlet ends with its own result, written to the audit trail
// with the actor (the login name, or a schedule's name); a device that does not answer ends on
// its conversation's own time limit and holds up no other device.
//
// ON is staggered across the whole batch, not per device: no two ON commands start within the
// power-on delay of each other, so the inrush of a rack's outlets never adds up on one breaker
// whichever devices they belong to. The delay is timed with a QTimer and checked against the
// clock, so the start times read from startedAt() are always at least the delay apart.
class PowerBatch final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PowerBatch)

public:
    static constexpr int MaxConversations = 3;

    enum class State { Waiting, Running, Ended, Cancelled };

    struct Options {
        int onDelayMs = 2000;
        int timeLimitMs = TelnetConversation::DefaultTimeLimitMs;
        int loginPauseMs = TelnetConversation::DefaultLoginPauseMs;
        // The port and password of a row that has none of its own.
        TelnetTarget fallback;

        // The power-on delay of the settings ([POWER] ON_DELAY); the rest as a single command.
        static Options of(const Settings &settings);
    };

    PowerBatch(const DeviceTables &tables, PowerCommandAudit &audit, const Clock &clock, const QList<IconKey> &targets,
               PowerAction action, const QString &actor, const Options &options, QObject *parent = nullptr);

    // Starts the first commands; an empty batch finishes at once.
    void start();
    // "中止": outlets not started yet end as Cancelled (nothing is sent to them, nothing audited);
    // running conversations finish and are recorded.
    void cancel();

    int count() const { return int(m_outlets.size()); }
    const QList<IconKey> &targets() const { return m_targets; }
    PowerAction action() const { return m_action; }
    const QString &actor() const { return m_actor; }
    State state(int index) const { return m_outlets.at(index).state; }
    // Set once the outlet's command ended (not for a cancelled one).
    std::optional<PowerResult> result(int index) const { return m_outlets.at(index).result; }
    // What the device answered to the outlet's command line (TelnetConversation::commandAnswer).
    const QString &answer(int index) const { return m_outlets.at(index).answer; }
    // Confirmed or Unconfirmed once the audit trail's watch of an accepted command ended; this
    // may come after finished(), which does not wait for it.
    std::optional<PowerResult> outcome(int index) const { return m_outlets.at(index).outcome; }
    // When the outlet's command started, by the clock; invalid before.
    QDateTime startedAt(int index) const { return m_outlets.at(index).startedAt; }
    int runningCount() const { return m_running; }
    bool isFinished() const { return m_finished; }
    bool wasCancelled() const { return m_cancelled; }

signals:
    void outletStarted(int index);
    void outletFinished(int index, PowerResult result);
    void outletCancelled(int index);
    // The accepted command's outlet reached its state (Confirmed) or not in time (Unconfirmed).
    void outletVerified(int index, PowerResult outcome);
    // Every outlet has ended or was cancelled.
    void finished();

private:
    struct Outlet {
        State state = State::Waiting;
        std::optional<PowerResult> result;
        QString answer;
        QDateTime startedAt;
        quint64 watch = 0; // the audit trail's watch of an accepted command
        std::optional<PowerResult> outcome;
    };

    void pump();
    // The next waiting outlet whose device has no conversation running; -1 when none.
    int nextReady() const;
    void launch(int index);
    void conversationEnded(int index, TelnetConversation *conversation, TelnetConversation::Ending ending);
    void outcomeKnown(quint64 watch, int row, int outlet, PowerResult result);
    void finishIfDone();

    const DeviceTables &m_tables;
    PowerCommandAudit &m_audit;
    const Clock &m_clock;
    QList<IconKey> m_targets;
    PowerAction m_action;
    QString m_actor;
    Options m_options;
    QList<Outlet> m_outlets;
    QList<int> m_busyRows; // devices with a running conversation
    int m_running = 0;
    QDateTime m_lastOnStart;
    QTimer m_onDelay;
    bool m_started = false;
    bool m_finished = false;
    bool m_cancelled = false;
};

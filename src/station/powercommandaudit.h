#pragma once

#include "control/telnetconversation.h"
#include "station/poweroutcomewatch.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <array>

class Clock;
class DeviceTables;
class SystemLog;

// How a power command ended, as the audit line and /metrics tell it: the conversation's endings
// (Rejected: the device answered with a refusal), then, for an accepted command, whether the
// outlet was seen to get there (Confirmed) or not in time (Unconfirmed).
enum class PowerResult { Ok, Password, Refused, Timeout, Closed, Rejected, Confirmed, Unconfirmed };

// The audit trail of power commands: every command, from whichever window sent it, writes one
// system-log line when its conversation ends (who, which device and outlet, what, how it ended,
// what the device answered) and is counted by action and result for /metrics. A command the
// device accepted is then checked against the outlet's following status reports
// (PowerOutcomeWatch): a second line tells whether the outlet got there (code 331) or not
// within the verification time (code 332, which is also announced as trouble and stays an
// unconfirmed command until the outlet reports the state after all or gets a new command).
class PowerCommandAudit final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PowerCommandAudit)

public:
    static constexpr int AuditCode = 330;
    static constexpr int ConfirmedCode = 331;
    static constexpr int UnconfirmedCode = 332;
    static constexpr int ActionCount = 3;
    static constexpr int ResultCount = 8;

    PowerCommandAudit(const DeviceTables &tables, SystemLog &systemLog, const Clock &clock, QObject *parent = nullptr);

    // A command whose outlet did not report the commanded state in time, while it still has not.
    struct Unconfirmed {
        int row = 0;
        int outlet = 0;
        PowerAction action = PowerAction::On;
        QString line;    // its code-332 line
        QDateTime since; // when that line was written
    };

    // The result of a command conversation's ending (with its failure for a TimeOut, and the
    // device's answer for a CommandDone: a refusing answer is Rejected).
    static PowerResult resultOf(TelnetConversation::Ending ending, TelnetConversation::Failure failure,
                                const QString &answer = {});
    // The action's texts, kept with PowerAction (powerActionText, powerActionLabel).
    static QString actionText(PowerAction action) { return powerActionText(action); }
    static QString actionLabel(PowerAction action) { return powerActionLabel(action); }
    // The result in the operator's words, as the audit line ends.
    static QString resultText(PowerResult result);
    // The label values of /metrics: "ok"/"password"/"refused"/"timeout"/"closed"/"rejected"/
    // "confirmed"/"unconfirmed".
    static QString resultLabel(PowerResult result);

    // The line for a command: "電源操作 ID001 機器名 Outlet2 OFF [user] 機器が受け付けました 応答「OK.」"
    // (the answer's part only when the device answered, as quotedAnswer gives it).
    QString line(const QString &user, int row, int outlet, PowerAction action, PowerResult result,
                 const QString &answer = {}) const;
    // Writes the line and counts the command. An accepted (Ok) command is then watched; its id
    // is returned (0 for the other results), and outcomeKnown tells how the watch ended.
    quint64 record(const QString &user, int row, int outlet, PowerAction action, PowerResult result,
                   const QString &answer = {});

    quint64 count(PowerAction action, PowerResult result) const;

    // The station hands every handled datagram on (PowerOutcomeWatch::check).
    PowerOutcomeWatch &outcomes() { return m_watch; }
    // The unconfirmed commands now, oldest first: outgoing alerts are made of them.
    QList<Unconfirmed> unconfirmed() const;

signals:
    // The second line of command `id` was written: Confirmed or Unconfirmed, with that line.
    void outcomeKnown(quint64 id, int row, int outlet, PowerResult result, const QString &line);

private:
    struct Watched {
        QString user;
        int row = 0;
        int outlet = 0;
        PowerAction action = PowerAction::On;
        std::optional<Unconfirmed> unconfirmed;
    };
    void watchEnded(quint64 id, bool confirmed);
    void caughtUp(quint64 id);
    // The state the outlet was to report: "ON", "OFF", or both halves of a REBOOT.
    static QString goalText(PowerAction action);

    const DeviceTables &m_tables;
    SystemLog &m_systemLog;
    const Clock &m_clock;
    std::array<std::array<quint64, ResultCount>, ActionCount> m_counts{};
    PowerOutcomeWatch m_watch;
    QHash<quint64, Watched> m_watched;
    quint64 m_lastId = 0;
};

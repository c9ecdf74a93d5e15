#pragma once

#include "control/telnetconversation.h"

#include <QString>

#include <array>

class DeviceTables;
class SystemLog;

// How a power command ended, as the audit line and /metrics tell it.
enum class PowerResult { Ok, Password, Refused, Timeout, Closed };

// The audit trail of power commands: every command, from whichever window sent it, writes one
// system-log line when its conversation ends (who, which device and outlet, what, how it ended)
// and is counted by action and result for /metrics.
class PowerCommandAudit final {
public:
    static constexpr int AuditCode = 330;
    static constexpr int ActionCount = 3;
    static constexpr int ResultCount = 5;

    PowerCommandAudit(const DeviceTables &tables, SystemLog &systemLog);
    PowerCommandAudit(const PowerCommandAudit &) = delete;
    PowerCommandAudit &operator=(const PowerCommandAudit &) = delete;

    // The result of a command conversation's ending (with its failure for a TimeOut).
    static PowerResult resultOf(TelnetConversation::Ending ending, TelnetConversation::Failure failure);
    // "ON", "OFF", "REBOOT".
    static QString actionText(PowerAction action);
    // The result in the operator's words, as the audit line ends.
    static QString resultText(PowerResult result);
    // The label values of /metrics: "on"/"off"/"reboot" and "ok"/"password"/"refused"/"timeout"/"closed".
    static QString actionLabel(PowerAction action);
    static QString resultLabel(PowerResult result);

    // The line for a command: "電源操作 ID001 機器名 Outlet2 OFF [user] 機器が受け付けました".
    QString line(const QString &user, int row, int outlet, PowerAction action, PowerResult result) const;
    // Writes the line and counts the command.
    void record(const QString &user, int row, int outlet, PowerAction action, PowerResult result);

    quint64 count(PowerAction action, PowerResult result) const;

private:
    const DeviceTables &m_tables;
    SystemLog &m_systemLog;
    std::array<std::array<quint64, ResultCount>, ActionCount> m_counts{};
};

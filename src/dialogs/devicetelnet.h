#pragma once

#include "control/telnetconversation.h"

#include <QObject>

#include <optional>

class Station;
class TForm5;
class TForm7;

// Runs the telnet conversations of the two device windows: the registration dialog's "情報取得"
// (asks before the answers go into its boxes) and the outlet window's power buttons (logs in
// with the device row's own password and port). Shows every ending's message and gives the
// buttons back their states. A power command's ending goes to the station's audit trail.
class DeviceTelnet final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DeviceTelnet)

public:
    DeviceTelnet(Station &station, TForm5 &form5, TForm7 &form7, QObject *parent = nullptr);

    TelnetConversation &conversation() { return m_conversation; }

    // "情報取得" (BitBtn3Click) with the dialog's address, telnet port and password.
    void BitBtn3Click();
    // ON, OFF or REBOOT of an outlet of device row `row`, sent as powerCommandLine.
    void powerCommand(int row, PowerAction action, int outlet);

private:
    void finished(TelnetConversation::Ending ending, int mode, const QString &message, const TelnetAnswers &answers);

    Station &m_station;
    TForm5 &m_form5;
    TForm7 &m_form7;
    TelnetConversation m_conversation;
    // The port of the last information query; a command for a row without its own port uses it.
    quint16 m_lastPort = TelnetClient::DefaultPort;
    struct PendingPower {
        int row = 0;
        PowerAction action = PowerAction::On;
        int outlet = 0;
    };
    // The power command of the running conversation; an information query started over it drops it.
    std::optional<PendingPower> m_pendingPower;
};

#pragma once

#include "control/telnetconversation.h"

#include <QObject>

class TForm5;

// Runs the registration dialog's "情報取得": a telnet information query with the dialog's address,
// port and password, which asks before the answers go into its boxes, warns of refused answers,
// shows every other ending's message and gives the button back. Power commands do not come here:
// they go through the power engine.
class DeviceTelnet final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DeviceTelnet)

public:
    explicit DeviceTelnet(TForm5 &form5, QObject *parent = nullptr);

    TelnetConversation &conversation() { return m_conversation; }

    // "情報取得" (BitBtn3Click) with the dialog's address, telnet port and password.
    void BitBtn3Click();

private:
    void finished(TelnetConversation::Ending ending, int mode, const QString &message, const TelnetAnswers &answers);

    TForm5 &m_form5;
    TelnetConversation m_conversation;
};

/*
 * Runs the registration dialog's 情報取得 query over telnet and feeds its answers back into that
 * dialog. The TForm5 signal queryRequested starts BitBtn3Click, which checks the port and disables
 * the button while the query is in progress. The conversation's finished signal then decides what
 * reaches the user. Every ending, successful or not, ends by re-evaluating the button from the
 * password field.
 */
#include "dialogs/devicetelnet.h"

#include "dialogs/registrationdialog.h"
#include "widgetkit/messagebox.h"

DeviceTelnet::DeviceTelnet(TForm5 &form5, QObject *parent) : QObject(parent), m_form5(form5) {
    connect(&m_form5, &TForm5::queryRequested, this, &DeviceTelnet::BitBtn3Click);
    connect(&m_conversation, &TelnetConversation::finished, this, &DeviceTelnet::finished);
}

void DeviceTelnet::BitBtn3Click() {
    const quint16 port = telnetPortFromText(m_form5.queryPortText());
    // A port of 0 is how telnetPortFromText reports text that is not a usable port.
    if (port == 0) {
        // "情報取得" stays disabled until the password is edited or a device is loaded.
        m_form5.setQueryEnabled(false);
        MessageBox::error(&m_form5, QStringLiteral("PORT「") + m_form5.queryPortText() +
                                        QStringLiteral("」は正しい番号ではありません。"));
        return;
    }
    m_form5.setQueryEnabled(false);
    m_conversation.tenletcnt(TelnetConversation::InformationQuery, QString(),
                             TelnetTarget{m_form5.queryHost(), port, m_form5.queryPassword()});
}

void DeviceTelnet::finished(TelnetConversation::Ending ending, int, const QString &message,
                            const TelnetAnswers &answers) {
    if (ending == TelnetConversation::Ending::Information) {
        // The dialog's outlet count is clamped to 0 to TForm5::Outlets, so the name loop never
        // asks for more outlets than the dialog has rows.
        const int outlets = qBound(0, m_form5.outletCount(), int(TForm5::Outlets));
        if (const QString refusal = telnetRefusalText(answers); !refusal.isEmpty())
            MessageBox::warning(&m_form5, refusal);
        // The answers are written into the dialog only after the user confirms. The refusal
        // warning, if any, comes first.
        if (MessageBox::question(&m_form5, telnetConfirmationText(answers, outlets)) == MessageBox::Yes) {
            QStringList names;
            for (int k = 1; k <= outlets; ++k)
                names << answers.outletName(k);
            m_form5.fillFromDevice(answers.AnsSysName, answers.AnsSysDescr, names);
        }
    } else if (!message.isEmpty()) {
        MessageBox::error(&m_form5, message);
    }
    // Each path ends here, so 情報取得 is enabled again exactly when the password box is not empty.
    m_form5.MaskEdit1Change();
}

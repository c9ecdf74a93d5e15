#include "dialogs/devicetelnet.h"

#include "dialogs/outletwindow.h"
#include "dialogs/registrationdialog.h"
#include "presenters/powercommandtarget.h"
#include "station/acknowledgements.h"
#include "station/powercommandaudit.h"
#include "station/station.h"
#include "widgetkit/messagebox.h"

#include <utility>

DeviceTelnet::DeviceTelnet(Station &station, TForm5 &form5, TForm7 &form7, QObject *parent)
    : QObject(parent), m_station(station), m_form5(form5), m_form7(form7) {
    connect(&m_form5, &TForm5::queryRequested, this, &DeviceTelnet::BitBtn3Click);
    connect(&m_form7.presenter(), &OutletPresenter::powerCommandRequested, this, &DeviceTelnet::powerCommand);
    connect(&m_conversation, &TelnetConversation::finished, this, &DeviceTelnet::finished);
}

void DeviceTelnet::BitBtn3Click() {
    const quint16 port = telnetPortFromText(m_form5.queryPortText());
    if (port == 0) {
        // "情報取得" stays disabled until the password is edited or a device is loaded.
        m_form5.setQueryEnabled(false);
        MessageBox::error(&m_form5, QStringLiteral("PORT「") + m_form5.queryPortText() +
                                        QStringLiteral("」は正しい番号ではありません。"));
        return;
    }
    m_lastPort = port;
    m_form5.setQueryEnabled(false);
    m_pendingPower.reset();
    m_conversation.tenletcnt(TelnetConversation::InformationQuery, QString(),
                             TelnetTarget{m_form5.queryHost(), port, m_form5.queryPassword()});
}

void DeviceTelnet::powerCommand(int row, PowerAction action, int outlet) {
    m_form5.setQueryEnabled(false);
    const TelnetTarget fallback{QString(), m_lastPort, m_form5.queryPassword()};
    m_pendingPower = PendingPower{row, action, outlet};
    m_conversation.tenletcnt(TelnetConversation::Command, powerCommandLine(action, outlet),
                             powerCommandTarget(m_station, row, fallback));
}

void DeviceTelnet::finished(TelnetConversation::Ending ending, int mode, const QString &message,
                            const TelnetAnswers &answers) {
    QString shown = message;
    if (mode == TelnetConversation::Command && m_pendingPower) {
        const PendingPower power = *std::exchange(m_pendingPower, std::nullopt);
        const QString &answer = m_conversation.commandAnswer();
        const PowerResult result = PowerCommandAudit::resultOf(ending, m_conversation.failure(), answer);
        m_station.powerCommandAudit().record(Acknowledgements::loginName(), power.row, power.outlet, power.action,
                                             result, answer);
        if (result == PowerResult::Rejected)
            shown = PowerCommandAudit::resultText(result) + QStringLiteral("\r\r") + quotedAnswer(answer);
    }
    if (ending == TelnetConversation::Ending::Information) {
        const int outlets = qBound(0, m_form5.outletCount(), int(TForm5::Outlets));
        if (const QString refusal = telnetRefusalText(answers); !refusal.isEmpty())
            MessageBox::warning(&m_form5, refusal);
        if (MessageBox::question(&m_form5, telnetConfirmationText(answers, outlets)) == MessageBox::Yes) {
            QStringList names;
            for (int k = 1; k <= outlets; ++k)
                names << answers.outletName(k);
            m_form5.fillFromDevice(answers.AnsSysName, answers.AnsSysDescr, names);
        }
    } else if (!shown.isEmpty()) {
        MessageBox::error(mode == TelnetConversation::Command ? static_cast<QWidget *>(&m_form7) : &m_form5, shown);
    }
    m_form5.MaskEdit1Change();
    m_form7.btnmask(2);
}

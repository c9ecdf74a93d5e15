#include "station/powercommandaudit.h"

#include "data/devicetables.h"
#include "data/texthelpers.h"
#include "evaluation/systemlog.h"
#include "station/acknowledgements.h"

PowerCommandAudit::PowerCommandAudit(const DeviceTables &tables, SystemLog &systemLog)
    : m_tables(tables), m_systemLog(systemLog) {}

PowerResult PowerCommandAudit::resultOf(TelnetConversation::Ending ending, TelnetConversation::Failure failure) {
    switch (ending) {
    case TelnetConversation::Ending::CommandDone:
    case TelnetConversation::Ending::Information:
        return PowerResult::Ok;
    case TelnetConversation::Ending::WrongPassword:
        return PowerResult::Password;
    case TelnetConversation::Ending::TimeOut:
        break;
    }
    switch (failure) {
    case TelnetConversation::Failure::Refused:
        return PowerResult::Refused;
    case TelnetConversation::Failure::Closed:
        return PowerResult::Closed;
    case TelnetConversation::Failure::None:
    case TelnetConversation::Failure::TimeLimit:
        break;
    }
    return PowerResult::Timeout;
}

QString PowerCommandAudit::actionText(PowerAction action) {
    switch (action) {
    case PowerAction::On:
        return QStringLiteral("ON");
    case PowerAction::Off:
        return QStringLiteral("OFF");
    case PowerAction::Reboot:
        break;
    }
    return QStringLiteral("REBOOT");
}

QString PowerCommandAudit::resultText(PowerResult result) {
    switch (result) {
    case PowerResult::Ok:
        return QStringLiteral("機器が受け付けました");
    case PowerResult::Password:
        return QStringLiteral("パスワードが違います");
    case PowerResult::Refused:
        return QStringLiteral("接続を拒否されました");
    case PowerResult::Timeout:
        return QStringLiteral("応答がなく時間切れになりました");
    case PowerResult::Closed:
        break;
    }
    return QStringLiteral("機器が途中で接続を切りました");
}

QString PowerCommandAudit::actionLabel(PowerAction action) {
    return actionText(action).toLower();
}

QString PowerCommandAudit::resultLabel(PowerResult result) {
    switch (result) {
    case PowerResult::Ok:
        return QStringLiteral("ok");
    case PowerResult::Password:
        return QStringLiteral("password");
    case PowerResult::Refused:
        return QStringLiteral("refused");
    case PowerResult::Timeout:
        return QStringLiteral("timeout");
    case PowerResult::Closed:
        break;
    }
    return QStringLiteral("closed");
}

QString PowerCommandAudit::line(const QString &user, int row, int outlet, PowerAction action,
                                PowerResult result) const {
    const QString name = m_tables.StringGrid1.cell(DeviceColumn::DeviceName, row);
    return QStringLiteral("電源操作 ID") + ZeroPad(row, 3) + u' ' + name + QStringLiteral(" Outlet") + QString::number(outlet) +
           u' ' + actionText(action) + QStringLiteral(" [") + Acknowledgements::userField(user) + QStringLiteral("] ") +
           resultText(result);
}

void PowerCommandAudit::record(const QString &user, int row, int outlet, PowerAction action, PowerResult result) {
    m_systemLog.SysLoging(AuditCode, line(user, row, outlet, action, result));
    ++m_counts[size_t(action)][size_t(result)];
}

quint64 PowerCommandAudit::count(PowerAction action, PowerResult result) const {
    return m_counts[size_t(action)][size_t(result)];
}

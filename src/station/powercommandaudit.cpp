/*
 * Turns the end of each power command conversation into a result, a system-log line under code 330
 * and a count, and hands each accepted command's outlet to the owned PowerOutcomeWatch under a
 * fresh id. The watch's signals come back here. An ended watch writes the 331 or 332 line and
 * emits outcomeKnown, a late arrival writes a second 331 line, and a superseded watch is dropped.
 * m_watched holds each accepted command from record() until it is confirmed, caught up or
 * superseded. An unconfirmed one stays there carrying its 332 line, and that is what unconfirmed()
 * lists.
 */
#include "station/powercommandaudit.h"

#include "data/devicetables.h"
#include "data/texthelpers.h"
#include "evaluation/systemlog.h"
#include "platform/clock.h"
#include "station/acknowledgements.h"

#include <algorithm>
#include <tuple>

PowerCommandAudit::PowerCommandAudit(const DeviceTables &tables, SystemLog &systemLog, const Clock &clock,
                                     QObject *parent)
    : QObject(parent), m_tables(tables), m_systemLog(systemLog), m_clock(clock), m_watch(tables) {
    connect(&m_watch, &PowerOutcomeWatch::outcome, this, &PowerCommandAudit::watchEnded);
    connect(&m_watch, &PowerOutcomeWatch::caughtUp, this, &PowerCommandAudit::caughtUp);
    // The watch sends superseded only for an overdue watch, so this takes an unconfirmed command
    // off the list without writing a line.
    connect(&m_watch, &PowerOutcomeWatch::superseded, this, [this](quint64 id) { m_watched.remove(id); });
}

PowerResult PowerCommandAudit::resultOf(TelnetConversation::Ending ending, TelnetConversation::Failure failure,
                                        const QString &answer) {
    // The ending decides first; only a TimeOut reaches the failure switch. A CommandDone whose
    // answer answerRefusesCommand takes as a refusal gives Rejected, and any other CommandDone
    // gives Ok.
    switch (ending) {
    case TelnetConversation::Ending::CommandDone:
        return answerRefusesCommand(answer) ? PowerResult::Rejected : PowerResult::Ok;
    case TelnetConversation::Ending::Information:
        return PowerResult::Ok;
    case TelnetConversation::Ending::WrongPassword:
        return PowerResult::Password;
    case TelnetConversation::Ending::TimeOut:
        break;
    }
    // A TimeOut with no failure or with the time limit falls through to Timeout, and so does any
    // failure value not listed.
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
    case PowerResult::Rejected:
        return QStringLiteral("機器がコマンドを拒否しました");
    case PowerResult::Confirmed:
        return QStringLiteral("状態を確認しました");
    case PowerResult::Unconfirmed:
        return QStringLiteral("状態が変わりません");
    // Closed leaves the switch for the last return, so the function ends in a return on every
    // path.
    case PowerResult::Closed:
        break;
    }
    return QStringLiteral("機器が途中で接続を切りました");
}

// These strings are the /metrics label values, so changing one renames the series that scrapers
// see.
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
    case PowerResult::Rejected:
        return QStringLiteral("rejected");
    case PowerResult::Confirmed:
        return QStringLiteral("confirmed");
    case PowerResult::Unconfirmed:
        return QStringLiteral("unconfirmed");
    case PowerResult::Closed:
        break;
    }
    return QStringLiteral("closed");
}

QString PowerCommandAudit::line(const QString &user, int row, int outlet, PowerAction action, PowerResult result,
                                const QString &answer) const {
    // The row is padded to three digits, so row 12 reads "ID012". The user goes through
    // Acknowledgements::userField before it is put in brackets.
    const QString name = m_tables.StringGrid1.cell(DeviceColumn::DeviceName, row);
    QString text = QStringLiteral("電源操作 ID") + ZeroPad(row, 3) + u' ' + name + QStringLiteral(" Outlet") +
                   QString::number(outlet) + u' ' + powerActionText(action) + QStringLiteral(" [") +
                   Acknowledgements::userField(user) + QStringLiteral("] ") + resultText(result);
    // The answer part is added only when quotedAnswer gives something, so a silent device's line
    // ends with the result text.
    if (const QString quoted = quotedAnswer(answer); !quoted.isEmpty())
        text += QStringLiteral(" 応答「") + quoted + QStringLiteral("」");
    return text;
}

quint64 PowerCommandAudit::record(const QString &user, int row, int outlet, PowerAction action, PowerResult result,
                                  const QString &answer) {
    m_systemLog.SysLoging(AuditCode, line(user, row, outlet, action, result, answer));
    // The counts are indexed by the enums' positions. They rely on PowerAction having ActionCount
    // (3) values and PowerResult having ResultCount (8).
    ++m_counts[size_t(action)][size_t(result)];
    // Only an Ok command is watched. Ids start at 1, so 0 is free to mean "not watched" to the
    // caller.
    if (result != PowerResult::Ok)
        return 0;
    const quint64 id = ++m_lastId;
    m_watched.insert(id, Watched{user, row, outlet, action, std::nullopt});
    m_watch.watch(id, row, outlet, action);
    return id;
}

QString PowerCommandAudit::goalText(PowerAction action) {
    return action == PowerAction::Reboot ? QStringLiteral("OFF → ON") : powerActionText(action);
}

// An id no longer in m_watched, such as one already confirmed or superseded, is ignored.
void PowerCommandAudit::watchEnded(quint64 id, bool confirmed) {
    const auto found = m_watched.find(id);
    if (found == m_watched.end())
        return;
    Watched &watched = *found;
    const PowerResult result = confirmed ? PowerResult::Confirmed : PowerResult::Unconfirmed;
    const QString text = line(watched.user, watched.row, watched.outlet, watched.action, result) +
                         (confirmed ? QStringLiteral(" (%1)").arg(goalText(watched.action))
                                    : QStringLiteral(" (%1 秒以内に %2 の報告なし)")
                                          .arg((m_watch.verifyMs() + 999) / 1000)
                                          .arg(goalText(watched.action)));
    m_systemLog.SysLoging(confirmed ? ConfirmedCode : UnconfirmedCode, text);
    ++m_counts[size_t(watched.action)][size_t(result)];
    // Row and outlet are copied because erasing the entry invalidates the reference `watched`.
    const int row = watched.row;
    const int outlet = watched.outlet;
    // A confirmed command leaves m_watched. An unconfirmed one stays, now with its 332 line and
    // the clock time, until caughtUp or superseded removes it.
    if (confirmed)
        m_watched.erase(found);
    else
        watched.unconfirmed = Unconfirmed{row, outlet, watched.action, text, m_clock.now()};
    emit outcomeKnown(id, row, outlet, result, text);
}

// A late confirmation is logged under 331 but is neither counted nor sent through outcomeKnown.
// Its only other effect is removing the command from the unconfirmed list.
void PowerCommandAudit::caughtUp(quint64 id) {
    const auto found = m_watched.find(id);
    if (found == m_watched.end())
        return;
    const Watched watched = *found;
    m_watched.erase(found);
    m_systemLog.SysLoging(ConfirmedCode,
                          line(watched.user, watched.row, watched.outlet, watched.action, PowerResult::Confirmed) +
                              QStringLiteral(" (%1、確認時間の後)").arg(goalText(watched.action)));
}

QList<PowerCommandAudit::Unconfirmed> PowerCommandAudit::unconfirmed() const {
    QList<Unconfirmed> list;
    for (const Watched &watched : m_watched) {
        if (watched.unconfirmed)
            list.append(*watched.unconfirmed);
    }
    // The sort is by time, then row and outlet, so the list has a fixed order whatever order the
    // QHash iteration gives.
    std::sort(list.begin(), list.end(), [](const Unconfirmed &a, const Unconfirmed &b) {
        return std::tuple(a.since, a.row, a.outlet) < std::tuple(b.since, b.row, b.outlet);
    });
    return list;
}

quint64 PowerCommandAudit::count(PowerAction action, PowerResult result) const {
    return m_counts[size_t(action)][size_t(result)];
}

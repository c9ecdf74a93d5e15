/*
 * Sends one power command per target outlet over telnet conversations, at most `MaxConversations`
 * at once and never two at once on the same device row. Power-on commands are also spaced by
 * `onDelayMs`. The free functions choose targets: rows whose connect setting marks power control,
 * expanded to outlets or taken from a group. `start` calls `pump`, which launches ready outlets.
 * Each ended conversation is recorded with the audit and pumps again, and the audit's later
 * `outcomeKnown` is matched back by its watch id. `finished` is emitted once, when nothing runs
 * and nothing waits.
 */
#include "station/powerbatch.h"

#include "data/devicetables.h"
#include "data/settings.h"
#include "data/texthelpers.h"
#include "evaluation/statecode.h"
#include "platform/clock.h"
#include "station/acknowledgements.h"

#include <algorithm>

bool hasPowerControl(const DeviceTables &tables, int row) {
    // CSV field 7 of the connect setting must be exactly "1".
    return row >= 1 && row <= DeviceTables::MaxDevices && tables.rowInUse(row) &&
           CsvField(tables.StringGrid1.cell(DeviceColumn::ConnectSetting, row), 7) == QLatin1String("1");
}

QList<IconKey> powerTargetsBelow(const DeviceTables &tables, const QList<int> &rows) {
    QList<IconKey> targets;
    QList<int> seen;
    for (const int row : rows) {
        // A row listed twice is expanded once.
        if (seen.contains(row) || !hasPowerControl(tables, row))
            continue;
        seen.append(row);
        // Clamped, so a row reporting 0 outlets still yields outlet 1 and a large count stops at
        // `MaxOutlet`.
        const int outlets = std::clamp(statecode::outletCount(tables.StringGrid1, row), 1, Acknowledgements::MaxOutlet);
        for (int outlet = 1; outlet <= outlets; ++outlet)
            targets.append(IconKey{row, outlet});
    }
    return targets;
}

QList<int> deviceRowsOfGroup(const DeviceTables &tables, const QString &groupCode) {
    QList<int> rows;
    // Any code that is not exactly 4 characters matches no row; it is compared with the first 4
    // characters of the group text.
    if (groupCode.size() != 4)
        return rows;
    for (int row = 1; row <= DeviceTables::MaxDevices; ++row) {
        if (tables.rowInUse(row) && tables.StringGrid1.cell(DeviceColumn::GroupText, row).left(4) == groupCode)
            rows.append(row);
    }
    return rows;
}

// Keeps the given order and drops duplicates, outlets out of range and rows without power control.
QList<IconKey> powerTargetsOf(const DeviceTables &tables, const QList<IconKey> &outlets) {
    QList<IconKey> targets;
    for (const IconKey &key : outlets) {
        if (key.outlet >= 1 && key.outlet <= Acknowledgements::MaxOutlet && hasPowerControl(tables, key.row) &&
            !targets.contains(key))
            targets.append(key);
    }
    return targets;
}

PowerBatch::Options PowerBatch::Options::of(const Settings &settings) {
    Options options;
    // Seconds to milliseconds: 3 gives 3000.
    options.onDelayMs = settings.powerOnDelaySeconds * 1000;
    return options;
}

PowerBatch::PowerBatch(const DeviceTables &tables, PowerCommandAudit &audit, const Clock &clock,
                       const QList<IconKey> &targets, PowerAction action, const QString &actor, const Options &options,
                       QObject *parent)
    : QObject(parent), m_tables(tables), m_audit(audit), m_clock(clock), m_targets(targets), m_action(action),
      m_actor(actor), m_options(options), m_outlets(targets.size()) {
    m_onDelay.setSingleShot(true);
    m_onDelay.setTimerType(Qt::PreciseTimer);
    // When the delay timer fires it calls `pump` again, which retries the waiting power-on
    // command.
    connect(&m_onDelay, &QTimer::timeout, this, &PowerBatch::pump);
    connect(&m_audit, &PowerCommandAudit::outcomeKnown, this, &PowerBatch::outcomeKnown);
}

void PowerBatch::start() {
    // A second call does nothing, so the batch never launches twice from the start.
    if (m_started)
        return;
    m_started = true;
    pump();
}

void PowerBatch::cancel() {
    if (m_finished || m_cancelled)
        return;
    m_cancelled = true;
    m_onDelay.stop();
    // Only waiting outlets are cancelled. Running conversations go on to their end, and
    // `conversationEnded` then finishes the batch through `pump`.
    for (int index = 0; index < count(); ++index) {
        if (m_outlets[index].state != State::Waiting)
            continue;
        m_outlets[index].state = State::Cancelled;
        emit outletCancelled(index);
    }
    finishIfDone();
}

void PowerBatch::pump() {
    if (!m_cancelled) {
        while (m_running < MaxConversations) {
            const int index = nextReady();
            if (index < 0)
                break;
            if (m_action == PowerAction::On && m_lastOnStart.isValid()) {
                const QDateTime now = m_clock.now();
                qint64 elapsed = m_lastOnStart.msecsTo(now);
                // A wall clock set back must not hold the batch for as long as it went back: the
                // delay counts again from now.
                if (elapsed < 0) {
                    m_lastOnStart = now;
                    elapsed = 0;
                }
                // With a delay of 3000 ms and the last start 1200 ms ago, the timer is set for
                // 1800 ms and the loop stops.
                if (elapsed < m_options.onDelayMs) {
                    m_onDelay.start(int(m_options.onDelayMs - elapsed));
                    break;
                }
            }
            launch(index);
        }
    }
    finishIfDone();
}

int PowerBatch::nextReady() const {
    for (int index = 0; index < count(); ++index) {
        // The first waiting target in list order whose row has no running conversation.
        if (m_outlets[index].state == State::Waiting && !m_busyRows.contains(m_targets[index].row))
            return index;
    }
    return -1;
}

void PowerBatch::launch(int index) {
    const IconKey target = m_targets[index];
    Outlet &outlet = m_outlets[index];
    outlet.state = State::Running;
    outlet.startedAt = m_clock.now();
    if (m_action == PowerAction::On)
        m_lastOnStart = outlet.startedAt;
    ++m_running;
    // Holds one entry per running conversation, which keeps a second command off this row until
    // this one ends.
    m_busyRows.append(target.row);

    auto *conversation = new TelnetConversation(this);
    conversation->setTimeLimit(m_options.timeLimitMs);
    conversation->setLoginPause(m_options.loginPauseMs);
    connect(conversation, &TelnetConversation::finished, this,
            [this, index, conversation](TelnetConversation::Ending ending) {
                conversationEnded(index, conversation, ending);
            });
    emit outletStarted(index);
    conversation->tenletcnt(TelnetConversation::Command, powerCommandLine(m_action, target.outlet),
                            telnetCommandTarget(m_tables, target.row, m_options.fallback));
}

void PowerBatch::conversationEnded(int index, TelnetConversation *conversation, TelnetConversation::Ending ending) {
    const IconKey target = m_targets[index];
    const QString answer = conversation->commandAnswer();
    // The result comes from how the conversation ended, its failure and the device's answer.
    const PowerResult result = PowerCommandAudit::resultOf(ending, conversation->failure(), answer);
    // Deleted later: the conversation is still inside its own signal.
    conversation->deleteLater();
    Outlet &outlet = m_outlets[index];
    outlet.state = State::Ended;
    outlet.result = result;
    outlet.answer = answer;
    --m_running;
    m_busyRows.removeOne(target.row);
    // The watch id lets a later `outcomeKnown` from the audit find this outlet.
    outlet.watch = m_audit.record(m_actor, target.row, target.outlet, m_action, result, answer);
    emit outletFinished(index, result);
    // Frees a slot and the row, so the next ready outlet may start, or the batch may finish.
    pump();
}

// Watches of other batches match no outlet and are ignored.
void PowerBatch::outcomeKnown(quint64 watch, int, int, PowerResult result) {
    for (int index = 0; index < count(); ++index) {
        if (m_outlets[index].watch != watch)
            continue;
        m_outlets[index].outcome = result;
        emit outletVerified(index, result);
        return;
    }
}

void PowerBatch::finishIfDone() {
    // `m_finished` makes `finished` go out at most once, even though `pump` and `cancel` both
    // reach here.
    if (m_finished || m_running > 0)
        return;
    for (const Outlet &outlet : m_outlets) {
        if (outlet.state == State::Waiting)
            return;
    }
    m_finished = true;
    m_onDelay.stop();
    emit finished();
}

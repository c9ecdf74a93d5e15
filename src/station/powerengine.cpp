/*
 * Builds the confirmation questions and the PowerBatch objects for power commands, and keeps a
 * list of batches that have not finished so they can be listed or cancelled. Each batch is
 * parented to the caller's owner, or to the engine when none is given. The engine deletes only
 * those it parents, once they emit finished. The list holds QPointers, so a batch that its owner
 * destroyed early reads as null and is skipped.
 */
#include "station/powerengine.h"

#include "data/devicetables.h"
#include "data/settings.h"
#include "data/texthelpers.h"
#include "models/grouptreemodel.h"
#include "station/powerbatch.h"

namespace {

// "ID012 機器12 (G001 グループ1)" + beforeOutlet + "Outlet2 「サーバB」".
QString outletText(const DeviceTables &tables, const IconKey &target, const QString &beforeOutlet) {
    const CellTable &devices = tables.StringGrid1;
    // The group text is shown through GroupTreeModel::withoutCount, and the outlet's name is the
    // field at the outlet's position in the row's OutletNames list.
    const QString group = GroupTreeModel::withoutCount(devices.cell(DeviceColumn::GroupText, target.row));
    return QStringLiteral("ID") + ZeroPad(target.row, 3) + u' ' + devices.cell(DeviceColumn::DeviceName, target.row) +
           QStringLiteral(" (") + group + u')' + beforeOutlet + QStringLiteral("Outlet") +
           QString::number(target.outlet) + QStringLiteral(" 「") +
           CsvField(devices.cell(DeviceColumn::OutletNames, target.row), target.outlet) + QStringLiteral("」");
}

} // namespace

QString powerTargetText(const DeviceTables &tables, const IconKey &target) {
    return outletText(tables, target, QStringLiteral(" "));
}

PowerEngine::PowerEngine(const DeviceTables &tables, PowerCommandAudit &audit, const Clock &clock,
                         const Settings &settings, QObject *parent)
    : QObject(parent), m_tables(tables), m_audit(audit), m_clock(clock), m_settings(settings) {}

bool PowerEngine::asksBefore(const QList<IconKey> &targets, PowerAction action) const {
    // A single ON asks nothing. Two ON outlets, or one OFF or REBOOT, ask only while powerConfirm
    // is set.
    return m_settings.powerConfirm && !targets.isEmpty() && (action != PowerAction::On || targets.size() > 1);
}

QString PowerEngine::question(const QList<IconKey> &targets, PowerAction action) const {
    if (!asksBefore(targets, action))
        return {};
    // The header ends in "\r", and each target adds another, so a blank line separates the header
    // from the first outlet.
    QString text =
        QStringLiteral("次の %1 個のアウトレットを %2 にしますか？\r").arg(targets.size()).arg(powerActionText(action));
    for (const IconKey &target : targets)
        text += u'\r' + powerTargetText(m_tables, target);
    return text;
}

QString PowerEngine::outletQuestion(const IconKey &target, PowerAction action) const {
    if (!asksBefore({target}, action))
        return {};
    return outletText(m_tables, target, QStringLiteral(" の ")) + QStringLiteral(" を ") + powerActionText(action) +
           QStringLiteral(" にしますか？");
}

PowerBatch *PowerEngine::batch(const QList<IconKey> &targets, PowerAction action, const QString &actor,
                               QObject *owner) {
    auto *made = new PowerBatch(m_tables, m_audit, m_clock, targets, action, actor, PowerBatch::Options::of(m_settings),
                                owner ? owner : this);
    // Nulls left by batches their owners destroyed are dropped here, so the list does not grow
    // without end.
    m_batches.removeAll(nullptr);
    m_batches.append(made);
    // The batch is removed on finished and deleted with deleteLater, because it is still emitting
    // that signal when this runs.
    connect(made, &PowerBatch::finished, this, [this, made] {
        m_batches.removeAll(made);
        // A batch with a caller's owner is left for that owner to delete.
        if (made->parent() == this)
            made->deleteLater();
    });
    return made;
}

QList<PowerBatch *> PowerEngine::unfinished() const {
    QList<PowerBatch *> list;
    for (const QPointer<PowerBatch> &batch : m_batches) {
        if (batch)
            list.append(batch);
    }
    return list;
}

QList<PowerBatch *> PowerEngine::kept() const {
    QList<PowerBatch *> list = unfinished();
    list.removeIf([this](const PowerBatch *batch) { return batch->parent() != this; });
    return list;
}

void PowerEngine::cancelAll() {
    // The loop runs over the copy that unfinished() returns, so a batch leaving m_batches from its
    // finished handler during cancel does not disturb the loop.
    for (PowerBatch *batch : unfinished())
        batch->cancel();
}

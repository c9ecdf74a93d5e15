#pragma once

#include "domain/poweraction.h"
#include "models/iconlistmodel.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class Clock;
class DeviceTables;
class PowerBatch;
class PowerCommandAudit;
struct Settings;

// One outlet as the questions and the progress name it: "ID012 機器12 (G001 グループ1) Outlet2 「サーバB」".
QString powerTargetText(const DeviceTables &tables, const IconKey &target);

// The one road of every ON, OFF and REBOOT: the outlet window's outlet, the icon list's and the
// tree's several, a power schedule's run. Each goes out as a PowerBatch, a single outlet as a
// batch of one, so every command has the same target and command line, the same audit line and
// outcome watch, and the same cancel. The engine holds the one confirmation rule and knows every
// batch until it has finished, so the end of the program cancels what has not been sent yet.
class PowerEngine final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PowerEngine)

public:
    PowerEngine(const DeviceTables &tables, PowerCommandAudit &audit, const Clock &clock, const Settings &settings,
                QObject *parent = nullptr);

    // The confirmation rule: OFF and REBOOT are asked about, ON only for several outlets, and
    // nothing when the confirmation setting is off or there is no outlet.
    bool asksBefore(const QList<IconKey> &targets, PowerAction action) const;
    // The question before several outlets, each on its own line; empty when nothing is asked.
    QString question(const QList<IconKey> &targets, PowerAction action) const;
    // The question the outlet window asks about its one outlet; empty when nothing is asked.
    QString outletQuestion(const IconKey &target, PowerAction action) const;

    // A batch of `action` over `targets`, audited for `actor`, made but not started: connect to its
    // signals, then start it. `owner` deletes it; without one the engine does once it finished.
    PowerBatch *batch(const QList<IconKey> &targets, PowerAction action, const QString &actor,
                      QObject *owner = nullptr);

    // The batches that have not finished yet, oldest first; kept() only those the engine owns.
    QList<PowerBatch *> unfinished() const;
    QList<PowerBatch *> kept() const;
    // Cancels every unfinished batch: outlets not sent yet are not sent.
    void cancelAll();

    const DeviceTables &tables() const { return m_tables; }
    PowerCommandAudit &audit() { return m_audit; }

private:
    const DeviceTables &m_tables;
    PowerCommandAudit &m_audit;
    const Clock &m_clock;
    const Settings &m_settings;
    QList<QPointer<PowerBatch>> m_batches;
};

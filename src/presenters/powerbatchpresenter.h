#pragma once

#include "control/telnetconversation.h"
#include "models/iconlistmodel.h"
#include "station/powercommandaudit.h"
#include "station/powerengine.h"

#include <QAbstractTableModel>
#include <QList>
#include <QObject>
#include <QString>

class PowerBatch;

// The rows of the progress window: each outlet of the batch and where it stands, "待機", "実行中",
// the result in the audit line's words (for an accepted command, later the outcome of its watch:
// "状態を確認しました" or "状態が変わりません"), or "中止".
class PowerProgressModel final : public QAbstractTableModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PowerProgressModel)

public:
    enum Column : int { OutletColumn = 0, StateColumn = 1, ColumnCount = 2 };
    static const QString WaitingText;   // "待機"
    static const QString RunningText;   // "実行中"
    static const QString CancelledText; // "中止"

    explicit PowerProgressModel(QObject *parent = nullptr);

    void reset(const QStringList &outlets);
    void setState(int row, const QString &text);
    QString stateText(int row) const { return m_states.value(row); }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QStringList m_outlets;
    QStringList m_states;
};

// What the progress window "電源操作" holds and does, without widgets: the question asked before
// a batch, the batch itself (made by the power engine, sent as the login user) and its rows, and "中止".
class PowerBatchPresenter final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PowerBatchPresenter)

public:
    explicit PowerBatchPresenter(PowerEngine &power, QObject *parent = nullptr);

    // The question to ask before `action` on the targets, listing each of them; empty for none
    // (the engine's confirmation rule: not when the setting is off, nor for ON to a single outlet).
    QString question(const QList<IconKey> &targets, PowerAction action) const;

    // Starts the batch (nothing when one is still running or there are no targets); false then.
    bool run(const QList<IconKey> &targets, PowerAction action);
    void cancel();

    bool isRunning() const;
    // "中止" is offered while outlets are still waiting to be sent.
    bool canCancel() const;
    // One line over the table: the action and how many outlets ended, were confirmed or not, were
    // cancelled or remain.
    QString summary() const;
    PowerProgressModel &model() { return m_model; }
    // The running or last batch; null before the first.
    PowerBatch *batch() const { return m_batch; }

signals:
    // A row, the summary or the cancel offer changed.
    void changed();
    void finished();

private:
    PowerEngine &m_power;
    PowerProgressModel m_model;
    PowerBatch *m_batch = nullptr;
};

/*
 * Runs a power batch over chosen outlets and mirrors its progress in a two-column table. run fills
 * the model with one caption per target, all waiting. It then connects the batch's per-outlet
 * signals, so each row index follows the target at the same position, and starts the batch. A
 * row's text moves from waiting to running to the result, may be overwritten by the verification
 * outcome, or becomes cancelled. Every update emits changed, so the window can refresh the summary
 * and the cancel offer.
 */
#include "presenters/powerbatchpresenter.h"

#include "station/acknowledgements.h"
#include "station/powerbatch.h"

const QString PowerProgressModel::WaitingText = QStringLiteral("待機");
const QString PowerProgressModel::RunningText = QStringLiteral("実行中");
const QString PowerProgressModel::CancelledText = QStringLiteral("中止");

PowerProgressModel::PowerProgressModel(QObject *parent) : QAbstractTableModel(parent) {}

void PowerProgressModel::reset(const QStringList &outlets) {
    beginResetModel();
    m_outlets = outlets;
    // One state per outlet, so both lists keep the same length and their indices line up.
    m_states = QStringList(outlets.size(), WaitingText);
    endResetModel();
}

void PowerProgressModel::setState(int row, const QString &text) {
    // Out-of-range rows are ignored, and unchanged text raises no dataChanged.
    if (row < 0 || row >= m_states.size() || m_states[row] == text)
        return;
    m_states[row] = text;
    const QModelIndex cell = index(row, StateColumn);
    emit dataChanged(cell, cell, {Qt::DisplayRole, Qt::AccessibleTextRole});
}

int PowerProgressModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_outlets.size());
}

int PowerProgressModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant PowerProgressModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_outlets.size() ||
        (role != Qt::DisplayRole && role != Qt::AccessibleTextRole && role != Qt::ToolTipRole))
        return {};
    // Display, accessible text and tooltip all give the same text; any column other than
    // OutletColumn gives the state.
    return index.column() == OutletColumn ? m_outlets[index.row()] : m_states[index.row()];
}

QVariant PowerProgressModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    return section == OutletColumn ? QStringLiteral("アウトレット") : QStringLiteral("結果");
}

PowerBatchPresenter::PowerBatchPresenter(PowerEngine &power, QObject *parent) : QObject(parent), m_power(power) {}

QString PowerBatchPresenter::question(const QList<IconKey> &targets, PowerAction action) const {
    return m_power.question(targets, action);
}

bool PowerBatchPresenter::run(const QList<IconKey> &targets, PowerAction action) {
    // Refused while a batch runs or with nothing to send; the caller sees false and the old batch
    // stays.
    if (isRunning() || targets.isEmpty())
        return false;
    // The previous batch, already finished, is released with deleteLater before m_batch is
    // replaced.
    if (m_batch)
        m_batch->deleteLater();
    QStringList outlets;
    for (const IconKey &target : targets)
        outlets << powerTargetText(m_power.tables(), target);
    // The model is reset before the batch exists, so the first outletStarted already finds its
    // row.
    m_model.reset(outlets);
    m_batch = m_power.batch(targets, action, Acknowledgements::loginName(), this);
    connect(m_batch, &PowerBatch::outletStarted, this, [this](int index) {
        m_model.setState(index, PowerProgressModel::RunningText);
        emit changed();
    });
    connect(m_batch, &PowerBatch::outletFinished, this, [this](int index, PowerResult result) {
        m_model.setState(index, PowerCommandAudit::resultText(result));
        emit changed();
    });
    // The watch's outcome replaces the accepted result's text in the same row.
    connect(m_batch, &PowerBatch::outletVerified, this, [this](int index, PowerResult outcome) {
        m_model.setState(index, PowerCommandAudit::resultText(outcome));
        emit changed();
    });
    connect(m_batch, &PowerBatch::outletCancelled, this, [this](int index) {
        m_model.setState(index, PowerProgressModel::CancelledText);
        emit changed();
    });
    // changed is emitted first, so listeners refresh rows and summary before hearing of the end.
    connect(m_batch, &PowerBatch::finished, this, [this] {
        emit changed();
        emit finished();
    });
    m_batch->start();
    // Announces the new rows and the running batch, whatever the start itself signalled.
    emit changed();
    return true;
}

void PowerBatchPresenter::cancel() {
    if (m_batch)
        m_batch->cancel();
}

bool PowerBatchPresenter::isRunning() const {
    return m_batch && !m_batch->isFinished();
}

bool PowerBatchPresenter::canCancel() const {
    // Cancelling is offered only while running, not yet cancelled, and with at least one outlet
    // still waiting. A batch of three with two ended and one running offers none.
    if (!isRunning() || m_batch->wasCancelled())
        return false;
    for (int index = 0; index < m_batch->count(); ++index) {
        if (m_batch->state(index) == PowerBatch::State::Waiting)
            return true;
    }
    return false;
}

QString PowerBatchPresenter::summary() const {
    if (!m_batch)
        return {};
    int ended = 0;
    int accepted = 0;
    int running = 0;
    int waiting = 0;
    int cancelled = 0;
    int confirmed = 0;
    int unconfirmed = 0;
    for (int index = 0; index < m_batch->count(); ++index) {
        switch (m_batch->state(index)) {
        case PowerBatch::State::Waiting:
            ++waiting;
            break;
        case PowerBatch::State::Running:
            ++running;
            break;
        case PowerBatch::State::Ended:
            ++ended;
            // Accepted counts only a result of Ok; confirmed and unconfirmed come from the
            // separate outcome and are counted besides it.
            accepted += m_batch->result(index) == PowerResult::Ok ? 1 : 0;
            confirmed += m_batch->outcome(index) == PowerResult::Confirmed ? 1 : 0;
            unconfirmed += m_batch->outcome(index) == PowerResult::Unconfirmed ? 1 : 0;
            break;
        case PowerBatch::State::Cancelled:
            ++cancelled;
            break;
        }
    }
    // Failures are ended outlets not accepted. With 5 outlets, 3 ended of which 2 were Ok, 1
    // running and 1 waiting, the line reads "... 5 個: 終了 3 (受付 2, 失敗 1), 実行中 1, 待機 1".
    QString text = powerActionText(m_batch->action()) + QStringLiteral(" %1 個: 終了 %2 (受付 %3, 失敗 %4)")
                                                            .arg(m_batch->count())
                                                            .arg(ended)
                                                            .arg(accepted)
                                                            .arg(ended - accepted);
    // Each later part appears only when its count is above zero.
    if (confirmed > 0)
        text += QStringLiteral(", 状態確認 %1").arg(confirmed);
    if (unconfirmed > 0)
        text += QStringLiteral(", 状態変化なし %1").arg(unconfirmed);
    if (running > 0)
        text += QStringLiteral(", 実行中 %1").arg(running);
    if (waiting > 0)
        text += QStringLiteral(", 待機 %1").arg(waiting);
    if (cancelled > 0)
        text += QStringLiteral(", 中止 %1 (送信していません)").arg(cancelled);
    return text;
}

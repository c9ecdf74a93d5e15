#pragma once

#include "control/telnetconversation.h"
#include "models/iconlistmodel.h"

#include <QDialog>
#include <QList>

class PowerBatchPresenter;
class QLabel;
class QPushButton;
class QTableView;

// The non-modal window "電源操作": one ON, OFF or REBOOT over several outlets, each outlet's row
// showing "待機", "実行中" or its result as it ends, with "中止" (stops what has not been sent) and
// "閉じる" (the batch goes on without the window). The commands run on the event loop; nothing
// here waits for a device.
class PowerBatchWindow final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PowerBatchWindow)

public:
    explicit PowerBatchWindow(PowerBatchPresenter &presenter, QWidget *parent = nullptr);

    // Asks the one question for all the targets (when the presenter has one), then starts the
    // batch and shows the window. A batch still running (the window shows it again) or no target
    // is told instead. True when the batch started.
    bool request(const QList<IconKey> &targets, PowerAction action);

    QTableView *table() const { return m_table; }
    QPushButton *cancelButton() const { return m_cancelButton; }

private:
    void refresh();

    PowerBatchPresenter &m_presenter;
    QLabel *m_summary = nullptr;
    QTableView *m_table = nullptr;
    QPushButton *m_cancelButton = nullptr;
};

/*
 * Runs the non-modal window for one power batch driven by a PowerBatchPresenter. The window shows
 * a summary label above a read-only table of the presenter's model. "中止" is wired to the
 * presenter's cancel, and "閉じる" only closes the window. Each changed signal of the presenter
 * re-runs refresh, which rewrites the summary and enables "中止" by canCancel. request is the entry
 * point: it turns the user away while a batch runs or when there is no target, asks the
 * presenter's question if there is one, then starts the run and brings the window forward.
 */
#include "dialogs/powerbatchwindow.h"

#include "presenters/powerbatchpresenter.h"
#include "widgetkit/messagebox.h"
#include "widgetkit/namedbutton.h"
#include "widgetkit/windowplacement.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

PowerBatchWindow::PowerBatchWindow(PowerBatchPresenter &presenter, QWidget *parent)
    : QDialog(parent), m_presenter(presenter) {
    setObjectName(QStringLiteral("PowerBatchWindow"));
    setWindowTitle(QStringLiteral("電源操作"));
    setModal(false);
    // Room for a rack's outlets and the longest result text without scrolling.
    resize(760, 480);

    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("PowerBatchSummary"));
    m_summary->setWordWrap(true);
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("PowerBatchTable"));
    m_table->setAccessibleName(QStringLiteral("電源操作の結果"));
    m_table->setModel(&m_presenter.model());
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    // The outlet column takes the spare width while the state column grows to its longest text, so
    // results are not cut short.
    m_table->horizontalHeader()->setSectionResizeMode(PowerProgressModel::OutletColumn, QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(PowerProgressModel::StateColumn, QHeaderView::ResizeToContents);
    m_table->setMinimumSize(560, 240);

    m_cancelButton = namedButton(this, QStringLiteral("CancelButton"), QStringLiteral("中止"));
    QPushButton *close = namedButton(this, QStringLiteral("CloseButton"), QStringLiteral("閉じる"));
    connect(m_cancelButton, &QPushButton::clicked, &m_presenter, &PowerBatchPresenter::cancel);
    connect(close, &QPushButton::clicked, this, &PowerBatchWindow::close);
    connect(&m_presenter, &PowerBatchPresenter::changed, this, &PowerBatchWindow::refresh);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_cancelButton);
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_summary);
    layout->addWidget(m_table, 1);
    layout->addLayout(buttons);
    // Without this first refresh the summary stays blank and "中止" keeps its default enabled state
    // until the presenter first emits changed.
    refresh();
}

bool PowerBatchWindow::request(const QList<IconKey> &targets, PowerAction action) {
    if (m_presenter.isRunning()) {
        // Closed while its batch runs, the window comes back to show what is still going on.
        windowplacement::placeBeside(*this);
        show();
        raise();
        MessageBox::warning(this, QStringLiteral("電源操作を実行中です。終わってから操作してください。"));
        return false;
    }
    // The message boxes sit over this window while it is shown, and over the parent while it is
    // hidden, so they never belong to an invisible window.
    QWidget *asker = isVisible() ? static_cast<QWidget *>(this) : parentWidget();
    if (targets.isEmpty()) {
        MessageBox::warning(asker, QStringLiteral("電源を操作できるアウトレットがありません。"));
        return false;
    }
    // An empty question means the presenter wants no confirmation; any answer but Yes ends here
    // with no batch started.
    if (const QString question = m_presenter.question(targets, action);
        !question.isEmpty() && MessageBox::question(asker, question) != MessageBox::Yes)
        return false;
    // The presenter may still refuse to start; the window is then neither shown nor raised, and
    // the caller gets false.
    if (!m_presenter.run(targets, action))
        return false;
    windowplacement::placeBeside(*this);
    show();
    raise();
    activateWindow();
    return true;
}

void PowerBatchWindow::refresh() {
    m_summary->setText(m_presenter.summary());
    m_summary->setAccessibleName(m_summary->text());
    m_cancelButton->setEnabled(m_presenter.canCancel());
}

/*
 * Lists the presenter's maintenance rows in an EntryListPanel and turns the panel's add, edit,
 * delete and close requests into editor dialogs or presenter calls. The presenter's rowsChanged
 * signal drives refresh, which rebuilds every line from the presenter's rows. The constructor
 * calls refresh once so the table is filled before any signal arrives. setAddTarget only stores
 * the target that newForm reads later, so it has to come before addWindow to take effect.
 */
#include "dialogs/maintenancewindow.h"

#include "dialogs/entrylistpanel.h"
#include "dialogs/maintenanceeditdialog.h"
#include "presenters/maintenancepresenter.h"
#include "widgetkit/messagebox.h"

#include <QVBoxLayout>

MaintenanceListWindow::MaintenanceListWindow(MaintenancePresenter &presenter, QWidget *parent)
    : QDialog(parent), m_presenter(presenter) {
    setObjectName(QStringLiteral("MaintenanceListWindow"));
    setWindowTitle(QStringLiteral("メンテナンス予定"));
    setModal(false);

    // The panel takes the window title as its caption and the presenter's headers as its columns;
    // refresh must fill cells in that same column order.
    m_panel =
        new EntryListPanel(QStringLiteral("MaintenanceTable"), windowTitle(), MaintenancePresenter::headers(), this);
    connect(m_panel, &EntryListPanel::addRequested, this, &MaintenanceListWindow::addWindow);
    connect(m_panel, &EntryListPanel::editRequested, this, &MaintenanceListWindow::editSelected);
    connect(m_panel, &EntryListPanel::deleteRequested, this, &MaintenanceListWindow::deleteSelected);
    connect(m_panel, &EntryListPanel::closeRequested, this, &MaintenanceListWindow::close);
    connect(&m_presenter, &MaintenancePresenter::rowsChanged, this, &MaintenanceListWindow::refresh);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_panel);
    refresh();
}

QTableWidget *MaintenanceListWindow::table() const {
    return m_panel->table();
}

int MaintenanceListWindow::selectedId() const {
    return m_panel->selectedId();
}

void MaintenanceListWindow::refresh() {
    QList<EntryListLine> lines;
    for (const MaintenanceTableRow &row : m_presenter.rows())
        lines.append({row.id, QStringList{row.state, row.scope, row.period, row.comment, row.user}});
    m_panel->setLines(lines);
}

void MaintenanceListWindow::setAddTarget(int row, int outlet, const QString &group) {
    m_addRow = row;
    m_addOutlet = outlet;
    m_addGroup = group;
}

MaintenanceForm MaintenanceListWindow::newForm() const {
    // A non-empty group wins over row and outlet: setAddTarget(3, 2, "A") opens newGroupForm("A"),
    // while setAddTarget(0, 0) falls through to the presenter's plain newForm().
    if (!m_addGroup.isEmpty())
        return m_presenter.newGroupForm(m_addGroup);
    return m_addRow > 0 ? m_presenter.newForm(m_addRow, m_addOutlet) : m_presenter.newForm();
}

void MaintenanceListWindow::addWindow() {
    edit(newForm());
}

void MaintenanceListWindow::edit(const MaintenanceForm &form) {
    MaintenanceEditDialog::openOver(this, m_presenter, form);
}

void MaintenanceListWindow::editSelected() {
    // When the presenter gives no form for the id, nothing opens.
    const std::optional<MaintenanceForm> form = m_presenter.formFor(selectedId());
    if (form)
        edit(*form);
}

void MaintenanceListWindow::deleteSelected() {
    const int id = selectedId();
    // Id 0 means nothing is selected, so the short-circuit returns before the question is ever
    // shown; a "no" answer also returns without deleting.
    if (id == 0 || MessageBox::question(this, QStringLiteral("選択したメンテナンス予定を削除してよろしいですか？")) !=
                       MessageBox::Yes)
        return;
    m_presenter.remove(id);
}

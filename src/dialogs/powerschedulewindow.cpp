/*
 * Lists the presenter's power schedules in an EntryListPanel and routes the panel's add, edit,
 * delete and close requests to this window. Every rowsChanged of the presenter refills the table.
 * Adding and editing go through PowerScheduleEditDialog::openOver, whose submit goes to the same
 * presenter, so a saved change comes back here as rowsChanged.
 */
#include "dialogs/powerschedulewindow.h"

#include "dialogs/entrylistpanel.h"
#include "dialogs/powerscheduleeditdialog.h"
#include "presenters/powerschedulepresenter.h"
#include "widgetkit/messagebox.h"
#include "widgetkit/windowplacement.h"

#include <QVBoxLayout>

PowerScheduleListWindow::PowerScheduleListWindow(PowerSchedulePresenter &presenter, QWidget *parent)
    : QDialog(parent), m_presenter(presenter) {
    setObjectName(QStringLiteral("PowerScheduleListWindow"));
    setWindowTitle(QStringLiteral("電源スケジュール"));
    setModal(false);

    m_panel = new EntryListPanel(QStringLiteral("PowerScheduleTable"), windowTitle(), PowerSchedulePresenter::headers(),
                                 this);
    connect(m_panel, &EntryListPanel::addRequested, this, &PowerScheduleListWindow::addEntry);
    connect(m_panel, &EntryListPanel::editRequested, this, &PowerScheduleListWindow::editSelected);
    connect(m_panel, &EntryListPanel::deleteRequested, this, &PowerScheduleListWindow::deleteSelected);
    connect(m_panel, &EntryListPanel::closeRequested, this, &PowerScheduleListWindow::close);
    connect(&m_presenter, &PowerSchedulePresenter::rowsChanged, this, &PowerScheduleListWindow::refresh);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_panel);
    refresh();
}

QTableWidget *PowerScheduleListWindow::table() const {
    return m_panel->table();
}

int PowerScheduleListWindow::selectedId() const {
    return m_panel->selectedId();
}

void PowerScheduleListWindow::showList() {
    // The next runs move with the clock, not only with the list.
    refresh();
    windowplacement::placeBeside(*this);
    show();
    raise();
    activateWindow();
}

void PowerScheduleListWindow::refresh() {
    QList<EntryListLine> lines;
    for (const PowerScheduleTableRow &row : m_presenter.rows())
        lines.append({row.id, QStringList{row.next, row.action, row.scope, row.timing, row.comment, row.maintenance}});
    m_panel->setLines(lines);
}

void PowerScheduleListWindow::addEntry() {
    edit(m_presenter.newForm());
}

void PowerScheduleListWindow::edit(const PowerScheduleForm &form) {
    // The editor is window-modal over this list and frees itself; the list learns of a saved
    // change only through the presenter's rowsChanged.
    PowerScheduleEditDialog::openOver(this, m_presenter, form);
}

void PowerScheduleListWindow::editSelected() {
    // No form comes back when nothing is selected or the entry is gone, and then no editor opens.
    const std::optional<PowerScheduleForm> form = m_presenter.formFor(selectedId());
    if (form)
        edit(*form);
}

void PowerScheduleListWindow::deleteSelected() {
    const int id = selectedId();
    // An id of 0 means no line is selected, so nothing is asked and nothing is removed.
    if (id == 0 || MessageBox::question(this, QStringLiteral("選択した電源スケジュールを削除してよろしいですか？")) !=
                       MessageBox::Yes)
        return;
    m_presenter.remove(id);
}

#pragma once

#include <QDialog>
#include <QString>

class MaintenancePresenter;
struct MaintenanceForm;
class EntryListPanel;
class QTableWidget;

// The non-modal window "メンテナンス予定": the maintenance windows that are open (実施中) or will
// open (予定), open ones first, and the buttons that add, edit and delete them through the editor
// and its presenter. The table follows every change of the schedule.
class MaintenanceListWindow final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MaintenanceListWindow)

public:
    explicit MaintenanceListWindow(MaintenancePresenter &presenter, QWidget *parent = nullptr);

    QTableWidget *table() const;
    // The window's id of the selected table line, 0 when none is selected.
    int selectedId() const;

    // What "追加..." offers from now on: outlet `outlet` of device row `row` (the whole device
    // when outlet is 0), or the group when `group` is not empty; row 0 and no group: the presenter's
    // default. Set by whoever opens the window (the icon's or the tree node's menu).
    void setAddTarget(int row, int outlet, const QString &group = {});
    // The form "追加..." opens the editor on.
    MaintenanceForm newForm() const;

    // "追加...": the editor for a new window.
    void addWindow();
    // Opens the editor over this window for the form (also from the tree's menu, pre-filled).
    void edit(const MaintenanceForm &form);
    // "編集...": the editor for the selected window.
    void editSelected();
    // "削除": asks, then deletes the selected window.
    void deleteSelected();

private:
    void refresh();

    MaintenancePresenter &m_presenter;
    EntryListPanel *m_panel = nullptr;
    int m_addRow = 0;
    int m_addOutlet = 0;
    QString m_addGroup;
};

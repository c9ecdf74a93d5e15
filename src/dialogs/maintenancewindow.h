#pragma once

#include <QDialog>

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
};

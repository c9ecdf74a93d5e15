#pragma once

#include <QDialog>

class PowerSchedulePresenter;
struct PowerScheduleForm;
class EntryListPanel;
class QTableWidget;

// The non-modal window "電源スケジュール": the power schedules by their next run (the done one-off
// ones last), and the buttons that add, edit and delete them through the editor and its
// presenter. The table follows every change of the schedule.
class PowerScheduleListWindow final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PowerScheduleListWindow)

public:
    explicit PowerScheduleListWindow(PowerSchedulePresenter &presenter, QWidget *parent = nullptr);

    QTableWidget *table() const;
    // The entry's id of the selected table line, 0 when none is selected.
    int selectedId() const;

    // Shows the window in front.
    void showList();
    // "追加...": the editor for a new entry.
    void addEntry();
    // "編集...": the editor for the selected entry.
    void editSelected();
    // "削除": asks, then deletes the selected entry.
    void deleteSelected();

private:
    void edit(const PowerScheduleForm &form);
    void refresh();

    PowerSchedulePresenter &m_presenter;
    EntryListPanel *m_panel = nullptr;
};

#pragma once

#include "station/powerschedule.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTime>

#include <optional>

class Clock;
class DeviceDirectory;
class GroupTreeModel;

// One line of the "電源スケジュール" table.
struct PowerScheduleTableRow {
    int id = 0;
    QString next;        // 次回: "2024/01/08 03:00", or "済" for a one-off that is done
    QString action;      // 操作: "ON", "OFF", "REBOOT"
    QString scope;       // 対象: "ID001 Outlet2 テスト機", "グループ G001 本社"
    QString timing;      // 時刻: "2024/01/01 12:00", "毎週 月水 03:00"
    QString comment;     // コメント
    QString maintenance; // メンテナンス: "30 分" or "なし"
};

// What the editor shows and hands back.
struct PowerScheduleForm {
    int id = 0; // 0: a new entry
    MaintenanceScope scope = MaintenanceScope::Outlet;
    int row = 1;
    int outlet = 1;
    QString group;                     // the 4-character code
    std::optional<PowerAction> action; // none until the user picks one
    PowerTiming timing = PowerTiming::OneOff;
    QDateTime at;    // OneOff
    quint8 days = 0; // bit 0 Monday ... bit 6 Sunday
    QTime time;      // Weekly
    QString comment;
    int maintenanceMinutes = 0;
};

// What the "電源スケジュール" window and its editor show and do, without widgets: the table of
// entries by their next run, the forms for a new or an existing entry, and saving and deleting
// them for the login user.
class PowerSchedulePresenter final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PowerSchedulePresenter)

public:
    // The devices and the tree's group list name the scopes; the clock says what "now" is.
    PowerSchedulePresenter(PowerSchedule &schedule, const DeviceDirectory &directory, const GroupTreeModel &tree,
                           const Clock &clock, QObject *parent = nullptr);

    static QStringList headers();
    // By next run, the done one-off entries last.
    QList<PowerScheduleTableRow> rows() const;

    // A new one-off entry for outlet 1 of the first registered device at the next whole hour, with
    // no action chosen: the user must pick ON, OFF or REBOOT, so accepting what is offered never
    // switches anything by itself. Its weekly time, should the user choose 毎週, is 03:00.
    PowerScheduleForm newForm() const;
    // The form of a held entry; none when it is gone.
    std::optional<PowerScheduleForm> formFor(int id) const;

    // Saves the form; the refusal to show, or empty when taken (a form without an action is refused).
    QString submit(const PowerScheduleForm &form);
    bool remove(int id);

    // The registered devices the editor offers: row and "ID001 name".
    QList<std::pair<int, QString>> devices() const;
    // The groups the editor offers: code and "G001 name", as the group list has them.
    QList<std::pair<QString, QString>> groups() const;

signals:
    // The table's content may have changed.
    void rowsChanged();

private:
    PowerSchedule &m_schedule;
    const DeviceDirectory &m_directory;
    const GroupTreeModel &m_tree;
    const Clock &m_clock;
};

#pragma once

#include "station/maintenanceschedule.h"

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

// One line of the "メンテナンス予定" table.
struct MaintenanceTableRow {
    int id = 0;
    bool active = false;
    QString state;   // 状態: "実施中" or "予定"
    QString scope;   // 対象: "ID001 Outlet2 テスト機", "グループ G001 本社"
    QString period;  // 期間: "2024/01/01 12:00 - 2024/01/01 14:00", "毎週 月水 22:00 - 02:00"
    QString comment; // コメント
    QString user;    // 登録者
};

// What the editor shows and hands back.
struct MaintenanceForm {
    // "今から" N hours, "日時指定" from start to end, or "毎週".
    enum class Timing { ForHours, Dated, Weekly };

    int id = 0; // 0: a new window
    MaintenanceScope scope = MaintenanceScope::Device;
    int row = 1;
    int outlet = 1;
    QString group; // the 4-character code
    QString comment;
    Timing timing = Timing::ForHours;
    int hours = 2;
    QDateTime start;
    QDateTime end;
    quint8 days = 0; // bit 0 Monday ... bit 6 Sunday
    QTime from;
    QTime to;
};

// What the "メンテナンス予定" window and its editor show and do, without widgets: the table of
// windows that are open or will open, the forms for a new or an existing window, and saving and
// deleting them for the login user.
class MaintenancePresenter final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MaintenancePresenter)

public:
    static constexpr int MaxHours = 72;

    // The devices and the tree's group list name the scopes; the clock says what "now" is.
    MaintenancePresenter(MaintenanceSchedule &schedule, const DeviceDirectory &directory, const GroupTreeModel &tree,
                         const Clock &clock, QObject *parent = nullptr);

    static QStringList headers();
    // Open windows first, then the others by their next start.
    QList<MaintenanceTableRow> rows() const;

    // A new window over the device (or its outlet, when outlet > 0) for the next two hours.
    MaintenanceForm newForm(int row = 1, int outlet = 0) const;
    // A new window over the group.
    MaintenanceForm newGroupForm(const QString &group) const;
    // The form of a held window; none when it is gone.
    std::optional<MaintenanceForm> formFor(int id) const;

    // Saves the form; the refusal to show, or empty when taken.
    QString submit(const MaintenanceForm &form);
    bool remove(int id);

    // The registered devices the editor offers: row and "ID001 name".
    QList<std::pair<int, QString>> devices() const;
    // The groups the editor offers: code and "G001 name", as the group list has them.
    QList<std::pair<QString, QString>> groups() const;

signals:
    // The table's content may have changed.
    void rowsChanged();

private:
    MaintenanceSchedule &m_schedule;
    const DeviceDirectory &m_directory;
    const GroupTreeModel &m_tree;
    const Clock &m_clock;
};

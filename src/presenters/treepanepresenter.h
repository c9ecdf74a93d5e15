#pragma once

#include "models/grouptreemodel.h"
#include "presenters/acknowledgementrequest.h"
#include "presenters/outletbuttons.h"
#include "presenters/outletrequest.h"
#include "presenters/treerules.h"
#include "presenters/uptimetablepresenter.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class Station;

// The group drop-down's items, the one it shows and whether it may be used.
struct GroupListView {
    QStringList groups;
    QString current;
    bool enabled = false;

    bool operator==(const GroupListView &) const = default;
};

// What "新規登録(&N)" (or a double click) does on the selected node: nothing, a warning, or the
// registration of a candidate.
struct CandidateRegistration {
    enum class Kind { NotOffered, Refused, Offered };
    Kind kind = Kind::NotOffered;
    QString message;    // the warning when refused
    QString mac;        // the candidate's MAC address
    QStringList groups; // the groups a device may join: the list without G000
};

// What the tree pane "機器一覧" shows and does, without widgets: the group tree the view shows, the
// group drop-down, the context menu for the selected node, the drag-and-drop moves and the group
// and device commands. The pane lays these out, asks the user what the answers call for, and
// forwards clicks here.
class TreePanePresenter final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TreePanePresenter)

public:
    explicit TreePanePresenter(Station &station, QObject *parent = nullptr);

    // The item model of the tree view.
    GroupTreeModel &treeModel() const;

    GroupListView groupList() const;
    // The user picked a group in the drop-down: it becomes the current group, and the node to
    // select is returned. Nothing while the drop-down is disabled (its items are being rebuilt).
    QModelIndex pickGroup(const QString &groupText);

    // Editing is offered only while monitoring is stopped.
    void setMonitoringStopped(bool stopped) { m_monitoringStopped = stopped; }
    bool monitoringStopped() const { return m_monitoringStopped; }
    // Where the menu takes the outlet window's button states from once it is loaded for a row;
    // without a source they are worked out from the row as the window would.
    void setOutletButtonsSource(std::function<OutletButtons(int row)> source) { m_outletButtons = std::move(source); }

    // The menu for the selected node. On a device or one of its pages, the outlet window is first
    // asked to load the device (outletWindowRequested), and menuRow() names it until the next menu.
    TreeMenu openMenu(const QModelIndex &selected);
    int menuRow() const { return m_menuRow; }

    CandidateRegistration registrationFor(const QModelIndex &selected);
    // The device row "編集(&E)" edits: the selected device or the device of the selected page; 0 for
    // anything else.
    static int editRowFor(const QModelIndex &selected);
    // The group text without its count for "グループ名称変更(&R)"; nothing unless a group is selected.
    static std::optional<QString> renameTextFor(const QModelIndex &selected);

    TreeDeletion groupDeletion(const QModelIndex &selected) const;
    // After Yes to the deletion question: removes the group, rebuilds and saves. False when the
    // group may not be deleted.
    bool deleteGroup(const QModelIndex &selected);
    TreeDeletion deviceDeletion(const QModelIndex &selected) const;
    // The answer to the device deletion question: on Yes the device node and its row go, and the
    // station rebuilds and saves; either way the registered devices are counted again.
    void answerDeviceDeletion(const QModelIndex &selected, bool yes);

    // "一括確認..." and "一括確認取消" on a group or device node: the outlets below it that are abnormal,
    // and those that are acknowledged (none for any other node).
    QList<IconKey> abnormalOutletsBelow(const QModelIndex &selected) const;
    QList<IconKey> acknowledgedOutletsBelow(const QModelIndex &selected) const;
    // The dialog's request for every abnormal outlet below the node: the refusal, or empty.
    QString acknowledgeAllBelow(const QModelIndex &selected, const AcknowledgementRequest &request);
    void withdrawAllBelow(const QModelIndex &selected);
    // "稼働率..." on a group or device node: every outlet of the devices below it (none for any other node).
    QList<UptimeOutlet> uptimeOutletsBelow(const QModelIndex &selected) const;
    // ON, OFF and REBOOT on a group or device node: every outlet with direct power control below it.
    QList<IconKey> powerTargetsAt(const QModelIndex &selected) const;

    // While dragging over target: whether the drop is offered there.
    static bool dropOffered(const QModelIndex &dragged, const QModelIndex &target);
    // A drop on target: moves a registered device to another ordinary group; true when it moved.
    bool drop(const QModelIndex &dragged, const QModelIndex &target);
    // The end of every drag, dropped or not: every device's group text is written back from the
    // tree and the registry files are saved.
    void endDrag();

signals:
    void groupListChanged();
    // The node the tree should select (a new group, the first group after a rebuild).
    void selectionRequested(const QModelIndex &index);
    // The outlet window is to be loaded with the device part of a row (mode 1: load only).
    void outletWindowRequested(const OutletRequest &request, int mode);

private:
    // The registered device rows of a device node (or one of its pages) or of a group's devices.
    static QList<int> deviceRowsBelow(const QModelIndex &selected);
    QList<IconKey> outletsBelow(const QModelIndex &selected, bool (*wanted)(Station &, int, int)) const;

    Station &m_station;
    bool m_monitoringStopped = true;
    std::function<OutletButtons(int row)> m_outletButtons;
    int m_menuRow = 0;
};

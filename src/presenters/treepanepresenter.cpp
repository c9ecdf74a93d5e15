/*
 * Relays the station's group tree model to the pane: the drop-down state, context menus, candidate
 * registration, deletion answers, drag moves, and the outlets under a node for bulk
 * acknowledgement, uptime and power. Changes to the tree's groups, to whether its list is enabled,
 * or to its current group all reach the pane as one groupListChanged, and the tree's selection
 * requests pass through unchanged. Commands that change the tree end with rebuildAndSave, and a
 * drag ends with GrupRef and SettingDataSave.
 */
#include "presenters/treepanepresenter.h"

#include "data/devicetables.h"
#include "station/acknowledgements.h"
#include "station/powerbatch.h"
#include "station/station.h"

#include <QStandardItem>

TreePanePresenter::TreePanePresenter(Station &station, QObject *parent) : QObject(parent), m_station(station) {
    GroupTreeModel &tree = m_station.tree();
    connect(&tree, &GroupTreeModel::groupsChanged, this, &TreePanePresenter::groupListChanged);
    connect(&tree, &GroupTreeModel::groupListEnabledChanged, this, &TreePanePresenter::groupListChanged);
    connect(&tree, &GroupTreeModel::currentGroupTextChanged, this, &TreePanePresenter::groupListChanged);
    // Signal-to-signal, so the tree's requested index reaches the pane as it is.
    connect(&tree, &GroupTreeModel::selectionRequested, this, &TreePanePresenter::selectionRequested);
}

GroupTreeModel &TreePanePresenter::treeModel() const {
    return m_station.tree();
}

GroupListView TreePanePresenter::groupList() const {
    const GroupTreeModel &tree = m_station.tree();
    return {tree.groups(), tree.currentGroupText(), tree.groupListEnabled()};
}

QModelIndex TreePanePresenter::pickGroup(const QString &groupText) {
    GroupTreeModel &tree = m_station.tree();
    // While the list is disabled the current group is left alone, and the invalid index tells the
    // pane to select nothing.
    if (!tree.groupListEnabled())
        return {};
    tree.setCurrentGroupText(groupText);
    // The first node whose text contains groupText is selected; when there is none, an invalid
    // index is returned.
    QStandardItem *node = tree.firstNodeContaining(groupText);
    return node ? node->index() : QModelIndex();
}

TreeMenu TreePanePresenter::openMenu(const QModelIndex &selected) {
    const QString deviceText = GroupTreeModel::NodeTextAtLevel(selected, 1);
    OutletButtons outlet;
    // Reset before each menu, so menuRow() is 0 after a menu on anything that has no ID device at
    // level 1.
    m_menuRow = 0;
    if (deviceText.startsWith(QLatin1String("ID"))) {
        m_menuRow = GroupTreeModel::deviceRowOf(deviceText);
        // Loaded first: the button source reads the outlet window as this leaves it.
        emit outletWindowRequested(OutletRequest::devicePart(m_menuRow), 1);
        // A source set by setOutletButtonsSource takes precedence; otherwise the buttons are
        // worked out from the device tables. Off a device, both flags stay false.
        outlet = m_outletButtons ? m_outletButtons(m_menuRow)
                                 : OutletButtons::of(m_station.tables(), m_menuRow, m_monitoringStopped);
    }
    // menuFor takes "monitoring running", so the stopped flag is negated; while monitoring runs,
    // the editing items are shown but disabled.
    return treerules::menuFor(selected, !m_monitoringStopped, outlet.details, outlet.connect);
}

CandidateRegistration TreePanePresenter::registrationFor(const QModelIndex &selected) {
    DeviceTables &tables = m_station.tables();
    // Counts the registered devices again before RegCount is compared with the limit.
    tables.LastDataCnt();
    const QString text = selected.data(Qt::DisplayRole).toString();
    // Only a candidate node's text starts with '['; any other node offers nothing.
    if (!text.startsWith(QLatin1Char('[')))
        return {};
    if (tables.RegCount >= DeviceTables::MaxDevices)
        return {CandidateRegistration::Kind::Refused, QStringLiteral("これ以上、登録できません。"), {}, {}};
    QStringList groups = m_station.tree().groups();
    // The last entry is dropped because the devices' group list excludes G000, so G000 must be the
    // tree's last group; an empty list stays empty.
    if (!groups.isEmpty())
        groups.removeLast();
    // The MAC is the 17 characters after the bracket, the length of a form such as
    // 00:11:22:33:44:55.
    return {CandidateRegistration::Kind::Offered, {}, text.mid(1, 17), groups};
}

int TreePanePresenter::editRowFor(const QModelIndex &selected) {
    const QString deviceText = GroupTreeModel::NodeTextAtLevel(selected, 1);
    return deviceText.startsWith(QLatin1String("ID")) ? GroupTreeModel::deviceRowOf(deviceText) : 0;
}

std::optional<QString> TreePanePresenter::renameTextFor(const QModelIndex &selected) {
    if (GroupTreeModel::kindOf(selected) != GroupTreeModel::NodeKind::Group)
        return std::nullopt;
    return GroupTreeModel::withoutCount(selected.data(Qt::DisplayRole).toString());
}

TreeDeletion TreePanePresenter::groupDeletion(const QModelIndex &selected) const {
    return m_station.tree().groupDeletionCheck(selected);
}

bool TreePanePresenter::deleteGroup(const QModelIndex &selected) {
    if (!m_station.tree().deleteGroup(selected))
        return false;
    m_station.rebuildAndSave();
    return true;
}

TreeDeletion TreePanePresenter::deviceDeletion(const QModelIndex &selected) const {
    return m_station.tree().deviceDeletionCheck(selected);
}

void TreePanePresenter::answerDeviceDeletion(const QModelIndex &selected, bool yes) {
    GroupTreeModel &tree = m_station.tree();
    // Checked again, so an answer to a question that was never offered changes nothing, not even
    // the count.
    if (tree.deviceDeletionCheck(selected).kind == TreeDeletion::Kind::NotOffered)
        return;
    // The station rebuilds and saves only when the model really removed the device; a No answer
    // skips both.
    if (yes && tree.deleteDevice(selected))
        m_station.rebuildAndSave();
    m_station.tables().LastDataCnt();
}

bool TreePanePresenter::dropOffered(const QModelIndex &dragged, const QModelIndex &target) {
    return treerules::dropOffered(dragged, target);
}

bool TreePanePresenter::drop(const QModelIndex &dragged, const QModelIndex &target) {
    // The rules are checked first, so moveDeviceToGroup is only asked to move a device dropped
    // onto a group of the same model.
    return treerules::dropMoves(dragged, target) && m_station.tree().moveDeviceToGroup(dragged, target);
}

void TreePanePresenter::endDrag() {
    m_station.tree().GrupRef();
    m_station.SettingDataSave();
}

QList<int> TreePanePresenter::deviceRowsBelow(const QModelIndex &selected) {
    QList<int> rows;
    switch (GroupTreeModel::kindOf(selected)) {
    case GroupTreeModel::NodeKind::Device:
        rows << editRowFor(selected);
        break;
    case GroupTreeModel::NodeKind::Group:
        // Only the group's direct children are visited, and only the Device nodes among them
        // count.
        for (int child = 0; child < selected.model()->rowCount(selected); ++child) {
            const QModelIndex device = selected.model()->index(child, 0, selected);
            if (GroupTreeModel::kindOf(device) == GroupTreeModel::NodeKind::Device)
                rows << editRowFor(device);
        }
        break;
    default:
        break;
    }
    // editRowFor yields 0 for a node without an ID at level 1; those entries are removed so
    // callers get only real rows.
    rows.removeAll(0);
    return rows;
}

QList<UptimeOutlet> TreePanePresenter::uptimeOutletsBelow(const QModelIndex &selected) const {
    return uptimeOutletsOf(m_station.directory(), deviceRowsBelow(selected));
}

QList<IconKey> TreePanePresenter::outletsBelow(const QModelIndex &selected, bool (*wanted)(Station &, int, int)) const {
    QList<IconKey> outlets;
    for (const int row : deviceRowsBelow(selected)) {
        // Each outlet from 1 to MaxOutlet of every row is tested, ordered by row and then by
        // outlet.
        for (int outlet = 1; outlet <= Acknowledgements::MaxOutlet; ++outlet) {
            if (wanted(m_station, row, outlet))
                outlets.append(IconKey{row, outlet});
        }
    }
    return outlets;
}

QList<IconKey> TreePanePresenter::abnormalOutletsBelow(const QModelIndex &selected) const {
    // Both lists share one walk; only the predicate differs.
    return outletsBelow(selected, &acknowledging::canAcknowledge);
}

QList<IconKey> TreePanePresenter::acknowledgedOutletsBelow(const QModelIndex &selected) const {
    return outletsBelow(selected, &acknowledging::canWithdraw);
}

QString TreePanePresenter::acknowledgeAllBelow(const QModelIndex &selected, const AcknowledgementRequest &request) {
    return acknowledging::acknowledge(m_station, abnormalOutletsBelow(selected), request);
}

QList<IconKey> TreePanePresenter::powerTargetsAt(const QModelIndex &selected) const {
    return powerTargetsBelow(m_station.tables(), deviceRowsBelow(selected));
}

void TreePanePresenter::withdrawAllBelow(const QModelIndex &selected) {
    acknowledging::withdraw(m_station, acknowledgedOutletsBelow(selected));
}

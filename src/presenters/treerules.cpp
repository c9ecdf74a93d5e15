/*
 * Chooses the tree's context menu and judges drags using nothing but a node's kind and its level-1
 * text. menuFor takes the editing items from the node type, then adds details and connect on a
 * device or one of its pages. The pane uses dropOffered while dragging and dropMoves on the drop.
 */
#include "presenters/treerules.h"

#include "models/grouptreemodel.h"

namespace treerules {

TreeMenu PopupButttnCk(int type, bool monitoring) {
    TreeMenu menu;
    // While monitoring runs, the editing items stay visible but are disabled.
    menu.editingEnabled = !monitoring;
    switch (type) {
    case 1:
        menu.newGroupVisible = true;
        break;
    case 2:
        menu.newGroupVisible = true;
        menu.renameGroupVisible = true;
        menu.deleteGroupVisible = true;
        break;
    case 3:
        menu.registerVisible = true;
        break;
    case 4:
        menu.editVisible = true;
        menu.deleteDeviceVisible = true;
        break;
    default:
        break;
    }
    return menu;
}

int popupType(const QModelIndex &index) {
    switch (GroupTreeModel::kindOf(index)) {
    case GroupTreeModel::NodeKind::UnregisteredGroup:
        return 1;
    case GroupTreeModel::NodeKind::Group:
        return 2;
    case GroupTreeModel::NodeKind::Candidate:
        return 3;
    case GroupTreeModel::NodeKind::Device:
        return 4;
    // A page gets no editing items, but menuFor still adds details and connect because its level-1
    // text is the device's.
    case GroupTreeModel::NodeKind::Page:
    case GroupTreeModel::NodeKind::None:
        break;
    }
    return 0;
}

TreeMenu menuFor(const QModelIndex &index, bool monitoring, bool detailsEnabled, bool connectEnabled) {
    TreeMenu menu = PopupButttnCk(popupType(index), monitoring);
    if (GroupTreeModel::NodeTextAtLevel(index, 1).startsWith(QLatin1String("ID"))) {
        menu.detailsVisible = true;
        menu.connectVisible = true;
        menu.separator2Visible = true;
        menu.detailsEnabled = detailsEnabled;
        menu.connectEnabled = connectEnabled;
    }
    return menu;
}

bool dropOffered(const QModelIndex &dragged, const QModelIndex &target) {
    if (!dragged.isValid())
        return false;
    // Walks from target up to the root; meeting dragged means the target is the dragged node or
    // lies beneath it.
    for (QModelIndex node = target; node.isValid(); node = node.parent()) {
        if (node == dragged)
            return false;
    }
    return true;
}

bool dropMoves(const QModelIndex &dragged, const QModelIndex &target) {
    // Indexes from different models never move, even when their kinds match.
    if (!dragged.isValid() || !target.isValid() || dragged.model() != target.model())
        return false;
    return GroupTreeModel::kindOf(target) == GroupTreeModel::NodeKind::Group &&
           GroupTreeModel::kindOf(dragged) == GroupTreeModel::NodeKind::Device;
}

} // namespace treerules

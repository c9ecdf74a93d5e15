#pragma once

#include <QModelIndex>

// Which items of the tree's context menu are shown and enabled.
struct TreeMenu {
    bool newGroupVisible = false;    // PopBtn1 "グループ新規作成(&G)"
    bool renameGroupVisible = false; // PopBtn2 "グループ名称変更(&R)"
    bool deleteGroupVisible = false; // PopBtn3 "グループ削除(&K)"
    bool registerVisible = false;    // PopBtn4 "新規登録(&N)"
    bool editVisible = false;        // PopBtn5 "編集(&E)"
    bool deleteDeviceVisible = false; // PopBtn6 "削除(&D)"
    bool editingEnabled = false;     // PopBtn1..PopBtn6 enabled (monitoring stopped)
    bool detailsVisible = false;     // PopBtn8 "詳細(&S)"
    bool connectVisible = false;     // PopBtn9 "接続(&C)"
    bool separator2Visible = false;  // N2
    bool detailsEnabled = false;
    bool connectEnabled = false;
    // N1 and PopBtn7 "閉じる(&X)" are always shown.

    bool operator==(const TreeMenu &) const = default;
};

// What the group tree's context menu offers on which node, and which drags it takes: plain rules
// over the nodes of the group tree model, read from their level and text.
namespace treerules {

// The editing items for a node type: 0 nothing, 1 G000, 2 group, 3 candidate, 4 device.
TreeMenu PopupButttnCk(int type, bool monitoring);
int popupType(const QModelIndex &index);
// The whole menu for a selected node; details/connect follow the outlet window's buttons.
TreeMenu menuFor(const QModelIndex &index, bool monitoring, bool detailsEnabled, bool connectEnabled);

// Whether the cursor may rest over target while dragging: anywhere but on the dragged node and
// below it.
bool dropOffered(const QModelIndex &dragged, const QModelIndex &target);
// Whether dropping there moves anything: only a registered device onto another ordinary group.
bool dropMoves(const QModelIndex &dragged, const QModelIndex &target);

} // namespace treerules

#pragma once

class DeviceTables;
class Evaluator;
class GroupTreeModel;
class IconListModel;

// The full rebuild of the group tree and the icon list from the group list, the device table and
// the receive table: group nodes in list order, for every registered row whose group exists its
// device node with pages and the registration load/store round trip (configuration columns
// derived again, IconStates reset, its icons removed and added again for displayed outlets),
// the candidates under G000, the group images, and finally the counts of every group.
// icons is the list the evaluator fills. Asks the tree to select the first group.
void ReStetingData(GroupTreeModel &tree, DeviceTables &tables, Evaluator &evaluator, IconListModel &icons);

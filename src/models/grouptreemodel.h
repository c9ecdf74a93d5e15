#pragma once

#include <QIcon>
#include <QList>
#include <QStandardItemModel>
#include <QStringList>

#include <functional>
#include <vector>

class DeviceTables;
class QStandardItem;

// What the window has to do for a delete command: nothing, show a warning, or ask a question.
struct TreeDeletion {
    enum class Kind { NotOffered, Refused, Ask };
    Kind kind = Kind::NotOffered;
    QString message; // the warning text, or the Yes/No question
};

// The group tree of the main window and the group list of its drop-down. Identity lives in the
// node texts only: a device node names its device-table row, a candidate node its MAC address,
// and a device belongs to the group whose code begins its GroupText.
class GroupTreeModel final : public QStandardItemModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GroupTreeModel)

public:
    static constexpr int ImageRole = Qt::UserRole + 1; // index into the tree's 22 pictures

    enum Image : int {
        GroupImage = 0,
        CandidateImage = 1,
        UnregisteredGroupImage = 2,
        DeviceImage = 3,
        DeviceCautionImage = 18,
        DeviceNgImage = 19,
        DeviceTimeOutImage = 20,
        DeviceSilentImage = 21,
    };

    enum class NodeKind { None, Group, UnregisteredGroup, Device, Candidate, Page };

    static const QString UnregisteredGroupText; // "G000 未登録グループ"
    static const QString FirstGroupText;        // "G001 グループ1"
    static const QString GroupsFullText;        // refusal when G001..G999 are all taken
    static constexpr int GroupNameMaxBytes = 20;
    static constexpr int MaxGroupNumber = 999;

    explicit GroupTreeModel(DeviceTables &tables, QObject *parent = nullptr);

    // Pictures for Qt::DecorationRole, indexed by the image role.
    void setPictures(const QList<QIcon> &pictures);
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // --- group list (the drop-down's items) ---
    QStringList groups() const { return m_groups; }
    void setGroups(const QStringList &groups);
    // The drop-down's enabled state, which doubles as the guard against reacting to its own rebuild.
    bool groupListEnabled() const { return m_groupListEnabled; }
    void setGroupListEnabled(bool enabled);
    QString currentGroupText() const { return m_currentGroupText; }
    void setCurrentGroupText(const QString &text);

    // --- tree operations ---
    QStandardItem *TreeNewDataSet(QStandardItem *group, const QString &idText, const QString &deviceName);
    // Adds or refreshes the candidate "[" + MAC + "] " + IP under G000. Returns true when a node
    // was added; the receive table then grows by one row when grow > 0 and it has room.
    bool TreeUnRegData(const QString &candidateText, int grow);
    void TreeNodeCount(QStandardItem *node);
    void TreeNodeRef();
    void GrupRef();
    QModelIndex Grupinsert(const QString &groupText);
    void ListIconRef();
    static QString NodeTextAtLevel(const QModelIndex &index, int level);

    // Removes every node (the group list stays as it is).
    void clearTree();
    // A top-level node with the given text inserted at the top, image 0.
    QStandardItem *prependGroupNode(const QString &groupText);
    // Sets the text of the first node whose text begins with "ID" + row to that ID + " " + name.
    void setDeviceNodeName(int row, const QString &deviceName);
    // Image 0 for every node beginning with "G", then image 2 for those beginning with "G000".
    void applyGroupImages();

    // --- look-ups (first match in tree order, by text) ---
    QStandardItem *groupNode(const QString &code) const;
    // The first group whose text contains "G000".
    QStandardItem *unregisteredGroupNode() const;
    QStandardItem *candidateNode(const QString &candidateKey) const;
    QStandardItem *firstNodeContaining(const QString &text) const;
    // The node to select when the user picks a group in the drop-down: the first node containing
    // its text; nothing while the drop-down is disabled (its items are being rebuilt).
    QModelIndex groupSelectionTarget(const QString &text) const;
    static int deviceRowOf(const QString &nodeText);
    static int levelOf(const QModelIndex &index);
    static NodeKind kindOf(const QModelIndex &index);
    // Text cut before its count suffix "G001 name (3)" -> "G001 name".
    static QString withoutCount(const QString &text);
    int totalNodeCount() const;

    // --- groups: create, rename, delete ---
    // Lowest N in 1..999 with no node text beginning with "G" + N as three digits; 0 when all are used.
    int lowestFreeGroupNumber() const;
    // Name box text of a new group ("グループ" + N), empty when no code is free.
    QString newGroupName() const;
    // Empty when the name may be used, else the warning to show.
    static QString groupNameError(const QString &name);
    // New group: checks, code, Grupinsert, GrupRef, TreeNodeRef. Invalid index and *error on refusal.
    QModelIndex createGroup(const QString &name, QString *error);
    // Rename the group whose code begins renameText; keeps the code. GrupRef and TreeNodeRef run
    // even when the group is gone. False and *error when the name is refused.
    bool renameGroup(const QString &renameText, const QString &name, QString *error);
    TreeDeletion groupDeletionCheck(const QModelIndex &index) const;
    // On Yes: removes the group node and recounts; the caller rebuilds and saves.
    bool deleteGroup(const QModelIndex &index);

    // --- devices ---
    TreeDeletion deviceDeletionCheck(const QModelIndex &index) const;
    // On Yes: removes the device node, empties its row from column 1 on and recounts; the caller
    // rebuilds, saves and recounts the registered devices.
    bool deleteDevice(const QModelIndex &index);

    // --- moving a device ---
    // Moves a device node with its pages to the end of a top-level node and recounts. False, and
    // nothing moved, unless device is a second-level node of this model and group a top-level one;
    // which moves the user may make is for the drop rules to say.
    bool moveDeviceToGroup(const QModelIndex &device, const QModelIndex &group);

signals:
    void groupsChanged();
    void groupListEnabledChanged(bool enabled);
    void currentGroupTextChanged(const QString &text);
    // The node the tree should select (a new group, the first group after a rebuild).
    void selectionRequested(const QModelIndex &index);

private:
    QStandardItem *makeItem(const QString &text, int image) const;
    QStandardItem *findFirst(const std::function<bool(const QStandardItem *)> &match) const;
    void forEachNode(const std::function<void(QStandardItem *)> &visit) const;
    void setImage(QStandardItem *item, int image);
    int deviceStateImage(int row) const;

    void markDeviceNodesStale() { m_deviceNodesStale = true; }
    void collectDeviceNodes();

    // Device nodes as ListIconRef last found them, so a refresh after a datagram neither walks
    // the tree nor parses node texts; any change of structure or node text collects them anew.
    struct DeviceNode {
        QStandardItem *node = nullptr;
        int row = 0;
        quint64 revision = 0; // row revision the node's picture was computed from, 0 = not yet
    };

    DeviceTables &m_tables;
    QList<QIcon> m_pictures;
    QStringList m_groups;
    bool m_groupListEnabled = false;
    QString m_currentGroupText;
    std::vector<DeviceNode> m_deviceNodes;
    bool m_deviceNodesStale = true;
};

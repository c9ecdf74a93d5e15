/*
 * Keeps the main window's group tree as a three-level QStandardItemModel, with identity carried
 * only in node texts such as "G001 name (3)" or "ID012 name". Groups sit at the top, device and
 * candidate nodes under them, and the fixed detail pages under each device. Structural operations
 * (create, rename, delete, move, candidate arrival) end in TreeNodeRef, which rewrites each
 * group's count suffix and republishes the drop-down's group list; GrupRef writes each device's
 * group text back into the device table. Pictures are stored as indices in ImageRole and turned
 * into icons by data(). ListIconRef keeps a cache of device nodes, and any row or text change
 * marks that cache stale.
 */
#include "models/grouptreemodel.h"

#include "data/devicetables.h"
#include "data/sjiscodec.h"
#include "data/texthelpers.h"
#include "models/detailpagename.h"

#include <QSet>
#include <QStandardItem>

#include <array>

namespace {

// The tree picture of each page under a device node.
int pageImage(DetailPageName page) {
    // These are indices into the list given to setPictures, not DetailPageName's own values; only
    // the seven pages have a case.
    switch (page) {
    case DetailPageName::State:
        return 4;
    case DetailPageName::Outlets:
        return 5;
    case DetailPageName::Temperature:
        return 6;
    case DetailPageName::Network:
        return 7;
    case DetailPageName::Settings:
        return 8;
    case DetailPageName::Log:
        return 11;
    case DetailPageName::Memo:
        return 12;
    }
    // Reached only for a value outside the enum, and falls back to index 0, the group picture.
    return 0;
}

// The unregistered group's code, matched with startsWith or contains depending on the caller.
const QString G000 = QStringLiteral("G000");
// The leading blank separates the marker from the candidate text it is appended to.
const QString Unregistered = QStringLiteral(" 未登録");

// Count suffixes are cut at the first "(", one character early for the blank before it.
qsizetype countSuffixStart(const QString &text) {
    const qsizetype paren = text.indexOf(QLatin1Char('('));
    // qMax keeps a "(" at position 0 from yielding -1, which callers would read as "no suffix".
    return paren < 0 ? -1 : qMax<qsizetype>(0, paren - 1);
}

} // namespace

const QString GroupTreeModel::UnregisteredGroupText = QStringLiteral("G000 未登録グループ");
const QString GroupTreeModel::FirstGroupText = QStringLiteral("G001 グループ1");
const QString GroupTreeModel::GroupsFullText = QStringLiteral("これ以上、グループを作成できません。");

// The tree starts with G001 then G000, so the unregistered group is last, the position Grupinsert
// keeps new groups in front of.
GroupTreeModel::GroupTreeModel(DeviceTables &tables, QObject *parent)
    : QStandardItemModel(parent), m_tables(tables) {
    appendRow(makeItem(FirstGroupText, GroupImage));
    appendRow(makeItem(UnregisteredGroupText, UnregisteredGroupImage));
    m_groups = {FirstGroupText, UnregisteredGroupText};
    m_currentGroupText = FirstGroupText;

    // Every structural change invalidates the device-node cache; ListIconRef collects the nodes
    // again on its next call rather than at once.
    connect(this, &QAbstractItemModel::rowsInserted, this, &GroupTreeModel::markDeviceNodesStale);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &GroupTreeModel::markDeviceNodesStale);
    connect(this, &QAbstractItemModel::rowsMoved, this, &GroupTreeModel::markDeviceNodesStale);
    connect(this, &QAbstractItemModel::modelReset, this, &GroupTreeModel::markDeviceNodesStale);
    connect(this, &QAbstractItemModel::layoutChanged, this, &GroupTreeModel::markDeviceNodesStale);
    connect(this, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &, const QModelIndex &, const QList<int> &roles) {
                // Empty roles mean every role may have changed. Changes naming only other roles,
                // such as picture updates through ImageRole or DecorationRole, leave the cache as
                // it is, so ListIconRef's own picture writes do not mark it stale.
                if (roles.isEmpty() || roles.contains(Qt::DisplayRole) || roles.contains(Qt::EditRole))
                    markDeviceNodesStale();
            });
}

// Pictures are looked up in data() at read time, so announcing DecorationRole for every node is
// enough for views to pick up the new list.
void GroupTreeModel::setPictures(const QList<QIcon> &pictures) {
    m_pictures = pictures;
    forEachNode([this](QStandardItem *item) {
        const QModelIndex index = item->index();
        emit dataChanged(index, index, {Qt::DecorationRole});
    });
}

// The stored ImageRole index selects the icon; a node without one, or an index past the list (20
// while only 20 pictures are set), shows no icon.
QVariant GroupTreeModel::data(const QModelIndex &index, int role) const {
    if (role == Qt::DecorationRole) {
        const QVariant image = QStandardItemModel::data(index, ImageRole);
        if (!image.isValid())
            return {};
        const int i = image.toInt();
        if (i < 0 || i >= m_pictures.size())
            return {};
        return m_pictures.at(i);
    }
    return QStandardItemModel::data(index, role);
}

void GroupTreeModel::setGroups(const QStringList &groups) {
    // Each setter emits only on an actual change.
    if (groups == m_groups)
        return;
    m_groups = groups;
    emit groupsChanged();
}

void GroupTreeModel::setGroupListEnabled(bool enabled) {
    if (enabled == m_groupListEnabled)
        return;
    m_groupListEnabled = enabled;
    emit groupListEnabledChanged(enabled);
}

void GroupTreeModel::setCurrentGroupText(const QString &text) {
    if (text == m_currentGroupText)
        return;
    m_currentGroupText = text;
    emit currentGroupTextChanged(text);
}

// Nodes are read-only in views, and every node gets an ImageRole so data() can resolve its
// picture.
QStandardItem *GroupTreeModel::makeItem(const QString &text, int image) const {
    auto *item = new QStandardItem(text);
    item->setEditable(false);
    item->setData(image, ImageRole);
    return item;
}

void GroupTreeModel::setImage(QStandardItem *item, int image) {
    const QVariant current = item->data(ImageRole);
    // Writing only on a real change means repeated ListIconRef runs emit no dataChanged for
    // devices whose picture stays the same.
    if (!current.isValid() || current.toInt() != image)
        item->setData(image, ImageRole);
}

// Pre-order depth first: a group, then its first device and that device's pages, then its next
// device, and so on to the next group.
void GroupTreeModel::forEachNode(const std::function<void(QStandardItem *)> &visit) const {
    const std::function<void(QStandardItem *)> walk = [&](QStandardItem *parent) {
        for (int r = 0; r < parent->rowCount(); ++r) {
            QStandardItem *child = parent->child(r);
            // child() gives null for an empty cell; such cells are skipped along with their
            // subtrees.
            if (!child)
                continue;
            visit(child);
            walk(child);
        }
    };
    walk(invisibleRootItem());
}

// The same pre-order walk as forEachNode, stopping at the first match, so "first" always means
// first in tree order.
QStandardItem *GroupTreeModel::findFirst(const std::function<bool(const QStandardItem *)> &match) const {
    const std::function<QStandardItem *(QStandardItem *)> walk = [&](QStandardItem *parent) -> QStandardItem * {
        for (int r = 0; r < parent->rowCount(); ++r) {
            QStandardItem *child = parent->child(r);
            if (!child)
                continue;
            if (match(child))
                return child;
            if (QStandardItem *found = walk(child))
                return found;
        }
        return nullptr;
    };
    return walk(invisibleRootItem());
}

// Builds "idText deviceName" with its seven pages in DetailPageOrder before attaching it, so the
// group gains exactly one row. A null group adds nothing and returns null; the group's count
// suffix is left unchanged.
QStandardItem *GroupTreeModel::TreeNewDataSet(QStandardItem *group, const QString &idText,
                                              const QString &deviceName) {
    if (!group)
        return nullptr;
    QStandardItem *device = makeItem(idText + QLatin1Char(' ') + deviceName, DeviceImage);
    QList<QStandardItem *> pages;
    pages.reserve(int(DetailPageOrder.size()));
    for (const DetailPageName page : DetailPageOrder)
        pages.append(makeItem(detailPageCaption(page), pageImage(page)));
    device->appendRows(pages);
    group->appendRow(device);
    return device;
}

bool GroupTreeModel::TreeUnRegData(const QString &candidateText, int grow) {
    // The first 19 characters identify the candidate. Any node anywhere in the tree containing
    // them is taken as the same candidate and has its text rewritten instead of a new node being
    // added.
    const QString key = candidateText.left(19);
    if (QStandardItem *existing = candidateNode(key)) {
        existing->setText(candidateText + Unregistered);
        // A refresh returns false, so the receive table does not grow.
        return false;
    }
    QStandardItem *g000 = unregisteredGroupNode();
    if (!g000)
        return false; // without the unregistered group there is no place for candidates
    g000->appendRow(makeItem(candidateText + Unregistered, CandidateImage));
    // Only G000 is recounted here; other groups keep their suffixes.
    TreeNodeCount(g000);
    CellTable &receive = m_tables.StringGrid2;
    // With grow <= 0, or the table already at ReceiveRowLimit, the node is still added and true
    // returned, only the receive row is not.
    if (grow > 0 && receive.rowCount() < DeviceTables::ReceiveRowLimit)
        receive.setRowCount(receive.rowCount() + 1);
    return true;
}

// Replaces any count suffix with the current child count, e.g. "G001 name (2)" with three children
// becomes "G001 name (3)"; a text without "(" simply gains one.
void GroupTreeModel::TreeNodeCount(QStandardItem *node) {
    if (!node)
        return;
    QString text = node->text();
    const qsizetype cut = countSuffixStart(text);
    if (cut >= 0)
        text.truncate(cut);
    node->setText(text + QStringLiteral(" (") + QString::number(node->rowCount()) + QLatin1Char(')'));
}

QString GroupTreeModel::withoutCount(const QString &text) {
    const qsizetype cut = countSuffixStart(text);
    return cut < 0 ? text : text.left(cut);
}

// Recounts top-level nodes only, then rebuilds the drop-down list from their texts without
// suffixes and makes the first of them current.
void GroupTreeModel::TreeNodeRef() {
    QStandardItem *root = invisibleRootItem();
    for (int r = 0; r < root->rowCount(); ++r)
        TreeNodeCount(root->child(r));

    // The guard stays off while the list is replaced, so a drop-down following groupsChanged
    // ignores the selection changes its own refill causes.
    const bool wasEnabled = m_groupListEnabled;
    m_groupListEnabled = false;
    QStringList list;
    list.reserve(root->rowCount());
    for (int r = 0; r < root->rowCount(); ++r)
        list.append(withoutCount(root->child(r)->text()));
    setGroups(list);
    // The guard is restored before setCurrentGroupText, so the current-text signal arrives with
    // the guard at its earlier value.
    m_groupListEnabled = wasEnabled;
    // An empty tree leaves the current group text empty.
    setCurrentGroupText(list.isEmpty() ? QString() : list.first());
}

// For every second-level node containing "ID", writes its group's text without the count into the
// GroupText cell of the row its text names.
void GroupTreeModel::GrupRef() {
    QStandardItem *root = invisibleRootItem();
    for (int r = 0; r < root->rowCount(); ++r) {
        QStandardItem *group = root->child(r);
        const QString groupText = withoutCount(group->text());
        for (int c = 0; c < group->rowCount(); ++c) {
            const QString text = group->child(c)->text();
            if (!text.contains(QLatin1String("ID")))
                continue;
            // "ID012 name" gives row 12; an unparsable or zero number gives 0, which the range
            // check skips.
            const int row = deviceRowOf(text);
            if (row >= 1 && row <= DeviceTables::MaxDevices) // never into the header row
                m_tables.StringGrid1.setCell(DeviceColumn::GroupText, row, groupText);
        }
    }
}

// New groups go just before G000, keeping the unregistered group last, or to the end when there is
// no G000; the tree is then asked to select the new node.
QModelIndex GroupTreeModel::Grupinsert(const QString &groupText) {
    QStandardItem *item = makeItem(groupText, GroupImage);
    QStandardItem *g000 = unregisteredGroupNode();
    if (g000)
        insertRow(g000->row(), item);
    else
        appendRow(item);
    const QModelIndex index = item->index();
    emit selectionRequested(index);
    return index;
}

// An empty receive-date cell gives the silent picture whatever the icon states hold.
int GroupTreeModel::deviceStateImage(int row) const {
    const CellTable &devices = m_tables.StringGrid1;
    if (devices.cell(DeviceTables::StatusBase + RecordField::RxDate, row).isEmpty())
        return DeviceSilentImage;
    const QString &states = devices.cell(DeviceColumn::IconStates, row);
    // Eight entries of four characters, each followed by one more character, are read at 0, 5, 10
    // and so on; 8 is passed as decimalOr's fallback value.
    std::array<int, 8> entries{};
    for (int o = 0; o < 8; ++o)
        entries[size_t(o)] = decimalOr(states.mid(o * 5, 4), 8);
    const auto any = [&entries](std::initializer_list<int> values) {
        for (int entry : entries)
            for (int value : values)
                if (entry == value)
                    return true;
        return false;
    };
    // Precedence is an 8 anywhere (timeout), then a 2 or 5 (NG), then a 1 or 4 (caution); any
    // other mix shows the plain device picture.
    if (any({8}))
        return DeviceTimeOutImage;
    if (any({2, 5}))
        return DeviceNgImage;
    if (any({1, 4}))
        return DeviceCautionImage;
    return DeviceImage;
}

void GroupTreeModel::ListIconRef() {
    if (m_deviceNodesStale)
        collectDeviceNodes();
    const CellTable &devices = m_tables.StringGrid1;
    for (DeviceNode &device : m_deviceNodes) {
        const quint64 revision = devices.rowRevision(device.row);
        // A stored revision equal to the row's current one means the picture is still valid;
        // revision 0 is never taken as a match, so such a row is recomputed every time.
        if (revision != 0 && revision == device.revision)
            continue;
        device.revision = revision;
        setImage(device.node, deviceStateImage(device.row));
    }
}

// Only second-level nodes whose text contains "ID" are collected, each with revision 0, so the
// next ListIconRef recomputes all their pictures.
void GroupTreeModel::collectDeviceNodes() {
    m_deviceNodes.clear();
    QStandardItem *root = invisibleRootItem();
    for (int r = 0; r < root->rowCount(); ++r) {
        QStandardItem *group = root->child(r);
        for (int c = 0; c < group->rowCount(); ++c) {
            QStandardItem *node = group->child(c);
            if (node->text().contains(QLatin1String("ID")))
                m_deviceNodes.push_back(DeviceNode{node, deviceRowOf(node->text())});
        }
    }
    m_deviceNodesStale = false;
}

// Walks up to the ancestor at the given level (0 = group). An invalid index, a negative level or
// one deeper than the index gives an empty text; for a page node with level 1 the device's text is
// returned.
QString GroupTreeModel::NodeTextAtLevel(const QModelIndex &index, int level) {
    const int own = levelOf(index);
    if (own < 0 || level < 0 || own < level)
        return {};
    QModelIndex node = index;
    for (int up = own; up > level; --up)
        node = node.parent();
    return node.data(Qt::DisplayRole).toString();
}

void GroupTreeModel::clearTree() {
    // The group list and current group text are left alone; the rowsRemoved signal marks the
    // device cache stale.
    removeRows(0, rowCount());
}

QStandardItem *GroupTreeModel::prependGroupNode(const QString &groupText) {
    QStandardItem *item = makeItem(groupText, GroupImage);
    insertRow(0, item);
    return item;
}

// Row 7 gives "ID007"; only the first node in tree order whose first five characters equal it is
// renamed, and nothing happens when none does.
void GroupTreeModel::setDeviceNodeName(int row, const QString &deviceName) {
    const QString id = QStringLiteral("ID") + ZeroPad(row, 3);
    QStandardItem *node = findFirst([&id](const QStandardItem *item) { return item->text().left(5) == id; });
    if (node)
        node->setText(id + QLatin1Char(' ') + deviceName);
}

// G000 is tested first because it also begins with "G"; nodes at every level are checked, not only
// groups.
void GroupTreeModel::applyGroupImages() {
    forEachNode([this](QStandardItem *item) {
        const QString text = item->text();
        if (text.startsWith(G000))
            setImage(item, UnregisteredGroupImage);
        else if (text.startsWith(QLatin1Char('G')))
            setImage(item, GroupImage);
    });
}

// Matches when the code appears within a group's first four characters, e.g. "G001" finds "G001
// name (2)"; an empty code finds nothing.
QStandardItem *GroupTreeModel::groupNode(const QString &code) const {
    if (code.isEmpty())
        return nullptr;
    QStandardItem *root = invisibleRootItem();
    for (int r = 0; r < root->rowCount(); ++r) {
        QStandardItem *group = root->child(r);
        if (group->text().left(4).contains(code))
            return group;
    }
    return nullptr;
}

QStandardItem *GroupTreeModel::unregisteredGroupNode() const {
    // Only groups are searched: a device whose name holds "G000" would otherwise take in the
    // candidates as if it were the unregistered group.
    QStandardItem *root = invisibleRootItem();
    for (int r = 0; r < root->rowCount(); ++r) {
        if (root->child(r)->text().contains(G000))
            return root->child(r);
    }
    return nullptr;
}

QStandardItem *GroupTreeModel::candidateNode(const QString &candidateKey) const {
    // The whole tree is searched by containment, not only the G000 group.
    return firstNodeContaining(candidateKey);
}

QModelIndex GroupTreeModel::groupSelectionTarget(const QString &text) const {
    // While the drop-down is being refilled its selection changes are answered with an invalid
    // index, so the tree selection stays put.
    if (!m_groupListEnabled)
        return {};
    QStandardItem *node = firstNodeContaining(text);
    return node ? node->index() : QModelIndex();
}

QStandardItem *GroupTreeModel::firstNodeContaining(const QString &text) const {
    if (text.isEmpty())
        return nullptr;
    return findFirst([&text](const QStandardItem *item) { return item->text().contains(text); });
}

int GroupTreeModel::deviceRowOf(const QString &nodeText) {
    // The three characters after "ID"; a non-positive value is clamped to 0, which callers' range
    // checks reject.
    const int row = decimalOr(nodeText.mid(2, 3), 0);
    return row > 0 ? row : 0;
}

// Top-level nodes are level 0; an invalid index is -1.
int GroupTreeModel::levelOf(const QModelIndex &index) {
    if (!index.isValid())
        return -1;
    int level = 0;
    for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
        ++level;
    return level;
}

GroupTreeModel::NodeKind GroupTreeModel::kindOf(const QModelIndex &index) {
    const QString text = index.data(Qt::DisplayRole).toString();
    switch (levelOf(index)) {
    case 0:
        // Level decides the kind, text only the variant: a top-level "G000..." is the unregistered
        // group, a second-level "[..." a candidate.
        return text.startsWith(G000) ? NodeKind::UnregisteredGroup : NodeKind::Group;
    case 1:
        return text.startsWith(QLatin1Char('[')) ? NodeKind::Candidate : NodeKind::Device;
    case 2:
        return NodeKind::Page;
    default:
        return NodeKind::None;
    }
}

// Counts every node, pages included, so a group with one device adds eight.
int GroupTreeModel::totalNodeCount() const {
    int count = 0;
    forEachNode([&count](QStandardItem *) { ++count; });
    return count;
}

int GroupTreeModel::lowestFreeGroupNumber() const {
    QSet<QString> used;
    // The first four characters of every node, e.g. "G003" from "G003 name (0)"; with G001 and
    // G003 present the answer is 2.
    forEachNode([&used](QStandardItem *item) { used.insert(item->text().left(4)); });
    for (int n = 1; n <= MaxGroupNumber; ++n) {
        if (!used.contains(QLatin1Char('G') + ZeroPad(n, 3)))
            return n;
    }
    return 0;
}

QString GroupTreeModel::newGroupName() const {
    const int n = lowestFreeGroupNumber();
    return n == 0 ? QString() : QStringLiteral("グループ") + QString::number(n);
}

// Checks in order: "(" (withoutCount would cut the name there as a count suffix), control and
// separator characters, Shift-JIS encodability, then the 20-byte limit measured in Shift-JIS.
QString GroupTreeModel::groupNameError(const QString &name) {
    if (name.contains(QLatin1Char('(')))
        return QStringLiteral("グループ名に ( は利用できません");
    // One group per line in the group file, and the file is Shift-JIS.
    for (const QChar ch : name) {
        if (ch.category() == QChar::Other_Control || ch == QChar::LineSeparator || ch == QChar::ParagraphSeparator)
            return QStringLiteral("グループ名に使用できない文字が含まれています。");
    }
    if (!sjis::canEncode(name))
        return QStringLiteral("グループ名に使用できない文字が含まれています。");
    if (sjis::byteLength(name) > GroupNameMaxBytes)
        return QStringLiteral("グループ名は20バイト以内で入力してください。");
    return {};
}

QModelIndex GroupTreeModel::createGroup(const QString &name, QString *error) {
    QString refusal = groupNameError(name);
    // A free code is looked for only once the name passes; a valid name with all 999 codes taken
    // is refused with GroupsFullText.
    const int n = refusal.isEmpty() ? lowestFreeGroupNumber() : 0;
    if (refusal.isEmpty() && n == 0)
        refusal = GroupsFullText;
    if (!refusal.isEmpty()) {
        if (error)
            *error = refusal;
        return {};
    }
    // Name "A" with G001 taken gives "G002 A". The index is held persistently across the refresh
    // calls that follow.
    const QPersistentModelIndex created = Grupinsert(QLatin1Char('G') + ZeroPad(n, 3) + QLatin1Char(' ') + name);
    GrupRef();
    TreeNodeRef();
    return created;
}

bool GroupTreeModel::renameGroup(const QString &renameText, const QString &name, QString *error) {
    // The code is the first four characters of renameText; the node with exactly that prefix
    // becomes "code name", losing its count suffix until TreeNodeRef adds it back.
    const QString code = renameText.left(4);
    QString refusal = groupNameError(name);
    if (refusal.isEmpty() && code == G000)
        refusal = QStringLiteral("未登録グループの名称は変更できません。");
    if (!refusal.isEmpty()) {
        if (error)
            *error = refusal;
        return false;
    }
    QStandardItem *node = code.isEmpty()
                              ? nullptr
                              : findFirst([&code](const QStandardItem *item) { return item->text().left(4) == code; });
    if (node)
        node->setText(code + QLatin1Char(' ') + name);
    GrupRef();
    TreeNodeRef();
    return true;
}

TreeDeletion GroupTreeModel::groupDeletionCheck(const QModelIndex &index) const {
    // kindOf already excludes G000, so the unregistered group is never offered for deletion.
    if (index.model() != this || kindOf(index) != NodeKind::Group)
        return {};
    const QString text = index.data(Qt::DisplayRole).toString();
    if (!text.startsWith(QLatin1Char('G')))
        return {};
    // Two nodes or fewer in total, pages included, refuses deletion.
    if (totalNodeCount() <= 2)
        return {TreeDeletion::Kind::Refused, QStringLiteral("全てのグループを削除できません。")};
    // Emptiness is read from the "(0)" suffix text, not from rowCount(), so the suffix has to be
    // current.
    if (!text.contains(QLatin1String("(0)")))
        return {TreeDeletion::Kind::Refused, QStringLiteral("グループ内に登録が残っています。")};
    return {TreeDeletion::Kind::Ask, text + QStringLiteral(" を削除しますか？")};
}

bool GroupTreeModel::deleteGroup(const QModelIndex &index) {
    if (groupDeletionCheck(index).kind != TreeDeletion::Kind::Ask)
        return false;
    // Groups are top-level, so the row alone identifies the node.
    removeRow(index.row());
    TreeNodeRef();
    return true;
}

TreeDeletion GroupTreeModel::deviceDeletionCheck(const QModelIndex &index) const {
    if (index.model() != this || levelOf(index) != 1)
        return {};
    const QString text = index.data(Qt::DisplayRole).toString();
    if (!text.startsWith(QLatin1String("ID")))
        return {};
    return {TreeDeletion::Kind::Ask, text + QStringLiteral(" を削除しますか？")};
}

bool GroupTreeModel::deleteDevice(const QModelIndex &index) {
    if (deviceDeletionCheck(index).kind != TreeDeletion::Kind::Ask)
        return false;
    // The row number is read before removal, while the index still points at the node.
    const int row = deviceRowOf(index.data(Qt::DisplayRole).toString());
    removeRow(index.row(), index.parent());
    // The table row is cleared from column 1 on only for rows 1..MaxDevices, never the header row.
    if (row >= 1 && row <= DeviceTables::MaxDevices)
        m_tables.StringGrid1.clearRow(row, 1);
    TreeNodeRef();
    return true;
}

bool GroupTreeModel::moveDeviceToGroup(const QModelIndex &device, const QModelIndex &group) {
    if (device.model() != this || group.model() != this || levelOf(device) != 1 || levelOf(group) != 0)
        return false;
    QStandardItem *target = itemFromIndex(group);
    QStandardItem *source = itemFromIndex(device.parent());
    // takeRow detaches the device item with its page children still attached, so the pages move
    // with it.
    const QList<QStandardItem *> taken = source->takeRow(device.row());
    target->appendRow(taken);
    TreeNodeRef();
    return true;
}

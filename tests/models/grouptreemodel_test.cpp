/*
 * Drives GroupTreeModel over a DeviceTables fixture. A fresh tree holds group G001 and the
 * unregistered group G000. Device and candidate nodes are added through the same calls a rebuild
 * uses. The tests check node texts, image numbers, counts in parentheses added by TreeNodeRef, and
 * the group drop-down list with its enabled guard. They also cover renaming, creating and deleting
 * groups, deleting devices, and moving devices between groups. Group and device changes are
 * written back into tables.StringGrid1, and candidate rows into StringGrid2, so several tests
 * check the tree and the tables side by side.
 */
#include "treetestutil.h"

#include "models/detailpagename.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Group texts without a count. Tests add " (n)" where a recount has run.
const QString G001 = QStringLiteral("G001 グループ1");
const QString G000 = QStringLiteral("G000 未登録グループ");

class GroupTree : public ::testing::Test {
protected:
    DeviceTables tables;
    // Declared after tables, so tables is already constructed when tree is built from it.
    GroupTreeModel tree{tables};

    // Top-level node r. In these tests G000 is always the last top-level node.
    QStandardItem *top(int r) { return tree.item(r); }

    // Adds a device node under the group of that code, as the rebuild does.
    QStandardItem *addDevice(int row, const QString &name, const QString &code) {
        QStandardItem *group = tree.groupNode(code);
        // withoutCount strips the " (n)" suffix, so the device row stores the bare group text even
        // after an earlier recount.
        putDevice(tables, row, name, GroupTreeModel::withoutCount(group->text()));
        // The node text is "ID" plus the row padded to three digits; row 3 gives "ID003".
        QStandardItem *device = tree.TreeNewDataSet(group, QStringLiteral("ID") + ZeroPad(row, 3), name);
        // Recount, so the group text shows the new device, for example "G001 グループ1 (1)".
        tree.TreeNodeRef();
        return device;
    }

    void addCandidate(const QString &mac, const QString &ip) {
        putCandidateRecord(tables, mac, ip);
        // The final 1 asks for a new receive-table row. The TreeUnRegData tests below pass 0 to
        // skip that.
        tree.TreeUnRegData(candidateText(mac, ip), 1);
    }
};

// A fresh tree has no counts yet. The group images are 0 for G001 and 2 for G000, and the
// drop-down starts disabled.
TEST_F(GroupTree, StartsWithTheFirstGroupAndTheUnregisteredGroup) {
    EXPECT_EQ(treeLines(tree), (QStringList{G001, G000}));
    EXPECT_EQ(imageOf(top(0)), 0);
    EXPECT_EQ(imageOf(top(1)), 2);
    EXPECT_EQ(tree.groups(), (QStringList{G001, G000}));
    EXPECT_EQ(tree.currentGroupText(), G001);
    EXPECT_FALSE(tree.groupListEnabled());
}

// Every caption maps back to its own page. An empty text names the device node itself, which maps
// to Network. "状態" is a prefix of "状態表示" and "メモ " has a trailing space, so both show that only
// whole texts match.
TEST(DetailPageName, EachPageNodeTextNamesItsPageAndNoOtherTextDoes) {
    QStringList captions;
    for (const DetailPageName page : DetailPageOrder) {
        const QString caption = detailPageCaption(page);
        EXPECT_EQ(detailPageOfNodeText(caption), page) << caption.toStdString();
        captions.append(caption);
    }
    // Two equal captions would make the text-to-page round trip ambiguous.
    EXPECT_EQ(captions.size(), QSet<QString>(captions.begin(), captions.end()).size()) << "captions are distinct";
    EXPECT_EQ(detailPageOfNodeText(QString()), DetailPageName::Network) << "the device node itself";
    for (const QString &text : {QStringLiteral("時計"), QStringLiteral("状態"), QStringLiteral("メモ "),
                                QStringLiteral("ID001 x"), QStringLiteral("G001 グループ1")})
        EXPECT_EQ(detailPageOfNodeText(text), std::nullopt) << text.toStdString();
}

// TreeNewDataSet gives the device node image 3 and seven page children in fixed order. The texts
// and images below pair up index by index.
TEST_F(GroupTree, DeviceNodeCarriesSevenPagesWithTheirImages) {
    QStandardItem *device = tree.TreeNewDataSet(top(0), QStringLiteral("ID007"), QStringLiteral("ラック1"));
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->text(), QStringLiteral("ID007 ラック1"));
    EXPECT_EQ(imageOf(device), 3);
    const QStringList texts{QStringLiteral("状態表示"), QStringLiteral("アウトレット"), QStringLiteral("温度監視"),
                            QStringLiteral("ネットワーク"), QStringLiteral("設定内容"), QStringLiteral("ログ記録"),
                            QStringLiteral("メモ")};
    const QList<int> images{4, 5, 6, 7, 8, 11, 12};
    ASSERT_EQ(device->rowCount(), 7);
    for (int p = 0; p < 7; ++p) {
        EXPECT_EQ(device->child(p)->text(), texts[p]);
        EXPECT_EQ(imageOf(device->child(p)), images[p]);
    }
    // No recount: the group text is untouched.
    EXPECT_EQ(top(0)->text(), G001);
}

TEST_F(GroupTree, PicturesFollowTheImageRole) {
    QImage red(16, 16, QImage::Format_RGB32);
    red.fill(Qt::red);
    // 22 slots cover every image number used here, up to 21. Only slot 2 is filled, so G000 shows
    // red and G001 (image 0) gets a null icon.
    QList<QIcon> pictures(22);
    pictures[2] = QIcon(QPixmap::fromImage(red));
    tree.setPictures(pictures);
    const QIcon shown = tree.index(1, 0).data(Qt::DecorationRole).value<QIcon>();
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.pixmap(16, 16).toImage().pixelColor(4, 4), QColor(Qt::red));
    EXPECT_TRUE(tree.index(0, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
}

// Each candidate becomes a child of G000 with image 1 and the text "[mac] ip 未登録". G000 counts 3
// and G001 counts 0. Candidates never enter the group list.
TEST_F(GroupTree, CountsEmptyGroupsAsZeroAndCandidatesUnderG000) {
    addCandidate(QStringLiteral("00:80:87:00:00:01"), QStringLiteral("10.0.0.1"));
    addCandidate(QStringLiteral("00:80:87:00:00:02"), QStringLiteral("10.0.0.2"));
    addCandidate(QStringLiteral("00:80:87:00:00:03"), QStringLiteral("10.0.0.3"));
    tree.TreeNodeRef();
    EXPECT_EQ(top(0)->text(), G001 + QStringLiteral(" (0)"));
    EXPECT_EQ(top(1)->text(), G000 + QStringLiteral(" (3)"));
    EXPECT_EQ(top(1)->child(0)->text(), QStringLiteral("[00:80:87:00:00:01] 10.0.0.1 未登録"));
    EXPECT_EQ(imageOf(top(1)->child(0)), 1);
    EXPECT_EQ(tree.groups(), (QStringList{G001, G000}));
}

// The list is refilled with G002 between G001 and G000. groupsChanged fires once, while the guard
// is off, and the guard is then restored to true. The current group returns to the first group.
TEST_F(GroupTree, TreeNodeRefRefillsTheListWithItsGuardOffAndShowsTheFirstGroup) {
    tree.setGroupListEnabled(true);
    tree.setCurrentGroupText(QStringLiteral("G002 その他"));
    tree.Grupinsert(QStringLiteral("G002 その他"));
    QList<bool> guardSeen;
    // Records the guard at each emission, so both the number of emissions and the guard's value
    // during them can be checked.
    QObject::connect(&tree, &GroupTreeModel::groupsChanged, &tree, [&] { guardSeen.append(tree.groupListEnabled()); });
    tree.TreeNodeRef();
    EXPECT_EQ(tree.groups(), (QStringList{G001, QStringLiteral("G002 その他"), G000}));
    EXPECT_EQ(guardSeen, QList<bool>{false});
    EXPECT_TRUE(tree.groupListEnabled());
    EXPECT_EQ(tree.currentGroupText(), G001);
}

// TreeNodeRef leaves the drop-down disabled. Until it is enabled, no group text yields a node to
// select. An empty text never does.
TEST_F(GroupTree, PickingAGroupSelectsItsNodeOnlyWhileTheDropDownIsEnabled) {
    tree.Grupinsert(QStringLiteral("G002 二"));
    tree.TreeNodeRef();
    EXPECT_FALSE(tree.groupSelectionTarget(QStringLiteral("G002 二")).isValid());
    tree.setGroupListEnabled(true);
    EXPECT_EQ(tree.groupSelectionTarget(QStringLiteral("G002 二")), top(1)->index());
    EXPECT_FALSE(tree.groupSelectionTarget(QString()).isValid());
}

// Both calls add a node for a new MAC and return true. Only the first call, with grow 1, adds a
// row to StringGrid2. The second MAC has no record but still gets a node, and G000 then counts 2.
TEST_F(GroupTree, TreeUnRegDataGrowsTheReceiveTableOnlyForANewNodeWithGrow) {
    putCandidateRecord(tables, QStringLiteral("00:80:87:00:00:01"), QStringLiteral("10.0.0.1"));
    EXPECT_TRUE(tree.TreeUnRegData(candidateText(QStringLiteral("00:80:87:00:00:01"), QStringLiteral("10.0.0.1")), 1));
    EXPECT_EQ(tables.StringGrid2.rowCount(), 3);

    EXPECT_TRUE(tree.TreeUnRegData(candidateText(QStringLiteral("00:80:87:00:00:02"), QStringLiteral("10.0.0.2")), 0));
    EXPECT_EQ(tables.StringGrid2.rowCount(), 3);
    EXPECT_EQ(top(1)->text(), G000 + QStringLiteral(" (2)"));
}

// The candidate is found by its bracketed MAC, so the call returns false, adds neither a row nor a
// node, and rewrites the existing node's text with the new IP.
TEST_F(GroupTree, TreeUnRegDataForAKnownMacOnlyRefreshesItsText) {
    addCandidate(QStringLiteral("00:80:87:00:00:01"), QStringLiteral("10.0.0.1"));
    const int rows = tables.StringGrid2.rowCount();
    EXPECT_FALSE(tree.TreeUnRegData(candidateText(QStringLiteral("00:80:87:00:00:01"), QStringLiteral("10.0.0.99")), 1));
    EXPECT_EQ(tables.StringGrid2.rowCount(), rows);
    ASSERT_EQ(top(1)->rowCount(), 1);
    EXPECT_EQ(top(1)->child(0)->text(), QStringLiteral("[00:80:87:00:00:01] 10.0.0.99 未登録"));
}

// At ReceiveRowLimit the node is still added and the call returns true, but the table stays at the
// limit.
TEST_F(GroupTree, TreeUnRegDataNeverGrowsTheReceiveTablePastItsLimit) {
    tables.StringGrid2.setRowCount(DeviceTables::ReceiveRowLimit);
    EXPECT_TRUE(tree.TreeUnRegData(candidateText(QStringLiteral("00:80:87:00:00:09"), QStringLiteral("10.0.0.9")), 1));
    EXPECT_EQ(tables.StringGrid2.rowCount(), DeviceTables::ReceiveRowLimit);
}

// The device is named to look like G000 while sitting under G001, so the unregistered group must
// be found by its own node and not by the first text containing "G000".
TEST_F(GroupTree, LookUpsTakeTheFirstMatchByText) {
    addDevice(12, QStringLiteral("G000 と名付けた機器"), QStringLiteral("G001"));
    addCandidate(QStringLiteral("00:80:87:00:00:01"), QStringLiteral("10.0.0.1"));
    EXPECT_EQ(tree.groupNode(QStringLiteral("G001")), top(0));
    EXPECT_EQ(tree.groupNode(QString()), nullptr);
    EXPECT_EQ(tree.groupNode(QStringLiteral("G009")), nullptr);
    // "G000" in a device name must not make that device the home of the candidates.
    EXPECT_EQ(tree.unregisteredGroupNode(), top(1));
    EXPECT_EQ(tree.candidateNode(QStringLiteral("[00:80:87:00:00:01]")), top(1)->child(0));
    // deviceRowOf reads the digits after "ID". A non-digit there, or nothing after "ID", gives 0.
    EXPECT_EQ(GroupTreeModel::deviceRowOf(QStringLiteral("ID012 name")), 12);
    EXPECT_EQ(GroupTreeModel::deviceRowOf(QStringLiteral("IDx12 name")), 0);
    EXPECT_EQ(GroupTreeModel::deviceRowOf(QStringLiteral("ID")), 0);
}

// Level 0 is the group, 1 the device and 2 the page, and the walk goes up from the given node.
// child(4) is the fifth page, 設定内容. A level below the node's own depth, or an invalid index, gives
// an empty text.
TEST_F(GroupTree, NodeTextAtLevelWalksUpAndIsEmptyAboveTheLevel) {
    QStandardItem *device = addDevice(3, QStringLiteral("dev"), QStringLiteral("G001"));
    const QModelIndex page = device->child(4)->index();
    EXPECT_EQ(GroupTreeModel::NodeTextAtLevel(page, 2), QStringLiteral("設定内容"));
    EXPECT_EQ(GroupTreeModel::NodeTextAtLevel(page, 1), QStringLiteral("ID003 dev"));
    EXPECT_EQ(GroupTreeModel::NodeTextAtLevel(page, 0), G001 + QStringLiteral(" (1)"));
    EXPECT_EQ(GroupTreeModel::NodeTextAtLevel(top(0)->index(), 1), QString());
    EXPECT_EQ(GroupTreeModel::NodeTextAtLevel(QModelIndex(), 0), QString());
}

// The cases run from the worst image to the plain device image 3. An empty receive date gives 21
// whatever the states are. A time-out gives 20 even alongside an NG, NG gives 19, and caution
// gives 18. An entry that is no number, or a column shorter than eight entries, also gives 20.
TEST_F(GroupTree, ListIconRefPicksTheWorstStateWithTimeOutFirst) {
    struct Case {
        const char *name;
        QString rxDate;
        QString states;
        int image;
    };
    const QList<Case> cases{
        {"never received", QString(), QStringLiteral("0002 ").repeated(8), 21},
        {"time-out beats NG", QStringLiteral("2025/01/15"), QStringLiteral("0002 0008 0000 0000 0000 0000 0000 0000 "), 20},
        {"entry that is no number", QStringLiteral("2025/01/15"), QStringLiteral("0000 00x0 0000 0000 0000 0000 0000 0000 "), 20},
        {"short column", QStringLiteral("2025/01/15"), QStringLiteral("0000 "), 20},
        {"ping NG", QStringLiteral("2025/01/15"), QStringLiteral("0001 0005 0000 0000 0000 0000 0000 0000 "), 19},
        {"power NG", QStringLiteral("2025/01/15"), QStringLiteral("0002 0009 0009 0009 0009 0009 0009 0009 "), 19},
        {"caution", QStringLiteral("2025/01/15"), QStringLiteral("0004 0000 0000 0000 0000 0000 0000 0000 "), 18},
        {"all well", QStringLiteral("2025/01/15"), QStringLiteral("0000 0003 0006 0007 0009 0009 0009 0009 "), 3},
    };
    QStandardItem *device = addDevice(5, QStringLiteral("dev"), QStringLiteral("G001"));
    for (const Case &c : cases) {
        // Row 5 is rewritten for each case on the same node, so a case also shows that the
        // previous case's image does not stick.
        tables.StringGrid1.setCell(DeviceTables::StatusBase + RecordField::RxDate, 5, c.rxDate);
        tables.StringGrid1.setCell(DeviceColumn::IconStates, 5, c.states);
        tree.ListIconRef();
        EXPECT_EQ(imageOf(device), c.image) << c.name;
    }
}

// A new node starts at image 3 while its row is unchanged. ListIconRef must still set 19, so it
// cannot skip a row just because the row's data did not change.
TEST_F(GroupTree, ListIconRefRestoresTheStateImageOfAFreshNodeForAnUnchangedRow) {
    QStandardItem *device = addDevice(5, QStringLiteral("dev"), QStringLiteral("G001"));
    tables.StringGrid1.setCell(DeviceTables::StatusBase + RecordField::RxDate, 5, QStringLiteral("2025/01/15"));
    tables.StringGrid1.setCell(DeviceColumn::IconStates, 5, QStringLiteral("0002 ").repeated(8));
    tree.ListIconRef();
    ASSERT_EQ(imageOf(device), 19);

    // A rebuild creates the node anew with image 3 while the row stays as it was.
    tree.clearTree();
    // G000 is prepended first and G001 second, so G001 ends up on top, as in a fresh tree.
    tree.prependGroupNode(G000);
    QStandardItem *group = tree.prependGroupNode(G001);
    QStandardItem *again = tree.TreeNewDataSet(group, QStringLiteral("ID005"), QStringLiteral("dev"));
    tree.ListIconRef();
    EXPECT_EQ(imageOf(again), 19);
}

// GrupRef takes each device's group from its parent node and writes it without the count,
// overwriting the "stale" values.
TEST_F(GroupTree, GrupRefWritesEveryDevicesGroupTextWithoutCount) {
    tree.Grupinsert(QStringLiteral("G002 サーバ室"));
    addDevice(1, QStringLiteral("a"), QStringLiteral("G001"));
    addDevice(2, QStringLiteral("b"), QStringLiteral("G002"));
    tables.StringGrid1.setCell(DeviceColumn::GroupText, 1, QStringLiteral("stale"));
    tables.StringGrid1.setCell(DeviceColumn::GroupText, 2, QStringLiteral("stale"));
    tree.GrupRef();
    EXPECT_EQ(tables.StringGrid1.cell(DeviceColumn::GroupText, 1), G001);
    EXPECT_EQ(tables.StringGrid1.cell(DeviceColumn::GroupText, 2), QStringLiteral("G002 サーバ室"));
}

// The code G001 is kept and only the name changes. Both device rows, the node text with its count,
// and the group list all take the new name.
TEST_F(GroupTree, RenameKeepsTheCodeAndRewritesTheDevicesGroupText) {
    addDevice(1, QStringLiteral("a"), QStringLiteral("G001"));
    addDevice(4, QStringLiteral("b"), QStringLiteral("G001"));
    QString error;
    ASSERT_TRUE(tree.renameGroup(G001, QStringLiteral("本社"), &error));
    EXPECT_EQ(top(0)->text(), QStringLiteral("G001 本社 (2)"));
    EXPECT_EQ(tables.StringGrid1.cell(DeviceColumn::GroupText, 1), QStringLiteral("G001 本社"));
    EXPECT_EQ(tables.StringGrid1.cell(DeviceColumn::GroupText, 4), QStringLiteral("G001 本社"));
    EXPECT_EQ(tree.groups(), (QStringList{QStringLiteral("G001 本社"), G000}));
}

// An empty name leaves "G001 " with a trailing blank, so the recounted node text has two spaces
// before "(0)".
TEST_F(GroupTree, RenameToAnEmptyNameLeavesTheCodeAndABlank) {
    QString error;
    ASSERT_TRUE(tree.renameGroup(G001, QString(), &error));
    EXPECT_EQ(top(0)->text(), QStringLiteral("G001  (0)"));
    EXPECT_EQ(tree.groups().first(), QStringLiteral("G001 "));
}

// A group that is not in the tree still gives true, and the recount still runs on both remaining
// groups.
TEST_F(GroupTree, RenameOfAVanishedGroupStillRecounts) {
    QString error;
    EXPECT_TRUE(tree.renameGroup(QStringLiteral("G005 gone"), QStringLiteral("x"), &error));
    EXPECT_EQ(treeLines(tree), (QStringList{G001 + QStringLiteral(" (0)"), G000 + QStringLiteral(" (0)")}));
}

// Both refusals return false and leave the node text as it was, without even a recount.
TEST_F(GroupTree, RenameRefusesBadNamesAndTheUnregisteredGroup) {
    QString error;
    EXPECT_FALSE(tree.renameGroup(G001, QStringLiteral("a(b"), &error));
    EXPECT_EQ(error, QStringLiteral("グループ名に ( は利用できません"));
    EXPECT_EQ(top(0)->text(), G001);
    EXPECT_FALSE(tree.renameGroup(G000, QStringLiteral("x"), &error));
    EXPECT_EQ(top(1)->text(), G000);
}

// An empty error means the name is accepted, including an empty or blank name. The limit is 20
// bytes: each kanji counts two, so ten fit and one more ASCII letter fails. Half-width katakana
// count one byte each, so twenty fit. Full-width parentheses pass; only the ASCII "(" is refused.
// A newline and Hangul are refused as unusable characters.
TEST(GroupNames, RefusalTable) {
    struct Case {
        QString name;
        QString error;
    };
    const QList<Case> cases{
        {QString(), QString()},
        {QStringLiteral("  "), QString()},
        {QStringLiteral("全角（括弧）"), QString()},
        {QStringLiteral("サーバ(1)"), QStringLiteral("グループ名に ( は利用できません")},
        {QStringLiteral("一二三四五六七八九十"), QString()},                          // 20 bytes
        {QStringLiteral("一二三四五六七八九十a"), QStringLiteral("グループ名は20バイト以内で入力してください。")},
        {QStringLiteral("abcdefghijklmnopqrst"), QString()},
        {QStringLiteral("ｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄ"), QString()}, // half-width katakana count one byte
        {QStringLiteral("a\nb"), QStringLiteral("グループ名に使用できない文字が含まれています。")},
        {QStringLiteral("한국"), QStringLiteral("グループ名に使用できない文字が含まれています。")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GroupTreeModel::groupNameError(c.name), c.error) << c.name.toStdString();
}

// G001 and G003 are taken, so 2 is the lowest free code. The new group goes just before G000,
// after G003 rather than in code order, and the tree asks for it to be selected.
TEST_F(GroupTree, NewGroupTakesTheLowestFreeCodeBeforeG000) {
    tree.Grupinsert(QStringLiteral("G003 三"));
    EXPECT_EQ(tree.lowestFreeGroupNumber(), 2);
    EXPECT_EQ(tree.newGroupName(), QStringLiteral("グループ2"));
    QSignalSpy selected(&tree, &GroupTreeModel::selectionRequested);
    QString error;
    const QModelIndex created = tree.createGroup(QStringLiteral("二"), &error);
    ASSERT_TRUE(created.isValid());
    EXPECT_EQ(created.data().toString(), QStringLiteral("G002 二 (0)"));
    EXPECT_FALSE(selected.isEmpty());
    EXPECT_EQ(tree.groups(), (QStringList{G001, QStringLiteral("G003 三"), QStringLiteral("G002 二"), G000}));
}

TEST_F(GroupTree, NewGroupIsRefusedWhenEveryCodeIsUsed) {
    // Together with G001 this fills every code from 1 to 999.
    for (int n = 2; n <= 999; ++n)
        tree.Grupinsert(QLatin1Char('G') + ZeroPad(n, 3) + QStringLiteral(" g"));
    EXPECT_EQ(tree.lowestFreeGroupNumber(), 0);
    EXPECT_EQ(tree.newGroupName(), QString());
    QString error;
    EXPECT_FALSE(tree.createGroup(QStringLiteral("more"), &error).isValid());
    EXPECT_EQ(error, QStringLiteral("これ以上、グループを作成できません。"));
    // 999 groups plus G000. The refused call added nothing.
    EXPECT_EQ(tree.rowCount(), 1000);
}

TEST_F(GroupTree, NewGroupWithABadNameChangesNothing) {
    QString error;
    EXPECT_FALSE(tree.createGroup(QStringLiteral("x(y"), &error).isValid());
    EXPECT_EQ(error, QStringLiteral("グループ名に ( は利用できません"));
    // No node was added, and no recount ran either.
    EXPECT_EQ(treeLines(tree), (QStringList{G001, G000}));
}

// With G000 empty, deleting G001 would leave only G000, so the deletion is refused and both nodes
// stay.
TEST_F(GroupTree, DeletingTheOnlyGroupIsRefusedWhileTheTreeHoldsTwoNodes) {
    tree.TreeNodeRef();
    const TreeDeletion check = tree.groupDeletionCheck(top(0)->index());
    EXPECT_EQ(check.kind, TreeDeletion::Kind::Refused);
    EXPECT_EQ(check.message, QStringLiteral("全てのグループを削除できません。"));
    EXPECT_FALSE(tree.deleteGroup(top(0)->index()));
    EXPECT_EQ(tree.rowCount(), 2);
}

// A candidate under G000 lets the last group go. The question quotes the node text with its count.
TEST_F(GroupTree, DeletingTheOnlyGroupGoesAheadWhenG000HoldsACandidate) {
    addCandidate(QStringLiteral("00:80:87:00:00:01"), QStringLiteral("10.0.0.1"));
    tree.TreeNodeRef();
    const TreeDeletion check = tree.groupDeletionCheck(top(0)->index());
    EXPECT_EQ(check.kind, TreeDeletion::Kind::Ask);
    EXPECT_EQ(check.message, QStringLiteral("G001 グループ1 (0) を削除しますか？"));
    ASSERT_TRUE(tree.deleteGroup(top(0)->index()));
    EXPECT_EQ(tree.groups(), QStringList{G000});
    EXPECT_EQ(tree.rowCount(), 1);
}

// A group holding a device is refused, an empty group asks first, and neither G000 nor a device
// node is offered for group deletion.
TEST_F(GroupTree, GroupDeletionRulesByNode) {
    tree.Grupinsert(QStringLiteral("G002 空"));
    QStandardItem *device = addDevice(1, QStringLiteral("a"), QStringLiteral("G001"));
    const TreeDeletion occupied = tree.groupDeletionCheck(top(0)->index());
    EXPECT_EQ(occupied.kind, TreeDeletion::Kind::Refused);
    EXPECT_EQ(occupied.message, QStringLiteral("グループ内に登録が残っています。"));
    EXPECT_EQ(tree.groupDeletionCheck(top(1)->index()).kind, TreeDeletion::Kind::Ask);
    EXPECT_EQ(tree.groupDeletionCheck(top(2)->index()).kind, TreeDeletion::Kind::NotOffered); // G000
    EXPECT_EQ(tree.groupDeletionCheck(device->index()).kind, TreeDeletion::Kind::NotOffered);
}

// Column 0 keeps the row number 7 while every other column is emptied. The group is recounted to
// 0.
TEST_F(GroupTree, DeletingADeviceEmptiesItsRowButColumnZero) {
    QStandardItem *device = addDevice(7, QStringLiteral("a"), QStringLiteral("G001"));
    tables.StringGrid1.setCell(DeviceTables::StatusBase + RecordField::RxIp, 7, QStringLiteral("10.0.0.7"));
    const TreeDeletion check = tree.deviceDeletionCheck(device->index());
    EXPECT_EQ(check.kind, TreeDeletion::Kind::Ask);
    EXPECT_EQ(check.message, QStringLiteral("ID007 a を削除しますか？"));
    ASSERT_TRUE(tree.deleteDevice(device->index()));
    EXPECT_EQ(tables.StringGrid1.cell(0, 7), QStringLiteral("7"));
    for (int column = 1; column < tables.StringGrid1.columnCount(); ++column)
        EXPECT_TRUE(tables.StringGrid1.cell(column, 7).isEmpty()) << column;
    EXPECT_EQ(top(0)->text(), G001 + QStringLiteral(" (0)"));
    EXPECT_EQ(tables.freeRow(), 1);
}

// Candidate and page nodes are not offered for deletion, and deleteDevice on a candidate returns
// false and keeps the node.
TEST_F(GroupTree, CandidatesAndPagesCannotBeDeleted) {
    QStandardItem *device = addDevice(1, QStringLiteral("a"), QStringLiteral("G001"));
    addCandidate(QStringLiteral("00:80:87:00:00:01"), QStringLiteral("10.0.0.1"));
    EXPECT_EQ(tree.deviceDeletionCheck(top(1)->child(0)->index()).kind, TreeDeletion::Kind::NotOffered);
    EXPECT_EQ(tree.deviceDeletionCheck(device->child(0)->index()).kind, TreeDeletion::Kind::NotOffered);
    EXPECT_FALSE(tree.deleteDevice(top(1)->child(0)->index()));
    EXPECT_EQ(top(1)->rowCount(), 1);
}

class DeviceMove : public GroupTree {
protected:
    // Order after the recount: G001 holding a, G002 holding b, then G000 holding one candidate.
    void SetUp() override {
        tree.Grupinsert(QStringLiteral("G002 二"));
        addDevice(1, QStringLiteral("a"), QStringLiteral("G001"));
        addDevice(2, QStringLiteral("b"), QStringLiteral("G002"));
        addCandidate(QStringLiteral("00:80:87:00:00:01"), QStringLiteral("10.0.0.1"));
        tree.TreeNodeRef();
    }
    QModelIndex deviceA() { return top(0)->child(0)->index(); }
};

TEST_F(DeviceMove, ADeviceBecomesTheLastChildOfTheTargetGroupWithItsPages) {
    // The device becomes the last child of G002, after b, keeping its seven pages, and both counts
    // follow the move.
    ASSERT_TRUE(tree.moveDeviceToGroup(deviceA(), top(1)->index()));
    EXPECT_EQ(top(0)->text(), G001 + QStringLiteral(" (0)"));
    EXPECT_EQ(top(1)->text(), QStringLiteral("G002 二 (2)"));
    QStandardItem *moved = top(1)->child(1);
    EXPECT_EQ(moved->text(), QStringLiteral("ID001 a"));
    EXPECT_EQ(moved->rowCount(), 7);
    // The end of the drag writes the groups back into the device table.
    tree.GrupRef();
    EXPECT_EQ(tables.StringGrid1.cell(DeviceColumn::GroupText, 1), QStringLiteral("G002 二"));
}

TEST_F(DeviceMove, OnlyASecondLevelNodeMovesAndOnlyUnderATopLevelNode) {
    DeviceTables otherTables;
    GroupTreeModel other{otherTables};
    struct Case {
        const char *name;
        // Lambdas take each index at the moment of the call.
        std::function<QModelIndex()> device;
        std::function<QModelIndex()> group;
    };
    const QList<Case> refused{
        {"group moved", [&] { return top(0)->index(); }, [&] { return top(1)->index(); }},
        {"page moved", [&] { return top(0)->child(0)->child(1)->index(); }, [&] { return top(1)->index(); }},
        {"onto a device", [&] { return deviceA(); }, [&] { return top(1)->child(0)->index(); }},
        {"onto a page", [&] { return deviceA(); }, [&] { return top(1)->child(0)->child(2)->index(); }},
        {"onto nothing", [&] { return deviceA(); }, [] { return QModelIndex(); }},
        {"nothing moved", [] { return QModelIndex(); }, [&] { return top(1)->index(); }},
        {"onto another model's group", [&] { return deviceA(); }, [&] { return other.index(0, 0); }},
    };
    // Snapshot taken before any attempt: each refusal must leave the tree exactly as it was.
    const QStringList before = treeLines(tree);
    for (const Case &c : refused) {
        EXPECT_FALSE(tree.moveDeviceToGroup(c.device(), c.group())) << c.name;
        EXPECT_EQ(treeLines(tree), before) << c.name;
    }
    // The other model is untouched as well.
    EXPECT_EQ(treeLines(other), (QStringList{G001, G000}));
}

} // namespace

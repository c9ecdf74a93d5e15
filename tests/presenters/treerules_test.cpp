// The group tree's menu and drop rules over a bare tree model: which items each kind of node
// gets, where a drag may rest and which drops move a device.

#include "presenters/treerules.h"

#include "../models/treetestutil.h"

#include <gtest/gtest.h>

namespace {

// Builds one small tree for every test: going by the case names, top-level row 0 is G001 holding
// device a, row 1 is G002 holding device b, and row 2 is G000 holding the one candidate.
class TreeRules : public ::testing::Test {
protected:
    void SetUp() override {
        tree.Grupinsert(QStringLiteral("G002 二"));
        addDevice(1, QStringLiteral("a"), QStringLiteral("G001"));
        addDevice(2, QStringLiteral("b"), QStringLiteral("G002"));
        putCandidateRecord(tables, QStringLiteral("00:80:87:00:00:01"), QStringLiteral("10.0.0.1"));
        tree.TreeUnRegData(candidateText(QStringLiteral("00:80:87:00:00:01"), QStringLiteral("10.0.0.1")), 1);
        tree.TreeNodeRef();
    }

    // Writes the device into its table row and then adds its node under the group found by code;
    // the table gets the group's text without its count, and the node's ID text is built from the
    // same row, so node and row stay paired.
    void addDevice(int row, const QString &name, const QString &code) {
        QStandardItem *group = tree.groupNode(code);
        putDevice(tables, row, name, GroupTreeModel::withoutCount(group->text()));
        tree.TreeNewDataSet(group, QStringLiteral("ID") + ZeroPad(row, 3), name);
    }

    QStandardItem *top(int r) { return tree.item(r); }
    // Device a is the only child of G001.
    QModelIndex deviceA() { return top(0)->child(0)->index(); }

    // Declared before tree because members are built in declaration order and tree is built from a
    // reference to tables.
    DeviceTables tables;
    GroupTreeModel tree{tables};
};

TEST_F(TreeRules, OnlyARegisteredDeviceDroppedOnAnotherOrdinaryGroupMoves) {
    struct Case {
        const char *name;
        std::function<QModelIndex()> dragged;
        std::function<QModelIndex()> target;
    };
    // There are seven refusals: a registered device dropped onto G000, a page, another device or
    // empty space, and any candidate, group or page being dragged, even onto G002.
    const QList<Case> refused{
        {"onto G000", [&] { return deviceA(); }, [&] { return top(2)->index(); }},
        {"onto a page", [&] { return deviceA(); }, [&] { return top(1)->child(0)->child(2)->index(); }},
        {"onto another device", [&] { return deviceA(); }, [&] { return top(1)->child(0)->index(); }},
        {"onto empty space", [&] { return deviceA(); }, [] { return QModelIndex(); }},
        {"candidate dragged", [&] { return top(2)->child(0)->index(); }, [&] { return top(1)->index(); }},
        {"group dragged", [&] { return top(0)->index(); }, [&] { return top(1)->index(); }},
        {"page dragged", [&] { return top(0)->child(0)->child(1)->index(); }, [&] { return top(1)->index(); }},
    };
    for (const Case &c : refused)
        EXPECT_FALSE(treerules::dropMoves(c.dragged(), c.target())) << c.name;
    // The one accepted drop moves device a from G001 onto G002.
    EXPECT_TRUE(treerules::dropMoves(deviceA(), top(1)->index()));
}

// Offering and moving differ. G000 and empty space are offered as resting places although a drop
// there moves nothing. The dragged device and its child page are not offered, and nothing is
// offered when the dragged index is invalid.
TEST_F(TreeRules, TheDropIsOfferedAnywhereButOnTheDraggedNodeAndBelowIt) {
    EXPECT_FALSE(treerules::dropOffered(deviceA(), deviceA()));
    EXPECT_FALSE(treerules::dropOffered(deviceA(), top(0)->child(0)->child(6)->index()));
    EXPECT_TRUE(treerules::dropOffered(deviceA(), top(0)->index()));
    EXPECT_TRUE(treerules::dropOffered(deviceA(), top(2)->index()));
    EXPECT_TRUE(treerules::dropOffered(deviceA(), QModelIndex()));
    EXPECT_FALSE(treerules::dropOffered(QModelIndex(), top(0)->index()));
}

TEST_F(TreeRules, ContextMenuByNodeAndMonitoringState) {
    struct Case {
        const char *name;
        std::function<QModelIndex()> node;
        bool monitoring;
        TreeMenu expected;
    };
    // Each expected menu starts as a default TreeMenu and sets only what should be on, so the
    // comparison also checks that every other field keeps its default.
    TreeMenu g000Running;
    g000Running.newGroupVisible = true;
    TreeMenu group;
    group.newGroupVisible = group.renameGroupVisible = group.deleteGroupVisible = true;
    group.editingEnabled = true;
    TreeMenu candidate;
    candidate.registerVisible = true;
    candidate.editingEnabled = true;
    TreeMenu device;
    device.editVisible = device.deleteDeviceVisible = true;
    device.detailsVisible = device.connectVisible = device.separator2Visible = true;
    device.connectEnabled = true; // details off: nothing received since start-up
    // A page gets the device's details and connect entries but not edit or delete.
    TreeMenu page;
    page.detailsVisible = page.connectVisible = page.separator2Visible = true;
    page.connectEnabled = true;
    // With no node and monitoring off, only editing is enabled.
    TreeMenu nothing;
    nothing.editingEnabled = true;

    const QList<Case> cases{
        {"G000 while monitoring", [&] { return top(2)->index(); }, true, g000Running},
        {"group while stopped", [&] { return top(0)->index(); }, false, group},
        {"candidate while stopped", [&] { return top(2)->child(0)->index(); }, false, candidate},
        {"device while monitoring", [&] { return deviceA(); }, true, device},
        {"page while monitoring", [&] { return top(0)->child(0)->child(3)->index(); }, true, page},
        {"no node", [] { return QModelIndex(); }, false, nothing},
    };
    // The third and fourth arguments stay fixed here; the call below swaps them.
    for (const Case &c : cases)
        EXPECT_EQ(treerules::menuFor(c.node(), c.monitoring, false, true), c.expected) << c.name;
    // With monitoring off, the third argument true and the fourth false, device a's details are
    // enabled, connect is disabled and editing stays enabled.
    const TreeMenu enabledDetails = treerules::menuFor(deviceA(), false, true, false);
    EXPECT_TRUE(enabledDetails.detailsEnabled);
    EXPECT_FALSE(enabledDetails.connectEnabled);
    EXPECT_TRUE(enabledDetails.editingEnabled);
}

} // namespace

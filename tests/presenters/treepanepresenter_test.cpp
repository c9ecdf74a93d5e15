// The tree pane's presenter without a window, over a station that hears real datagrams on
// 127.0.0.1: which menu items each kind of node gets, which drops move a device and what the end
// of a drag saves, and the group and device commands.

#include "presenters/treepanepresenter.h"

#include "data/texthelpers.h"
#include "support/stationrig.h"

#include <QSignalSpy>
#include <QStandardItem>

#include <gtest/gtest.h>

#include <initializer_list>

using namespace stationrig;

namespace {

// G000 is the fixed unregistered group. Both registered devices start in G001.
const QString G001 = QStringLiteral("G001 グループ1");
const QString G000 = QStringLiteral("G000 未登録グループ");

constexpr int SilentRow = 1;
constexpr int HeardRow = 3;
// Number 9 is never registered, so its notification turns it into a candidate node.
constexpr quint32 CandidateNumber = 9;

QString macOf(quint32 device) {
    return DatagramBuilder::macText(DatagramBuilder::simulatedMac(device));
}

class TreePanePresenterTest : public ::testing::Test {
protected:
    // Row 1 is registered but silent and connects by web page; row 3 has no connection method and
    // has sent a notification; an unregistered controller has sent one too. A second, empty group
    // "G002 予備" stands before G000.
    void SetUp() override {
        DeviceConfigLines silent;
        silent.mac = macOf(SilentRow);
        silent.name = QStringLiteral("無音機");
        DeviceConfigLines heard;
        heard.mac = macOf(HeardRow);
        heard.name = QStringLiteral("電源B");
        // Six comma-separated fields follow the first; the test does not depend on their meaning.
        heard.connect = QStringLiteral("なし,127.0.0.1,80,,23,0,0");
        rig.bootMonitoring({{SilentRow, silent}, {HeardRow, heard}});
        ASSERT_TRUE(rig.station->monitoring());
        presenter = std::make_unique<TreePanePresenter>(*rig.station);
        QString error;
        // The new group gets G002 because G001 already exists. It is created before the
        // notifications arrive.
        ASSERT_TRUE(tree().createGroup(QStringLiteral("予備"), &error).isValid()) << error.toStdString();
        ASSERT_TRUE(rig.send(DatagramBuilder::notification(fourOutletStatus(HeardRow))));
        ASSERT_TRUE(rig.send(DatagramBuilder::notification(fourOutletStatus(CandidateNumber))));
        // A candidate node's text begins with "[".
        ASSERT_TRUE(node(QStringLiteral("[")).isValid()) << "the unregistered sender is a candidate";
    }

    GroupTreeModel &tree() { return rig.station->tree(); }
    DeviceTables &tables() { return rig.station->tables(); }

    // First node, in tree order, whose text begins with prefix.
    QModelIndex node(const QString &prefix) {
        // A depth-first search in tree order. std::function is needed because the lambda calls
        // itself.
        const std::function<QModelIndex(const QModelIndex &)> find = [&](const QModelIndex &parent) {
            for (int r = 0; r < tree().rowCount(parent); ++r) {
                const QModelIndex child = tree().index(r, 0, parent);
                if (child.data().toString().startsWith(prefix))
                    return child;
                if (const QModelIndex deeper = find(child); deeper.isValid())
                    return deeper;
            }
            return QModelIndex();
        };
        return find(QModelIndex());
    }
    // Every node's text in tree order.
    QStringList treeLines() {
        QStringList lines;
        // Used to compare the whole tree before and after refused drops.
        const std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
            for (int r = 0; r < tree().rowCount(parent); ++r) {
                lines << tree().index(r, 0, parent).data().toString();
                walk(tree().index(r, 0, parent));
            }
        };
        walk(QModelIndex());
        return lines;
    }
    // A device node is found by "ID" and its three-digit row, for example row 3 gives "ID003".
    QModelIndex device(int row) { return node(QStringLiteral("ID") + ZeroPad(row, 3)); }
    // A device's pages are its child rows; page 2 is child row 2.
    QModelIndex pageOf(int row, int page) { return tree().index(page, 0, device(row)); }

    Rig rig;
    std::unique_ptr<TreePanePresenter> presenter;
};

// Builds an expected menu: each listed member pointer is made visible, and the three enabled flags
// are taken from the arguments.
TreeMenu menuWith(std::initializer_list<bool TreeMenu::*> shown, bool editing, bool details = false,
                  bool connect = false) {
    TreeMenu menu;
    for (bool TreeMenu::*item : shown)
        menu.*item = true;
    menu.editingEnabled = editing;
    menu.detailsEnabled = details;
    menu.connectEnabled = connect;
    return menu;
}

TEST_F(TreePanePresenterTest, MenuForEachKindOfNodeLoadsTheOutletWindowForDevicesAndPages) {
    // Device nodes show edit and delete as well as details and connect; pages show only details
    // and connect.
    const auto deviceItems = {&TreeMenu::editVisible, &TreeMenu::deleteDeviceVisible, &TreeMenu::detailsVisible,
                              &TreeMenu::connectVisible, &TreeMenu::separator2Visible};
    const auto pageItems = {&TreeMenu::detailsVisible, &TreeMenu::connectVisible, &TreeMenu::separator2Visible};
    struct Case {
        const char *name;
        std::function<QModelIndex()> node;
        bool stopped;
        TreeMenu expected;
        int row; // device loaded into the outlet window, 0: none
    };
    const QList<Case> cases{
        {"G000", [&] { return node(QStringLiteral("G000")); }, true, menuWith({&TreeMenu::newGroupVisible}, true), 0},
        {"G000 while monitoring", [&] { return node(QStringLiteral("G000")); }, false,
         menuWith({&TreeMenu::newGroupVisible}, false), 0},
        {"group", [&] { return node(QStringLiteral("G002")); }, true,
         menuWith({&TreeMenu::newGroupVisible, &TreeMenu::renameGroupVisible, &TreeMenu::deleteGroupVisible}, true), 0},
        {"candidate", [&] { return node(QStringLiteral("[")); }, true, menuWith({&TreeMenu::registerVisible}, true), 0},
        {"candidate while monitoring", [&] { return node(QStringLiteral("[")); }, false,
         menuWith({&TreeMenu::registerVisible}, false), 0},
        {"silent device with a web page", [&] { return device(SilentRow); }, true,
         menuWith(deviceItems, true, false, true), SilentRow},
        {"heard device without connection, monitoring", [&] { return device(HeardRow); }, false,
         menuWith(deviceItems, false, true, false), HeardRow},
        {"page of the heard device", [&] { return pageOf(HeardRow, 2); }, true, menuWith(pageItems, true, true, false),
         HeardRow},
        {"page of the silent device", [&] { return pageOf(SilentRow, 6); }, false,
         menuWith(pageItems, false, false, true), SilentRow},
        {"nothing selected", [] { return QModelIndex(); }, true, menuWith({}, true), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QModelIndex selected = c.node();
        // Guards that each lookup found its node, so a missing node cannot pass as "nothing
        // selected".
        ASSERT_EQ(selected.isValid(), c.name != std::string("nothing selected"));
        // The stopped flag decides editingEnabled in every expected menu.
        presenter->setMonitoringStopped(c.stopped);
        QSignalSpy loads(presenter.get(), &TreePanePresenter::outletWindowRequested);

        // For a device or one of its pages, opening the menu emits one outletWindowRequested for
        // that device's row. The request carries outlet 0 and image 0, and the second argument is
        // 1.
        EXPECT_EQ(presenter->openMenu(selected), c.expected);

        EXPECT_EQ(presenter->menuRow(), c.row);
        if (c.row == 0) {
            EXPECT_EQ(loads.count(), 0);
        } else {
            ASSERT_EQ(loads.count(), 1);
            const auto request = loads[0][0].value<OutletRequest>();
            EXPECT_EQ(request.row, c.row);
            EXPECT_EQ(request.outlet, 0) << "the device part alone";
            EXPECT_EQ(request.image, 0);
            EXPECT_EQ(loads[0][1].toInt(), 1);
        }
    }
}

TEST_F(TreePanePresenterTest, MenuTakesDetailsAndConnectFromTheLoadedOutletWindow) {
    QStringList events;
    QObject::connect(presenter.get(), &TreePanePresenter::outletWindowRequested, presenter.get(),
                     [&](const OutletRequest &request) {
                         events << QStringLiteral("load %1 %2").arg(request.row).arg(request.outlet);
                     });
    // The button source is replaced so the test can see when it is asked. Events records the
    // window load and the question in order.
    presenter->setOutletButtonsSource([&](int row) {
        events << QStringLiteral("ask %1").arg(row);
        OutletButtons buttons;
        buttons.details = false; // the table says this device has sent
        buttons.connect = true;  // the table says "なし"
        return buttons;
    });

    // The menu's details and connect flags come from the buttons returned here, not from the
    // device's own state.
    const TreeMenu menu = presenter->openMenu(device(HeardRow));

    EXPECT_FALSE(menu.detailsEnabled);
    EXPECT_TRUE(menu.connectEnabled);
    EXPECT_EQ(events, (QStringList{QStringLiteral("load 3 0"), QStringLiteral("ask 3")}))
        << "the window is loaded before its buttons are read";
}

TEST_F(TreePanePresenterTest, DropsMoveOnlyADeviceOntoAnotherOrdinaryGroupAndTheEndOfADragSaves) {
    struct Case {
        const char *name;
        std::function<QModelIndex()> dragged;
        std::function<QModelIndex()> target;
    };
    const QList<Case> refused{
        {"device onto G000", [&] { return device(SilentRow); }, [&] { return node(QStringLiteral("G000")); }},
        {"device onto a page", [&] { return device(SilentRow); }, [&] { return pageOf(HeardRow, 1); }},
        {"device onto another device", [&] { return device(SilentRow); }, [&] { return device(HeardRow); }},
        {"device onto empty space", [&] { return device(SilentRow); }, [] { return QModelIndex(); }},
        {"candidate onto a group", [&] { return node(QStringLiteral("[")); },
         [&] { return node(QStringLiteral("G002")); }},
        {"group onto a group", [&] { return node(QStringLiteral("G001")); },
         [&] { return node(QStringLiteral("G002")); }},
        {"page onto a group", [&] { return pageOf(HeardRow, 0); }, [&] { return node(QStringLiteral("G002")); }},
    };
    // Every refused drop must leave every node's text unchanged.
    const QStringList before = treeLines();
    for (const Case &c : refused) {
        EXPECT_FALSE(presenter->drop(c.dragged(), c.target())) << c.name;
        EXPECT_EQ(treeLines(), before) << c.name;
    }

    // The file is removed so that the file read further down must have been written after this
    // point.
    QFile::remove(rig.path(QStringLiteral("zotowl.dat")));
    ASSERT_TRUE(presenter->drop(device(HeardRow), node(QStringLiteral("G002"))));
    EXPECT_EQ(device(HeardRow).parent(), node(QStringLiteral("G002")));
    // All seven pages move with their device.
    EXPECT_EQ(tree().rowCount(device(HeardRow)), 7) << "the pages move with their device";
    // The counts in parentheses follow the move: G001 keeps the silent device, and G002 now holds
    // the heard one.
    EXPECT_EQ(tree().index(0, 0).data().toString(), G001 + QStringLiteral(" (1)"));
    EXPECT_EQ(tree().index(1, 0).data().toString(), QStringLiteral("G002 予備 (1)"));

    // endDrag writes the new group into the device table and saves the registry.
    presenter->endDrag();
    EXPECT_EQ(tables().StringGrid1.cell(DeviceColumn::GroupText, HeardRow), QStringLiteral("G002 予備"));
    const QStringList saved = rig.fileLines(QStringLiteral("zotowl.dat"));
    ASSERT_GE(saved.size(), 60);
    // Each device takes 20 lines and its group line is at offset 11, so row 3's group is at index
    // 51.
    EXPECT_EQ(saved[(HeardRow - 1) * 20 + 11], QStringLiteral("G002 予備")); // the row's group line
    EXPECT_EQ(saved[(SilentRow - 1) * 20 + 11], G001);
}

TEST_F(TreePanePresenterTest, DropOfferedFollowsTheDraggedNode) {
    // dropOffered is looser than drop: it offers a device onto another device, which drop refuses.
    // It never offers a device onto itself or onto a page.
    EXPECT_TRUE(TreePanePresenter::dropOffered(device(SilentRow), node(QStringLiteral("G002"))));
    EXPECT_TRUE(TreePanePresenter::dropOffered(device(SilentRow), device(HeardRow)));
    EXPECT_FALSE(TreePanePresenter::dropOffered(device(SilentRow), device(SilentRow)));
    EXPECT_FALSE(TreePanePresenter::dropOffered(device(SilentRow), pageOf(SilentRow, 4)));
}

TEST_F(TreePanePresenterTest, GroupDeletionIsRefusedForAnOccupiedGroupAndOtherwiseRebuildsAndSaves) {
    const TreeDeletion occupied = presenter->groupDeletion(node(QStringLiteral("G001")));
    EXPECT_EQ(occupied.kind, TreeDeletion::Kind::Refused);
    EXPECT_EQ(occupied.message, QStringLiteral("グループ内に登録が残っています。"));
    // A group that still holds a device is not deleted.
    EXPECT_FALSE(presenter->deleteGroup(node(QStringLiteral("G001"))));
    // G000 and non-group nodes are not offered for deletion at all.
    EXPECT_EQ(presenter->groupDeletion(node(QStringLiteral("G000"))).kind, TreeDeletion::Kind::NotOffered);
    EXPECT_EQ(presenter->groupDeletion(device(SilentRow)).kind, TreeDeletion::Kind::NotOffered);

    const TreeDeletion empty = presenter->groupDeletion(node(QStringLiteral("G002")));
    EXPECT_EQ(empty.kind, TreeDeletion::Kind::Ask);
    // The question uses the node's text with its device count.
    EXPECT_EQ(empty.message, QStringLiteral("G002 予備 (0) を削除しますか？"));
    ASSERT_TRUE(presenter->deleteGroup(node(QStringLiteral("G002"))));
    EXPECT_FALSE(node(QStringLiteral("G002")).isValid());
    // The group list file keeps the remaining groups in order, with G000 last.
    EXPECT_EQ(rig.fileLines(QStringLiteral("zotowl.lst")), (QStringList{G001, G000}));
    EXPECT_EQ(presenter->groupList().groups, (QStringList{G001, G000}));
}

TEST_F(TreePanePresenterTest, DeviceDeletionAnsweredNoKeepsTheDeviceAndYesEmptiesItsRowAndSaves) {
    EXPECT_EQ(presenter->deviceDeletion(device(HeardRow)).message, QStringLiteral("ID003 電源B を削除しますか？"));
    // Answering No leaves both the node and the MAC cell in the table.
    presenter->answerDeviceDeletion(device(HeardRow), false);
    EXPECT_TRUE(device(HeardRow).isValid());
    EXPECT_EQ(tables().StringGrid1.cell(DeviceColumn::MacAddress, HeardRow), macOf(HeardRow));

    // A candidate is no device: even a Yes leaves it.
    EXPECT_EQ(presenter->deviceDeletion(node(QStringLiteral("["))).kind, TreeDeletion::Kind::NotOffered);
    presenter->answerDeviceDeletion(node(QStringLiteral("[")), true);
    EXPECT_TRUE(node(QStringLiteral("[")).isValid());

    // Answering Yes removes the node and clears the row's MAC. RegCount drops from 2 to 1, G001's
    // count drops to 1, and the saved registry no longer holds that MAC.
    presenter->answerDeviceDeletion(device(HeardRow), true);
    EXPECT_FALSE(device(HeardRow).isValid());
    EXPECT_TRUE(tables().StringGrid1.cell(DeviceColumn::MacAddress, HeardRow).isEmpty());
    EXPECT_EQ(tables().RegCount, 1);
    EXPECT_EQ(tree().index(0, 0).data().toString(), G001 + QStringLiteral(" (1)"));
    const QString saved = rig.fileLines(QStringLiteral("zotowl.dat")).join(QLatin1Char('\n'));
    EXPECT_FALSE(saved.contains(macOf(HeardRow)));
    EXPECT_TRUE(saved.contains(macOf(SilentRow)));
}

TEST_F(TreePanePresenterTest, RenameEditAndRegistrationNameWhatTheSelectedNodeIs) {
    struct Case {
        const char *name;
        std::function<QModelIndex()> node;
        std::optional<QString> renameText;
        int editRow;
        CandidateRegistration::Kind registration;
    };
    using Kind = CandidateRegistration::Kind;
    // Only an ordinary group has rename text. A device or page names its device row for editing.
    // Only a candidate is offered for registration.
    const QList<Case> cases{
        {"group", [&] { return node(QStringLiteral("G002")); }, QStringLiteral("G002 予備"), 0, Kind::NotOffered},
        {"G000", [&] { return node(QStringLiteral("G000")); }, std::nullopt, 0, Kind::NotOffered},
        {"device", [&] { return device(HeardRow); }, std::nullopt, HeardRow, Kind::NotOffered},
        {"page", [&] { return pageOf(SilentRow, 5); }, std::nullopt, SilentRow, Kind::NotOffered},
        {"candidate", [&] { return node(QStringLiteral("[")); }, std::nullopt, 0, Kind::Offered},
        {"nothing", [] { return QModelIndex(); }, std::nullopt, 0, Kind::NotOffered},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TreePanePresenter::renameTextFor(c.node()), c.renameText);
        EXPECT_EQ(TreePanePresenter::editRowFor(c.node()), c.editRow);
        EXPECT_EQ(presenter->registrationFor(c.node()).kind, c.registration);
    }

    const CandidateRegistration offer = presenter->registrationFor(node(QStringLiteral("[")));
    EXPECT_EQ(offer.mac, macOf(CandidateNumber));
    // The offer lists every group except G000, in tree order.
    EXPECT_EQ(offer.groups, (QStringList{G001, QStringLiteral("G002 予備")})) << "every group but G000";
}

TEST_F(TreePanePresenterTest, RegistrationIsRefusedWhenTheDeviceTableIsFull) {
    CellTable &grid = tables().StringGrid1;
    // Every empty MAC cell up to MaxDevices gets a placeholder that differs per row, so the table
    // counts as full.
    for (int row = 1; row <= DeviceTables::MaxDevices; ++row) {
        if (grid.cell(DeviceColumn::MacAddress, row).isEmpty())
            grid.setCell(DeviceColumn::MacAddress, row,
                         QStringLiteral("00:00:00:00:%1").arg(row, 4, 10, QLatin1Char('0')));
    }
    const CandidateRegistration refused = presenter->registrationFor(node(QStringLiteral("[")));
    EXPECT_EQ(refused.kind, CandidateRegistration::Kind::Refused);
    EXPECT_EQ(refused.message, QStringLiteral("これ以上、登録できません。"));
    // RegCount equals MaxDevices after the call, so registrationFor counted the table itself
    // rather than using the stale count.
    EXPECT_EQ(tables().RegCount, DeviceTables::MaxDevices) << "counted afresh before deciding";
}

TEST_F(TreePanePresenterTest, GroupListFollowsTheTreeAndAPickSelectsOnlyWhileEnabled) {
    QSignalSpy changed(presenter.get(), &TreePanePresenter::groupListChanged);
    QSignalSpy selection(presenter.get(), &TreePanePresenter::selectionRequested);
    QString error;
    // Creating a group emits at least one list change and exactly one selection, which points at
    // the new node G003.
    ASSERT_TRUE(tree().createGroup(QStringLiteral("倉庫"), &error).isValid());
    EXPECT_GE(changed.count(), 1);
    ASSERT_EQ(selection.count(), 1);
    EXPECT_EQ(selection[0][0].toModelIndex(), node(QStringLiteral("G003")));
    const QStringList groups{G001, QStringLiteral("G002 予備"), QStringLiteral("G003 倉庫"), G000};
    EXPECT_EQ(presenter->groupList().groups, groups);
    // The current entry stays G001 even though the new group was selected in the tree.
    EXPECT_EQ(presenter->groupList().current, G001);

    tree().setGroupListEnabled(false);
    EXPECT_FALSE(presenter->groupList().enabled);
    // While the list is disabled, a pick returns an invalid index and does not change the current
    // entry.
    EXPECT_FALSE(presenter->pickGroup(QStringLiteral("G003 倉庫")).isValid());
    EXPECT_EQ(presenter->groupList().current, G001);

    tree().setGroupListEnabled(true);
    EXPECT_TRUE(presenter->groupList().enabled);
    // Once enabled, a pick returns that group's node and makes it the current entry.
    EXPECT_EQ(presenter->pickGroup(QStringLiteral("G003 倉庫")), node(QStringLiteral("G003")));
    EXPECT_EQ(presenter->groupList().current, QStringLiteral("G003 倉庫"));
}

} // namespace

/*
 * Tests the main form's device tree pane through Form2Fixture. It covers the context menu's
 * contents and enabling, how selection expands and collapses nodes, and the group drop-down. It
 * also covers group and device deletion, the signals handed on to dialogs, candidate registration
 * by double click, and drag and drop with its expand and scroll timers. Each test boots a station
 * with the given device rows, then drives the pane by widget events or by calling its handlers
 * directly. It checks the tree model, the station's cell table, the message boxes recorded by
 * boxes and the files written under rig.
 */
#include "mainwindowfixture.h"

#include "data/devicetables.h"
#include "data/sjiscodec.h"
#include "presenters/detaildialogpresenter.h"
#include "station/station.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>

namespace {

using Tree = Form2Fixture;

// Menu entries whose visibility and enabled state the table-driven test collects, in this order;
// the acknowledge, maintenance, uptime and power entries are left out, so they are never checked
// there.
const QStringList AllItems{QStringLiteral("PopBtn1"), QStringLiteral("PopBtn2"), QStringLiteral("PopBtn3"),
                           QStringLiteral("PopBtn4"), QStringLiteral("PopBtn5"), QStringLiteral("PopBtn6"),
                           QStringLiteral("N1"),      QStringLiteral("PopBtn8"), QStringLiteral("PopBtn9"),
                           QStringLiteral("N2"),      QStringLiteral("PopBtn7")};

// The menu must hold every entry in exactly this order, separators included as N1, NPower and N2,
// and each caption must match its entry position for position.
TEST_F(Tree, ContextMenuItemsHaveTheirCaptionsInOrder) {
    boot({});
    QStringList names;
    QStringList captions;
    for (QAction *action : form->treePane()->popupMenu()->actions()) {
        names << action->objectName();
        // Separators are recorded as "-" so the caption list lines up one to one with the name
        // list.
        captions << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    EXPECT_EQ(names, (QStringList{QStringLiteral("PopBtn1"), QStringLiteral("PopBtn2"), QStringLiteral("PopBtn3"),
                                  QStringLiteral("PopBtn4"), QStringLiteral("PopBtn5"), QStringLiteral("PopBtn6"),
                                  QStringLiteral("N1"), QStringLiteral("PopBtn8"), QStringLiteral("PopBtn9"),
                                  QStringLiteral("PopBtnAck"), QStringLiteral("PopBtnAckClear"),
                                  QStringLiteral("PopBtnMaintenance"), QStringLiteral("PopBtnUptime"),
                                  QStringLiteral("NPower"), QStringLiteral("PopBtnPowerOn"), QStringLiteral("PopBtnPowerOff"),
                                  QStringLiteral("PopBtnPowerReboot"), QStringLiteral("N2"), QStringLiteral("PopBtn7")}));
    EXPECT_EQ(captions, (QStringList{QStringLiteral("グループ新規作成(&G)"), QStringLiteral("グループ名称変更(&R)"),
                                     QStringLiteral("グループ削除(&K)"), QStringLiteral("新規登録(&N)"),
                                     QStringLiteral("編集(&E)"), QStringLiteral("削除(&D)"), QStringLiteral("-"),
                                     QStringLiteral("詳細(&S)"), QStringLiteral("接続(&C)"),
                                     QStringLiteral("一括確認..."), QStringLiteral("一括確認取消"),
                                     QStringLiteral("メンテナンス予定..."), QStringLiteral("稼働率..."), QStringLiteral("-"),
                                     QStringLiteral("ON"), QStringLiteral("OFF"), QStringLiteral("REBOOT"),
                                     QStringLiteral("-"), QStringLiteral("閉じる(&X)")}));
}

// The three form states a menu case can set up: left stopped, started with ToolButton1, or with
// the settings dialog requested through ToolButton7Click.
enum class Monitoring { Stopped, Running, SettingsOpen };

struct MenuCase {
    const char *name;
    // The prefix is matched by node(), so "[" reaches the candidate node and "状態表示" reaches a page
    // under device 1.
    QString node; // prefix of the selected node's text; empty: nothing selected
    Monitoring monitoring;
    // When true, receive date and time are written into device row 1 before the menu opens; when
    // false they stay blank.
    bool deviceHasSent;
    // Only the first comma field of the connect setting varies per case; the rest of the cell is
    // fixed by the test.
    QString connectMethod;
    // Expected in AllItems order, because the test collects names by walking AllItems.
    QStringList visible;
    QStringList disabled; // among the visible ones
};

// For each case it boots one device in row 1 plus candidate 2, sets the state and selection, runs
// the popup handler and compares the visible and disabled entries with the case.
TEST_F(Tree, ContextMenuShowsAndEnablesItemsByNodeAndMonitoringState) {
    // Items a device node shows; a page shows the same list without PopBtn5 and PopBtn6.
    const QStringList deviceItems{QStringLiteral("PopBtn5"), QStringLiteral("PopBtn6"), QStringLiteral("N1"),
                             QStringLiteral("PopBtn8"), QStringLiteral("PopBtn9"), QStringLiteral("N2"),
                             QStringLiteral("PopBtn7")};
    const QStringList page{QStringLiteral("N1"), QStringLiteral("PopBtn8"), QStringLiteral("PopBtn9"),
                           QStringLiteral("N2"), QStringLiteral("PopBtn7")};
    // As a trace, "device while monitoring" keeps PopBtn5 and PopBtn6 visible but disabled.
    // "device that never sent" disables only PopBtn8, and "なし" as connect method disables only
    // PopBtn9. G000 while monitoring disables PopBtn1, and nothing selected leaves only N1 and
    // PopBtn7.
    const QList<MenuCase> cases{
        {"G000 stopped", QStringLiteral("G000"), Monitoring::Stopped, true, QStringLiteral("http"),
         {QStringLiteral("PopBtn1"), QStringLiteral("N1"), QStringLiteral("PopBtn7")}, {}},
        {"G000 while monitoring", QStringLiteral("G000"), Monitoring::Running, true, QStringLiteral("http"),
         {QStringLiteral("PopBtn1"), QStringLiteral("N1"), QStringLiteral("PopBtn7")}, {QStringLiteral("PopBtn1")}},
        {"group", QStringLiteral("G001"), Monitoring::Stopped, true, QStringLiteral("http"),
         {QStringLiteral("PopBtn1"), QStringLiteral("PopBtn2"), QStringLiteral("PopBtn3"), QStringLiteral("N1"),
          QStringLiteral("PopBtn7")},
         {}},
        {"group while the settings dialog is open", QStringLiteral("G001"), Monitoring::SettingsOpen, true,
         QStringLiteral("http"),
         {QStringLiteral("PopBtn1"), QStringLiteral("PopBtn2"), QStringLiteral("PopBtn3"), QStringLiteral("N1"),
          QStringLiteral("PopBtn7")},
         {QStringLiteral("PopBtn1"), QStringLiteral("PopBtn2"), QStringLiteral("PopBtn3")}},
        {"candidate", QStringLiteral("["), Monitoring::Stopped, true, QStringLiteral("http"),
         {QStringLiteral("PopBtn4"), QStringLiteral("N1"), QStringLiteral("PopBtn7")}, {}},
        {"device", QStringLiteral("ID001"), Monitoring::Stopped, true, QStringLiteral("http"), deviceItems, {}},
        {"device while monitoring", QStringLiteral("ID001"), Monitoring::Running, true, QStringLiteral("http"), deviceItems,
         {QStringLiteral("PopBtn5"), QStringLiteral("PopBtn6")}},
        {"device that never sent", QStringLiteral("ID001"), Monitoring::Stopped, false, QStringLiteral("http"), deviceItems,
         {QStringLiteral("PopBtn8")}},
        {"device without connection", QStringLiteral("ID001"), Monitoring::Stopped, true, QStringLiteral("なし"),
         deviceItems, {QStringLiteral("PopBtn9")}},
        {"page", QStringLiteral("状態表示"), Monitoring::Running, true, QStringLiteral("telnet"), page, {}},
        {"page of a silent device", QStringLiteral("状態表示"), Monitoring::Stopped, false, QStringLiteral("http"), page,
         {QStringLiteral("PopBtn8")}},
        {"nothing selected", QString(), Monitoring::Stopped, true, QStringLiteral("http"),
         {QStringLiteral("N1"), QStringLiteral("PopBtn7")}, {}},
    };
    for (const MenuCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Booting device 1 and adding candidate 2 gives every case a group, a device, its pages
        // and a candidate node to select.
        boot({{1, device(1)}});
        addCandidate(2);
        CellTable &grid = station().tables().StringGrid1;
        if (c.deviceHasSent) {
            // The status fields sit at StatusBase plus the RecordField offset in the device's row,
            // here row 1.
            grid.setCell(DeviceTables::StatusBase + RecordField::RxDate, 1, QStringLiteral("2024/01/01"));
            grid.setCell(DeviceTables::StatusBase + RecordField::RxTime, 1, QStringLiteral("11:59:00"));
        }
        grid.setCell(DeviceColumn::ConnectSetting, 1, c.connectMethod + QStringLiteral(",127.0.0.1,80,,23,0,0"));
        if (c.monitoring == Monitoring::Running)
            child<QToolButton>(QStringLiteral("ToolButton1"))->click();
        else if (c.monitoring == Monitoring::SettingsOpen) {
            // Gives settingsDialogRequested a receiver that does nothing, so ToolButton7Click can
            // emit it without any dialog opening.
            QObject::connect(form.get(), &TForm2::settingsDialogRequested, form.get(), [] {});
            form->ToolButton7Click();
        }
        // An empty prefix clears the selection; otherwise node() finds the first node whose text
        // starts with it.
        treeView()->setCurrentIndex(c.node.isEmpty() ? QModelIndex() : node(c.node));
        // Guards the case table: a prefix that finds no node would otherwise silently test the
        // empty selection.
        ASSERT_EQ(treeView()->currentIndex().isValid(), !c.node.isEmpty());

        // Runs the menu's popup handler directly, which sets each item's visibility and enabled
        // state from the current node and monitoring state.
        form->treePane()->PopupMenu1Popup();

        QStringList visible;
        QStringList disabled;
        for (const QString &name : AllItems) {
            QAction *action = treeMenuItem(name);
            // Every AllItems name must exist in the menu, whether or not it is visible.
            ASSERT_NE(action, nullptr) << name.toStdString();
            if (!action->isVisible())
                continue;
            visible << name;
            if (!action->isEnabled())
                disabled << name;
        }
        EXPECT_EQ(visible, c.visible);
        EXPECT_EQ(disabled, c.disabled);
        // Dropping the form and then the station lets the next case's boot build both from
        // scratch.
        form.reset();
        rig.station.reset();
    }
}

// A real QContextMenuEvent at the centre of ID001's row, sent while G000 is selected, must move
// the current index to ID001 before the menu opens. A visible PopBtn5 proves the menu was built
// for a device.
TEST_F(Tree, RightClickSelectsTheNodeUnderTheCursorBeforeTheMenu) {
    boot({{1, device(1)}});
    // The form must be shown so visualRect and mapToGlobal give real on-screen geometry.
    form->show();
    treeView()->setCurrentIndex(node(QStringLiteral("G000")));
    const QModelIndex target = node(QStringLiteral("ID001"));
    // Scrolling brings the row into the viewport so its rectangle, and so the click point, is not
    // empty.
    treeView()->scrollTo(target);
    const QPoint at = treeView()->visualRect(target).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, treeView()->viewport()->mapToGlobal(at));
    QApplication::sendEvent(treeView()->viewport(), &event);

    EXPECT_EQ(treeView()->currentIndex(), target);
    EXPECT_TRUE(form->treePane()->popupMenu()->isVisible());
    EXPECT_TRUE(treeMenuItem(QStringLiteral("PopBtn5"))->isVisible());
    // Closes the open popup so it does not outlive the test.
    form->treePane()->popupMenu()->close();
}

// Selecting a device expands it and collapses the device selected before it.
TEST_F(Tree, SelectingANodeExpandsItAndCollapsesThePreviousOne) {
    boot({{1, device(1)}, {2, device(2)}});
    const QModelIndex first = node(QStringLiteral("ID001"));
    const QModelIndex second = node(QStringLiteral("ID002"));
    treeView()->setCurrentIndex(first);
    EXPECT_TRUE(treeView()->isExpanded(first));
    treeView()->setCurrentIndex(second);
    EXPECT_TRUE(treeView()->isExpanded(second));
    EXPECT_FALSE(treeView()->isExpanded(first));
    // Going down into a page keeps its device open.
    treeView()->setCurrentIndex(tree().index(0, 0, second));
    EXPECT_TRUE(treeView()->isExpanded(second));
}

// The drop-down lists G001 and G002 before G000 and starts on G001. An activation while the list
// is disabled leaves the tree selection alone; once enabled, it selects the picked group.
TEST_F(Tree, GroupDropDownListsTheGroupsAndSelectsThePickedOneOnlyWhileEnabled) {
    boot({{1, device(1)}});
    QString error;
    // createGroup returns a valid index on success and fills error otherwise.
    ASSERT_TRUE(tree().createGroup(QStringLiteral("予備"), &error).isValid());
    auto *combo = child<QComboBox>(QStringLiteral("ComboBoxEx1"));
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    EXPECT_EQ(items, (QStringList{QStringLiteral("G001 グループ1"), QStringLiteral("G002 予備"),
                                  QStringLiteral("G000 未登録グループ")}));
    EXPECT_EQ(combo->currentText(), QStringLiteral("G001 グループ1"));
    EXPECT_EQ(combo->maxVisibleItems(), 8);

    tree().setGroupListEnabled(false);
    EXPECT_FALSE(combo->isEnabled());
    treeView()->setCurrentIndex(node(QStringLiteral("G001")));
    // Emitting activated directly stands for a user pick without opening the popup; while disabled
    // the selection must stay on G001.
    emit combo->activated(1);
    EXPECT_EQ(treeView()->currentIndex(), node(QStringLiteral("G001")));

    tree().setGroupListEnabled(true);
    EXPECT_TRUE(combo->isEnabled());
    // The combo's current index is set first so the activated index and the current text agree, as
    // they would after a real pick.
    combo->setCurrentIndex(1);
    emit combo->activated(1);
    EXPECT_EQ(treeView()->currentIndex(), node(QStringLiteral("G002")));
    EXPECT_EQ(tree().currentGroupText(), QStringLiteral("G002 予備"));
}

// ---- group and device commands ----

struct GroupDeleteCase {
    const char *name;
    // When true, device 1 is booted into G001, so the group is not empty.
    bool withDevice;
    // When true, candidate 5 is added, which gives G000 one entry.
    bool withCandidate;
    // When true, a second group is created, so deleting G001 would not leave the user without any
    // group.
    bool secondGroup;
    QString selected;
    // Answers queued in boxes for the question, in the order they are asked.
    QList<MessageBox::Answer> answers;
    MessageBox::Kind kind;
    QString message;
    // Whether the tree should end with only G000 and the group list file rewritten to match.
    bool deleted;
};

// Deleting G001 is refused with a warning when it is the only group beside G000 or when it still
// holds a device. For an empty group it asks a question showing the count (0): No keeps
// everything, and Yes removes the group.
TEST_F(Tree, GroupDeletionRefusesOrAsks) {
    const QList<GroupDeleteCase> cases{
        {"only group and G000, both empty", false, false, false, QStringLiteral("G001"), {}, MessageBox::Warning,
         QStringLiteral("全てのグループを削除できません。"), false},
        {"group holding a device", true, false, true, QStringLiteral("G001"), {}, MessageBox::Warning,
         QStringLiteral("グループ内に登録が残っています。"), false},
        {"empty group, answered No", false, true, false, QStringLiteral("G001"), {MessageBox::No},
         MessageBox::Question, QStringLiteral("G001 グループ1 (0) を削除しますか？"), false},
        {"empty group beside a candidate, answered Yes", false, true, false, QStringLiteral("G001"),
         {MessageBox::Yes}, MessageBox::Question, QStringLiteral("G001 グループ1 (0) を削除しますか？"), true},
    };
    for (const GroupDeleteCase &c : cases) {
        SCOPED_TRACE(c.name);
        boot(c.withDevice ? Rows{{1, device(1)}} : Rows{});
        if (c.withCandidate)
            addCandidate(5);
        if (c.secondGroup) {
            QString error;
            ASSERT_TRUE(tree().createGroup(QStringLiteral("予備"), &error).isValid()) << error.toStdString();
        }
        const QStringList before = topLevelTexts();
        // Clears earlier boxes so exactly one box, the one the deletion raises, is counted.
        MessageBox::clearShown();
        boxes.answer(c.answers);
        treeView()->setCurrentIndex(node(c.selected));

        // Triggers the delete action directly; the action's handler works from the current
        // selection.
        treeMenuItem(QStringLiteral("PopBtn3"))->trigger();

        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown()[0].kind, c.kind);
        EXPECT_EQ(boxes.shown()[0].text, c.message);
        if (c.deleted) {
            // After the deletion G000 is the only top-level node and holds the candidate, hence
            // (1). zotowl.lst is rewritten with G000 alone.
            EXPECT_EQ(topLevelTexts(), QStringList{QStringLiteral("G000 未登録グループ (1)")});
            EXPECT_EQ(rig.fileLines(QStringLiteral("zotowl.lst")), QStringList{QStringLiteral("G000 未登録グループ")});
        } else {
            EXPECT_EQ(topLevelTexts(), before);
        }
        form.reset();
        rig.station.reset();
    }
}

// Rename hands over the selected group's text without its count; new group emits its request
// without arguments. The popup handler runs first so the menu state matches the selection.
TEST_F(Tree, RenameAndNewGroupAreHandedToTheGroupDialog) {
    boot({{1, device(1)}});
    QSignalSpy rename(form.get(), &TForm2::groupRenameRequested);
    QSignalSpy create(form.get(), &TForm2::groupNewRequested);
    treeView()->setCurrentIndex(node(QStringLiteral("G001")));
    form->treePane()->PopupMenu1Popup();
    treeMenuItem(QStringLiteral("PopBtn2"))->trigger();
    treeMenuItem(QStringLiteral("PopBtn1"))->trigger();
    ASSERT_EQ(rename.count(), 1);
    EXPECT_EQ(rename[0][0].toString(), QStringLiteral("G001 グループ1"));
    EXPECT_EQ(create.count(), 1);
}

// No keeps the device. Yes removes its node and clears its MAC cell in row 2. RegCount drops from
// 2 to 1, G001's count becomes (1), and zotowl.dat is rewritten with device 1's MAC but not device
// 2's.
TEST_F(Tree, DeviceDeletionAsksAndOnYesEmptiesTheRowAndSaves) {
    boot({{1, device(1)}, {2, device(2)}});
    DeviceTables &tables = station().tables();

    boxes.answer({MessageBox::No});
    treeView()->setCurrentIndex(node(QStringLiteral("ID002")));
    // Calls the delete handler directly rather than through the menu action.
    form->treePane()->PopBtn6Click();
    EXPECT_TRUE(node(QStringLiteral("ID002")).isValid());
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("ID002 機器2 を削除しますか？")});

    boxes.answer({MessageBox::Yes});
    treeView()->setCurrentIndex(node(QStringLiteral("ID002")));
    form->treePane()->PopBtn6Click();
    EXPECT_FALSE(node(QStringLiteral("ID002")).isValid());
    EXPECT_TRUE(tables.StringGrid1.cell(DeviceColumn::MacAddress, 2).isEmpty());
    EXPECT_EQ(tables.RegCount, 1);
    EXPECT_EQ(topLevelTexts().first(), QStringLiteral("G001 グループ1 (1)"));
    const QStringList saved = rig.fileLines(QStringLiteral("zotowl.dat"));
    EXPECT_FALSE(saved.join(QLatin1Char('\n')).contains(macOf(2)));
    EXPECT_TRUE(saved.join(QLatin1Char('\n')).contains(macOf(1)));
}

// ---- registration from the tree ----

TEST_F(Tree, DoubleClickOnACandidateAsksForItsRegistration) {
    // Double-clicking candidate 7 emits registrationRequested with its MAC, every group but G000,
    // and G001 as the preselected group, and raises no box.
    boot({{1, device(1)}});
    QString error;
    ASSERT_TRUE(tree().createGroup(QStringLiteral("予備"), &error).isValid());
    addCandidate(7);
    QSignalSpy registration(form.get(), &TForm2::registrationRequested);
    // Candidate nodes are found by their "[" prefix.
    treeView()->setCurrentIndex(node(QStringLiteral("[")));

    form->treePane()->TreeView1DblClick();

    ASSERT_EQ(registration.count(), 1);
    EXPECT_EQ(registration[0][0].toString(), macOf(7));
    EXPECT_EQ(registration[0][1].toStringList(),
              (QStringList{QStringLiteral("G001 グループ1"), QStringLiteral("G002 予備")}));
    EXPECT_EQ(registration[0][2].toString(), QStringLiteral("G001 グループ1"));
    EXPECT_TRUE(boxes.shown().isEmpty());

    // Only candidates open the registration.
    treeView()->setCurrentIndex(node(QStringLiteral("ID001")));
    // A double click on a device node emits nothing, so the count stays at 1.
    form->treePane()->TreeView1DblClick();
    EXPECT_EQ(registration.count(), 1);
}

// When every device row already holds a MAC, a double click on a candidate raises one warning and
// emits no registration request.
TEST_F(Tree, DoubleClickOnACandidateWithTheTableFullWarns) {
    boot({});
    addCandidate(7);
    CellTable &grid = station().tables().StringGrid1;
    // Rows run from 1 to MaxDevices inclusive; the four-digit row number makes each MAC unique.
    for (int row = 1; row <= DeviceTables::MaxDevices; ++row)
        grid.setCell(DeviceColumn::MacAddress, row, QStringLiteral("00:00:00:00:%1").arg(row, 4, 10, QLatin1Char('0')));
    QSignalSpy registration(form.get(), &TForm2::registrationRequested);
    treeView()->setCurrentIndex(node(QStringLiteral("[")));

    form->treePane()->TreeView1DblClick();

    EXPECT_EQ(registration.count(), 0);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].kind, MessageBox::Warning);
    EXPECT_EQ(boxes.shown()[0].text, QStringLiteral("これ以上、登録できません。"));
}

// The page "温度監視" of device 3, which sits in row 3, is selected. Details, connect and edit must
// each carry row 3, and detailRowChosen must reach the presenter with row 3. A receive date is set
// so PopBtn8 is not disabled as for a device that never sent.
TEST_F(Tree, EditDetailsAndConnectNameTheDeviceRow) {
    boot({{3, device(3)}});
    station().tables().StringGrid1.setCell(DeviceTables::StatusBase + RecordField::RxDate, 3, QStringLiteral("2024/01/01"));
    QSignalSpy edit(form.get(), &TForm2::registrationEditRequested);
    QSignalSpy details(form.get(), &TForm2::deviceDetailsRequested);
    QSignalSpy connect(form.get(), &TForm2::deviceConnectRequested);
    DetailDialogPresenter detail(station());
    QObject::connect(form.get(), &TForm2::detailRowChosen, &detail, &DetailDialogPresenter::chooseRow);
    // A page rather than the device is selected, so the handlers must resolve the row through the
    // page's device.
    treeView()->setCurrentIndex(node(QStringLiteral("温度監視")));
    form->treePane()->PopupMenu1Popup();
    treeMenuItem(QStringLiteral("PopBtn8"))->trigger();
    treeMenuItem(QStringLiteral("PopBtn9"))->trigger();
    treeMenuItem(QStringLiteral("PopBtn5"))->trigger();
    ASSERT_EQ(details.count(), 1);
    EXPECT_EQ(details[0][0].toInt(), 3);
    ASSERT_EQ(connect.count(), 1);
    EXPECT_EQ(connect[0][0].toInt(), 3);
    ASSERT_EQ(edit.count(), 1);
    EXPECT_EQ(edit[0][0].toInt(), 3);
    EXPECT_EQ(detail.row(), 3);
}

// ---- drag and drop ----

class DragDrop : public Form2Fixture {
protected:
    // Two devices in G001, a second group G002 and candidate 9 in G000. The form is shown and
    // fully expanded so every node has geometry for the drag points.
    void SetUp() override {
        boot({{1, device(1)}, {2, device(2)}});
        QString error;
        ASSERT_TRUE(tree().createGroup(QStringLiteral("予備"), &error).isValid());
        addCandidate(9);
        form->show();
        treeView()->expandAll();
    }

    // Scrolls the node into view first; the returned point is in viewport coordinates, which the
    // drag handlers take.
    QPoint pointOn(const QModelIndex &index) {
        treeView()->scrollTo(index);
        return treeView()->visualRect(index).center();
    }
};

// Dragging ID001 may be dropped on another group or device. It may not be dropped on itself or on
// one of its own pages, here its fourth child.
TEST_F(DragDrop, DropIsOfferedEverywhereButOnTheDraggedNodeAndItsPages) {
    const QModelIndex dragged = node(QStringLiteral("ID001"));
    treeView()->beginDrag(dragged);
    EXPECT_TRUE(treeView()->TreeView1DragOver(pointOn(node(QStringLiteral("G002")))));
    EXPECT_TRUE(treeView()->TreeView1DragOver(pointOn(node(QStringLiteral("ID002")))));
    EXPECT_FALSE(treeView()->TreeView1DragOver(pointOn(dragged)));
    EXPECT_FALSE(treeView()->TreeView1DragOver(pointOn(tree().index(3, 0, dragged))));
}

// Dropping ID001 on G002 reparents it with all 7 pages, moves the counts to (1) each and sets row
// 1's group cell to G002. The end of the drag emits dragFinished once and saves zotowl.dat.
TEST_F(DragDrop, DeviceDroppedOnAGroupMovesThereAndTheEndOfDragSaves) {
    QSignalSpy finished(treeView(), &GroupTreeView::dragFinished);
    treeView()->beginDrag(node(QStringLiteral("ID001")));
    const QPoint target = pointOn(node(QStringLiteral("G002")));
    // DragOver must accept the target before the drop is attempted, as in a real drag.
    ASSERT_TRUE(treeView()->TreeView1DragOver(target));
    EXPECT_TRUE(treeView()->TreeView1DragDrop(target));
    treeView()->TreeView1EndDrag();

    EXPECT_EQ(node(QStringLiteral("ID001")).parent(), node(QStringLiteral("G002")));
    EXPECT_EQ(tree().rowCount(node(QStringLiteral("ID001"))), 7);
    EXPECT_EQ(topLevelTexts(), (QStringList{QStringLiteral("G001 グループ1 (1)"), QStringLiteral("G002 予備 (1)"),
                                            QStringLiteral("G000 未登録グループ (1)")}));
    EXPECT_EQ(station().tables().StringGrid1.cell(DeviceColumn::GroupText, 1), QStringLiteral("G002 予備"));
    EXPECT_EQ(finished.count(), 1);
    const QStringList saved = rig.fileLines(QStringLiteral("zotowl.dat"));
    ASSERT_GE(saved.size(), 12);
    EXPECT_EQ(saved[11], QStringLiteral("G002 予備")); // line 12 of device 1: its group
}

// Each of these drops returns false and leaves the counts unchanged, yet TreeView1EndDrag still
// writes the tree's groups back into every device row and saves zotowl.dat.
TEST_F(DragDrop, DropsThatMoveNothingStillWriteTheGroupsBack) {
    struct Case {
        const char *name;
        QString dragged;
        QString target; // empty: empty space below the last node
    };
    const QList<Case> cases{
        {"device onto G000", QStringLiteral("ID001"), QStringLiteral("G000")},
        {"device onto a page", QStringLiteral("ID001"), QStringLiteral("アウトレット")},
        {"device onto another device", QStringLiteral("ID001"), QStringLiteral("ID002")},
        {"candidate onto a group", QStringLiteral("["), QStringLiteral("G002")},
        {"group onto a group", QStringLiteral("G001"), QStringLiteral("G002")},
        {"device onto empty space", QStringLiteral("ID001"), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList before = topLevelTexts();
        // Stale group texts show whether the end of the drag wrote them back.
        station().tables().StringGrid1.setCell(DeviceColumn::GroupText, 2, QStringLiteral("G009 古い"));
        // Removing zotowl.dat first means its reappearance proves the end of the drag saved it.
        QFile::remove(rig.path(QStringLiteral("zotowl.dat")));
        if (c.target.isEmpty())
            treeView()->collapseAll();
        treeView()->beginDrag(node(c.dragged));
        const QPoint at = c.target.isEmpty() ? QPoint(5, treeView()->viewport()->height() - 1) : pointOn(node(c.target));
        if (c.target.isEmpty()) {
            // Makes sure the chosen point really hits no node, so the case tests empty space.
            ASSERT_FALSE(treeView()->indexAt(at).isValid());
        }
        EXPECT_FALSE(treeView()->TreeView1DragDrop(at));
        treeView()->TreeView1EndDrag();
        EXPECT_EQ(topLevelTexts(), before);
        // Row 2 was never dragged, but its stale group text is replaced by the group it sits in on
        // the tree.
        EXPECT_EQ(station().tables().StringGrid1.cell(DeviceColumn::GroupText, 2), QStringLiteral("G001 グループ1"));
        EXPECT_TRUE(QFile::exists(rig.path(QStringLiteral("zotowl.dat"))));
    }
}

// Hovering a collapsed node with children arms Timer1 for 1500 ms on that node. Hovering a node
// without children stops it. Its timeout expands the target and stops the timer.
TEST_F(DragDrop, Timer1ExpandsTheCollapsedNodeUnderTheCursor) {
    treeView()->collapseAll();
    treeView()->beginDrag(node(QStringLiteral("ID001")));
    const QModelIndex group = node(QStringLiteral("G001"));
    treeView()->TreeView1DragOver(pointOn(group));
    EXPECT_TRUE(treeView()->Timer1.isActive());
    EXPECT_EQ(treeView()->Timer1.interval(), 1500);
    EXPECT_EQ(treeView()->expandTarget(), group);

    // Moving over another node stops the timer armed for the first one.
    const QModelIndex g002 = node(QStringLiteral("G002"));
    treeView()->TreeView1DragOver(pointOn(g002)); // no children: nothing to expand
    EXPECT_FALSE(treeView()->Timer1.isActive());

    treeView()->TreeView1DragOver(pointOn(group));
    ASSERT_TRUE(treeView()->Timer1.isActive());
    // Emits the timeout at once instead of waiting the 1500 ms interval.
    QMetaObject::invokeMethod(&treeView()->Timer1, "timeout");
    EXPECT_TRUE(treeView()->isExpanded(group));
    EXPECT_FALSE(treeView()->Timer1.isActive());
    treeView()->TreeView1EndDrag();
}

// The scroll band is 20 pixels at each edge: y 19 scrolls up (direction -1) and y 20 does not.
// Height-21 does not scroll and height-20 scrolls down. Each 50 ms tick moves the bar by one step.
TEST_F(DragDrop, Timer2ScrollsInTheTopAndBottomBands) {
    QScrollBar *bar = treeView()->verticalScrollBar();
    // Without a scroll range there is nothing for Timer2 to move.
    ASSERT_GT(bar->maximum(), 2) << "the tree must be taller than its view";
    const int height = treeView()->viewport()->height();
    treeView()->beginDrag(node(QStringLiteral("ID001")));

    // Starting at the maximum lets an upward tick show as a drop of one.
    bar->setValue(bar->maximum());
    treeView()->TreeView1DragOver(QPoint(5, 19));
    EXPECT_TRUE(treeView()->Timer2.isActive());
    EXPECT_EQ(treeView()->Timer2.interval(), 50);
    EXPECT_EQ(treeView()->scrollDirection(), -1);
    QMetaObject::invokeMethod(&treeView()->Timer2, "timeout");
    EXPECT_EQ(bar->value(), bar->maximum() - 1);

    treeView()->TreeView1DragOver(QPoint(5, 20));
    EXPECT_FALSE(treeView()->Timer2.isActive());
    treeView()->TreeView1DragOver(QPoint(5, height - 21));
    EXPECT_FALSE(treeView()->Timer2.isActive());

    // Starting at zero lets a downward tick show as a rise to one.
    bar->setValue(0);
    treeView()->TreeView1DragOver(QPoint(5, height - 20));
    EXPECT_EQ(treeView()->scrollDirection(), 1);
    QMetaObject::invokeMethod(&treeView()->Timer2, "timeout");
    EXPECT_EQ(bar->value(), 1);

    // Ending the drag must stop both timers even though Timer2 was left running.
    treeView()->TreeView1EndDrag();
    EXPECT_FALSE(treeView()->Timer2.isActive());
    EXPECT_FALSE(treeView()->Timer1.isActive());
}

} // namespace

/*
 * Tests the main window's icon list after a status notification from device 1, while device 2
 * never reports. The filter toolbar rebuilds the listed icons and the counter labels, and stores
 * each button's state in settings().iconMask. Selecting an icon fills the status-bar panels.
 * Double-clicks and the icon context menu are checked through the signals they emit, caught with
 * QSignalSpy. StoredFilters boots from settings lines and checks that the filter buttons come back
 * as stored.
 */
#include "mainwindowfixture.h"

#include "data/devicetables.h"
#include "station/station.h"

#include <QLabel>
#include <QListView>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

namespace {

// Device 1 reports (outlet 1 power on, 2 PING normal, 3 temperature normal); device 2 never
// sends, so its three icons stay undetermined.
class IconList : public Form2Fixture {
protected:
    void SetUp() override {
        boot({{1, device(1)}, {2, device(2)}});
        // ToolButton1 starts monitoring. The notification is sent only after that, so it reaches
        // device 1's icons.
        child<QToolButton>(QStringLiteral("ToolButton1"))->click();
        ASSERT_TRUE(station().monitoring());
        ASSERT_TRUE(rig.send(DatagramBuilder::notification(stationrig::fourOutletStatus(1))));
    }

    // Keys in list order, so a filter case compares both which icons remain and their order.
    QStringList listedKeys() {
        return station().icons().keys();
    }

    // Panels 12 to 15, 17 and 19 in this order: the OK, !, NG, ?, ON and OFF counters of
    // FilterCase.
    QStringList counters() {
        QStringList texts;
        for (const char *name : {"Panel12", "Panel13", "Panel14", "Panel15", "Panel17", "Panel19"})
            texts << child<QLabel>(QString::fromLatin1(name))->text();
        return texts;
    }

    QToolButton *button(const QString &name) { return child<QToolButton>(name); }

    QModelIndex iconOf(int row, int outlet) {
        const int index = station().icons().indexOfKey(IconListModel::keyOf(row, outlet));
        return index < 0 ? QModelIndex() : station().icons().index(index);
    }

    // Reads all TForm2::StatusPanelCount labels; the tests expect five.
    QStringList statusTexts() {
        QStringList texts;
        for (int i = 0; i < TForm2::StatusPanelCount; ++i)
            texts << child<QLabel>(QStringLiteral("StatusBar1Panel%1").arg(i))->text();
        return texts;
    }
};

TEST_F(IconList, FilterBarHasAllThenSevenCheckButtonsWithSeparators) {
    auto *bar = child<QToolBar>(QStringLiteral("ToolBar2"));
    QStringList layout;
    QStringList hints;
    for (QAction *action : bar->actions()) {
        if (action->isSeparator()) {
            layout << QStringLiteral("|");
            continue;
        }
        QWidget *widget = bar->widgetForAction(action);
        layout << widget->objectName();
        hints << widget->toolTip();
    }
    EXPECT_EQ(layout, (QStringList{QStringLiteral("ToolButton3"), QStringLiteral("|"), QStringLiteral("ToolButtonChk1"),
                                   QStringLiteral("ToolButtonChk2"), QStringLiteral("ToolButtonChk3"),
                                   QStringLiteral("|"), QStringLiteral("ToolButtonChk4"),
                                   QStringLiteral("ToolButtonChk5"), QStringLiteral("ToolButtonChk6"),
                                   QStringLiteral("ToolButtonChk7")}));
    EXPECT_EQ(hints, (QStringList{QStringLiteral("ALL"), QStringLiteral("アウトレット"), QStringLiteral("PING監視"),
                                  QStringLiteral("温度監視"), QStringLiteral("OK"), QStringLiteral("!"),
                                  QStringLiteral("NG"), QStringLiteral("?")}));
    // ToolButton3 ("ALL") is a plain button; only the seven check buttons keep a state.
    EXPECT_FALSE(button(QStringLiteral("ToolButton3"))->isCheckable());
    for (int i = 1; i <= 7; ++i) {
        QToolButton *check = button(QStringLiteral("ToolButtonChk%1").arg(i));
        EXPECT_TRUE(check->isCheckable());
        EXPECT_TRUE(check->isChecked());
        EXPECT_FALSE(check->icon().isNull());
    }
}

struct FilterCase {
    const char *name;
    // Listed buttons are clicked up, so they hide their kind or state. All others stay down.
    QList<int> raised; // check buttons clicked up, 1..7
    QStringList keys;
    QStringList counters; // OK, !, NG, ?, ON, OFF
};

TEST_F(IconList, FilterButtonsRebuildTheListAndTheCounters) {
    const QString d1o1 = IconListModel::keyOf(1, 1), d1o2 = IconListModel::keyOf(1, 2), d1o3 = IconListModel::keyOf(1, 3);
    const QString d2o1 = IconListModel::keyOf(2, 1), d2o2 = IconListModel::keyOf(2, 2), d2o3 = IconListModel::keyOf(2, 3);
    // With all buttons down, the counters read 2 OK (d1o2 PING and d1o3 temperature), 3 ? (device
    // 2) and 1 ON (d1o1). Raising OK (4) removes d1o2 and d1o3 and leaves OK at 0. Raising ? (7)
    // removes all of device 2.
    const QList<FilterCase> cases{
        {"all down", {}, {d1o1, d1o2, d1o3, d2o1, d2o2, d2o3},
         {QStringLiteral("2"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("3"), QStringLiteral("1"),
          QStringLiteral("0")}},
        {"OK up: the power outlet that is on still shows", {4}, {d1o1, d2o1, d2o2, d2o3},
         {QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("3"), QStringLiteral("1"),
          QStringLiteral("0")}},
        {"outlets up", {1}, {d1o2, d1o3, d2o2, d2o3},
         {QStringLiteral("2"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("2"), QStringLiteral("0"),
          QStringLiteral("0")}},
        {"? up: undetermined icons of every kind go", {7}, {d1o1, d1o2, d1o3},
         {QStringLiteral("2"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("1"),
          QStringLiteral("0")}},
        {"PING and temperature up", {2, 3}, {d1o1, d2o1},
         {QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("1"),
          QStringLiteral("0")}},
    };
    for (const FilterCase &c : cases) {
        SCOPED_TRACE(c.name);
        // ALL puts every check button down again, so each case starts from the full list and not
        // from the previous case.
        button(QStringLiteral("ToolButton3"))->click();
        for (int raised : c.raised)
            button(QStringLiteral("ToolButtonChk%1").arg(raised))->click();
        EXPECT_EQ(listedKeys(), c.keys);
        EXPECT_EQ(counters(), c.counters);
        for (int i = 1; i <= 7; ++i) {
            const bool down = !c.raised.contains(i);
            EXPECT_EQ(button(QStringLiteral("ToolButtonChk%1").arg(i))->isChecked(), down) << i;
            // Index i - 1 of iconMask mirrors check button i.
            EXPECT_EQ(station().settings().iconMask[i - 1], down) << i;
        }
    }
    // A final ALL restores all six icons.
    button(QStringLiteral("ToolButton3"))->click();
    EXPECT_EQ(listedKeys().size(), 6);
}

TEST_F(IconList, SelectingAnIconFillsTheStatusBarAndDeselectingEmptiesIt) {
    QListView *view = form->iconListPanel()->iconView();
    // The five panels for device 1 outlet 2 are address, device, group, PING state and update
    // time, each with its leading space.
    view->setCurrentIndex(iconOf(1, 2));
    EXPECT_EQ(statusTexts(), (QStringList{QStringLiteral(" 127.0.0.1"), QStringLiteral(" ID001 機器1"),
                                          QStringLiteral(" G001 グループ1"), QStringLiteral(" PING 正常"),
                                          QStringLiteral("更新時間 2024/01/01 12:00:00")}));
    view->setCurrentIndex(QModelIndex());
    // Deselecting leaves five empty strings.
    EXPECT_EQ(statusTexts(), QStringList(5));

    auto *bar = child<QStatusBar>(QStringLiteral("StatusBar1"));
    EXPECT_EQ(child<QLabel>(QStringLiteral("StatusBar1Panel0"))->width(), 100);
    EXPECT_EQ(child<QLabel>(QStringLiteral("StatusBar1Panel0"))->alignment(), Qt::AlignCenter);
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(child<QLabel>(QStringLiteral("StatusBar1Panel%1").arg(i))->width(), 120);
    EXPECT_EQ(bar->findChildren<QLabel *>(QRegularExpression(QStringLiteral("^StatusBar1Panel"))).size(), 5);
}

TEST_F(IconList, DoubleClickOnAnIconResetsAndAsksForTheOutletWindow) {
    // The form is shown so visualRect gives a real position to click.
    form->show();
    QListView *view = form->iconListPanel()->iconView();
    QSignalSpy reset(&station(), &Station::dialogsCloseRequested);
    QSignalSpy outlet(form.get(), &TForm2::outletWindowRequested);
    const QModelIndex icon = iconOf(1, 2);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(icon).center());

    EXPECT_GE(reset.count(), 1);
    ASSERT_EQ(outlet.count(), 1);
    const auto request = outlet[0][0].value<OutletRequest>();
    EXPECT_EQ(request.row, 1);
    EXPECT_EQ(request.outlet, 2);
    EXPECT_EQ(request.image, 0);
    // The second argument is 0 for a double-click. Popping the context menu sends 1 instead.
    EXPECT_EQ(outlet[0][1].toInt(), 0);
    // The start button follows the stop button again: monitoring runs.
    EXPECT_FALSE(child<QToolButton>(QStringLiteral("ToolButton1"))->isEnabled());
}

TEST_F(IconList, HistoryOfTheMenuAsksForTheFocusedOutlet) {
    QSignalSpy history(form.get(), &TForm2::historyRequested);
    form->iconListPanel()->iconView()->setCurrentIndex(iconOf(2, 3));
    // Popping the menu binds its items to the focused icon, device 2 outlet 3, before SN8 is
    // triggered.
    form->iconListPanel()->PopupMenu2Popup();
    QAction *item = iconMenuItem(QStringLiteral("SN8"));
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history[0][0].toInt(), 2);
    EXPECT_EQ(history[0][1].toInt(), 3);
}

TEST_F(IconList, ContextMenuCopiesTheOutletWindowsButtons) {
    QStringList captions;
    for (QAction *action : form->iconListPanel()->popupMenu()->actions())
        captions << (action->isSeparator() ? QStringLiteral("-") : action->objectName() + QLatin1Char(' ') + action->text());
    EXPECT_EQ(captions, (QStringList{QStringLiteral("SN1 詳細(&S)"), QStringLiteral("SN2 接続(&C)"),
                                     QStringLiteral("SN3 編集(&E)"), QStringLiteral("SN5 確認..."),
                                     QStringLiteral("SN6 確認取消"), QStringLiteral("SN7 メンテナンス予定..."),
                                     QStringLiteral("SN8 履歴..."), QStringLiteral("-"),
                                     QStringLiteral("SNPowerOn ON"), QStringLiteral("SNPowerOff OFF"),
                                     QStringLiteral("SNPowerReboot REBOOT"), QStringLiteral("-"),
                                     QStringLiteral("SN4 閉じる(&X)")}));

    // Device 2's connection cell is rewritten for the "silent device without connection" case,
    // where SN1 and SN2 turn disabled.
    station().tables().StringGrid1.setCell(DeviceColumn::ConnectSetting, 2, QStringLiteral("なし,,80,,23,0,0"));
    struct Case {
        const char *name;
        int row;
        bool stopped;
        QList<bool> enabled; // SN1..SN4
    };
    // SN3 is enabled only once monitoring is stopped. SN4 stays enabled in every case.
    const QList<Case> cases{
        {"reporting device while monitoring", 1, false, {true, true, false, true}},
        {"silent device without connection", 2, false, {false, false, false, true}},
        {"reporting device, monitoring stopped", 1, true, {true, true, true, true}},
    };
    QSignalSpy outlet(form.get(), &TForm2::outletWindowRequested);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // ToolButton2 stops monitoring, and it stays stopped; only the last case needs it.
        if (c.stopped)
            child<QToolButton>(QStringLiteral("ToolButton2"))->click();
        form->iconListPanel()->iconView()->setCurrentIndex(iconOf(c.row, 1));
        form->iconListPanel()->PopupMenu2Popup();
        QList<bool> enabled;
        for (const char *name : {"SN1", "SN2", "SN3", "SN4"})
            enabled << iconMenuItem(QString::fromLatin1(name))->isEnabled();
        EXPECT_EQ(enabled, c.enabled);
        // Popping the menu alone emits outletWindowRequested with 1 and the focused row and outlet
        // 1.
        ASSERT_FALSE(outlet.isEmpty());
        EXPECT_EQ(outlet.last()[1].toInt(), 1);
        const auto request = outlet.last()[0].value<OutletRequest>();
        EXPECT_EQ(request.row, c.row);
        EXPECT_EQ(request.outlet, 1);
    }

    QSignalSpy details(form.get(), &TForm2::deviceDetailsRequested);
    QSignalSpy edit(form.get(), &TForm2::registrationEditRequested);
    // After the loop, the focus is device 1 outlet 1 with monitoring stopped, so SN1 and SN3 are
    // enabled. Each emits once with row 1.
    iconMenuItem(QStringLiteral("SN1"))->trigger();
    iconMenuItem(QStringLiteral("SN3"))->trigger();
    ASSERT_EQ(details.count(), 1);
    EXPECT_EQ(details[0][0].toInt(), 1);
    ASSERT_EQ(edit.count(), 1);
    EXPECT_EQ(edit[0][0].toInt(), 1);
}

using StoredFilters = Form2Fixture;

TEST_F(StoredFilters, AreRestoredOnTheButtons) {
    // The third argument holds settings lines. MASK04=0 and MASK07=0 raise only buttons 4 and 7.
    boot({}, {}, {QStringLiteral("[ICON]"), QStringLiteral("MASK04=0"), QStringLiteral("MASK07=0")});
    for (int i = 1; i <= 7; ++i)
        EXPECT_EQ(child<QToolButton>(QStringLiteral("ToolButtonChk%1").arg(i))->isChecked(), i != 4 && i != 7) << i;
}

} // namespace

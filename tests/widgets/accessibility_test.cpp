/*
 * Checks through Qt's accessibility interfaces that the program's windows give a screen reader
 * what it needs: interactive controls named after their captions, value labels that give their
 * shown text as description and value, combo boxes labelled by their captions, and icons whose
 * names carry their state. The free helpers walk a window's accessibility tree from
 * QAccessible::queryAccessibleInterface, skip invisible nodes and the cells of item views, and
 * collect one problem string per offending node. A check passes when its list is empty, and
 * otherwise the offenders are printed. The fixture boots a station with one device, opens every
 * window under test in SetUp and hides them in TearDown. Tests that need live values first push
 * one datagram through receiveOneDatagram.
 */
#include "dialogs/detaildialog.h"
#include "dialogs/maintenanceeditdialog.h"
#include "dialogs/maintenancewindow.h"
#include "dialogs/outlethistorywindow.h"
#include "dialogs/outletwindow.h"
#include "dialogs/powerbatchwindow.h"
#include "dialogs/powerscheduleeditdialog.h"
#include "dialogs/powerschedulewindow.h"
#include "dialogs/registrationdialog.h"
#include "dialogs/temperaturechart.h"
#include "dialogs/uptimetablewindow.h"
#include "mainwindow/detailgrid.h"
#include "mainwindow/noticepanel.h"
#include "mainwindowfixture.h"
#include "presenters/powerbatchpresenter.h"
#include "presenters/powerschedulepresenter.h"
#include "shell/folderdialog.h"
#include "shell/settingsdialog.h"
#include "station/stationnotices.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QLabel>
#include <QListView>
#include <QTabBar>
#include <QToolButton>

#include <functional>

namespace {

// The text a user reads on a control, mnemonic marks taken out ("詳細(&S)" reads "詳細(S)").
QString readable(const QString &text) {
    // Every ampersand is removed, so a doubled "&&" loses both characters; because both sides of
    // each comparison pass through here, the loss is the same on each side.
    QString plain = text;
    plain.remove(QLatin1Char('&'));
    return plain;
}

// Roles a user can act on or move focus into. Only these must carry a non-blank name in
// namingProblems; static text, panes and every other role fall to default and may go unnamed.
bool isInteractive(QAccessible::Role role) {
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::ButtonMenu:
    case QAccessible::PageTab:
    case QAccessible::Tree:
    case QAccessible::List:
    case QAccessible::Table:
        return true;
    default:
        return false;
    }
}

// Every visible node of the window's accessibility tree, children before their siblings.
void walk(QAccessibleInterface *node, const std::function<void(QAccessibleInterface *)> &visit, int depth = 0) {
    // A null node ends the branch, which also covers a child() that gives nothing back. The depth
    // cap of 40 bounds the recursion, and an invisible node is skipped together with its whole
    // subtree.
    if (!node || depth > 40 || node->state().invisible)
        return;
    // The node is visited before any of its children, so findByName keeps the first match in this
    // order.
    visit(node);
    // Item views expose their cells as children; their names are the data, not captions.
    if (node->role() == QAccessible::Tree || node->role() == QAccessible::List || node->role() == QAccessible::Table)
        return;
    for (int i = 0; i < node->childCount(); ++i)
        walk(node->child(i), visit, depth + 1);
}

// Interactive controls without a name, and buttons, boxes and tabs whose name is not their caption.
QStringList namingProblems(QWidget *window) {
    // Each problem line starts with an id made from the object name and class name, or from the
    // numeric role when the node has no QObject, so a failing EXPECT_EQ shows which control to
    // change.
    QStringList problems;
    walk(QAccessible::queryAccessibleInterface(window), [&problems](QAccessibleInterface *node) {
        const QString name = node->text(QAccessible::Name);
        QObject *object = node->object();
        const QString id = object ? object->objectName() + QStringLiteral(" (") +
                                        QString::fromLatin1(object->metaObject()->className()) + QLatin1Char(')')
                                  : QStringLiteral("role %1").arg(int(node->role()));
        // A blank or whitespace-only name on an interactive role is reported once, and the caption
        // check below is skipped for that node.
        if (isInteractive(node->role()) && name.trimmed().isEmpty()) {
            problems << id + QStringLiteral(": no name");
            return;
        }
        // For any QAbstractButton with a caption, the name must match the caption once mnemonic
        // marks are dropped: caption "閉じる(&X)" and name "閉じる(X)" pass. Buttons with empty text are
        // not checked here.
        if (auto *button = qobject_cast<QAbstractButton *>(object);
            button && !button->text().isEmpty() && readable(name) != readable(button->text()))
            problems << id + QStringLiteral(": name ") + name + QStringLiteral(" but caption ") + button->text();
    });
    return problems;
}

// Labels named after a caption that do not give the text they show as their description: a
// screen reader would read the caption and never the value.
QStringList hiddenValues(QWidget *window) {
    QStringList problems;
    walk(QAccessible::queryAccessibleInterface(window), [&problems](QAccessibleInterface *node) {
        // Only QLabel nodes count. An empty label is skipped, and so is a label whose name already
        // equals its shown text, since reading the name reads the value.
        auto *label = qobject_cast<QLabel *>(node->object());
        if (!label || label->text().isEmpty() || readable(node->text(QAccessible::Name)) == readable(label->text()))
            return;
        // The description must equal the raw label text exactly, ampersands included.
        if (node->text(QAccessible::Description) != label->text())
            problems << label->objectName() + QStringLiteral(" shows ") + label->text() +
                            QStringLiteral(" but describes ") + node->text(QAccessible::Description);
    });
    return problems;
}

// Combo boxes whose caption is not their label on the bus: a screen reader names a combo box by
// its value ("REBOOT, combo box") and reads the caption only through that relation.
QStringList unlabelledComboBoxes(QWidget *window) {
    QStringList problems;
    walk(QAccessible::queryAccessibleInterface(window), [&problems](QAccessibleInterface *node) {
        // The widget cast only guards the accessibleName call; the role test decides which nodes
        // are checked.
        auto *combo = qobject_cast<QWidget *>(node->object());
        if (node->role() != QAccessible::ComboBox || !combo)
            return;
        QStringList labels;
        // The names of every node in the Label relation are gathered with mnemonics removed, while
        // the combo box's own accessibleName is compared as it stands.
        for (const auto &[label, relation] : node->relations(QAccessible::Label))
            labels << readable(label->text(QAccessible::Name));
        if (!labels.contains(combo->accessibleName()))
            problems << combo->objectName() + QStringLiteral(" named ") + combo->accessibleName() +
                            QStringLiteral(" labelled by [") + labels.join(QLatin1Char(',')) + QLatin1Char(']');
    });
    return problems;
}

// The first visible node with that role and name.
QAccessibleInterface *findByName(QWidget *window, QAccessible::Role role, const QString &name) {
    // The node's name has its mnemonics removed but the given name does not, so callers pass the
    // readable form, such as "接続(C)". Once found is set, later nodes are ignored. Null means no
    // visible match; cells inside a list, tree or table are never searched.
    QAccessibleInterface *found = nullptr;
    walk(QAccessible::queryAccessibleInterface(window), [&](QAccessibleInterface *node) {
        if (!found && node->role() == role && readable(node->text(QAccessible::Name)) == name)
            found = node;
    });
    return found;
}

// Windows the fixture builds are owned through unique_ptr. maintenance, maintenanceEditor, uptime
// and powerEditor are raw pointers looked up after the window that opens them is shown.
class AccessibilityTest : public Form2Fixture {
protected:
    void SetUp() override {
        stationrig::DeviceConfigLines first = device(1);
        // The device name that the value panels and the chart title below expect to read back.
        first.name = QStringLiteral("テスト電源");
        boot({{1, first}}, {QStringLiteral("TEMP=1")});
        form5 = std::make_unique<TForm5>(station(), form.get());
        form6 = std::make_unique<TForm6>(station());
        form7 = std::make_unique<TForm7>(station(), station().powerEngine());
        // form9 is declared before form8, so it is built before form8 takes it and destroyed after
        // form8.
        form8 = std::make_unique<TForm8>(station(), form9);
        form11 = std::make_unique<TForm11>(station());
        form->setDetailGrid(new DetailGrid(station()));
        form->show();
        // Opens registration 1 so the registration window's fields and page control are filled for
        // the naming checks.
        form5->editRegistration(1);
        form7->listicondata(OutletRequest{1, 1, 7}, 0);
        form8->show();
        maintenance = form->showMaintenanceWindow();
        // The maintenance editor exists only once addWindow opens it, so it is looked up among the
        // list window's children afterwards.
        maintenance->addWindow();
        maintenanceEditor = maintenance->findChild<MaintenanceEditDialog *>();
        // The uptime table is reached as a user reaches it: select group G001 in the tree, open
        // the tree's popup menu and trigger its uptime item, then find the window under the main
        // form.
        treeView()->setCurrentIndex(node(QStringLiteral("G001")));
        form->treePane()->PopupMenu1Popup();
        treeMenuItem(QStringLiteral("PopBtnUptime"))->trigger();
        uptime = form->findChild<UptimeTableWindow *>();
        // Each presenter is built before the window that takes it by reference, and is declared
        // before that window, so the window is destroyed first.
        powerBatchPresenter = std::make_unique<PowerBatchPresenter>(station().powerEngine());
        powerBatch = std::make_unique<PowerBatchWindow>(*powerBatchPresenter, form.get());
        powerBatch->show();
        powerPresenter = std::make_unique<PowerSchedulePresenter>(station().powerSchedule(), station().directory(),
                                                                  station().tree(), station().clock());
        powerSchedule = std::make_unique<PowerScheduleListWindow>(*powerPresenter);
        powerSchedule->showList();
        // addEntry opens the schedule edit dialog, which is then found among the list window's
        // children.
        powerSchedule->addEntry();
        powerEditor = powerSchedule->findChild<PowerScheduleEditDialog *>();
    }
    void TearDown() override {
        // Hides every window SetUp opened; the main form is not in this list.
        for (QWidget *window : std::initializer_list<QWidget *>{form5.get(), form6.get(), form7.get(), form8.get(),
                                                                form11.get(), maintenanceEditor, maintenance, uptime,
                                                                powerBatch.get(), powerEditor, powerSchedule.get()})
            window->hide();
    }

    QList<QWidget *> windows() const {
        // The list every whole-window check runs over: the main form first, then each window SetUp
        // opened.
        return {form.get(),  form5.get(),       form6.get(), form7.get(),      form8.get(),         form11.get(),
                maintenance, maintenanceEditor, uptime,      powerBatch.get(), powerSchedule.get(), powerEditor};
    }

    // Monitoring on and one datagram of device 1 over the real reception road: outlet 1 power
    // on, outlet 2 PING normal, outlet 3 temperature normal at 24.5 degrees.
    void receiveOneDatagram() {
        // Clicking ToolButton1 starts monitoring. An ASSERT here leaves only this helper on
        // failure, and the calling test goes on.
        child<QToolButton>(QStringLiteral("ToolButton1"))->click();
        ASSERT_TRUE(station().monitoring());
        ASSERT_TRUE(rig.send(DatagramBuilder::notification(stationrig::fourOutletStatus(1))));
    }

    // Found by object name on every call; null when the main form has no such child.
    QListView *iconView() { return form->findChild<QListView *>(QStringLiteral("ListView1")); }

    // What the bus gives as the name of the icon in that place of the list.
    QString iconName(int index) {
        // Each step falls back to null, so a missing interface, a view without a table interface
        // or a row out of range gives "(no cell)" and the EXPECT shows that text. Cells are
        // addressed as (index, 0), reading the icon list as one column.
        QAccessibleInterface *list = QAccessible::queryAccessibleInterface(iconView());
        QAccessibleTableInterface *table = list ? list->tableInterface() : nullptr;
        QAccessibleInterface *cell = table ? table->cellAt(index, 0) : nullptr;
        return cell ? cell->text(QAccessible::Name) : QStringLiteral("(no cell)");
    }

    std::unique_ptr<TForm5> form5;
    std::unique_ptr<TForm6> form6;
    std::unique_ptr<TForm7> form7;
    TForm9 form9;
    std::unique_ptr<TForm8> form8;
    std::unique_ptr<TForm11> form11;
    // Not owned through the fixture's smart pointers; obtained from the windows that open them.
    MaintenanceListWindow *maintenance = nullptr;
    MaintenanceEditDialog *maintenanceEditor = nullptr;
    UptimeTableWindow *uptime = nullptr;
    std::unique_ptr<PowerBatchPresenter> powerBatchPresenter;
    std::unique_ptr<PowerBatchWindow> powerBatch;
    std::unique_ptr<PowerSchedulePresenter> powerPresenter;
    std::unique_ptr<PowerScheduleListWindow> powerSchedule;
    PowerScheduleEditDialog *powerEditor = nullptr;
};

TEST_F(AccessibilityTest, EveryInteractiveControlOfEveryWindowIsNamedAfterItsCaption) {
    // The window's object name is streamed into each failure so it says which window broke.
    for (QWidget *window : windows())
        EXPECT_EQ(namingProblems(window), QStringList()) << window->objectName().toStdString();
}

// The windows whose combo boxes have a caption beside them (操作, 対象機器, 期間...).
TEST_F(AccessibilityTest, EveryCaptionedComboBoxIsLabelledByItsCaption) {
    // Built here because only this test uses the history window; showOutlet(1, 1) fills it before
    // its combo boxes are checked.
    OutletHistoryWindow history(station().settings());
    history.showOutlet(1, 1);
    for (QWidget *window : QList<QWidget *>{powerEditor, maintenanceEditor, &history})
        EXPECT_EQ(unlabelledComboBoxes(window), QStringList()) << window->objectName().toStdString();
    // Cancelled and hidden before the local window is destroyed at the end of the test.
    history.presenter().cancel();
    history.hide();
}

TEST_F(AccessibilityTest, NoWindowShowsAValueTheBusDoesNotGive) {
    // Fills the windows with live values first: one datagram, the device window, the chart and a
    // selected icon. hiddenValues skips empty labels, so panels left blank at boot would otherwise
    // never be checked.
    receiveOneDatagram();
    form6->showDevice(1);
    form11->showChart(QStringLiteral("ID001 テスト電源"));
    iconView()->setCurrentIndex(station().icons().index(0));
    for (QWidget *window : windows())
        EXPECT_EQ(hiddenValues(window), QStringList()) << window->objectName().toStdString();
}

TEST_F(AccessibilityTest, ValuePanelsGiveTheirValueUnderTheirCaption) {
    receiveOneDatagram();
    form6->showDevice(1);
    // Reloads the outlet window after the datagram, so its panels hold the received state that the
    // cases expect.
    form7->listicondata(OutletRequest{1, 1, 7}, 0);
    form11->showChart(QStringLiteral("ID001 テスト電源"));
    iconView()->setCurrentIndex(station().icons().index(0));
    struct Case {
        QWidget *window;
        const char *panel;
        QString caption;
        QString value;
    };
    // Each case names a QLabel by object name. Its accessible name must be the caption shown
    // beside it, and both Description and Value must be the shown text, spaces included, such as
    // the status bar's leading space. Two panels share one caption when they sit under one
    // heading, as Panel4 and Panel6 do.
    const QList<Case> cases{
        {form6.get(), "NamePanel", QStringLiteral("機器名称"), QStringLiteral("テスト電源")},
        {form6.get(), "MacAddrPanel", QStringLiteral("MACアドレス"), macOf(1)},
        {form7.get(), "Panel1", QStringLiteral("アウトレット名称"), QStringLiteral("Outlet1")},
        {form7.get(), "Panel2", QStringLiteral("機器名称"), QStringLiteral("テスト電源")},
        {form7.get(), "Panel4", QStringLiteral("登録ID/アウトレットNo"), QStringLiteral("ID0001")},
        {form7.get(), "Panel6", QStringLiteral("登録ID/アウトレットNo"), QStringLiteral("1")},
        {form7.get(), "Panel0", QStringLiteral("更新日時"), QStringLiteral("2024/01/01 12:00:00")},
        {form7.get(), "Panel7", QStringLiteral("IPアドレス"), QStringLiteral("127.0.0.1")},
        {form7.get(), "Panel3", QStringLiteral("状態"), QStringLiteral("電源 ON")},
        {form11.get(), "Label1", QStringLiteral("最新の温度"), QStringLiteral("2024/01/01 12:00:00  24.5℃ ")},
        {form.get(), "Panel12", QStringLiteral("OK"), QStringLiteral("2")},
        {form.get(), "Panel17", QStringLiteral("ON"), QStringLiteral("1")},
        {form.get(), "Panel19", QStringLiteral("OFF"), QStringLiteral("0")},
        {form.get(), "RefTimePanel", QStringLiteral("更新時刻"), QStringLiteral("2024/01/01 12:00:00")},
        {form.get(), "StatusBar1Panel1", QStringLiteral("機器名称"), QStringLiteral(" ID001 テスト電源")},
        {form.get(), "StatusBar1Panel3", QStringLiteral("状態"), QStringLiteral(" 電源ON")},
    };
    for (const Case &c : cases) {
        const QString where = c.window->objectName() + QLatin1Char('.') + QString::fromLatin1(c.panel);
        auto *panel = c.window->findChild<QLabel *>(QString::fromLatin1(c.panel));
        // An ASSERT inside the loop ends the whole test at the first missing panel or interface,
        // so later cases are not reported.
        ASSERT_NE(panel, nullptr) << where.toStdString();
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(panel);
        ASSERT_NE(node, nullptr) << where.toStdString();
        EXPECT_EQ(node->role(), QAccessible::StaticText) << where.toStdString();
        EXPECT_EQ(node->text(QAccessible::Name), c.caption) << where.toStdString();
        EXPECT_EQ(node->text(QAccessible::Description), c.value) << where.toStdString();
        EXPECT_EQ(node->text(QAccessible::Value), c.value) << where.toStdString();
    }
}

TEST_F(AccessibilityTest, AnIconsNameCarriesItsState) {
    receiveOneDatagram();
    // The first two names come from the datagram: the outlet name followed by its state.
    EXPECT_EQ(iconName(0), QStringLiteral("Outlet1 電源 ON"));
    EXPECT_EQ(iconName(1), QStringLiteral("Outlet2 PING 正常"));
    const QList<std::pair<int, QString>> states{
        {6, QStringLiteral("Outlet1 電源 OFF")}, {2, QStringLiteral("Outlet1 PING 異常")},
        {8, QStringLiteral("Outlet1 TimeOut")},  {9, QStringLiteral("Outlet1 不明")},
        {99, QStringLiteral("Outlet1")}, // no picture, no state
    };
    // setImage changes icon 0's picture and its name must follow, per the table above; 99 has no
    // picture, so the name is the outlet name alone.
    for (const auto &[image, name] : states) {
        station().icons().setImage(0, image);
        EXPECT_EQ(iconName(0), name) << image;
    }
}

TEST_F(AccessibilityTest, EveryTabCarriesOnlyNamedControls) {
    const QList<std::pair<QWidget *, QString>> pageControls{{form5.get(), QStringLiteral("PageControl1")},
                                                            {form.get(), QStringLiteral("PageControl2")}};
    for (const auto &[window, name] : pageControls) {
        auto *tabs = window->findChild<QTabWidget *>(name);
        ASSERT_NE(tabs, nullptr);
        for (int i = 0; i < tabs->count(); ++i) {
            // Each page is made current before the check, because walk skips invisible nodes and
            // controls on hidden pages would otherwise never be examined.
            tabs->setCurrentIndex(i);
            EXPECT_EQ(namingProblems(window), QStringList()) << tabs->tabText(i).toStdString();
        }
    }
}

// The notice strip, once a problem shows in it: its button named after its caption, its list
// named, and each notice read whole, line breaks and all.
TEST_F(AccessibilityTest, TheNoticeStripReadsItsNotices) {
    const QString text = QStringLiteral("zotowl.dat を最後まで読めません。\n読み込めた分で起動します。");
    // tell() must make the notice panel visible; the ASSERT stops the test if it does not.
    station().notices().tell(text);
    ASSERT_TRUE(form->noticePanel()->isVisible());

    EXPECT_EQ(namingProblems(form.get()), QStringList());
    EXPECT_EQ(hiddenValues(form.get()), QStringList());
    EXPECT_NE(findByName(form.get(), QAccessible::PushButton, QStringLiteral("閉じる")), nullptr);
    // The list is reached through the interface directly, because walk never enters a list's
    // cells.
    QAccessibleInterface *list = findByName(form.get(), QAccessible::List, QStringLiteral("お知らせ一覧"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->childCount(), 1);
    // The single cell's name is the time stamp, a space and the whole text, its line break
    // included.
    EXPECT_EQ(list->child(0)->text(QAccessible::Name), QStringLiteral("2024/01/01 12:00:00 ") + text);
}

TEST_F(AccessibilityTest, ControlsCanBeFoundByTheirCaptions) {
    struct Case {
        QWidget *window;
        QAccessible::Role role;
        QString name;
    };
    // Each caption is searched with the role it must have, so a caption on the wrong kind of
    // control fails. The main form carries "アイコン表示" twice, once as a tab and once as the list
    // view, and both must be found.
    const QList<Case> cases{
        {form5.get(), QAccessible::PushButton, QStringLiteral("登録")},
        {form5.get(), QAccessible::PushButton, QStringLiteral("キャンセル")},
        {form5.get(), QAccessible::PushButton, QStringLiteral("CLS")},
        {form5.get(), QAccessible::EditableText, QStringLiteral("機器名称")},
        {form5.get(), QAccessible::PageTab, QStringLiteral("通知機能")},
        {form7.get(), QAccessible::PushButton, QStringLiteral("OFF")},
        {form7.get(), QAccessible::PushButton, QStringLiteral("接続(C)")},
        {form7.get(), QAccessible::PushButton, QStringLiteral("閉じる(X)")},
        {form.get(), QAccessible::PushButton, QStringLiteral("監視開始")},
        {form.get(), QAccessible::PushButton, QStringLiteral("設定")},
        {form.get(), QAccessible::PageTab, QStringLiteral("アイコン表示")},
        {form.get(), QAccessible::Tree, QStringLiteral("機器一覧")},
        {form.get(), QAccessible::List, QStringLiteral("アイコン表示")},
        {form.get(), QAccessible::StaticText, QStringLiteral("OK")},
        {form.get(), QAccessible::StaticText, QStringLiteral("現在時刻")},
        {form.get(), QAccessible::Table, QStringLiteral("機器詳細")},
        {uptime, QAccessible::Table, QStringLiteral("稼働率")},
        {uptime, QAccessible::Table, QStringLiteral("合計")},
        {uptime, QAccessible::PushButton, QStringLiteral("CSV出力...")},
    };
    for (const Case &c : cases)
        EXPECT_NE(findByName(c.window, c.role, c.name), nullptr) << c.name.toStdString();
}

} // namespace

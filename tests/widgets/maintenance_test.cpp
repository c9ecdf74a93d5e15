// Maintenance windows through the real windows: the icon menu opens "メンテナンス予定", whose
// buttons add, edit and delete entries through the editor; the tree's menu opens the editor for
// the chosen device or group; the editor refuses what the schedule refuses and stays open.

#include "dialogs/maintenanceeditdialog.h"
#include "dialogs/maintenancewindow.h"
#include "mainwindowfixture.h"
#include "models/iconlistmodel.h"
#include "station/acknowledgements.h"
#include "station/maintenanceschedule.h"
#include "station/station.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimeEdit>

namespace {

// Each test starts from two registered devices in rows 1 and 2. The helpers reach the list window,
// its editor and their widgets by object name. They read results back from the window's table, the
// schedule file and station().maintenance().
class MaintenanceWindows : public Form2Fixture {
protected:
    // Rows 1 and 2 matter later. The tree node ID002 and isInMaintenance(2, …) both refer to the
    // second device.
    void SetUp() override { boot({{1, device(1)}, {2, device(2)}}); }

    // The window as the icon menu opens it.
    MaintenanceListWindow *openFromIconMenu() {
        // "SN7" is the icon menu item captioned "メンテナンス予定..." in the context-menu test. The window
        // it opens is a child of form, so findChild finds it. A failed expectation still returns
        // the pointer, which may be null, so callers assert before use.
        iconMenuItem(QStringLiteral("SN7"))->trigger();
        auto *window = form->findChild<MaintenanceListWindow *>();
        EXPECT_TRUE(window && window->isVisible());
        return window;
    }

    // Returns null when no editor is a child of the window, and the last one found otherwise.
    // Several can exist at once: the tree menu's editor and Add's editor in the same window.
    static MaintenanceEditDialog *editorOver(QWidget *window) {
        const QList<MaintenanceEditDialog *> editors = window->findChildren<MaintenanceEditDialog *>();
        return editors.isEmpty() ? nullptr : editors.last();
    }

    // A missing widget records a non-fatal failure that names it and returns null.
    template <typename T> static T *in(QWidget *window, const char *name) {
        T *found = window->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // Gathers every column of one row so a whole row compares in a single EXPECT_EQ. Every cell of
    // that row must have an item.
    static QStringList tableLine(QTableWidget *table, int line) {
        QStringList texts;
        for (int column = 0; column < table->columnCount(); ++column)
            texts << table->item(line, column)->text();
        return texts;
    }

    // The stored schedule as lines of zotowl.inc. This shows what add, edit and delete actually
    // wrote.
    QStringList fileLines() const { return rig.fileLines(QStringLiteral("zotowl.inc")); }

    // Looks the icon up by its key. The result is an invalid index when that outlet has no icon in
    // the list.
    QModelIndex iconOf(int row, int outlet) {
        const int index = station().icons().indexOfKey(IconListModel::keyOf(row, outlet));
        return index < 0 ? QModelIndex() : station().icons().index(index);
    }

    // What the editor of "追加..." offers: the checked scope, the device row, the outlet and the group.
    static QString offeredScope(MaintenanceEditDialog *editor) {
        // The radios are tested in the order outlet, then group, with device as the fallback. For
        // example, device 2 outlet 3 gives "outlet 2 3 G001", and the group box is read whatever
        // the scope.
        const QString scope = in<QRadioButton>(editor, "OutletScope")->isChecked()  ? QStringLiteral("outlet")
                              : in<QRadioButton>(editor, "GroupScope")->isChecked() ? QStringLiteral("group")
                                                                                    : QStringLiteral("device");
        return QStringLiteral("%1 %2 %3 %4")
            .arg(scope)
            .arg(in<QComboBox>(editor, "DeviceBox")->currentData().toInt())
            .arg(in<QSpinBox>(editor, "OutletBox")->value())
            .arg(in<QComboBox>(editor, "GroupBox")->currentData().toString());
    }
};

TEST_F(MaintenanceWindows, TheWindowAddsEditsAndDeletesAnEntry) {
    MaintenanceListWindow *window = openFromIconMenu();
    ASSERT_NE(window, nullptr);
    QTableWidget *table = window->table();
    // With no entry and nothing selected, Edit and Delete start disabled.
    EXPECT_EQ(table->rowCount(), 0);
    EXPECT_FALSE(in<QPushButton>(window, "EditButton")->isEnabled());
    EXPECT_FALSE(in<QPushButton>(window, "DeleteButton")->isEnabled());

    // Add: device 1, every Monday and Wednesday night.
    in<QPushButton>(window, "AddButton")->click();
    MaintenanceEditDialog *editor = editorOver(window);
    ASSERT_NE(editor, nullptr);
    // Day0 and Day2 show in the row as "月水". From 22:00 to 02:00 crosses midnight and is kept as
    // typed.
    in<QRadioButton>(editor, "DeviceScope")->setChecked(true);
    in<QLineEdit>(editor, "CommentEdit")->setText(QStringLiteral("定期バックアップ"));
    in<QRadioButton>(editor, "WeeklyTiming")->setChecked(true);
    in<QCheckBox>(editor, "Day0")->setChecked(true);
    in<QCheckBox>(editor, "Day2")->setChecked(true);
    in<QTimeEdit>(editor, "FromEdit")->setTime(QTime(22, 0));
    in<QTimeEdit>(editor, "ToEdit")->setTime(QTime(2, 0));
    in<QPushButton>(editor, "OkButton")->click();
    // A valid entry closes the editor without any message box.
    EXPECT_FALSE(editor->isVisible());
    EXPECT_TRUE(boxes.shown().isEmpty());

    const QString user = Acknowledgements::loginName();
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(tableLine(table, 0),
              (QStringList{QStringLiteral("予定"), QStringLiteral("ID001 機器1"),
                           QStringLiteral("毎週 月水 22:00 - 02:00"), QStringLiteral("定期バックアップ"), user}));
    // Scope D for device row 1 with outlet 0, then weekly timing W. The day field 1010000 has its
    // first and third places set for Day0 and Day2, followed by the two times, the login name and
    // the comment.
    EXPECT_EQ(fileLines(), QStringList{QStringLiteral("MNT,1,D,1,0,,W,,,1010000,22:00,02:00,") + user +
                                       QStringLiteral(",定期バックアップ")});

    // Edit: only outlet 3, from now for four hours; it opens at once.
    table->selectRow(0);
    // Selecting the row is what enables Edit. The editor then opens filled from the stored entry.
    ASSERT_TRUE(in<QPushButton>(window, "EditButton")->isEnabled());
    in<QPushButton>(window, "EditButton")->click();
    editor = editorOver(window);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(in<QLineEdit>(editor, "CommentEdit")->text(), QStringLiteral("定期バックアップ"));
    EXPECT_TRUE(in<QRadioButton>(editor, "WeeklyTiming")->isChecked());
    in<QRadioButton>(editor, "OutletScope")->setChecked(true);
    in<QSpinBox>(editor, "OutletBox")->setValue(3);
    in<QRadioButton>(editor, "ForHoursTiming")->setChecked(true);
    in<QSpinBox>(editor, "HoursBox")->setValue(4);
    in<QPushButton>(editor, "OkButton")->click();

    ASSERT_EQ(table->rowCount(), 1);
    // "From now" starts at 2024/01/01 12:00, the time the fixture's clock shows elsewhere too.
    // Four hours gives 16:00, and since now falls inside the window the state reads 実施中.
    EXPECT_EQ(tableLine(table, 0), (QStringList{QStringLiteral("実施中"), QStringLiteral("ID001 Outlet3 機器1"),
                                                QStringLiteral("2024/01/01 12:00 - 2024/01/01 16:00"),
                                                QStringLiteral("定期バックアップ"), user}));
    // Outlet scope holds back only outlet 3 of device 1; its neighbour outlet 2 runs on.
    EXPECT_TRUE(station().maintenance().isInMaintenance(1, 3));
    EXPECT_FALSE(station().maintenance().isInMaintenance(1, 2));
    // The same entry is rewritten in place, not added. It becomes scope O with outlet 3 and timing
    // 1 with both date-times, and the day field is all zeros.
    EXPECT_EQ(fileLines(), QStringList{QStringLiteral("MNT,1,O,1,3,,1,2024/01/01 12:00,2024/01/01 16:00,0000000,,,") +
                                       user + QStringLiteral(",定期バックアップ")});

    // Delete, after a yes.
    table->selectRow(0);
    // The Yes is queued before Delete is clicked, so the confirmation is answered without waiting.
    boxes.answer({MessageBox::Yes});
    in<QPushButton>(window, "DeleteButton")->click();
    EXPECT_EQ(table->rowCount(), 0);
    // Deleting the only entry leaves the file with no lines.
    EXPECT_TRUE(fileLines().isEmpty());
    EXPECT_FALSE(station().maintenance().isInMaintenance(1, 3));
}

TEST_F(MaintenanceWindows, TheEditorRefusesAnEmptyCommentAndStaysOpen) {
    MaintenanceListWindow *window = openFromIconMenu();
    ASSERT_NE(window, nullptr);
    in<QPushButton>(window, "AddButton")->click();
    MaintenanceEditDialog *editor = editorOver(window);
    ASSERT_NE(editor, nullptr);
    // A comment of spaces only is treated as empty.
    in<QLineEdit>(editor, "CommentEdit")->setText(QStringLiteral("   "));
    in<QPushButton>(editor, "OkButton")->click();

    // Exactly one warning is shown, the editor stays visible and nothing reaches the schedule or
    // the table.
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].kind, MessageBox::Warning);
    EXPECT_EQ(boxes.shown()[0].text, QStringLiteral("コメントを入力してください。"));
    EXPECT_TRUE(editor->isVisible());
    EXPECT_TRUE(station().maintenance().all().isEmpty());
    EXPECT_EQ(window->table()->rowCount(), 0);
}

TEST_F(MaintenanceWindows, AddOffersTheIconOrNodeTheWindowWasOpenedFrom) {
    // Opened from an icon's menu: the icon's own outlet, not outlet 1 of the first device.
    form->iconListPanel()->iconView()->setCurrentIndex(iconOf(2, 3));
    form->iconListPanel()->PopupMenu2Popup();
    MaintenanceListWindow *window = openFromIconMenu();
    ASSERT_NE(window, nullptr);
    in<QPushButton>(window, "AddButton")->click();
    MaintenanceEditDialog *editor = editorOver(window);
    ASSERT_NE(editor, nullptr);
    // Outlet scope with device row 2 and outlet 3. The group box shows G001 either way.
    EXPECT_EQ(offeredScope(editor), QStringLiteral("outlet 2 3 G001"));
    in<QLineEdit>(editor, "CommentEdit")->setText(QStringLiteral("交換"));
    in<QPushButton>(editor, "OkButton")->click();
    ASSERT_EQ(station().maintenance().all().size(), 1);
    EXPECT_TRUE(station().maintenance().isInMaintenance(2, 3));
    // Only the offered outlet is held back. Outlet 1 of the first device is not.
    EXPECT_FALSE(station().maintenance().isInMaintenance(1, 1));

    // Opened from the tree: "追加..." offers the node chosen there, after the first editor is gone.
    const struct {
        const char *node;
        QString offered;
    } cases[] = {
        {"ID002", QStringLiteral("device 2 1 G001")},
        {"G001", QStringLiteral("group 1 1 G001")},
    };
    for (const auto &c : cases) {
        treeView()->setCurrentIndex(node(QString::fromLatin1(c.node)));
        form->treePane()->PopupMenu1Popup();
        // The tree item opens an editor at once inside the same list window. That editor is
        // rejected before Add is pressed, so the check reads Add's own editor.
        treeMenuItem(QStringLiteral("PopBtnMaintenance"))->trigger();
        editor = editorOver(window);
        ASSERT_NE(editor, nullptr) << c.node;
        editor->reject();
        in<QPushButton>(window, "AddButton")->click();
        editor = editorOver(window);
        ASSERT_NE(editor, nullptr) << c.node;
        // Group scope still reports device row 1 and outlet 1, from the boxes it leaves untouched.
        EXPECT_EQ(offeredScope(editor), c.offered) << c.node;
        editor->reject();
    }
}

TEST_F(MaintenanceWindows, TheTreeMenuOpensTheEditorForTheChosenDeviceOrGroup) {
    const struct {
        const char *node;
        MaintenanceScope scope;
        int row;
        QString group;
        // True only for the group case. G001 holds both devices, so outlet 1 of device 1 is held
        // back too.
        bool firstDeviceHeldBack;
    } cases[] = {
        {"ID002", MaintenanceScope::Device, 2, QString(), false},
        {"G001", MaintenanceScope::Group, 0, QStringLiteral("G001"), true},
    };
    for (const auto &c : cases) {
        treeView()->setCurrentIndex(node(QString::fromLatin1(c.node)));
        form->treePane()->PopupMenu1Popup();
        QAction *item = treeMenuItem(QStringLiteral("PopBtnMaintenance"));
        // The item must be visible for device and group nodes before it is triggered.
        ASSERT_TRUE(item->isVisible()) << c.node;
        item->trigger();
        auto *window = form->findChild<MaintenanceListWindow *>();
        ASSERT_TRUE(window && window->isVisible()) << c.node;
        MaintenanceEditDialog *editor = editorOver(window);
        ASSERT_NE(editor, nullptr) << c.node;
        in<QLineEdit>(editor, "CommentEdit")->setText(QStringLiteral("移設"));
        in<QPushButton>(editor, "OkButton")->click();
        const QList<MaintenanceWindow> all = station().maintenance().all();
        ASSERT_FALSE(all.isEmpty()) << c.node;
        EXPECT_EQ(all.last().scope, c.scope) << c.node;
        // A group entry stores row 0 and the group name. A device entry stores its row and an
        // empty group.
        EXPECT_EQ(all.last().row, c.row) << c.node;
        EXPECT_EQ(all.last().group, c.group) << c.node;
        // From now for the offered two hours: the outlets are held back at once.
        EXPECT_TRUE(station().maintenance().isInMaintenance(2, 1)) << c.node;
        EXPECT_EQ(station().maintenance().isInMaintenance(1, 1), c.firstDeviceHeldBack) << c.node;
        // Removing the entry lets the next case start with no outlet held back.
        ASSERT_TRUE(station().maintenance().remove(all.last().id, QStringLiteral("taro")));
    }

    treeView()->setCurrentIndex(node(QStringLiteral("G000")));
    form->treePane()->PopupMenu1Popup();
    // On the node G000 the maintenance item is hidden.
    EXPECT_FALSE(treeMenuItem(QStringLiteral("PopBtnMaintenance"))->isVisible());
}

} // namespace

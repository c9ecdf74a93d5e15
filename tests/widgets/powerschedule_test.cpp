// Power schedules through the real windows: the top bar's "電源スケジュール" opens the list, whose
// buttons add, edit and delete entries through the editor; the editor refuses what the schedule
// refuses and stays open.

#include "dialogs/powerscheduleeditdialog.h"
#include "dialogs/powerschedulewindow.h"
#include "mainwindow/mainwindow.h"
#include "presenters/powerschedulepresenter.h"
#include "shell/splashwindow.h"
#include "shell/stationshell.h"
#include "station/acknowledgements.h"
#include "station/powerschedule.h"
#include "support/scriptedmessageboxes.h"
#include "support/stationrig.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimeEdit>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

class PowerScheduleWindows : public ::testing::Test {
protected:
    void SetUp() override {
        stationrig::DeviceConfigLines first;
        first.mac = QStringLiteral("02:A7:C4:00:00:01");
        first.name = QStringLiteral("機器1");
        // Copied from first so both devices share every other config field.
        stationrig::DeviceConfigLines second = first;
        second.mac = QStringLiteral("02:A7:C4:00:00:02");
        second.name = QStringLiteral("機器2");
        rig.writeRegistry({{1, first}, {2, second}});
        rig.boot();
        presenter = std::make_unique<PowerSchedulePresenter>(rig.station->powerSchedule(), rig.station->directory(),
                                                             rig.station->tree(), rig.station->clock());
        window = std::make_unique<PowerScheduleListWindow>(*presenter);
        window->showList();
    }

    // Editors are looked up as children of the list window, taking the last in case earlier ones
    // remain; null if none has been opened.
    PowerScheduleEditDialog *editor() const {
        const QList<PowerScheduleEditDialog *> editors = window->findChildren<PowerScheduleEditDialog *>();
        return editors.isEmpty() ? nullptr : editors.last();
    }

    // Uses EXPECT_NE because gtest's ASSERT macros can only be used in functions returning void.
    template <typename T> static T *in(QWidget *parent, const char *name) {
        T *found = parent->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // Collects the text of every column of one table line; each cell must hold an item.
    QStringList tableLine(int line) const {
        QStringList texts;
        for (int column = 0; column < window->table()->columnCount(); ++column)
            texts << window->table()->item(line, column)->text();
        return texts;
    }

    // The tests expect one line of this file per schedule entry.
    QStringList fileLines() const { return rig.fileLines(QStringLiteral("zotowl.inc")); }

    stationrig::Rig rig;
    ScriptedMessageBoxes boxes;
    std::unique_ptr<PowerSchedulePresenter> presenter;
    std::unique_ptr<PowerScheduleListWindow> window;
};

TEST_F(PowerScheduleWindows, TheListAddsEditsAndDeletesAnEntry) {
    QTableWidget *table = window->table();
    // Edit and Delete start disabled while no line is selected.
    EXPECT_EQ(table->rowCount(), 0);
    EXPECT_EQ(table->accessibleName(), QStringLiteral("電源スケジュール"));
    EXPECT_FALSE(in<QPushButton>(window.get(), "EditButton")->isEnabled());
    EXPECT_FALSE(in<QPushButton>(window.get(), "DeleteButton")->isEnabled());

    // Add: a reboot of device 2 every Monday and Wednesday at 03:00, with 30 minutes of maintenance.
    in<QPushButton>(window.get(), "AddButton")->click();
    PowerScheduleEditDialog *dialog = editor();
    ASSERT_NE(dialog, nullptr);
    in<QRadioButton>(dialog, "DeviceScope")->setChecked(true);
    auto *device = in<QComboBox>(dialog, "DeviceBox");
    // findData(2) picks the entry whose data is device number 2.
    device->setCurrentIndex(device->findData(2));
    auto *action = in<QComboBox>(dialog, "ActionBox");
    action->setCurrentIndex(action->findText(QStringLiteral("REBOOT")));
    in<QRadioButton>(dialog, "WeeklyTiming")->setChecked(true);
    // Day0 and Day2 are the first and third day boxes. The table shows them as 月水, and the file as
    // 1010000, one digit per box.
    in<QCheckBox>(dialog, "Day0")->setChecked(true);
    in<QCheckBox>(dialog, "Day2")->setChecked(true);
    in<QTimeEdit>(dialog, "TimeEdit")->setTime(QTime(3, 0));
    in<QLineEdit>(dialog, "CommentEdit")->setText(QStringLiteral("定期再起動"));
    in<QSpinBox>(dialog, "MaintenanceMinutesBox")->setValue(30);
    in<QPushButton>(dialog, "OkButton")->click();
    // Valid input closes the editor without any message box.
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(boxes.shown().isEmpty());

    const QString user = Acknowledgements::loginName();
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(tableLine(0),
              (QStringList{QStringLiteral("2024/01/03 03:00"), QStringLiteral("REBOOT"), QStringLiteral("ID002 機器2"),
                           QStringLiteral("毎週 月水 03:00"), QStringLiteral("定期再起動"), QStringLiteral("30 分")}));
    ASSERT_EQ(fileLines().size(), 1);
    // Only the line's start, up to the 30 maintenance minutes, is checked; fields after it are
    // not.
    EXPECT_TRUE(fileLines()[0].startsWith(QStringLiteral("PWS,1,D,2,0,,REBOOT,W,,1010000,03:00,30,")))
        << fileLines()[0].toStdString();

    // Edit: a one-off OFF of outlet 3 of the same device.
    table->selectRow(0);
    ASSERT_TRUE(in<QPushButton>(window.get(), "EditButton")->isEnabled());
    in<QPushButton>(window.get(), "EditButton")->click();
    dialog = editor();
    ASSERT_NE(dialog, nullptr);
    // The editor reopens filled with the saved entry: comment, weekly timing and minutes.
    EXPECT_EQ(in<QLineEdit>(dialog, "CommentEdit")->text(), QStringLiteral("定期再起動"));
    EXPECT_TRUE(in<QRadioButton>(dialog, "WeeklyTiming")->isChecked());
    EXPECT_EQ(in<QSpinBox>(dialog, "MaintenanceMinutesBox")->value(), 30);
    // Switching to outlet scope, one-off timing and 0 minutes.
    in<QRadioButton>(dialog, "OutletScope")->setChecked(true);
    in<QSpinBox>(dialog, "OutletBox")->setValue(3);
    action = in<QComboBox>(dialog, "ActionBox");
    action->setCurrentIndex(action->findText(QStringLiteral("OFF")));
    in<QRadioButton>(dialog, "OneOffTiming")->setChecked(true);
    in<QDateTimeEdit>(dialog, "AtEdit")->setDateTime(QDateTime(QDate(2024, 1, 2), QTime(22, 0)));
    in<QSpinBox>(dialog, "MaintenanceMinutesBox")->setValue(0);
    in<QPushButton>(dialog, "OkButton")->click();
    EXPECT_TRUE(boxes.shown().isEmpty());

    ASSERT_EQ(table->rowCount(), 1);
    // The target now names outlet 3, the chosen time fills both time columns, and なし stands for
    // zero maintenance minutes.
    EXPECT_EQ(tableLine(0), (QStringList{QStringLiteral("2024/01/02 22:00"), QStringLiteral("OFF"),
                                         QStringLiteral("ID002 Outlet3 機器2"), QStringLiteral("2024/01/02 22:00"),
                                         QStringLiteral("定期再起動"), QStringLiteral("なし")}));
    ASSERT_EQ(rig.station->powerSchedule().all().size(), 1);
    // The stored user is the login name, although no user field was edited.
    EXPECT_EQ(rig.station->powerSchedule().all()[0].user, user);

    // Delete, after a yes.
    table->selectRow(0);
    // Delete asks first; the scripted Yes lets it remove the entry from the table, the file and
    // the schedule.
    boxes.answer({MessageBox::Yes});
    in<QPushButton>(window.get(), "DeleteButton")->click();
    EXPECT_EQ(table->rowCount(), 0);
    EXPECT_TRUE(fileLines().isEmpty());
    EXPECT_TRUE(rig.station->powerSchedule().all().isEmpty());
}

TEST_F(PowerScheduleWindows, TheEditorOpensOnAOneOffWithNoActionAndRefusesToSaveItSo) {
    in<QPushButton>(window.get(), "AddButton")->click();
    PowerScheduleEditDialog *dialog = editor();
    ASSERT_NE(dialog, nullptr);
    // A new editor opens on one-off timing with no action chosen (index -1), and its form holds no
    // action.
    EXPECT_TRUE(in<QRadioButton>(dialog, "OneOffTiming")->isChecked());
    EXPECT_FALSE(in<QRadioButton>(dialog, "WeeklyTiming")->isChecked());
    EXPECT_EQ(in<QComboBox>(dialog, "ActionBox")->currentIndex(), -1);
    EXPECT_FALSE(dialog->form().action.has_value());

    // Accepted as offered, with only a comment: refused, the editor stays open, nothing is saved.
    in<QLineEdit>(dialog, "CommentEdit")->setText(QStringLiteral("そのまま"));
    // The refusal is a message box; the dialog stays visible and nothing is stored.
    in<QPushButton>(dialog, "OkButton")->click();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].text, QStringLiteral("操作を選んでください。"));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(rig.station->powerSchedule().all().isEmpty());

    // Once an action is picked the same one-off is taken.
    auto *action = in<QComboBox>(dialog, "ActionBox");
    action->setCurrentIndex(action->findText(QStringLiteral("ON")));
    // The same dialog now accepts. The box count stays at 1, so no second message appeared.
    in<QPushButton>(dialog, "OkButton")->click();
    EXPECT_EQ(boxes.shown().size(), 1);
    ASSERT_EQ(rig.station->powerSchedule().all().size(), 1);
    EXPECT_EQ(rig.station->powerSchedule().all()[0].action, PowerAction::On);
    EXPECT_EQ(rig.station->powerSchedule().all()[0].timing, PowerTiming::OneOff);
}

TEST_F(PowerScheduleWindows, TheEditorRefusesAnEmptyCommentAndStaysOpen) {
    in<QPushButton>(window.get(), "AddButton")->click();
    PowerScheduleEditDialog *dialog = editor();
    ASSERT_NE(dialog, nullptr);
    auto *action = in<QComboBox>(dialog, "ActionBox");
    action->setCurrentIndex(action->findText(QStringLiteral("REBOOT")));
    // A comment of spaces only is refused like an empty one.
    in<QLineEdit>(dialog, "CommentEdit")->setText(QStringLiteral("   "));
    in<QPushButton>(dialog, "OkButton")->click();

    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].kind, MessageBox::Warning);
    EXPECT_EQ(boxes.shown()[0].text, QStringLiteral("コメントを入力してください。"));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(rig.station->powerSchedule().all().isEmpty());
    EXPECT_EQ(window->table()->rowCount(), 0);
}

TEST(PowerScheduleInShell, TheTopBarButtonOpensTheList) {
    stationrig::Rig rig;
    rig.writeSettings({}, {});
    StationShell shell(BasePath(rig.base()), &rig.clock);
    shell.form1().Timer2.stop();
    // Found by object name on form2; it must also carry an accessible name.
    auto *button = shell.form2().findChild<QToolButton *>(QStringLiteral("ToolButtonPowerSchedule"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->accessibleName(), QStringLiteral("電源スケジュール"));
    EXPECT_FALSE(shell.powerScheduleWindow().isVisible());
    button->click();
    EXPECT_TRUE(shell.powerScheduleWindow().isVisible());
    EXPECT_EQ(shell.powerScheduleWindow().windowTitle(), QStringLiteral("電源スケジュール"));
}

} // namespace

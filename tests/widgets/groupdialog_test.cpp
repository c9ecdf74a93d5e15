/*
 * Tests the group dialog TForm3 over a station booted with two registered devices in G001. A shown
 * plain QWidget serves as its main window, and ScriptedMessageBoxes captures the warnings. NewMode
 * opens the dialog for a new group with the lowest free code and disables the main window until
 * the dialog closes; EditMode opens it to rename a group and leaves the main window enabled. Tests
 * confirm with BitBtn1, by mouse click or by BitBtn1Click, then check the tree's top-level texts,
 * the devices' GroupText cells, and the saved zotowl.lst and zotowl.dat files. Refused names,
 * cancel, close and a station reset must leave all of these unchanged.
 */
#include "mainwindow/groupdialog.h"

#include "data/devicetables.h"
#include "data/sjiscodec.h"
#include "models/grouptreemodel.h"
#include "support/scriptedmessageboxes.h"
#include "support/stationrig.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItem>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The top-level texts include the device count suffix, such as " (2)".
QStringList topLevelTexts(const GroupTreeModel &tree) {
    QStringList texts;
    for (int r = 0; r < tree.rowCount(); ++r)
        texts.append(tree.index(r, 0).data().toString());
    return texts;
}

// Types the text one character at a time, as key presses carrying the character.
void typeText(QWidget *widget, const QString &text) {
    // Each character goes in as its own key press and release carrying only text, so the byte
    // limit is applied as keys arrive and not through setText. sendEvent delivers each event at
    // once.
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(widget, &release);
    }
}

class Form3Test : public ::testing::Test {
protected:
    Form3Test() {
        stationrig::DeviceConfigLines first;
        first.mac = QStringLiteral("00:0C:06:00:00:01");
        stationrig::DeviceConfigLines second = first;
        second.mac = QStringLiteral("00:0C:06:00:00:02");
        rig.writeRegistry({{1, first}, {2, second}});
        rig.boot();
        // The main window is shown before the dialog is built as its child, so its isEnabled state
        // is meaningful.
        mainWindow.show();
        dialog = std::make_unique<TForm3>(station(), &mainWindow);
    }

    Station &station() { return *rig.station; }
    GroupTreeModel &tree() { return station().tree(); }
    QLineEdit *edit1() { return form().findChild<QLineEdit *>(QStringLiteral("Edit1")); }
    QPushButton *button(const char *name) { return form().findChild<QPushButton *>(QString::fromLatin1(name)); }
    QStringList groupFile() const { return rig.fileLines(QStringLiteral("zotowl.lst")); }
    QString groupTextOf(int row) { return station().tables().StringGrid1.cell(DeviceColumn::GroupText, row); }

    stationrig::Rig rig;
    QWidget mainWindow;
    ScriptedMessageBoxes boxes;
    std::unique_ptr<TForm3> dialog;
    TForm3 &form() { return *dialog; }
};

TEST_F(Form3Test, IsBuiltHiddenWithItsControls) {
    EXPECT_FALSE(form().isVisible());
    EXPECT_EQ(form().windowTitle(), QStringLiteral("グループ登録"));
    EXPECT_EQ(form().objectName(), QStringLiteral("Form3"));
    ASSERT_NE(edit1(), nullptr);
    EXPECT_EQ(edit1()->size(), QSize(177, 20));
    EXPECT_EQ(form().findChild<QLabel *>(QStringLiteral("Label1"))->text(), QStringLiteral("グループ名(&G)"));
    EXPECT_EQ(button("BitBtn2")->text(), QStringLiteral("キャンセル"));
    EXPECT_EQ(form().findChild<QWidget *>(QStringLiteral("Panel1"))->size(), TForm3::ClientSize);
}

TEST_F(Form3Test, NewGroupTakesTheLowestFreeCode) {
    const struct {
        QStringList existing; // groups besides G001 and G000
        QString offered;
        QString created;
    } cases[] = {
        {{}, QStringLiteral("グループ2"), QStringLiteral("G002 グループ2")},
        {{QStringLiteral("G003 倉庫")}, QStringLiteral("グループ2"), QStringLiteral("G002 グループ2")},
        {{QStringLiteral("G002 本社"), QStringLiteral("G003 倉庫")}, QStringLiteral("グループ4"),
         QStringLiteral("G004 グループ4")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.created.toStdString());
        // Each case starts from G001 and G000 only; rows between them are removed from row 1 until
        // two rows remain.
        tree().setGroups({QStringLiteral("G001 グループ1"), QStringLiteral("G000 未登録グループ")});
        while (tree().rowCount() > 2)
            tree().removeRow(1);
        // The second case leaves G002 free below G003, so the offered code is the lowest free one
        // and not the highest plus one. With G002 and G003 both taken, G004 is offered.
        for (const QString &group : c.existing)
            tree().Grupinsert(group);

        ASSERT_TRUE(form().NewMode());
        EXPECT_TRUE(form().isVisible());
        EXPECT_EQ(form().mode(), TForm3::Mode::New);
        EXPECT_EQ(form().windowTitle(), QStringLiteral("グループ新規登録"));
        EXPECT_EQ(button("BitBtn1")->text(), QStringLiteral("登録"));
        EXPECT_EQ(edit1()->text(), c.offered);
        EXPECT_FALSE(mainWindow.isEnabled()) << "the main window waits for the new group";

        QTest::mouseClick(button("BitBtn1"), Qt::LeftButton);
        EXPECT_FALSE(form().isVisible());
        EXPECT_TRUE(mainWindow.isEnabled());
        const QStringList top = topLevelTexts(tree());
        ASSERT_GE(top.size(), 2);
        // The new group goes just before G000 and starts with a device count of 0.
        EXPECT_EQ(top.at(top.size() - 2), c.created + QStringLiteral(" (0)")) << "just before G000";
        EXPECT_TRUE(top.last().startsWith(QStringLiteral("G000")));
        EXPECT_TRUE(groupFile().contains(c.created)) << "saved";
        EXPECT_EQ(tree().groups().at(tree().groups().size() - 2), c.created);
    }
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(Form3Test, RenameKeepsTheCodeAndRewritesEveryDevicesGroup) {
    // EditMode takes the full group text, but the name box shows only the part after the code.
    form().EditMode(QStringLiteral("G001 グループ1"));
    EXPECT_TRUE(form().isVisible());
    EXPECT_EQ(form().windowTitle(), QStringLiteral("グループ名変更"));
    EXPECT_EQ(button("BitBtn1")->text(), QStringLiteral("変更"));
    EXPECT_EQ(edit1()->text(), QStringLiteral("グループ1"));
    EXPECT_TRUE(mainWindow.isEnabled()) << "rename leaves the main window usable";

    edit1()->setText(QStringLiteral("本社 サーバ室"));
    QTest::mouseClick(button("BitBtn1"), Qt::LeftButton);
    EXPECT_FALSE(form().isVisible());
    EXPECT_EQ(topLevelTexts(tree()).first(), QStringLiteral("G001 本社 サーバ室 (2)"));
    EXPECT_EQ(groupTextOf(1), QStringLiteral("G001 本社 サーバ室"));
    EXPECT_EQ(groupTextOf(2), QStringLiteral("G001 本社 サーバ室"));
    EXPECT_EQ(groupFile().first(), QStringLiteral("G001 本社 サーバ室"));
    const QStringList registry = rig.fileLines(QStringLiteral("zotowl.dat"));
    ASSERT_GE(registry.size(), 32);
    EXPECT_EQ(registry.at(11), QStringLiteral("G001 本社 サーバ室")) << "device 1's GroupText line is saved";
    EXPECT_EQ(registry.at(31), QStringLiteral("G001 本社 サーバ室")) << "device 2's GroupText line is saved";
}

TEST_F(Form3Test, RenameToAnEmptyNameKeepsCodeAndBlank) {
    form().EditMode(QStringLiteral("G001 グループ1"));
    edit1()->clear();
    form().BitBtn1Click();
    // An empty name keeps the code and its trailing space, so the tree shows two spaces before the
    // count.
    EXPECT_EQ(groupTextOf(1), QStringLiteral("G001 "));
    EXPECT_EQ(topLevelTexts(tree()).first(), QStringLiteral("G001  (2)"));
}

TEST_F(Form3Test, RefusedNamesLeaveEverythingAsItWas) {
    const struct {
        QString name;
        QString warning;
    } cases[] = {
        {QStringLiteral("本社(東)"), QStringLiteral("グループ名に ( は利用できません")},
        {QStringLiteral("("), QStringLiteral("グループ名に ( は利用できません")},
        {QStringLiteral("서울"), QStringLiteral("グループ名に使用できない文字が含まれています。")},
    };
    const QStringList fileBefore = groupFile();
    for (const TForm3::Mode mode : {TForm3::Mode::New, TForm3::Mode::Rename}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(c.name.toStdString());
            // The scripted answers and the record of shown boxes are reset, so each case sees only
            // its own warning.
            boxes.answer({});
            MessageBox::clearShown();
            if (mode == TForm3::Mode::New)
                ASSERT_TRUE(form().NewMode());
            else
                form().EditMode(QStringLiteral("G001 グループ1"));
            const QStringList treeBefore = topLevelTexts(tree());
            edit1()->setText(c.name);
            QTest::mouseClick(button("BitBtn1"), Qt::LeftButton);
            EXPECT_EQ(boxes.texts(), QStringList{c.warning});
            EXPECT_TRUE(form().isVisible()) << "the dialog stays open";
            EXPECT_EQ(topLevelTexts(tree()), treeBefore);
            EXPECT_EQ(groupTextOf(1), QStringLiteral("G001 グループ1"));
            EXPECT_EQ(groupFile(), fileBefore);
            // reject() closes the dialog before the next case opens it again.
            form().reject();
        }
    }
}

TEST_F(Form3Test, FullWidthBracketIsAccepted) {
    ASSERT_TRUE(form().NewMode());
    // The full-width bracket is accepted, unlike the ASCII bracket.
    edit1()->setText(QStringLiteral("本社（東）"));
    form().BitBtn1Click();
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_TRUE(groupFile().contains(QStringLiteral("G002 本社（東）")));
}

// Full-width kana take two Shift-JIS bytes and ASCII and half-width kana take one, so 20 bytes
// keep 10 kana, 20 letters, or 20 half-width kana. abc plus 8 kana is 19 bytes, and a ninth kana
// would make it 21, so that case stops at 8 kana.
TEST_F(Form3Test, NameBoxHoldsAtMostTwentyShiftJisBytes) {
    const struct {
        QString typed;
        QString kept;
    } cases[] = {
        {QStringLiteral("あいうえおかきくけこさしす"), QStringLiteral("あいうえおかきくけこ")},
        {QStringLiteral("abcdefghijklmnopqrstuvwxyz"), QStringLiteral("abcdefghijklmnopqrst")},
        {QStringLiteral("abcあいうえおかきくけこ"), QStringLiteral("abcあいうえおかきく")},
        {QStringLiteral("ｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾅﾆ"), QStringLiteral("ｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄ")},
    };
    ASSERT_TRUE(form().NewMode());
    for (const auto &c : cases) {
        edit1()->clear();
        typeText(edit1(), c.typed);
        EXPECT_EQ(edit1()->text(), c.kept) << c.typed.toStdString();
        EXPECT_LE(sjis::byteLength(edit1()->text()), TForm3::NameMaxBytes);
    }
    form().BitBtn1Click();
    // The last name typed is the one saved.
    EXPECT_TRUE(groupFile().contains(QStringLiteral("G002 ｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄ")));
}

TEST_F(Form3Test, NoNewGroupWhenEveryCodeIsTaken) {
    // Inserting G002 through MaxGroupNumber leaves no free code.
    for (int n = 2; n <= GroupTreeModel::MaxGroupNumber; ++n)
        tree().Grupinsert(QStringLiteral("G%1 g").arg(n, 3, 10, QLatin1Char('0')));
    tree().TreeNodeRef();
    const QStringList before = topLevelTexts(tree());

    // With no free code, NewMode warns and returns false without showing the dialog or disabling
    // the main window.
    EXPECT_FALSE(form().NewMode());
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("これ以上、グループを作成できません。")});
    EXPECT_FALSE(form().isVisible());
    EXPECT_TRUE(mainWindow.isEnabled());
    EXPECT_EQ(topLevelTexts(tree()), before);
}

TEST_F(Form3Test, OkRefusesWhenTheLastCodeWasTakenMeanwhile) {
    ASSERT_TRUE(form().NewMode());
    // The codes fill up after the dialog has opened, so the check must be repeated on confirm: the
    // warning appears, no node is added, and the dialog stays open.
    for (int n = 2; n <= GroupTreeModel::MaxGroupNumber; ++n)
        tree().Grupinsert(QStringLiteral("G%1 g").arg(n, 3, 10, QLatin1Char('0')));
    const int nodes = tree().rowCount();

    form().BitBtn1Click();
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("これ以上、グループを作成できません。")});
    EXPECT_EQ(tree().rowCount(), nodes);
    EXPECT_TRUE(form().isVisible());
}

TEST_F(Form3Test, CancelAndCloseChangeNothing) {
    const QStringList fileBefore = groupFile();
    const QStringList treeBefore = topLevelTexts(tree());
    ASSERT_TRUE(form().NewMode());
    edit1()->setText(QStringLiteral("捨てる名前"));
    QTest::mouseClick(button("BitBtn2"), Qt::LeftButton);
    EXPECT_FALSE(form().isVisible());
    EXPECT_TRUE(mainWindow.isEnabled());

    ASSERT_TRUE(form().NewMode());
    // Closing the window in New mode must also re-enable the main window.
    form().close();
    EXPECT_TRUE(mainWindow.isEnabled());

    form().EditMode(QStringLiteral("G001 グループ1"));
    edit1()->setText(QStringLiteral("捨てる名前"));
    // Closing in rename mode discards the typed name.
    form().close();
    EXPECT_EQ(topLevelTexts(tree()), treeBefore);
    EXPECT_EQ(groupFile(), fileBefore);
    EXPECT_EQ(groupTextOf(1), QStringLiteral("G001 グループ1"));
}

TEST_F(Form3Test, ReopeningSetsModeAndNameAfresh) {
    form().EditMode(QStringLiteral("G001 グループ1"));
    form().reject();
    // After a rejected rename, NewMode must clear the rename text, or the confirm below would
    // rename G001 instead of creating a group.
    ASSERT_TRUE(form().NewMode());
    EXPECT_EQ(form().renameText(), QString());
    EXPECT_EQ(edit1()->text(), QStringLiteral("グループ2"));
    form().BitBtn1Click();
    EXPECT_EQ(topLevelTexts(tree()).first(), QStringLiteral("G001 グループ1 (2)")) << "not renamed";
}

TEST_F(Form3Test, StationResetClosesTheDialog) {
    ASSERT_TRUE(form().NewMode());
    // A station reset through ButtonPushMode must close the dialog and re-enable the main window.
    station().ButtonPushMode();
    EXPECT_FALSE(form().isVisible());
    EXPECT_TRUE(mainWindow.isEnabled());
}

} // namespace

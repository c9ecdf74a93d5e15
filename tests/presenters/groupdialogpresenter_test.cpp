// The group dialog's presenter without a window, over a station on a temporary base folder: the
// name it offers, what its apply action creates or renames and saves, and what it refuses.

#include "presenters/groupdialogpresenter.h"

#include "models/grouptreemodel.h"
#include "support/stationrig.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace stationrig;

namespace {

// Drives GroupDialogPresenter against a Rig booted from a registry of two devices, then checks the
// group tree's top-level texts, the device table's group column and the saved files after each
// step. Each test first calls beginNew or beginRename, which sets the presenter's mode, and then
// apply with a name. apply returns an empty text on success, or else the warning meant for the
// user. Every test starts with both devices in G001, next to the unregistered group G000.
const QString G001 = QStringLiteral("G001 グループ1");
const QString G000 = QStringLiteral("G000 未登録グループ");

class GroupDialogPresenterTest : public ::testing::Test {
protected:
    void SetUp() override {
        DeviceConfigLines first;
        first.mac = QStringLiteral("00:0C:06:00:00:01");
        // The second device is a copy of the first that differs only in its MAC.
        DeviceConfigLines second = first;
        second.mac = QStringLiteral("00:0C:06:00:00:02");
        rig.writeRegistry({{1, first}, {2, second}});
        rig.boot();
        // The presenter is built only after boot, because it takes the booted station by
        // reference.
        presenter = std::make_unique<GroupDialogPresenter>(*rig.station);
    }

    GroupTreeModel &tree() { return rig.station->tree(); }
    // Each text ends with the group's device count in parentheses, for example "G001 グループ1 (2)".
    QStringList topLevelTexts() {
        QStringList texts;
        for (int r = 0; r < tree().rowCount(); ++r)
            texts << tree().index(r, 0).data().toString();
        return texts;
    }
    // The tests pass registry numbers 1 and 2 as the row.
    QString groupTextOf(int row) { return rig.station->tables().StringGrid1.cell(DeviceColumn::GroupText, row); }
    // The group file holds the group texts in tree order, without the counts.
    QStringList groupFile() const { return rig.fileLines(QStringLiteral("zotowl.lst")); }

    Rig rig;
    std::unique_ptr<GroupDialogPresenter> presenter;
};

// G001, G000 and the inserted G003 are taken, so the lowest free number is 2 and the offer is
// "グループ2". After apply, G002 sits after G003 and before G000, not in code order.
TEST_F(GroupDialogPresenterTest, NewGroupIsOfferedUnderTheLowestFreeNumberAndSavedOnApply) {
    tree().Grupinsert(QStringLiteral("G003 倉庫"));
    const GroupDialogPresenter::NewGroupOffer offer = presenter->beginNew();
    EXPECT_EQ(offer.name, QStringLiteral("グループ2"));
    EXPECT_TRUE(offer.refusal.isEmpty());
    EXPECT_EQ(presenter->mode(), GroupDialogPresenter::Mode::New);

    EXPECT_EQ(presenter->apply(QStringLiteral("本社")), QString());
    EXPECT_EQ(topLevelTexts(), (QStringList{G001 + QStringLiteral(" (2)"), QStringLiteral("G003 倉庫 (0)"),
                                            QStringLiteral("G002 本社 (0)"), G000 + QStringLiteral(" (0)")}));
    EXPECT_EQ(groupFile(), (QStringList{G001, QStringLiteral("G003 倉庫"), QStringLiteral("G002 本社"), G000}));
}

// beginRename returns the name without its code, while renameText keeps the whole text. apply
// replaces only the name part.
TEST_F(GroupDialogPresenterTest, RenameKeepsTheCodeAndSavesEveryDevicesGroupText) {
    EXPECT_EQ(presenter->beginRename(G001), QStringLiteral("グループ1"));
    EXPECT_EQ(presenter->mode(), GroupDialogPresenter::Mode::Rename);
    EXPECT_EQ(presenter->renameText(), G001);

    EXPECT_EQ(presenter->apply(QStringLiteral("本社 サーバ室")), QString());
    EXPECT_EQ(topLevelTexts().first(), QStringLiteral("G001 本社 サーバ室 (2)"));
    EXPECT_EQ(groupTextOf(1), QStringLiteral("G001 本社 サーバ室"));
    EXPECT_EQ(groupTextOf(2), QStringLiteral("G001 本社 サーバ室"));
    EXPECT_EQ(groupFile().first(), QStringLiteral("G001 本社 サーバ室"));
    // Each device's group text is stored in the registry file, at indexes 11 and 31, so 20 lines
    // apart. ASSERT_GE guards those at() calls.
    const QStringList registry = rig.fileLines(QStringLiteral("zotowl.dat"));
    ASSERT_GE(registry.size(), 32);
    EXPECT_EQ(registry.at(11), QStringLiteral("G001 本社 サーバ室"));
    EXPECT_EQ(registry.at(31), QStringLiteral("G001 本社 サーバ室"));

    // A new group afterwards is named afresh, not renamed.
    EXPECT_EQ(presenter->beginNew().name, QStringLiteral("グループ2"));
    // beginNew clears renameText, so the following apply creates a group and leaves G001's new
    // name alone.
    EXPECT_EQ(presenter->renameText(), QString());
    EXPECT_EQ(presenter->apply(QStringLiteral("二")), QString());
    EXPECT_EQ(topLevelTexts().first(), QStringLiteral("G001 本社 サーバ室 (2)"));
}

TEST_F(GroupDialogPresenterTest, RefusedNamesChangeNothing) {
    const struct {
        QString name;
        QString warning;
    } cases[] = {
        {QStringLiteral("本社(東)"), QStringLiteral("グループ名に ( は利用できません")},
        {QStringLiteral("서울"), QStringLiteral("グループ名に使用できない文字が含まれています。")},
        {QStringLiteral("a\nb"), QStringLiteral("グループ名に使用できない文字が含まれています。")},
        {QStringLiteral("あいうえおかきくけこさ"), QStringLiteral("グループ名は20バイト以内で入力してください。")},
    };
    const QStringList treeBefore = topLevelTexts();
    const QStringList fileBefore = groupFile();
    // Every case runs twice, first after beginNew and then after beginRename. Each time the tree,
    // the device's group text and the file are compared with their state before the loop.
    for (const bool rename : {false, true}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(c.name.toStdString());
            if (rename)
                presenter->beginRename(G001);
            else
                presenter->beginNew();
            EXPECT_EQ(presenter->apply(c.name), c.warning);
            EXPECT_EQ(topLevelTexts(), treeBefore);
            EXPECT_EQ(groupTextOf(1), G001);
            EXPECT_EQ(groupFile(), fileBefore);
        }
    }
    // beginRename accepts G000; the refusal comes from apply instead.
    presenter->beginRename(G000);
    EXPECT_EQ(presenter->apply(QStringLiteral("x")), QStringLiteral("未登録グループの名称は変更できません。"));
    EXPECT_EQ(topLevelTexts(), treeBefore);
}

TEST_F(GroupDialogPresenterTest, NoNewGroupOnceEveryCodeIsTaken) {
    // The rename is started first, so that the check can show that a refused beginNew leaves the
    // mode and renameText as they were.
    presenter->beginRename(G001);
    // arg(n, 3, 10, '0') pads to three digits, so 7 gives "G007 g". With G001 and G000 already
    // present, this takes every code.
    for (int n = 2; n <= GroupTreeModel::MaxGroupNumber; ++n)
        tree().Grupinsert(QStringLiteral("G%1 g").arg(n, 3, 10, QLatin1Char('0')));

    const GroupDialogPresenter::NewGroupOffer offer = presenter->beginNew();
    EXPECT_EQ(offer.refusal, QStringLiteral("これ以上、グループを作成できません。"));
    EXPECT_TRUE(offer.name.isEmpty());
    EXPECT_EQ(presenter->mode(), GroupDialogPresenter::Mode::Rename) << "the refused offer opens nothing";
    EXPECT_EQ(presenter->renameText(), G001);
}

TEST_F(GroupDialogPresenterTest, StationResetAsksTheDialogToClose) {
    QSignalSpy close(presenter.get(), &GroupDialogPresenter::closeRequested);
    // A station reset has to emit closeRequested exactly once.
    rig.station->ButtonPushMode();
    EXPECT_EQ(close.count(), 1);
}

} // namespace

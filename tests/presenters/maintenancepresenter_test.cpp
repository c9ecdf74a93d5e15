// The maintenance window's presenter without a window, over a station on a temporary base folder:
// the table's order and texts, the forms it offers and what saving them does.

#include "presenters/maintenancepresenter.h"

#include "station/acknowledgements.h"
#include "support/stationrig.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace stationrig;

namespace {

class MaintenancePresenterTest : public ::testing::Test {
protected:
    void SetUp() override {
        DeviceConfigLines first;
        first.mac = QStringLiteral("00:0C:06:00:00:01");
        first.name = QStringLiteral("受付");
        DeviceConfigLines third = first;
        third.mac = QStringLiteral("00:0C:06:00:00:03");
        third.name = QStringLiteral("倉庫");
        rig.writeRegistry({{1, first}, {3, third}});
        rig.boot();
        presenter = std::make_unique<MaintenancePresenter>(rig.station->maintenance(), rig.station->directory(),
                                                           rig.station->tree(), rig.station->clock());
    }

    MaintenanceForm weeklyForm(quint8 days, QTime from, QTime to, const QString &comment) const {
        MaintenanceForm form = presenter->newForm(3);
        form.timing = MaintenanceForm::Timing::Weekly;
        form.days = days;
        form.from = from;
        form.to = to;
        form.comment = comment;
        return form;
    }

    Rig rig;
    std::unique_ptr<MaintenancePresenter> presenter;
};

TEST_F(MaintenancePresenterTest, TableShowsOpenWindowsFirstThenByNextStart) {
    // 2024-01-01 12:00 is a Monday.
    MaintenanceForm later = presenter->newForm(1, 2);
    later.timing = MaintenanceForm::Timing::Dated;
    later.start = rig.clock.now().addDays(1);
    later.end = later.start.addSecs(3600);
    later.comment = QStringLiteral("明日");
    MaintenanceForm now = presenter->newGroupForm(QStringLiteral("G001"));
    now.hours = 3;
    now.comment = QStringLiteral("今から");
    const struct {
        MaintenanceForm form;
    } added[] = {
        {later},
        {weeklyForm(1 << 1, QTime(9, 0), QTime(10, 0), QStringLiteral("火曜朝"))},
        {now},
        {weeklyForm(1 << 0, QTime(13, 0), QTime(14, 0), QStringLiteral("月曜昼"))},
    };
    QSignalSpy changes(presenter.get(), &MaintenancePresenter::rowsChanged);
    for (const auto &entry : added)
        ASSERT_EQ(presenter->submit(entry.form), QString());
    EXPECT_FALSE(changes.isEmpty());

    const QList<MaintenanceTableRow> rows = presenter->rows();
    ASSERT_EQ(rows.size(), 4);
    const QString user = Acknowledgements::loginName();
    const struct {
        const char *state;
        const char *scope;
        const char *period;
        const char *comment;
    } expected[] = {
        {"実施中", "グループ G001 グループ1", "2024/01/01 12:00 - 2024/01/01 15:00", "今から"},
        {"予定", "ID003 倉庫", "毎週 月 13:00 - 14:00", "月曜昼"},
        {"予定", "ID003 倉庫", "毎週 火 09:00 - 10:00", "火曜朝"},
        {"予定", "ID001 Outlet2 受付", "2024/01/02 12:00 - 2024/01/02 13:00", "明日"},
    };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(rows[i].state, QString::fromUtf8(expected[i].state)) << i;
        EXPECT_EQ(rows[i].active, i == 0) << i;
        EXPECT_EQ(rows[i].scope, QString::fromUtf8(expected[i].scope)) << i;
        EXPECT_EQ(rows[i].period, QString::fromUtf8(expected[i].period)) << i;
        EXPECT_EQ(rows[i].comment, QString::fromUtf8(expected[i].comment)) << i;
        EXPECT_EQ(rows[i].user, user) << i;
    }
    EXPECT_TRUE(rig.station->maintenance().isInMaintenance(3, 1));
}

TEST_F(MaintenancePresenterTest, AWindowsFormComesBackAndSavesTheEdit) {
    ASSERT_EQ(presenter->submit(weeklyForm(0b0000101, QTime(22, 0), QTime(2, 0), QStringLiteral("夜間"))), QString());
    const int id = presenter->rows().value(0).id;
    std::optional<MaintenanceForm> form = presenter->formFor(id);
    ASSERT_TRUE(form.has_value());
    EXPECT_EQ(form->id, id);
    EXPECT_EQ(form->timing, MaintenanceForm::Timing::Weekly);
    EXPECT_EQ(form->scope, MaintenanceScope::Device);
    EXPECT_EQ(form->row, 3);
    EXPECT_EQ(form->days, 0b0000101);
    EXPECT_EQ(form->from, QTime(22, 0));
    EXPECT_EQ(form->comment, QStringLiteral("夜間"));

    form->scope = MaintenanceScope::Outlet;
    form->outlet = 4;
    form->comment = QStringLiteral("夜間 (変更)");
    ASSERT_EQ(presenter->submit(*form), QString());
    ASSERT_EQ(rig.station->maintenance().all().size(), 1);
    const MaintenanceWindow saved = rig.station->maintenance().all()[0];
    EXPECT_EQ(saved.outlet, 4);
    EXPECT_EQ(saved.comment, QStringLiteral("夜間 (変更)"));

    EXPECT_TRUE(presenter->remove(id));
    EXPECT_FALSE(presenter->formFor(id).has_value());
    EXPECT_TRUE(presenter->rows().isEmpty());
}

TEST_F(MaintenancePresenterTest, RefusalsComeBackAsTextAndNothingIsSaved) {
    MaintenanceForm noComment = presenter->newForm(1);
    MaintenanceForm tooLong = presenter->newForm(1);
    tooLong.comment = QStringLiteral("長すぎる");
    tooLong.hours = MaintenancePresenter::MaxHours + 1;
    MaintenanceForm backwards = presenter->newForm(1);
    backwards.comment = QStringLiteral("逆");
    backwards.timing = MaintenanceForm::Timing::Dated;
    backwards.end = backwards.start.addSecs(-60);
    const struct {
        const char *label;
        MaintenanceForm form;
        const char *problem;
    } cases[] = {
        {"empty comment", noComment, "コメントを入力してください。"},
        {"more hours than offered", tooLong, "時間は 1 から 72 で指定してください。"},
        {"end before start", backwards, "終了は開始より後の日時にしてください。"},
        {"no day", weeklyForm(0, QTime(1, 0), QTime(2, 0), QStringLiteral("曜日なし")),
         "曜日を一つ以上選んでください。"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(presenter->submit(c.form), QString::fromUtf8(c.problem)) << c.label;
    EXPECT_TRUE(rig.station->maintenance().all().isEmpty());
}

TEST_F(MaintenancePresenterTest, OffersTheRegisteredDevicesAndTheGroupsButNotTheCandidates) {
    EXPECT_EQ(presenter->devices(),
              (QList<std::pair<int, QString>>{{1, QStringLiteral("ID001 受付")}, {3, QStringLiteral("ID003 倉庫")}}));
    EXPECT_EQ(presenter->groups(),
              (QList<std::pair<QString, QString>>{{QStringLiteral("G001"), QStringLiteral("G001 グループ1")}}));
    const MaintenanceForm form = presenter->newForm(3, 2);
    EXPECT_EQ(form.scope, MaintenanceScope::Outlet);
    EXPECT_EQ(form.start, rig.clock.now());
    EXPECT_EQ(form.end, rig.clock.now().addSecs(2 * 3600));
}

} // namespace

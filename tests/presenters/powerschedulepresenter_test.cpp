// The power schedule window's presenter without a window, over a station on a temporary base
// folder: the table's order and texts, the forms it offers and what saving and deleting them do.

#include "presenters/powerschedulepresenter.h"

#include "data/devicetables.h"
#include "presenters/scopechoices.h"
#include "station/acknowledgements.h"
#include "support/stationrig.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace stationrig;

namespace {

// Rows 1 and 3 are registered and row 2 is left empty; the presenter works from the station's
// schedule, directory, tree and clock.
class PowerSchedulePresenterTest : public ::testing::Test {
protected:
    void SetUp() override {
        DeviceConfigLines first;
        first.mac = QStringLiteral("00:0C:06:00:00:01");
        first.name = QStringLiteral("受付");
        // The copy keeps first's other fields and only the MAC and name differ.
        DeviceConfigLines third = first;
        third.mac = QStringLiteral("00:0C:06:00:00:03");
        third.name = QStringLiteral("倉庫");
        rig.writeRegistry({{1, first}, {3, third}});
        rig.boot();
        presenter = std::make_unique<PowerSchedulePresenter>(rig.station->powerSchedule(), rig.station->directory(),
                                                             rig.station->tree(), rig.station->clock());
    }

    // Starts from newForm's defaults (outlet scope, row 1, outlet 1, as formFor shows) and sets a
    // weekly reboot. days is a bit set with Monday as bit 0, so 1 << 1 is Tuesday.
    PowerScheduleForm weeklyForm(quint8 days, QTime time, const QString &comment) const {
        PowerScheduleForm form = presenter->newForm();
        form.timing = PowerTiming::Weekly;
        form.action = PowerAction::Reboot;
        form.days = days;
        form.time = time;
        form.comment = comment;
        return form;
    }

    Rig rig;
    std::unique_ptr<PowerSchedulePresenter> presenter;
};

TEST_F(PowerSchedulePresenterTest, TableShowsTheNextRunFirstAndTheDoneOnesLast) {
    // 2024-01-01 12:00 is a Monday.
    PowerScheduleForm tomorrow = presenter->newForm();
    tomorrow.timing = PowerTiming::OneOff;
    tomorrow.at = QDateTime(QDate(2024, 1, 2), QTime(8, 0));
    tomorrow.action = PowerAction::On;
    tomorrow.comment = QStringLiteral("明日の起動");
    PowerScheduleForm soon = presenter->newForm();
    soon.timing = PowerTiming::OneOff;
    soon.at = QDateTime(QDate(2024, 1, 1), QTime(12, 1));
    soon.action = PowerAction::Off;
    soon.scope = MaintenanceScope::Group;
    soon.group = QStringLiteral("G001");
    soon.comment = QStringLiteral("すぐ");
    // Weekly Tuesday 03:00 seen from Monday 12:00 next runs on 2024/01/02 03:00.
    PowerScheduleForm tuesday = weeklyForm(1 << 1, QTime(3, 0), QStringLiteral("火曜"));
    tuesday.scope = MaintenanceScope::Device;
    tuesday.row = 3;
    tuesday.maintenanceMinutes = 20;
    PowerScheduleForm mondayEvening = weeklyForm(1 << 0, QTime(18, 30), QStringLiteral("月曜夕方"));
    mondayEvening.outlet = 4;

    QSignalSpy changes(presenter.get(), &PowerSchedulePresenter::rowsChanged);
    // Submitted out of time order, so the table's order below comes from the next run and not from
    // insertion; an empty string means the form was saved.
    for (const PowerScheduleForm &form : {tomorrow, tuesday, soon, mondayEvening})
        ASSERT_EQ(presenter->submit(form), QString());
    EXPECT_FALSE(changes.isEmpty());
    // The one-off of 12:01 runs and is done.
    rig.clock.advanceSeconds(90);
    rig.station->Timer5Timer();

    const QList<PowerScheduleTableRow> rows = presenter->rows();
    ASSERT_EQ(rows.size(), 4);
    // Columns: next run, action, scope, timing, comment, maintenance. Rows sort by next run with
    // the done one-off last as 済, and 0 maintenance minutes shows as なし.
    const QList<QStringList> expected{
        {QStringLiteral("2024/01/01 18:30"), QStringLiteral("REBOOT"), QStringLiteral("ID001 Outlet4 受付"),
         QStringLiteral("毎週 月 18:30"), QStringLiteral("月曜夕方"), QStringLiteral("なし")},
        {QStringLiteral("2024/01/02 03:00"), QStringLiteral("REBOOT"), QStringLiteral("ID003 倉庫"),
         QStringLiteral("毎週 火 03:00"), QStringLiteral("火曜"), QStringLiteral("20 分")},
        {QStringLiteral("2024/01/02 08:00"), QStringLiteral("ON"), QStringLiteral("ID001 Outlet1 受付"),
         QStringLiteral("2024/01/02 08:00"), QStringLiteral("明日の起動"), QStringLiteral("なし")},
        {QStringLiteral("済"), QStringLiteral("OFF"), QStringLiteral("グループ G001 グループ1"),
         QStringLiteral("2024/01/01 12:01"), QStringLiteral("すぐ"), QStringLiteral("なし")},
    };
    for (int i = 0; i < int(rows.size()); ++i) {
        EXPECT_EQ((QStringList{rows[i].next, rows[i].action, rows[i].scope, rows[i].timing, rows[i].comment,
                               rows[i].maintenance}),
                  expected[i])
            << i;
    }
}

TEST_F(PowerSchedulePresenterTest, AnEntrysFormComesBackAndSavesTheEdit) {
    // 0b0010100 sets bits 2 and 4 of the week.
    PowerScheduleForm added = weeklyForm(0b0010100, QTime(2, 45), QStringLiteral("夜間"));
    added.action = PowerAction::Off;
    added.maintenanceMinutes = 15;
    ASSERT_EQ(presenter->submit(added), QString());
    // The only entry is the first row of the table, so its id is the one to fetch.
    const int id = presenter->rows().value(0).id;
    std::optional<PowerScheduleForm> form = presenter->formFor(id);
    ASSERT_TRUE(form.has_value());
    EXPECT_EQ(form->id, id);
    EXPECT_EQ(form->scope, MaintenanceScope::Outlet);
    EXPECT_EQ(form->row, 1);
    EXPECT_EQ(form->outlet, 1);
    EXPECT_EQ(form->action, PowerAction::Off);
    EXPECT_EQ(form->timing, PowerTiming::Weekly);
    EXPECT_EQ(form->days, 0b0010100);
    EXPECT_EQ(form->time, QTime(2, 45));
    EXPECT_EQ(form->comment, QStringLiteral("夜間"));
    EXPECT_EQ(form->maintenanceMinutes, 15);

    form->scope = MaintenanceScope::Device;
    form->row = 3;
    form->timing = PowerTiming::OneOff;
    form->at = QDateTime(QDate(2024, 1, 3), QTime(4, 0));
    form->comment = QStringLiteral("夜間 (変更)");
    // Submitting a form that carries an id edits that entry: the schedule still holds one entry.
    ASSERT_EQ(presenter->submit(*form), QString());
    ASSERT_EQ(rig.station->powerSchedule().all().size(), 1);
    const PowerScheduleEntry saved = rig.station->powerSchedule().all()[0];
    EXPECT_EQ(saved.scope, MaintenanceScope::Device);
    EXPECT_EQ(saved.row, 3);
    // Device scope keeps no outlet, so the saved outlet is 0 even though the form still had outlet
    // 1.
    EXPECT_EQ(saved.outlet, 0);
    EXPECT_EQ(saved.timing, PowerTiming::OneOff);
    EXPECT_EQ(saved.at, QDateTime(QDate(2024, 1, 3), QTime(4, 0)));
    // Saving records the login name of the user as the entry's author.
    EXPECT_EQ(saved.user, Acknowledgements::loginName());

    EXPECT_TRUE(presenter->remove(id));
    // After removal the id no longer yields a form and the table is empty.
    EXPECT_FALSE(presenter->formFor(id).has_value());
    EXPECT_TRUE(presenter->rows().isEmpty());
}

TEST_F(PowerSchedulePresenterTest, RefusalsComeBackAsTextAndNothingIsSaved) {
    PowerScheduleForm past = presenter->newForm();
    past.action = PowerAction::On;
    // An hour before the rig clock's current time, on the one-off timing that newForm starts with.
    past.at = rig.clock.now().addSecs(-3600);
    past.comment = QStringLiteral("過去");
    PowerScheduleForm noGroup = weeklyForm(1, QTime(3, 0), QStringLiteral("グループなし"));
    noGroup.scope = MaintenanceScope::Group;
    noGroup.group.clear();
    // What the editor offers, accepted as it is with a comment: no action was picked.
    PowerScheduleForm offered = presenter->newForm();
    offered.comment = QStringLiteral("そのまま");
    const struct {
        const char *label;
        PowerScheduleForm form;
        const char *problem;
    } cases[] = {
        {"empty comment", weeklyForm(1, QTime(3, 0), QString()), "コメントを入力してください。"},
        {"no day", weeklyForm(0, QTime(3, 0), QStringLiteral("曜日なし")), "曜日を一つ以上選んでください。"},
        {"one-off in the past", past, "実行する日時は現在より後にしてください。"},
        {"no group", noGroup, "グループを選んでください。"},
        {"no action", offered, "操作を選んでください。"},
    };
    // Each case has a single fault and gets back exactly its message; the empty schedule
    // afterwards shows that no refused form was saved.
    for (const auto &c : cases)
        EXPECT_EQ(presenter->submit(c.form), QString::fromUtf8(c.problem)) << c.label;
    EXPECT_TRUE(rig.station->powerSchedule().all().isEmpty());
}

TEST_F(PowerSchedulePresenterTest, OffersTheRegisteredDevicesAndTheGroups) {
    // Only rows 1 and 3 are offered, the registered ones, each as ID plus its name.
    EXPECT_EQ(presenter->devices(),
              (QList<std::pair<int, QString>>{{1, QStringLiteral("ID001 受付")}, {3, QStringLiteral("ID003 倉庫")}}));
    EXPECT_EQ(presenter->groups(),
              (QList<std::pair<QString, QString>>{{QStringLiteral("G001"), QStringLiteral("G001 グループ1")}}));
    const PowerScheduleForm form = presenter->newForm();
    EXPECT_EQ(form.row, 1);
    EXPECT_EQ(form.group, QStringLiteral("G001"));
    // A one-off at the next whole hour with no action: nothing runs unless the user picks one.
    EXPECT_EQ(form.timing, PowerTiming::OneOff);
    EXPECT_FALSE(form.action.has_value());
    // At exactly 12:00 the next whole hour is 13:00, not the current time.
    EXPECT_EQ(form.at, QDateTime(QDate(2024, 1, 1), QTime(13, 0)));
}

TEST_F(PowerSchedulePresenterTest, AnOutletIsNamedWithItsDeviceAndItsOwnName) {
    // Row 1 names two outlets only, so outlet 3 has no entry to quote.
    rig.station->tables().StringGrid1.setCell(DeviceColumn::OutletNames, 1, QStringLiteral("サーバ,ルータ"));
    const struct {
        int row;
        int outlet;
        const char *caption;
    } cases[] = {
        {1, 2, "ID001 Outlet2 受付 「ルータ」"},
        {1, 3, "ID001 Outlet3 受付"},
        {5, 1, "ID005 Outlet1"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(scopechoices::outletCaption(rig.station->directory(), c.row, c.outlet), QString::fromUtf8(c.caption))
            << c.caption;
}

} // namespace

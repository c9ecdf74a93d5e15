// The detail dialog's presenter driven without a window: the row it follows, what it builds for
// it after real datagrams over 127.0.0.1, which records refresh it open or closed, and a row
// chosen while it shows another.

#include "presenters/detaildialogpresenter.h"

#include "presenters/detailpages.h"
#include "station/acknowledgements.h"
#include "station/maintenanceschedule.h"
#include "station/station.h"
#include "support/stationrig.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace stationrig;

namespace {

constexpr int RowA = 1;
constexpr int RowB = 2;

class DetailDialogPresenterTest : public ::testing::Test {
protected:
    // Two registered four-outlet devices, named after their rows, both heard once at 12:00:00.
    void SetUp() override {
        QList<std::pair<int, DeviceConfigLines>> rows;
        for (int row : {RowA, RowB}) {
            DeviceConfigLines device;
            device.mac = macOf(row);
            device.name = nameOf(row);
            rows.append({row, device});
        }
        rig.bootMonitoring(rows);
        ASSERT_TRUE(rig.station->monitoring());
        ASSERT_TRUE(hear(RowA));
        ASSERT_TRUE(hear(RowB));
        presenter = std::make_unique<DetailDialogPresenter>(*rig.station);
    }

    static QString macOf(int row) { return DatagramBuilder::macText(DatagramBuilder::simulatedMac(quint32(row))); }
    static QString nameOf(int row) { return QStringLiteral("機器%1").arg(row); }

    // A record of the device in `row`, `seconds` later than the last one.
    bool hear(int row, int seconds = 0) {
        rig.clock.advanceSeconds(seconds);
        return rig.send(DatagramBuilder::notification(fourOutletStatus(quint32(row))));
    }

    // The device and reception time the content was built from.
    QString shown() const {
        const DetailContent &content = presenter->content();
        return content.namePanel + QLatin1Char(' ') + content.macAddrPanel + QLatin1Char(' ') + content.datePanel;
    }
    static QString shownAs(int row, const char *time) {
        return nameOf(row) + QLatin1Char(' ') + macOf(row) + QStringLiteral(" 2024/01/01 ") + QLatin1String(time);
    }

    Rig rig;
    std::unique_ptr<DetailDialogPresenter> presenter;
};

TEST_F(DetailDialogPresenterTest, ShowingARowFollowsItAndBuildsItsContentAtOnce) {
    QSignalSpy changed(presenter.get(), &DetailDialogPresenter::viewChanged);
    EXPECT_EQ(presenter->row(), 0);

    presenter->showRow(RowB);
    EXPECT_EQ(presenter->row(), RowB);
    EXPECT_EQ(presenter->shownRow(), RowB);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(shown(), shownAs(RowB, "12:00:00"));
    EXPECT_EQ(presenter->content().ipaddrPanel, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(presenter->content().visibleOutlets, 4);
    EXPECT_TRUE(presenter->content().temperatureTab);
}

TEST_F(DetailDialogPresenterTest, OnlyARecordOfItsRowRefreshesItAndAClosedDialogWaitsUntilOpened) {
    struct Case {
        const char *what;
        bool open;
        int sender;
        bool refreshed; // at once
        bool pending;   // refreshed when opened
    };
    const QList<Case> cases{
        {"open, its row", true, RowA, true, false},
        {"open, another row", true, RowB, false, false},
        {"closed, its row", false, RowA, false, true},
        {"closed, another row", false, RowB, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        presenter->setOpen(true);
        presenter->showRow(RowA);
        presenter->setOpen(c.open);
        const QString before = shown();
        QSignalSpy changed(presenter.get(), &DetailDialogPresenter::viewChanged);

        ASSERT_TRUE(hear(c.sender, 60));
        const QString heardAt = rig.clock.now().time().toString(QStringLiteral("hh:mm:ss"));
        EXPECT_EQ(changed.count(), c.refreshed ? 1 : 0);
        EXPECT_EQ(presenter->refreshPending(), c.pending);
        EXPECT_EQ(shown(), c.refreshed ? shownAs(RowA, heardAt.toLatin1().constData()) : before);

        presenter->setOpen(true);
        EXPECT_FALSE(presenter->refreshPending());
        EXPECT_EQ(changed.count(), c.refreshed || c.pending ? 1 : 0);
        EXPECT_EQ(shown(), c.refreshed || c.pending ? shownAs(RowA, heardAt.toLatin1().constData()) : before);
    }
}

TEST_F(DetailDialogPresenterTest, ARowChosenWhileOpenIsShownFromItsNextRecordOn) {
    presenter->setOpen(true);
    presenter->showRow(RowA);
    QSignalSpy changed(presenter.get(), &DetailDialogPresenter::viewChanged);

    presenter->chooseRow(RowB);
    EXPECT_EQ(presenter->row(), RowB);
    EXPECT_EQ(presenter->shownRow(), RowA);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(shown(), shownAs(RowA, "12:00:00"));

    ASSERT_TRUE(hear(RowA, 5));
    EXPECT_EQ(changed.count(), 0) << "the row shown before is no longer followed";
    EXPECT_EQ(shown(), shownAs(RowA, "12:00:00"));

    ASSERT_TRUE(hear(RowB, 5));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(presenter->shownRow(), RowB);
    EXPECT_EQ(shown(), shownAs(RowB, "12:00:10"));
}

TEST_F(DetailDialogPresenterTest, PaintedColumnsFollowTheShownDeviceNotTheChosenOne) {
    // Row B's outlet 1 switched off, so its painted power column differs from row A's.
    DeviceStatus off = fourOutletStatus(RowB);
    off.outlets[0].power = 0;
    off.ping.outlets[0].words[PingRecord::Power] = 0;
    ASSERT_TRUE(rig.send(DatagramBuilder::notification(off)));
    presenter->setOpen(true);
    presenter->showRow(RowA);
    const DetailContent heard = presenter->content();
    ASSERT_FALSE(heard.judgementCells[2].text.isEmpty()) << "outlet 3's temperature verdict";
    EXPECT_FALSE(presenter->followPaintedColumns()) << "nothing changed since the refresh";

    // Both devices fall silent; row B is chosen but not yet shown.
    presenter->chooseRow(RowB);
    rig.station->settings().timeoutMinutes = 1;
    rig.clock.advanceSeconds(61);
    EXPECT_TRUE(presenter->followPaintedColumns());
    EXPECT_TRUE(presenter->content().judgementCells[2].text.isEmpty()) << "a silent temperature outlet";
    DetailDialogPresenter shownNow(*rig.station);
    shownNow.showRow(RowA);
    DetailDialogPresenter chosenNow(*rig.station);
    chosenNow.showRow(RowB);
    ASSERT_NE(shownNow.content().powerCells, chosenNow.content().powerCells);
    EXPECT_EQ(presenter->content().powerCells, shownNow.content().powerCells);
    EXPECT_EQ(presenter->content().judgementCells, shownNow.content().judgementCells);
    EXPECT_EQ(presenter->content().namePanel, nameOf(RowA)) << "only the painted columns move";

    // Row A is heard again, then row B while closed: the columns stay with the content until
    // it is rebuilt.
    presenter->setOpen(false);
    const DetailContent before = presenter->content();
    ASSERT_TRUE(hear(RowA));
    ASSERT_TRUE(hear(RowB));
    ASSERT_TRUE(presenter->refreshPending());
    EXPECT_FALSE(presenter->followPaintedColumns());
    EXPECT_TRUE(presenter->content() == before);
}

TEST_F(DetailDialogPresenterTest, TheStationsResetAsksToClose) {
    QSignalSpy close(presenter.get(), &DetailDialogPresenter::closeRequested);
    rig.station->ButtonPushMode();
    EXPECT_EQ(close.count(), 1);
}

// Acknowledgements and maintenance show beside their outlets in the dialog and on the detail grid's
// state page, and only there: nothing is added to a device without them.
TEST_F(DetailDialogPresenterTest, OutletNotesShowWhoAcknowledgedAndWhatIsInMaintenance) {
    DetailGridSource grid = DetailGridSource::of(*rig.station);
    const DetailPage before = grid.pages.TreeDataState(RowA, DetailPageName::State, rig.clock.now().date());
    EXPECT_TRUE(before.cell(3, 0).isEmpty());

    presenter->showRow(RowA);
    QSignalSpy changed(presenter.get(), &DetailDialogPresenter::viewChanged);
    EXPECT_EQ(presenter->outletNotes(), (std::array<QString, DetailContent::Outlets>{}));

    // Outlet 2 in PING alarm, acknowledged; the whole device in maintenance.
    DeviceStatus alarm = fourOutletStatus(quint32(RowA));
    alarm.ping.outlets[1].words[PingRecord::Verdict] = VerdictAbnormal;
    ASSERT_TRUE(rig.send(DatagramBuilder::notification(alarm)));
    ASSERT_TRUE(rig.station->acknowledgements().acknowledge(RowA, 2, QStringLiteral("taro"), QStringLiteral("交換待ち"), 0, false));
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(presenter->outletNotes()[1], QStringLiteral("確認 taro 2024/01/01 12:00:00 交換待ち"));
    MaintenanceWindow window;
    window.scope = MaintenanceScope::Device;
    window.row = RowA;
    window.comment = QStringLiteral("作業");
    window.start = rig.clock.now();
    window.end = rig.clock.now().addSecs(3600);
    ASSERT_TRUE(rig.station->maintenance().save(window, QStringLiteral("taro")));
    EXPECT_EQ(presenter->outletNotes()[0], QStringLiteral("メンテナンス中"));
    EXPECT_EQ(presenter->outletNotes()[1], QStringLiteral("確認 taro 2024/01/01 12:00:00 交換待ち / メンテナンス中"));

    const DetailPage page = grid.pages.TreeDataState(RowA, DetailPageName::State, rig.clock.now().date());
    EXPECT_EQ(page.cell(3, 0), QStringLiteral("確認・メンテナンス"));
    EXPECT_EQ(page.cell(3, 2), presenter->outletNotes()[1]);
    // The other device's page is as it was.
    EXPECT_TRUE(grid.pages.TreeDataState(RowB, DetailPageName::State, rig.clock.now().date()).cell(3, 0).isEmpty());
}

} // namespace

// The main window's icon list presenter driven without a window, over a station that hears real
// datagrams on 127.0.0.1: the filters and what they do to the shown icons and the counters, the
// status texts of a clicked icon, the temperature panel's text and chart title, and the models
// it hands to the panel's views.

#include "presenters/iconlistpresenter.h"

#include "data/settingsfile.h"
#include "evaluation/evaluator.h"
#include "models/iconlistmodel.h"
#include "support/stationrig.h"

#include <gtest/gtest.h>

#include <memory>

using namespace stationrig;

// Drives IconListPresenter against a Rig in monitoring mode with two registered rows, of which
// only HeardRow is made to send, once, by hear. The fixture builds the presenter after
// bootMonitoring and keeps every IconCounts carried by the station's countsChanged signal. A test
// can therefore read the latest counters through lastCounts, or see from an empty list that no
// recount happened. Filters are addressed by index into a mask of FilterCount entries. The
// settings test saves with IniSave and rebuilds both the station and the presenter to see the mask
// come back. PrintTo lets gtest print each IconCounts field in failure messages.
static void PrintTo(const IconCounts &counts, std::ostream *out) {
    *out << "ok=" << counts.ok << " caution=" << counts.caution << " ng=" << counts.ng << " unknown=" << counts.unknown
         << " on=" << counts.on << " off=" << counts.off;
}

namespace {

constexpr int HeardRow = 1;  // sends outlet 1 power on, 2 PING normal, 3 temperature normal
constexpr int SilentRow = 2; // registered, never sends: its three icons stay undetermined

class IconListPresenterTest : public ::testing::Test {
protected:
    // extraSystemLines passes extra system settings to bootMonitoring; the temperature test uses
    // it to add a TEMP= line.
    void boot(const QStringList &extraSystemLines = {}) {
        rig.bootMonitoring({{HeardRow, device(HeardRow)}, {SilentRow, device(SilentRow)}}, extraSystemLines);
        ASSERT_TRUE(rig.station->monitoring());
        presenter = std::make_unique<IconListPresenter>(*rig.station);
        // The presenter is the connection's context object, so the lambda is dropped when the
        // presenter is destroyed. This matters because the temperature test resets the presenter
        // for every case.
        QObject::connect(rig.station.get(), &Station::countsChanged, presenter.get(),
                         [this](const IconCounts &recounted) { counts << recounted; });
    }

    static DeviceConfigLines device(int number) {
        DeviceConfigLines lines;
        // The MAC comes from simulatedMac(number), and the name "機器N" is what appears in status
        // texts such as "ID001 機器1".
        lines.mac = DatagramBuilder::macText(DatagramBuilder::simulatedMac(quint32(number)));
        lines.name = QStringLiteral("機器%1").arg(number);
        return lines;
    }

    // hear builds one notification from fourOutletStatus(HeardRow) and returns whether the rig
    // could send it.
    bool hear() { return rig.send(DatagramBuilder::notification(fourOutletStatus(HeardRow))); }

    // The counters as last recounted for the top bar.
    IconCounts lastCounts() const { return counts.isEmpty() ? IconCounts{} : counts.last(); }

    static QString key(int row, int outlet) { return IconListModel::keyOf(row, outlet); }

    Rig rig;
    std::unique_ptr<IconListPresenter> presenter;
    QList<IconCounts> counts; // every recount the station told of
};

TEST_F(IconListPresenterTest, FiltersChooseTheShownIconsAndTheCountersFollow) {
    boot();
    ASSERT_TRUE(hear());
    struct Case {
        const char *what;
        QList<int> hidden; // filter indexes switched off after "ALL"
        QStringList keys;
        IconCounts counts;
    };
    // With every filter on, there are six icons. The counts are ok=2 (HeardRow's outlets 2 and 3),
    // unknown=3 (the silent row) and on=1. Hiding index 2 drops outlet 3 of both rows, which gives
    // ok=1 and unknown=2. Hiding 3 and 6 leaves only the powered outlet. Hiding 0, 1 and 2 leaves
    // no icons and all counts at zero.
    const QList<Case> cases{
        {"every filter on",
         {},
         {key(1, 1), key(1, 2), key(1, 3), key(2, 1), key(2, 2), key(2, 3)},
         {.ok = 2, .unknown = 3, .on = 1}},
        {"temperature off", {2}, {key(1, 1), key(1, 2), key(2, 1), key(2, 2)}, {.ok = 1, .unknown = 2, .on = 1}},
        {"OK and ? off: only the power outlet that is on", {3, 6}, {key(1, 1)}, {.on = 1}},
        {"every kind of outlet off", {0, 1, 2}, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The reset before each case keeps the hidden lists from building up.
        presenter->showAllFilters();
        for (int index : c.hidden)
            presenter->setFilter(index, false);
        EXPECT_EQ(presenter->iconModel().keys(), c.keys);
        EXPECT_EQ(lastCounts(), c.counts);
        for (int i = 0; i < IconListPresenter::FilterCount; ++i)
            EXPECT_EQ(presenter->filterMask()[i], !c.hidden.contains(i)) << i;
    }
}

TEST_F(IconListPresenterTest, AFilterOutsideTheSevenChangesNothing) {
    boot();
    ASSERT_TRUE(hear());
    presenter->setFilter(3, false);
    const QStringList keys = presenter->iconModel().keys();
    const IconListPresenter::FilterMask mask = presenter->filterMask();
    // counts is cleared after the in-range change, so any recount caused by the out-of-range
    // indexes would show up.
    counts.clear();
    for (int index : {-1, IconListPresenter::FilterCount, 100}) {
        presenter->setFilter(index, false);
        EXPECT_EQ(presenter->iconModel().keys(), keys) << index;
        EXPECT_EQ(presenter->filterMask(), mask) << index;
    }
    EXPECT_TRUE(counts.isEmpty()); // no recount either
}

TEST_F(IconListPresenterTest, FiltersAreStoredWithTheSettingsAndComeBackFromThem) {
    boot();
    // Turning off indexes 1 and 5 gives the expected mask. It is then read back from zotowl.Ini
    // with loadSettings.
    presenter->setFilter(1, false);
    presenter->setFilter(5, false);
    ASSERT_TRUE(rig.station->IniSave());
    const Settings stored = loadSettings(rig.path(QStringLiteral("zotowl.Ini")), rig.dir.path());
    const IconListPresenter::FilterMask expected{true, false, true, true, true, false, true};
    EXPECT_EQ(stored.iconMask, expected);

    // The presenter is destroyed before the station it refers to. A presenter built on the
    // rebooted station has to take its mask from the saved settings.
    presenter.reset();
    rig.station.reset();
    rig.boot();
    EXPECT_EQ(IconListPresenter(*rig.station).filterMask(), expected);
}

TEST_F(IconListPresenterTest, StatusTextsOfAClickedIcon) {
    boot();
    ASSERT_TRUE(hear());
    struct Case {
        const char *what;
        QString key;
        std::array<QString, 5> panels;
    };
    // There are five panel texts per icon. An empty key gives five empty texts. An unused row 9
    // gives only its zero-padded ID, with single spaces for the address, name and group and empty
    // status and time.
    const QList<Case> cases{
        {"an outlet of the device that sent",
         key(HeardRow, 2),
         {QStringLiteral(" 127.0.0.1"), QStringLiteral(" ID001 機器1"), QStringLiteral(" G001 グループ1"),
          QStringLiteral(" PING 正常"), QStringLiteral("更新時間 2024/01/01 12:00:00")}},
        {"the temperature outlet",
         key(HeardRow, 3),
         {QStringLiteral(" 127.0.0.1"), QStringLiteral(" ID001 機器1"), QStringLiteral(" G001 グループ1"),
          QStringLiteral(" 温度 正常 (24.5℃)"), QStringLiteral("更新時間 2024/01/01 12:00:00")}},
        {"no icon", QString(), {}},
        {"a row nobody uses: its ID alone",
         key(9, 1),
         {QStringLiteral(" "), QStringLiteral(" ID009 "), QStringLiteral(" "), QString(), QString()}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(presenter->statusTextsOf(c.key).panels, c.panels);
    }
}

TEST_F(IconListPresenterTest, TemperaturePanelTextAndChartTitleFollowTheFixedDevice) {
    struct Case {
        const char *what;
        int tempDevice;
        QString title;
        QStringList panelTexts; // what the panel is told while the device row sends once
    };
    const QList<Case> cases{
        {"the device that sends", HeardRow, QStringLiteral("ID001 機器1"), {QStringLiteral("24.5")}},
        {"a device that never sends", SilentRow, QStringLiteral("ID002 機器2"), {}},
        {"a row nobody uses", 9, QStringLiteral("ID009 "), {}},
        {"none", 0, QStringLiteral("ID000 "), {}},
    };
    // Each case reboots with a different TEMP= line. Only HeardRow sends, so only its case
    // receives a temperature text, "24.5". The chart title is always "ID" plus the three-digit
    // number and the registered name, even for 0 or an unused row.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        presenter.reset();
        rig.station.reset();
        boot({QStringLiteral("TEMP=%1").arg(c.tempDevice)});
        QStringList told;
        QObject::connect(presenter.get(), &IconListPresenter::temperatureTextChanged, presenter.get(),
                         [&told](const QString &text) { told << text; });
        ASSERT_TRUE(hear());
        EXPECT_EQ(told, c.panelTexts);
        EXPECT_EQ(presenter->temperatureChartTitle(), c.title);
    }
}

TEST_F(IconListPresenterTest, TheViewsGetTheModelsReceptionFills) {
    boot();
    const int iconIndex = presenter->iconModel().indexOfKey(key(HeardRow, 1));
    ASSERT_GE(iconIndex, 0);
    // The undetermined image is captured before anything is heard, so that the check after hear
    // can show that the icon changed.
    const int undetermined = presenter->iconModel().at(iconIndex).image;
    ASSERT_EQ(presenter->receptionListModel().rowCount(), 0);
    const int logLines = presenter->systemLogModel().rowCount();

    ASSERT_TRUE(hear());
    EXPECT_NE(presenter->iconModel().at(presenter->iconModel().indexOfKey(key(HeardRow, 1))).image, undetermined);
    ASSERT_EQ(presenter->receptionListModel().rowCount(), 1);
    EXPECT_TRUE(presenter->receptionListModel().stringList().at(0).contains(QStringLiteral("127.0.0.1")));
    // The outlets' first states are announced in the system log.
    EXPECT_GT(presenter->systemLogModel().rowCount(), logLines);
}

} // namespace

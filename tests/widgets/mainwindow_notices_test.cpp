// The problems the station meets on its own are listed in a strip above the main window's lists:
// no box waits for anyone, monitoring goes on, "閉じる" empties the strip and the next problem
// opens it again.

#include "mainwindowfixture.h"

#include "data/sjiscodec.h"
#include "mainwindow/noticepanel.h"
#include "station/station.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

namespace {

class Notices : public Form2Fixture {
protected:
    // START.AUTO=1, the logs in a folder of their own, one device registered and the device file
    // then spoilt by a line that is not Shift-JIS: start-up reads what it can and tells the rest.
    void bootWithUnreadableDeviceFile() {
        ASSERT_TRUE(QDir().mkpath(logs()));
        rig.logFolder = logs();
        rig.writeSettings({}, {QStringLiteral("[START]"), QStringLiteral("AUTO=1")});
        rig.writeRegistry({{1, device(1)}});
        QFile file(deviceFile());
        ASSERT_TRUE(file.open(QIODevice::Append));
        ASSERT_EQ(file.write("\x81\x7f\r\n"), 4);
        file.close();
        rig.boot();
        form = std::make_unique<TForm2>(*rig.station, rig.station->settings(), rig.station->notices());
        form->show();
    }

    QString logs() const { return rig.path(QStringLiteral("logs")); }
    QString deviceFile() const { return rig.path(QStringLiteral("zotowl.dat")); }
    NoticePanel *panel() const { return form->noticePanel(); }

    // A layout request climbs one parent per turn of the loop: list, strip, window.
    static void settleLayout() {
        for (int turn = 0; turn < 4; ++turn)
            QCoreApplication::processEvents();
    }
};

TEST_F(Notices, AStartUpProblemIsListedWithoutABoxWhileMonitoringRuns) {
    bootWithUnreadableDeviceFile();

    ASSERT_TRUE(panel()->isVisible());
    const QStringList lines = panel()->lines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("2024/01/01 12:00:00 "))) << qPrintable(lines[0]);
    EXPECT_TRUE(lines[0].contains(QDir::toNativeSeparators(deviceFile()))) << qPrintable(lines[0]);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("読み込めた分で起動します"))) << qPrintable(lines[0]);

    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(boxes.shown().isEmpty()) << qPrintable(boxes.texts().join(QLatin1Char('\n')));
    EXPECT_TRUE(station().monitoring());
    EXPECT_TRUE(child<QToolButton>(QStringLiteral("ToolButton2"))->isEnabled());
    ASSERT_TRUE(rig.send(DatagramBuilder::notification(stationrig::fourOutletStatus(1))));
    EXPECT_EQ(rig.receptionLines().size(), 1);
}

TEST_F(Notices, ClosingEmptiesTheStripAndALaterProblemOpensItAgain) {
    bootWithUnreadableDeviceFile();
    ASSERT_TRUE(panel()->isVisible());

    panel()->closeButton()->click();
    EXPECT_FALSE(panel()->isVisible());
    EXPECT_TRUE(panel()->lines().isEmpty());

    // The log folder turns into a plain file; the stop button's "監視停止" finds it so.
    ASSERT_TRUE(QDir(logs()).removeRecursively());
    QFile blocker(logs());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    child<QToolButton>(QStringLiteral("ToolButton2"))->click();

    ASSERT_TRUE(stationrig::waitUntil([&] { return panel()->isVisible(); }));
    const QStringList lines = panel()->lines();
    ASSERT_EQ(lines.size(), 1) << qPrintable(lines.join(QLatin1Char('\n')));
    EXPECT_TRUE(lines[0].contains(logs())) << qPrintable(lines[0]);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(boxes.shown().isEmpty()) << qPrintable(boxes.texts().join(QLatin1Char('\n')));
    ASSERT_TRUE(QFile::remove(logs()));
}

// One notice takes a line or two of the window, not the strip's full height; many are scrolled
// within it. The newest comes first, and only the last hundred are kept.
TEST_F(Notices, TheStripGrowsWithItsNoticesUpToItsBoundNewestFirst) {
    boot({});
    form->show();
    ASSERT_FALSE(panel()->isVisible());
    auto *list = child<QListWidget>(QStringLiteral("NoticeList"));
    station().notices().tell(QStringLiteral("お知らせ 0"));
    settleLayout();
    EXPECT_LT(list->height(), NoticePanel::MaxListHeight / 2);
    for (int i = 1; i < StationNotices::MaxKept + 5; ++i)
        station().notices().tell(QStringLiteral("お知らせ %1").arg(i));
    settleLayout();
    EXPECT_EQ(list->height(), NoticePanel::MaxListHeight);

    const QStringList lines = panel()->lines();
    ASSERT_EQ(lines.size(), StationNotices::MaxKept);
    EXPECT_TRUE(lines.first().endsWith(QStringLiteral("お知らせ %1").arg(StationNotices::MaxKept + 4)));
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral("お知らせ 5")));
}

} // namespace

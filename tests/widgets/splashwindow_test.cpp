/*
 * Checks the splash form TForm1: a frameless 320×80 window centred on its screen, a caption label
 * named Panel1, an Image1 label whose pixmap fills the form, its version text and a
 * LastWindowState of 0. It also checks Timer2, a running one-shot 3000 ms timer. Two tests end the
 * splash, one by emitting Timer2's timeout directly and one by restarting it at 1 ms under the
 * event loop. Both expect splashEnded exactly once and the form hidden.
 */
#include "shell/splashwindow.h"

#include <QLabel>
#include <QScreen>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

TEST(Form1Splash, IsABorderlessCentred320By80WindowWithTheCaption) {
    TForm1 form;
    EXPECT_EQ(form.size(), QSize(320, 80));
    EXPECT_TRUE(form.windowFlags().testFlag(Qt::FramelessWindowHint));
    const QRect screen = form.screen()->availableGeometry();
    // A one-pixel tolerance allows for integer rounding when the free space around the window is
    // odd.
    EXPECT_LE(qAbs(form.geometry().center().x() - screen.center().x()), 1);
    EXPECT_LE(qAbs(form.geometry().center().y() - screen.center().y()), 1);

    const auto *panel = form.findChild<QLabel *>(QStringLiteral("Panel1"));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->text(), QStringLiteral("ＺＯＴ－ＯＷＬ V3"));
    EXPECT_EQ(panel->font().pixelSize(), 21);
    EXPECT_TRUE(panel->font().bold());
    EXPECT_EQ(panel->palette().color(QPalette::WindowText), QColor(Qt::white));
    const auto *image = form.findChild<QLabel *>(QStringLiteral("Image1"));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->pixmap().size(), QSize(320, 80));

    EXPECT_EQ(TForm1::versionText(), QStringLiteral("3.07"));
    EXPECT_EQ(form.LastWindowState, 0);
}

TEST(Form1Splash, Timer2IsAOneShot3000MsTimerStartedAtCreation) {
    TForm1 form;
    EXPECT_TRUE(form.Timer2.isActive());
    EXPECT_TRUE(form.Timer2.isSingleShot());
    EXPECT_EQ(form.Timer2.interval(), 3000);
}

TEST(Form1Splash, Timer2EndsTheSplashOnceAndNeverFiresAgain) {
    TForm1 form;
    form.show();
    QSignalSpy ended(&form, &TForm1::splashEnded);
    // Deliver the timer's tick as the event loop would, without waiting three seconds.
    ASSERT_TRUE(QMetaObject::invokeMethod(&form.Timer2, "timeout"));
    EXPECT_EQ(ended.count(), 1);
    EXPECT_FALSE(form.isVisible());
    // The handler is expected to leave Timer2 stopped with an interval of zero, which is more than
    // a one-shot timer does by expiring.
    EXPECT_FALSE(form.Timer2.isActive());
    EXPECT_EQ(form.Timer2.interval(), 0);
}

TEST(Form1Splash, EndsThroughTheEventLoopWithAShortInterval) {
    TForm1 form;
    form.show();
    QSignalSpy ended(&form, &TForm1::splashEnded);
    // Restarting at 1 ms sends the real timeout through the event loop instead of invoking it by
    // hand.
    form.Timer2.start(1);
    // wait() turns the event loop for up to ten seconds, so a failure here means the real timer
    // path never reached splashEnded.
    ASSERT_TRUE(ended.wait(10000));
    EXPECT_EQ(ended.count(), 1);
    EXPECT_FALSE(form.isVisible());
}

} // namespace

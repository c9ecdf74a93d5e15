// The window "ログ検索" offscreen: a search over a log folder fills the table newest first while
// the event loop turns, bad fields are told in the status line, Enter or a double-click on a
// state-change line asks for its outlet's history, and the main window's button opens it.

#include "dialogs/systemlogsearchwindow.h"

#include "data/settings.h"
#include "data/sjiscodec.h"
#include "evaluation/logpaths.h"
#include "mainwindow/mainwindow.h"
#include "platform/clock.h"
#include "presenters/systemlogsearchpresenter.h"
#include "shell/splashwindow.h"
#include "shell/stationshell.h"
#include "support/stationrig.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// The clock and the log files share one fixed day, so the expected dates below can be written as
// literals.
const QDate Today(2026, 12, 13);

class SearchWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The log folder must be set before the files are written, because the presenter reads
        // from settings.logDir.
        settings.logDir = dir.path();
        // Thirty days of lines, so the search takes a while; the newest lines are today's.
        for (int back = 0; back < 30; ++back) {
            const QDate day = Today.addDays(-back);
            QStringList lines;
            // Line i is stamped i*40 seconds after midnight, so the last of the 2000 lines, i =
            // 1999, is at 79960 s, which is 22:12:40.
            for (int i = 0; i < 2000; ++i)
                lines << QStringLiteral("(0010) %1 %2 監視開始 %3")
                             .arg(day.toString(QStringLiteral("yyyy/MM/dd")),
                                  QTime(0, 0).addSecs(i * 40).toString(QStringLiteral("hh:mm:ss")))
                             .arg(i);
            // Only the day two back gets this extra code-0200 state-change line, so that day has
            // 2001 lines; the history test and the 10,000-line cut depend on it.
            if (back == 2)
                lines << QStringLiteral("(0200) %1 23:59:00 ID005 Outlet3 TimeOut")
                             .arg(day.toString(QStringLiteral("yyyy/MM/dd")));
            // Each day's file is written as Shift JIS at the path built from logFilePath and
            // sysLogFileName.
            ASSERT_TRUE(sjis::writeLinesAtomically(logFilePath(dir.path(), sysLogFileName(day)), lines));
        }
        window.showSearch();
    }

    // Reads the display text of one result column, top row first.
    QStringList column(int col) const {
        QStringList out;
        QAbstractItemModel *model = window.resultsView()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            out << model->index(row, col).data().toString();
        return out;
    }

    QTemporaryDir dir;
    Settings settings;
    // The clock reads noon on Today, which is where both date edits are expected to start.
    ManualClock clock{1000, QDateTime(Today, QTime(12, 0))};
    SystemLogSearchPresenter presenter{settings, clock};
    // The presenter takes the settings and clock, and the window takes the presenter. The
    // declaration order makes them construct in that sequence and destroy in reverse.
    SystemLogSearchWindow window{presenter};
};

TEST_F(SearchWindowTest, EveryControlCarriesItsCaptionAndTheDatesStartAtToday) {
    EXPECT_EQ(window.windowTitle(), QStringLiteral("ログ検索"));
    EXPECT_EQ(window.fromEdit()->date(), Today);
    EXPECT_EQ(window.toEdit()->date(), Today);
    const std::pair<QWidget *, const char *> controls[] = {
        {window.fromEdit(), "開始日"},   {window.toEdit(), "終了日"},
        {window.codeEdit(), "コード"},   {window.idEdit(), "ID"},
        {window.outletEdit(), "Outlet"}, {window.textEdit(), "文字列"},
        {window.searchButton(), "検索"}, {window.cancelButton(), "中止"},
        {window.progressBar(), "進捗"},  {window.resultsView(), "検索結果"},
        {window.statusLabel(), "状態"},
    };
    for (const auto &[control, caption] : controls)
        EXPECT_EQ(control->accessibleName(), QString::fromUtf8(caption));
    EXPECT_EQ(window.searchButton()->text(), QStringLiteral("検索"));
    EXPECT_EQ(window.cancelButton()->text(), QStringLiteral("中止"));
    // A label with a buddy must show the same text as its buddy's accessible name, so the visible
    // caption and the spoken name agree.
    for (QLabel *label : window.findChildren<QLabel *>()) {
        if (label->buddy()) {
            EXPECT_EQ(label->buddy()->accessibleName(), label->text());
        }
    }
}

TEST_F(SearchWindowTest, TheBusAnnouncesAWindowNamedByItsTitle) {
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(&window);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::Window);
    EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("ログ検索"));
}

TEST_F(SearchWindowTest, ASearchFillsTheTableNewestFirstWhileTheWindowAnswers) {
    window.fromEdit()->setDate(Today.addDays(-29));
    int turnsWhileRunning = 0;
    QTimer ticker;
    // A 0 ms timer fires on every turn of the event loop, and adding the bool counts the turns
    // while the search is still running.
    QObject::connect(&ticker, &QTimer::timeout, [&] { turnsWhileRunning += presenter.running(); });
    ticker.start(0);
    window.searchButton()->click();
    // The click returned at once: the search runs while the event loop turns.
    EXPECT_TRUE(presenter.running());
    EXPECT_TRUE(window.cancelButton()->isEnabled());
    // qWaitFor keeps the event loop turning for up to 30 s until the presenter stops.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !presenter.running(); }, 30000));
    ticker.stop();
    EXPECT_GT(turnsWhileRunning, 0);
    EXPECT_FALSE(window.cancelButton()->isEnabled());

    // At most 10,000 lines are kept: the newest, down to the second line of the fifth day.
    const QStringList at = column(0);
    // Worked cut: days 13, 12 and 10 give 2000 lines each and day 11 gives 2001, 8001 in all. The
    // remaining 1999 come from day 9, ending at its second line (i = 1, 00:00:40). That makes five
    // days read, hence progress 5 of 30.
    ASSERT_EQ(at.size(), SystemLogSearch::DefaultMaxHits);
    EXPECT_EQ(at.first(), QStringLiteral("2026/12/13 22:12:40"));
    EXPECT_EQ(at.last(), QStringLiteral("2026/12/09 00:00:40"));
    EXPECT_TRUE(std::is_sorted(at.begin(), at.end(), std::greater<>()));
    EXPECT_EQ(
        window.statusLabel()->text(),
        QStringLiteral("10000 件 (上限 10000 件に達したため、これより古い行は表示していません)  読めなかった行 0"));
    EXPECT_EQ(window.progressBar()->maximum(), 30);
    EXPECT_EQ(window.progressBar()->value(), 5);

    // A narrower search over the same days reads every day.
    window.textEdit()->setText(QStringLiteral("監視開始 1999"));
    window.searchButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !presenter.running(); }, 30000));
    EXPECT_EQ(column(0).size(), 30);
    EXPECT_EQ(window.progressBar()->value(), 30);
    EXPECT_EQ(window.statusLabel()->text(), QStringLiteral("30 件  読めなかった行 0"));
}

TEST_F(SearchWindowTest, ABadFieldIsToldInTheStatusLineAndNothingRuns) {
    // A non-numeric ID fails validation before anything starts, so the message goes to the status
    // label and running() stays false.
    window.idEdit()->setText(QStringLiteral("機器"));
    window.searchButton()->click();
    EXPECT_FALSE(presenter.running());
    EXPECT_EQ(window.statusLabel()->text(), QStringLiteral("ID は ID001 または 1〜999 の数字で入力してください。"));
}

TEST_F(SearchWindowTest, EnterOrDoubleClickOnAStateChangeLineAsksForItsHistory) {
    window.fromEdit()->setDate(Today.addDays(-5));
    window.codeEdit()->setText(QStringLiteral("200"));
    QTest::keyClick(window.codeEdit(), Qt::Key_Return); // Enter in a field searches too
    ASSERT_TRUE(QTest::qWaitFor([&] { return !presenter.running(); }, 30000));
    // Code 200 leaves only the single state-change line; column 2 holds its message text.
    ASSERT_EQ(column(2), QStringList{QStringLiteral("ID005 Outlet3 TimeOut")});

    QSignalSpy history(&window, &SystemLogSearchWindow::historyRequested);
    QTableView *view = window.resultsView();
    view->setFocus();
    view->setCurrentIndex(view->model()->index(0, 2));
    QTest::keyClick(view, Qt::Key_Return);
    ASSERT_EQ(history.count(), 1);
    // The history request carries ID 5, outlet 3 and the line's own timestamp, which is two days
    // back at 23:59.
    EXPECT_EQ(history[0][0].toInt(), 5);
    EXPECT_EQ(history[0][1].toInt(), 3);
    EXPECT_EQ(history[0][2].toDateTime(), QDateTime(Today.addDays(-2), QTime(23, 59)));

    const QPoint cell = view->visualRect(view->model()->index(0, 1)).center();
    // The plain click makes the cell current before the double-click, as a user's clicks would.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell);
    EXPECT_EQ(history.count(), 2);

    // Any other line asks for nothing.
    window.codeEdit()->setText(QStringLiteral("10"));
    window.searchButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !presenter.running(); }, 30000));
    view->setCurrentIndex(view->model()->index(0, 2));
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(history.count(), 2);
}

TEST(SearchWindowInShell, TheMainWindowsButtonOpensIt) {
    stationrig::Rig rig;
    rig.writeSettings({}, {});
    StationShell shell(BasePath(rig.base()), &rig.clock);
    // Stops the splash timer so its timeout cannot fire while the test runs.
    shell.form1().Timer2.stop();
    auto *button = shell.form2().findChild<QToolButton *>(QStringLiteral("ToolButtonLogSearch"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->accessibleName(), QStringLiteral("ログ検索"));
    EXPECT_FALSE(shell.logSearchWindow().isVisible());
    button->click();
    EXPECT_TRUE(shell.logSearchWindow().isVisible());
    // The window opens with its start date set to the rig clock's day.
    EXPECT_EQ(shell.logSearchWindow().fromEdit()->date(), rig.clock.now().date());
}

} // namespace

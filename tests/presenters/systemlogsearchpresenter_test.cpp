// The search window's presenter: the fields as typed into a query (or a message), the results
// table newest first, the status line, and a state-change line opening its outlet's history.

#include "presenters/systemlogsearchpresenter.h"

#include "data/settings.h"
#include "data/sjiscodec.h"
#include "evaluation/logpaths.h"
#include "platform/clock.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A fixed day. The clock is set to noon on it, so presenter.today() returns this date.
const QDate Today(2026, 12, 13);

class SearchPresenterTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings.logDir = dir.path();
        // Yesterday's file is written through the encoder and holds two lines: a 0010 start line
        // and a 0200 line for ID003 Outlet4.
        ASSERT_TRUE(sjis::writeLinesAtomically(
            logFilePath(dir.path(), sysLogFileName(Today.addDays(-1))),
            {QStringLiteral("(0010) 2026/12/12 08:00:00 監視開始"),
             QStringLiteral("(0200) 2026/12/12 09:00:00 ID003 Outlet4 異常")}));
        // Today's file holds two encoded lines, then a third line appended as raw bytes after
        // encoding. That third line is never listed, and the status counts one unreadable line.
        QByteArray today = sjis::encode(QStringLiteral("(0200) 2026/12/13 07:00:00 ID001 Outlet2 TimeOut\r\n"
                                                       "(0300) 2026/12/13 07:05:00 ID001 Outlet2 確認 [ops] 対応中\r\n"));
        today += "(0200) 2026/12/13 07:10:00 \x82\r\n";
        QFile file(logFilePath(dir.path(), sysLogFileName(Today)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // QFile is used instead of writeLinesAtomically so the raw bytes land on disk unchanged.
        file.write(today);
    }

    // Searches and waits for the end.
    void searchAll(const QString &code = {}, const QString &id = {}) {
        QString error;
        // The range starts three days back. Days with no file still leave the search accepted, and
        // the results come only from the two written files.
        ASSERT_TRUE(presenter.search(Today.addDays(-3), Today, code, id, {}, {}, &error)) << error.toStdString();
        // search() returns while the search is still running, and the results arrive later.
        EXPECT_TRUE(presenter.running());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !presenter.running(); }, 10000));
    }

    QStringList column(int col) const {
        QStringList out;
        for (int row = 0; row < presenter.model().rowCount(); ++row)
            out << presenter.model().index(row, col).data().toString();
        return out;
    }

    QTemporaryDir dir;
    Settings settings;
    ManualClock clock{1000, QDateTime(Today, QTime(12, 0))};
    // The presenter is declared last, so settings and clock are constructed before it.
    SystemLogSearchPresenter presenter{settings, clock};
};

// Leading and trailing spaces, a lower-case "id" prefix and a bare number are all accepted as IDs.
// Ranges are checked: code 0-9999, ID 1-999, outlet 1-99.
TEST_F(SearchPresenterTest, FieldsThatCannotBeReadAreRefusedWithAMessage) {
    struct Case {
        QDate from, to;
        const char *code, *id, *outlet;
        const char *message; // empty: accepted
    };
    const Case cases[] = {
        {Today, Today, "", "", "", ""},
        {Today, Today, " 200 ", "ID001", "2", ""},
        {Today, Today, "", "id7", "", ""},
        {Today, Today, "", "999", "99", ""},
        {Today, Today.addDays(-1), "", "", "", "開始日が終了日より後です。"},
        {QDate(), Today, "", "", "", "日付を入力してください。"},
        {Today, Today, "2x", "", "", "コードは 0〜9999 の数字で入力してください。"},
        {Today, Today, "10000", "", "", "コードは 0〜9999 の数字で入力してください。"},
        {Today, Today, "-1", "", "", "コードは 0〜9999 の数字で入力してください。"},
        {Today, Today, "", "ID0", "", "ID は ID001 または 1〜999 の数字で入力してください。"},
        {Today, Today, "", "1000", "", "ID は ID001 または 1〜999 の数字で入力してください。"},
        {Today, Today, "", "機器1", "", "ID は ID001 または 1〜999 の数字で入力してください。"},
        {Today, Today, "", "", "0", "Outlet は 1〜99 の数字で入力してください。"},
        {Today, Today, "", "", "A", "Outlet は 1〜99 の数字で入力してください。"},
    };
    for (const Case &c : cases) {
        QString error;
        const bool accepted = presenter.search(c.from, c.to, QString::fromUtf8(c.code), QString::fromUtf8(c.id),
                                               QString::fromUtf8(c.outlet), {}, &error);
        EXPECT_EQ(accepted, QString::fromUtf8(c.message).isEmpty()) << c.code << "|" << c.id << "|" << c.outlet;
        EXPECT_EQ(error, QString::fromUtf8(c.message)) << c.code << "|" << c.id << "|" << c.outlet;
    }
    // Accepted cases start background searches, so the test waits until none is running before the
    // fixture is destroyed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !presenter.running(); }, 10000));
}

TEST_F(SearchPresenterTest, ResultsAreListedNewestFirstWithTheStatus) {
    EXPECT_EQ(presenter.today(), Today);
    QSignalSpy status(&presenter, &SystemLogSearchPresenter::statusChanged);
    searchAll();
    // Rows from both files are merged newest first across the days: today's 07:05 line comes
    // before yesterday's 09:00 line.
    EXPECT_EQ(column(0), (QStringList{"2026/12/13 07:05:00", "2026/12/13 07:00:00", "2026/12/12 09:00:00",
                                      "2026/12/12 08:00:00"}));
    EXPECT_EQ(column(1), (QStringList{"0300", "0200", "0200", "0010"}));
    EXPECT_EQ(column(2).at(1), QStringLiteral("ID001 Outlet2 TimeOut"));
    EXPECT_EQ(presenter.model().headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("内容"));
    // Four lines are listed and one is counted unreadable, matching the raw line written in SetUp.
    EXPECT_EQ(presenter.statusText(), QStringLiteral("4 件  読めなかった行 1"));
    // Status goes through at least two texts per search, and "検索中..." comes first.
    ASSERT_GE(status.count(), 2);
    EXPECT_EQ(status.first().first().toString(), QStringLiteral("検索中..."));

    // Code 200 with "ID3", written without zero padding, matches only yesterday's ID003 Outlet4
    // line. Today's ID001 lines drop out.
    searchAll(QStringLiteral("200"), QStringLiteral("ID3"));
    EXPECT_EQ(column(0), QStringList{"2026/12/12 09:00:00"});
}

TEST_F(SearchPresenterTest, OnlyAStateChangeLineOpensItsOutletsHistory) {
    searchAll();
    QSignalSpy history(&presenter, &SystemLogSearchPresenter::historyRequested);
    // Row 0 is the 0300 acknowledgement and row 3 is the start line, while 99 is past the last
    // row. None of them emits historyRequested.
    presenter.activate(0); // an acknowledgement
    presenter.activate(3); // "監視開始"
    presenter.activate(99);
    EXPECT_EQ(history.count(), 0);
    EXPECT_FALSE(presenter.opensHistory(0));
    EXPECT_TRUE(presenter.opensHistory(2));

    // Row 2 is yesterday's 0200 line. The signal carries its device 3, its outlet 4 and its own
    // timestamp.
    presenter.activate(2);
    ASSERT_EQ(history.count(), 1);
    EXPECT_EQ(history[0][0].toInt(), 3);
    EXPECT_EQ(history[0][1].toInt(), 4);
    EXPECT_EQ(history[0][2].toDateTime(), QDateTime(Today.addDays(-1), QTime(9, 0)));
}

} // namespace

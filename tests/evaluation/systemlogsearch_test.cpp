// Searching the system log's day files: plain and compressed days, a missing day, cut and
// invalid lines skipped and counted, the filters, newest first, the bound and cancelling.

#include "evaluation/systemlogsearch.h"

#include "data/compressedfile.h"
#include "data/sjiscodec.h"
#include "evaluation/logpaths.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The newest day of every query; the fixture's day files lie zero to three days before it.
const QDate Day0(2026, 12, 13);

// True only when the file opened and every byte was written.
bool writeBytes(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Encodes each line in Shift-JIS and ends it with CR LF, as the day files are written.
QByteArray sjisLines(const QStringList &lines) {
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += sjis::encode(line) + "\r\n";
    return bytes;
}

// Day 0 plain, day 1 missing, day 2 compressed, day 3 plain with a cut and an invalid line.
class SearchFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        write(Day0, sjisLines({
                        QStringLiteral("(0001) 2026/12/13 08:00:00 アプリの起動"),
                        QStringLiteral("(0200) 2026/12/13 09:15:00 ID001 Outlet2 TimeOut"),
                        QStringLiteral("(0200) 2026/12/13 10:30:00 ID012 Outlet1 電源OFF"),
                        QStringLiteral("(0300) 2026/12/13 11:00:00 ID001 Outlet2 確認 [ops] 調査中"),
                    }));
        const QString day2 = path(Day0.addDays(-2));
        ASSERT_TRUE(writeBytes(day2, sjisLines({
                                         QStringLiteral("(0010) 2026/12/11 07:00:00 監視開始"),
                                         QStringLiteral("(0200) 2026/12/11 07:30:00 ID001 Outlet2 NG timeout"),
                                     })));
        // From here day 2 exists only in its compressed form, which the full search must read like
        // a plain day.
        ASSERT_TRUE(compressedfile::compressAside(day2));
        QByteArray day3 = sjisLines({
            QStringLiteral("(0200) 2026/12/10 06:00:00 ID001 Outlet12 電源ON"),
            QStringLiteral("(0200) 2026/12/10 06:10:00 ID999 Outlet8 Timeout"),
        });
        day3 += "(0200) 2026/12/10 06:20:00 ID001 Outlet2 \x82\xFF\x82\r\n"; // not Shift-JIS
        day3 += "(0011) 2026/12/1";                                          // cut by a crash
        write(Day0.addDays(-3), day3);
    }

    // The day's file path, built with the same logFilePath and sysLogFileName helpers the search
    // tests name.
    QString path(const QDate &day) const { return logFilePath(m_dir.path(), sysLogFileName(day)); }
    void write(const QDate &day, const QByteArray &bytes) { ASSERT_TRUE(writeBytes(path(day), bytes)); }
    // All four days, code -1 for any code, device and outlet 0 for any, and no text. The filter
    // cases show that 0 means any only for device and outlet, while as a code it is a real value.
    SystemLogQuery everything() const { return {Day0.addDays(-3), Day0, -1, 0, 0, QString()}; }

    // Day of month and time of each hit in result order, enough to tell every fixture line apart.
    static QStringList times(const SystemLogSearchResult &result) {
        QStringList out;
        for (const SystemLogHit &hit : result.hits)
            out << hit.at.toString(QStringLiteral("dd hh:mm"));
        return out;
    }

    QTemporaryDir m_dir;
};

// Eight whole lines from three days come back newest first. Day 1 has no file, so daysRead is 3,
// and day 3's invalid and cut lines make the 2 unreadable lines.
TEST_F(SearchFixture, EveryLineNewestFirstWithTheBadLinesCounted) {
    const SystemLogSearchResult result = searchSystemLog(m_dir.path(), everything(), 100);
    EXPECT_EQ(times(result), (QStringList{"13 11:00", "13 10:30", "13 09:15", "13 08:00", "11 07:30", "11 07:00",
                                          "10 06:10", "10 06:00"}));
    EXPECT_EQ(result.daysRead, 3);
    EXPECT_EQ(result.unreadableLines, 2);
    EXPECT_TRUE(result.unreadableFiles.isEmpty());
    EXPECT_FALSE(result.more);
    EXPECT_FALSE(result.cancelled);

    const SystemLogHit &change = result.hits.at(2);
    EXPECT_EQ(change.code, 200);
    EXPECT_EQ(change.text, QStringLiteral("ID001 Outlet2 TimeOut"));
    // row is the number after ID and outlet the number after Outlet; a line naming no device, like
    // the start line, gets row 0.
    EXPECT_EQ(change.row, 1);
    EXPECT_EQ(change.outlet, 2);
    EXPECT_TRUE(change.isStateChange());
    EXPECT_FALSE(result.hits.at(0).isStateChange()); // an acknowledgement names the outlet too
    EXPECT_EQ(result.hits.at(0).row, 1);
    EXPECT_EQ(result.hits.at(3).row, 0);
    EXPECT_EQ(result.hits.at(3).text, QStringLiteral("アプリの起動"));
}

TEST_F(SearchFixture, FiltersNarrowTheLines) {
    struct Case {
        const char *what;
        SystemLogQuery query;
        QStringList expected;
    };
    const QDate from = Day0.addDays(-3);
    // Device and outlet must match whole numbers, so outlet 1 skips Outlet12 and device 1 skips
    // ID012. Text matching ignores letter case, so TIMEOUT finds TimeOut, Timeout and timeout. A
    // range whose start lies after its end yields nothing.
    const std::vector<Case> cases{
        {"code", {from, Day0, 200, 0, 0, {}}, {"13 10:30", "13 09:15", "11 07:30", "10 06:10", "10 06:00"}},
        {"code 0 is a code, not any", {from, Day0, 0, 0, 0, {}}, {}},
        {"device", {from, Day0, -1, 1, 0, {}}, {"13 11:00", "13 09:15", "11 07:30", "10 06:00"}},
        {"device and outlet", {from, Day0, -1, 1, 2, {}}, {"13 11:00", "13 09:15", "11 07:30"}},
        {"outlet 1 is not outlet 12", {from, Day0, -1, 0, 1, {}}, {"13 10:30"}},
        {"outlet 12", {from, Day0, 200, 0, 12, {}}, {"10 06:00"}},
        {"device 999", {from, Day0, -1, 999, 8, {}}, {"10 06:10"}},
        {"text in any case", {from, Day0, -1, 0, 0, QStringLiteral("TIMEOUT")}, {"13 09:15", "11 07:30", "10 06:10"}},
        {"japanese text", {from, Day0, -1, 0, 0, QStringLiteral("電源")}, {"13 10:30", "10 06:00"}},
        {"every filter", {from, Day0, 200, 1, 2, QStringLiteral("ng")}, {"11 07:30"}},
        {"one day", {Day0.addDays(-2), Day0.addDays(-2), -1, 0, 0, {}}, {"11 07:30", "11 07:00"}},
        {"the missing day alone", {Day0.addDays(-1), Day0.addDays(-1), -1, 0, 0, {}}, {}},
        {"from after to", {Day0, from, -1, 0, 0, {}}, {}},
        {"a cut line is never found", {Day0.addDays(-3), Day0.addDays(-3), 11, 0, 0, {}}, {}},
    };
    for (const Case &c : cases) {
        const SystemLogSearchResult result = searchSystemLog(m_dir.path(), c.query, 100);
        EXPECT_EQ(times(result), c.expected) << c.what;
    }
}

TEST_F(SearchFixture, ABrokenCompressedDayIsNamedAndTheOthersStillRead) {
    // A file with the gzip magic bytes but no valid stream goes in as day 1. The search names it
    // by file name and a colon, and still returns all 8 hits of the other days.
    ASSERT_TRUE(writeBytes(path(Day0.addDays(-1)) + compressedfile::GzipSuffix, "\x1f\x8b not really"));
    const SystemLogSearchResult result = searchSystemLog(m_dir.path(), everything(), 100);
    EXPECT_EQ(result.hits.size(), 8);
    ASSERT_EQ(result.unreadableFiles.size(), 1);
    EXPECT_TRUE(result.unreadableFiles.first().startsWith(sysLogFileName(Day0.addDays(-1)) + QStringLiteral(": ")));
}

TEST_F(SearchFixture, CutAndOverlongLinesAreSkippedAndCountedWhereverTheyEnd) {
    // The last line was cut by a crash inside its text, so what is left still looks like a line.
    QByteArray day = sjisLines({QStringLiteral("(0200) 2026/12/12 06:00:00 ID001 Outlet2 TimeOut")});
    // A line of 100000 bytes after ID is skipped and counted rather than returned.
    day += "(0200) 2026/12/12 06:30:00 ID" + QByteArray(100000, '9') + "\r\n";
    day += sjisLines({QStringLiteral("(0200) 2026/12/12 07:00:00 ID001 Outlet2 電源ON")});
    // No line end follows, so this last line counts as cut even though its start parses.
    day += "(0200) 2026/12/12 07:10:00 ID001 Outlet2 Time";
    write(Day0.addDays(-1), day);
    const SystemLogSearchResult result = searchSystemLog(m_dir.path(), {Day0.addDays(-1), Day0.addDays(-1), -1, 0, 0, QString()}, 100);
    EXPECT_EQ(times(result), (QStringList{"12 07:00", "12 06:00"}));
    EXPECT_EQ(result.unreadableLines, 2);
    EXPECT_EQ(result.daysRead, 1);
}

TEST_F(SearchFixture, StopsAtTheBoundWithTheNewestKept) {
    SystemLogQuery query = everything();
    query.code = 200;
    // With code 200, five lines match; a bound of 3 keeps the three newest and sets more.
    const SystemLogSearchResult result = searchSystemLog(m_dir.path(), query, 3);
    EXPECT_EQ(times(result), (QStringList{"13 10:30", "13 09:15", "11 07:30"}));
    EXPECT_TRUE(result.more);
    // A bound equal to the number of matches does not set more, so more means at least one further
    // match exists.
    const SystemLogSearchResult exact = searchSystemLog(m_dir.path(), query, 5);
    EXPECT_FALSE(exact.more);
}

TEST_F(SearchFixture, ProgressCountsTheDaysAndCancellingStops) {
    QList<std::pair<int, int>> seen;
    // One report per day in the range, as days done out of 4, counting the missing day 1 too.
    searchSystemLog(m_dir.path(), everything(), 100, nullptr, [&](int done, int all) { seen.append({done, all}); });
    EXPECT_EQ(seen, (QList<std::pair<int, int>>{{1, 4}, {2, 4}, {3, 4}, {4, 4}}));

    // A flag already set before the call stops the search before any hit is kept.
    const std::atomic_bool cancelled{true};
    const SystemLogSearchResult result = searchSystemLog(m_dir.path(), everything(), 100, &cancelled);
    EXPECT_TRUE(result.cancelled);
    EXPECT_TRUE(result.hits.isEmpty());
}

TEST(SystemLogLine, ParsesOnlyWholeLines) {
    struct Case {
        const char *line;
        bool ok;
        int code;
        const char *text;
    };
    // A line is a four-digit code in brackets, a blank, a valid date and a time with seconds, then
    // either nothing or a blank and the text. A two-digit code, month 13, hour 25, a missing blank
    // or missing seconds each fail.
    const Case cases[] = {
        {"(0200) 2026/12/13 09:15:00 ID001 Outlet2 TimeOut", true, 200, "ID001 Outlet2 TimeOut"},
        {"(0001) 2026/12/13 09:15:00 ", true, 1, ""},
        {"(0001) 2026/12/13 09:15:00", true, 1, ""},
        {"(0001) 2026/12/13 09:15", false, 0, ""},
        {"(01) 2026/12/13 09:15:00 x", false, 0, ""},
        {"(0001) 2026/13/13 09:15:00 x", false, 0, ""},
        {"(0001) 2026/12/13 25:15:00 x", false, 0, ""},
        {"(0001)_2026/12/13 09:15:00 x", false, 0, ""},
        {"(0001) 2026/12/13 09:15:00x", false, 0, ""},
        {"", false, 0, ""},
    };
    for (const Case &c : cases) {
        SystemLogHit hit;
        EXPECT_EQ(parseSystemLogLine(QString::fromUtf8(c.line), &hit), c.ok) << c.line;
        if (c.ok) {
            EXPECT_EQ(hit.code, c.code) << c.line;
            EXPECT_EQ(hit.text, QString::fromUtf8(c.text)) << c.line;
        }
    }
}

TEST_F(SearchFixture, OnAWorkerANewerSearchReplacesTheOneBefore) {
    SystemLogSearch search;
    QList<SystemLogSearchResult> results;
    QObject::connect(&search, &SystemLogSearch::finished,
                     [&](const SystemLogSearchResult &result) { results.append(result); });
    SystemLogQuery first = everything();
    first.code = 1;
    // The second start comes while the first search is still running; finished must then fire
    // once, with the single code-10 line from day 2.
    search.start(m_dir.path(), first);
    SystemLogQuery second = everything();
    second.code = 10;
    search.start(m_dir.path(), second);
    EXPECT_TRUE(search.running());
    // qWaitFor runs the event loop for up to 10 seconds so the worker's finished signal can be
    // delivered.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !search.running(); }, 10000));
    QTest::qWait(50); // anything the first search might still post
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(times(results.first()), QStringList{"11 07:00"});
}

} // namespace

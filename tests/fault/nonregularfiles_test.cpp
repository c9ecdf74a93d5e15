// A FIFO, or a link to /dev/zero, where the station reads or appends a file of its own: it is
// refused with a message naming it, at once, instead of stopping the station in open() or read()
// for ever or reading without end. Each case runs in a child process so a hang is a failure.

#include "support/childprocess.h"

#include "evaluation/logfiles.h"
#include "evaluation/logpaths.h"
#include "evaluation/logretention.h"
#include "evaluation/systemlogsearch.h"
#include "history/outlethistoryreader.h"
#include "support/stationrig.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace stationrig;

namespace {

const QString Refused = QStringLiteral("通常のファイルではありません");
const QDate Today(2024, 1, 1); // the rig's clock

enum class NonRegular { Fifo, DevZeroLink };

bool makeNonRegular(NonRegular kind, const QString &path) {
    if (kind == NonRegular::Fifo)
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    return QFile::link(QStringLiteral("/dev/zero"), path);
}

QString expectMention(const QString &shown, const QString &name) {
    if (shown.contains(name) && shown.contains(Refused))
        return {};
    return QStringLiteral("no line names %1 as refused: %2").arg(name, shown);
}

struct Place {
    const char *name;
    QString file; // in the rig's folder
    // Runs what reads or appends the file; what went wrong, or an empty text.
    std::function<QString(Rig &rig)> use;
};

const Place Places[] = {
    {"IncidentFile", QStringLiteral("zotowl.inc"),
     [](Rig &rig) {
         rig.writeRegistry({});
         Station &station = rig.boot();
         if (const QString missing = expectMention(rig.notices.join('\n'), QStringLiteral("zotowl.inc"));
             !missing.isEmpty())
             return missing;
         // Nothing to keep of it: the first save puts a file in its place.
         if (!station.saveIncidentFile() || !QFileInfo(rig.path(QStringLiteral("zotowl.inc"))).isFile())
             return QStringLiteral("the save did not replace it with a file");
         return QString();
     }},
    {"TodaysSystemLog", sysLogFileName(Today),
     [](Rig &rig) {
         rig.boot();
         // Start-up reads it (920) and then appends the start line to it (930, queued).
         waitUntil([&] { return rig.notices.join('\n').count(sysLogFileName(Today)) >= 2; }, 3000);
         return expectMention(rig.notices.join('\n'), sysLogFileName(Today));
     }},
    {"TodaysCsvLog", csvLogFileName(1, 1, Today),
     [](Rig &rig) {
         LogFiles files(rig.clock);
         QString told;
         QObject::connect(&files, &LogFiles::writeFailed, [&](const QString &message) { told = message; });
         if (files.append(rig.path(csvLogFileName(1, 1, Today)), QStringLiteral("2024/01/01,12:00:00")))
             return QStringLiteral("the line was taken");
         return expectMention(told, csvLogFileName(1, 1, Today));
     }},
    {"OldLogRetentionCompresses", sysLogFileName(Today.addDays(-40)),
     [](Rig &rig) {
         const LogRetentionOutcome outcome =
             sweepLogDays(rig.dir.path(), RetentionMode::Compress, Today.addDays(-60), Today.addDays(-30));
         if (outcome.failed != 1)
             return QStringLiteral("failed %1, compressed %2").arg(outcome.failed).arg(outcome.compressed);
         return expectMention(outcome.failures.join('\n'), sysLogFileName(Today.addDays(-40)));
     }},
    {"LogSearchDay", sysLogFileName(Today.addDays(-1)),
     [](Rig &rig) {
         const SystemLogSearchResult result =
             searchSystemLog(rig.dir.path(), {Today.addDays(-1), Today.addDays(-1), -1, 0, 0, QString()}, 100);
         return expectMention(result.unreadableFiles.join('\n'), sysLogFileName(Today.addDays(-1)));
     }},
    {"HistoryDay", csvLogFileName(1, 1, Today.addDays(-1)),
     [](Rig &rig) {
         const OutletHistory history =
             OutletHistoryReader(rig.dir.path(), 1, 1, QDateTime(Today.addDays(-1), QTime(0, 0)),
                                 QDateTime(Today, QTime(0, 0)))
                 .read();
         return expectMention(history.problems.join('\n'), csvLogFileName(1, 1, Today.addDays(-1)));
     }},
};

struct NonRegularCase {
    const Place *place;
    NonRegular kind;
};

class NonRegularFiles : public ::testing::TestWithParam<NonRegularCase> {};

TEST_P(NonRegularFiles, AreRefusedAtOnceWithALineNamingThem) {
    const NonRegularCase &c = GetParam();
    const QString failure = childprocess::run(
        [&] {
            Rig rig;
            rig.writeSettings();
            if (!makeNonRegular(c.kind, rig.path(c.place->file)))
                return QStringLiteral("no FIFO or link made");
            return c.place->use(rig);
        },
        10000);
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
}

std::vector<NonRegularCase> allCases() {
    std::vector<NonRegularCase> cases;
    for (const Place &place : Places)
        for (NonRegular kind : {NonRegular::Fifo, NonRegular::DevZeroLink})
            cases.push_back({&place, kind});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Places, NonRegularFiles, ::testing::ValuesIn(allCases()),
                         [](const ::testing::TestParamInfo<NonRegularCase> &info) {
                             return std::string(info.param.place->name) +
                                    (info.param.kind == NonRegular::Fifo ? "Fifo" : "DevZeroLink");
                         });

} // namespace

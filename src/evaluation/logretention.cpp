#include "evaluation/logretention.h"

#include "data/compressedfile.h"
#include "evaluation/logpaths.h"
#include "evaluation/systemlog.h"
#include "platform/clock.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaObject>

#include <algorithm>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Up to this many days a pass tries every name a day can have; beyond, it reads the folder.
constexpr qint64 MaxDaysByName = 7;

const QString DayFormat = QStringLiteral("yyyy/MM/dd");

// The day a log file's name carries ("syslogYYMMDD.log", "dRRROOYYMMDD.csv", either with ".gz"),
// for the rows and outlets the station writes; null for any other name. *compressed tells the
// ".gz" form.
QDate dayOfLogName(const char *name, bool *compressed) {
    const std::string_view text(name);
    const std::string_view gz(".gz");
    *compressed = text.size() > gz.size() && text.substr(text.size() - gz.size()) == gz;
    const std::string_view plain = *compressed ? text.substr(0, text.size() - gz.size()) : text;
    const auto digits = [](std::string_view part) {
        return !part.empty() && std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    const auto number = [](std::string_view part) {
        int n = 0;
        for (const char c : part)
            n = n * 10 + (c - '0');
        return n;
    };
    std::string_view yymmdd;
    if (plain.size() == 16 && plain.substr(0, 6) == "syslog" && plain.substr(12) == ".log") {
        yymmdd = plain.substr(6, 6);
    } else if (plain.size() == 16 && plain[0] == 'd' && plain.substr(12) == ".csv" && digits(plain.substr(1, 11))) {
        const int row = number(plain.substr(1, 3));
        const int outlet = number(plain.substr(4, 2));
        if (row < 1 || row > LogRetention::CsvRows || outlet < 1 || outlet > LogRetention::CsvOutlets)
            return {};
        yymmdd = plain.substr(6, 6);
    } else {
        return {};
    }
    if (!digits(yymmdd))
        return {};
    return QDate(2000 + number(yymmdd.substr(0, 2)), number(yymmdd.substr(2, 2)), number(yymmdd.substr(4, 2)));
}

// Handles the files of a range of days, found by one of two ways. A few days: by building every
// name a day can have and trying it (7,993 names, each with one system call, nearly all absent),
// whatever else the folder holds. Many days (the first pass after start looks back
// LookBackDays): by reading the folder's names once, since building the names of 400 days is
// 6.4 million system calls, about half a minute, where a folder of a full site keeping 90 days
// (some 720,000 files) is read in well under a second.
class DaySweeper final {
public:
    DaySweeper(const QString &logDir, RetentionMode mode, LogRetentionOutcome &outcome,
               const std::atomic_bool *cancelled)
        : m_folder(QFile::encodeName(logFilePath(logDir, QString()))), m_mode(mode), m_outcome(outcome),
          m_cancelled(cancelled) {}

    void sweepByNames(const QDate &first, const QDate &last) {
        for (QDate day = first; day <= last; day = day.addDays(1)) {
            if (isCancelled()) {
                m_outcome.lastDay = day.addDays(-1);
                return;
            }
            m_day = day;
            handleBoth(m_folder + QFile::encodeName(sysLogFileName(day)));
            const QByteArray yymmdd = day.toString(QStringLiteral("yyMMdd")).toLatin1();
            char name[32];
            for (int row = 1; row <= LogRetention::CsvRows; ++row) {
                for (int outlet = 1; outlet <= LogRetention::CsvOutlets; ++outlet) {
                    std::snprintf(name, sizeof name, "d%03d%02d%s.csv", row, outlet, yymmdd.constData());
                    handleBoth(m_folder + name);
                }
            }
        }
    }

    void sweepByListing(const QDate &first, const QDate &last) {
        DIR *folder = ::opendir(m_folder.isEmpty() ? "." : m_folder.constData());
        if (!folder) {
            m_day = first;
            fail(m_folder, QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        // Names are handled while the folder is read: a name removed meanwhile is not listed
        // again, and a ".gz" made meanwhile is left alone in Compress mode anyway.
        int listed = 0;
        while (const dirent *entry = ::readdir(folder)) {
            if (listed++ % 1000 == 0 && isCancelled())
                break;
            bool compressed = false;
            const QDate day = dayOfLogName(entry->d_name, &compressed);
            if (!day.isValid() || day < first || day > last)
                continue;
            m_day = day;
            const QByteArray path = m_folder + entry->d_name;
            if (m_mode == RetentionMode::Delete)
                remove(path);
            else if (!compressed)
                compress(path);
        }
        ::closedir(folder);
    }

private:
    bool isCancelled() {
        if (m_cancelled && m_cancelled->load())
            m_outcome.cancelled = true;
        return m_outcome.cancelled;
    }

    // The plain name and its ".gz".
    void handleBoth(const QByteArray &path) {
        if (m_mode == RetentionMode::Delete) {
            remove(path);
            remove(path + ".gz");
            return;
        }
        struct stat info {};
        if (::stat(path.constData(), &info) == 0)
            compress(path);
    }

    void compress(const QByteArray &path) {
        QString problem;
        if (compressedfile::compressAside(QFile::decodeName(path), &problem))
            ++m_outcome.compressed;
        else
            fail(path, problem);
    }

    // A name that is not there is no failure.
    void remove(const QByteArray &path) {
        if (::unlink(path.constData()) == 0) {
            ++m_outcome.removed;
            return;
        }
        if (errno != ENOENT)
            fail(path, QString::fromLocal8Bit(std::strerror(errno)));
    }

    void fail(const QByteArray &path, const QString &reason) {
        ++m_outcome.failed;
        if (m_outcome.failures.size() < LogRetentionOutcome::MaxListedFailures)
            m_outcome.failures << QFileInfo(QFile::decodeName(path)).fileName() + QStringLiteral(": ") + reason;
        if (!m_outcome.oldestFailedDay.isValid() || m_day < m_outcome.oldestFailedDay)
            m_outcome.oldestFailedDay = m_day;
    }

    const QByteArray m_folder; // ends with the separator, or empty for the current directory
    const RetentionMode m_mode;
    LogRetentionOutcome &m_outcome;
    const std::atomic_bool *m_cancelled;
    QDate m_day;
};

QString summaryLine(const LogRetentionOutcome &outcome) {
    const QString range = outcome.firstDay.toString(DayFormat) + QStringLiteral("〜") + outcome.lastDay.toString(DayFormat);
    const QString done = outcome.mode == RetentionMode::Delete ? QStringLiteral("%1 ファイルを削除").arg(outcome.removed)
                                                       : QStringLiteral("%1 ファイルを圧縮").arg(outcome.compressed);
    QString line = QStringLiteral("ログ保存: %1 の古いログ %2").arg(range, done);
    if (outcome.failed > 0)
        line += QStringLiteral("、%1 ファイルは処理できませんでした").arg(outcome.failed);
    if (outcome.cancelled)
        line += QStringLiteral(" (中断)");
    return line;
}

QString failureLine(const LogRetentionOutcome &outcome) {
    QString line = QStringLiteral("ログ保存: 処理できないファイル ") + outcome.failures.join(QStringLiteral(", "));
    const int unlisted = outcome.failed - int(outcome.failures.size());
    if (unlisted > 0)
        line += QStringLiteral(" ほか %1 件").arg(unlisted);
    return line;
}

} // namespace

LogRetentionOutcome sweepLogDays(const QString &logDir, RetentionMode mode, const QDate &firstDay,
                                 const QDate &lastDay, const std::atomic_bool *cancelled) {
    LogRetentionOutcome outcome;
    outcome.mode = mode;
    outcome.firstDay = firstDay;
    outcome.lastDay = lastDay;
    if (mode == RetentionMode::KeepAll || !firstDay.isValid() || !lastDay.isValid())
        return outcome;
    DaySweeper sweeper(logDir, mode, outcome, cancelled);
    if (firstDay.daysTo(lastDay) < MaxDaysByName)
        sweeper.sweepByNames(firstDay, lastDay);
    else
        sweeper.sweepByListing(firstDay, lastDay);
    // A listing stopped half-way has handled no day whole.
    if (outcome.cancelled && firstDay.daysTo(lastDay) >= MaxDaysByName)
        outcome.lastDay = firstDay.addDays(-1);
    return outcome;
}

LogRetention::LogRetention(const Settings &settings, const Clock &clock, SystemLog &systemLog, QObject *parent)
    : QObject(parent), m_settings(settings), m_clock(clock), m_systemLog(systemLog) {
    m_pool.setMaxThreadCount(1);
}

LogRetention::~LogRetention() {
    m_cancelled = true;
    m_pool.waitForDone();
}

bool LogRetention::run() {
    const auto mode = RetentionMode(m_settings.retentionMode);
    if (m_running) {
        m_runAgain = true;
        return false;
    }
    if (mode == RetentionMode::KeepAll)
        return false;
    const QString key = QString::number(m_settings.retentionMode) + QLatin1Char('|') + m_settings.logDir;
    if (key != m_handledKey)
        m_handledThrough = QDate();

    // Today is day 0; days 0 to DAYS are kept.
    const int keptDays = std::clamp(m_settings.retentionDays, MinRetentionDays, MaxRetentionDays);
    const QDate lastDay = m_clock.now().date().addDays(-keptDays - 1);
    QDate firstDay = lastDay.addDays(-LookBackDays + 1);
    if (m_handledThrough.isValid() && m_handledThrough.addDays(1) > firstDay)
        firstDay = m_handledThrough.addDays(1);
    if (firstDay > lastDay)
        return false;

    m_running = true;
    m_cancelled = false;
    const QString logDir = m_settings.logDir;
    m_pool.start([this, logDir, mode, firstDay, lastDay, key] {
        const LogRetentionOutcome outcome = sweepLogDays(logDir, mode, firstDay, lastDay, &m_cancelled);
        // Delivered on the owner's thread; the destructor waits for this worker, so `this` is alive.
        QMetaObject::invokeMethod(this, [this, outcome, key] { passEnded(outcome, key); }, Qt::QueuedConnection);
    });
    return true;
}

void LogRetention::passEnded(const LogRetentionOutcome &outcome, const QString &key) {
    m_running = false;
    // A day with a failure is looked at again by the next pass, and so are the days after it.
    m_handledKey = key;
    m_handledThrough = outcome.oldestFailedDay.isValid() ? outcome.oldestFailedDay.addDays(-1) : outcome.lastDay;
    if (outcome.removed > 0 || outcome.compressed > 0 || outcome.failed > 0)
        m_systemLog.SysLoging(DoneCode, summaryLine(outcome));
    if (outcome.failed > 0)
        m_systemLog.SysLoging(FailedCode, failureLine(outcome));
    emit finished(outcome);
    if (m_runAgain) {
        m_runAgain = false;
        run();
    }
}

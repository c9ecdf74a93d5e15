// The built station run as a service manager runs it: the test plays the notification socket
// (NOTIFY_SOCKET) and watches readiness, the status line, the keep-alive pings, a hung loop and the
// end; SIGHUP reads the files again; --check-config judges the files before a start.

#include "data/sjiscodec.h"
#include "sim/datagrambuilder.h"
#include "support/stationrig.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace stationrig;

namespace {

constexpr int ProcessDeadlineMs = 30000; // a safety net against a hang, not a timing check

// A datagram socket standing in for the service manager's: every message with the time it came.
class NotifySocket {
public:
    struct Message {
        qint64 atMs;
        QString text;
    };

    NotifySocket() {
        m_fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = path().toLocal8Bit();
        std::memcpy(address.sun_path, name.constData(), std::size_t(name.size()));
        m_bound = m_fd >= 0 && ::bind(m_fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
        m_clock.start();
    }
    ~NotifySocket() {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    bool isBound() const { return m_bound; }
    QString path() const { return m_dir.filePath(QStringLiteral("notify")); }
    qint64 nowMs() const { return m_clock.elapsed(); }

    const QList<Message> &messages() {
        char buffer[4096];
        ssize_t size;
        while ((size = ::recv(m_fd, buffer, sizeof buffer, 0)) > 0)
            m_messages.append({m_clock.elapsed(), QString::fromUtf8(buffer, size)});
        return m_messages;
    }
    // The messages holding the assignment (e.g. "READY=1"), or starting with it ("STATUS=").
    QList<Message> with(const QString &assignment) {
        QList<Message> found;
        for (const Message &message : messages()) {
            for (const QString &line : message.text.split(QLatin1Char('\n'))) {
                if (assignment.endsWith(QLatin1Char('=')) ? line.startsWith(assignment) : line == assignment)
                    found.append({message.atMs, line});
            }
        }
        return found;
    }
    bool waitFor(const QString &assignment, int count = 1) {
        return waitUntil([&] { return with(assignment).size() >= count; }, ProcessDeadlineMs);
    }

private:
    QTemporaryDir m_dir;
    int m_fd = -1;
    bool m_bound = false;
    QElapsedTimer m_clock;
    QList<Message> m_messages;
};

struct ProcessReaper {
    QProcess *process;
    ~ProcessReaper() {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(ProcessDeadlineMs);
        }
    }
};

// A headless station on the rig's files; the environment of a service manager when given.
std::unique_ptr<QProcess> startHeadless(const Rig &rig, const QTemporaryDir &runtime,
                                        const QList<std::pair<QString, QString>> &variables) {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    for (const char *name : {"NOTIFY_SOCKET", "WATCHDOG_USEC", "WATCHDOG_PID", "JOURNAL_STREAM"})
        env.remove(QString::fromLatin1(name));
    for (const auto &[name, value] : variables)
        env.insert(name, value);
    process->setProcessEnvironment(env);
    process->start(QStringLiteral(ZOT_STATION_EXECUTABLE),
                   {QStringLiteral("--headless"), QStringLiteral("--base"), rig.base()});
    EXPECT_TRUE(process->waitForStarted(ProcessDeadlineMs)) << process->errorString().toStdString();
    return process;
}

QStringList systemLog(const Rig &rig) {
    QStringList lines;
    const QDir folder(rig.dir.path());
    for (const QString &name : folder.entryList({QStringLiteral("syslog*.log")}, QDir::Files, QDir::Name))
        lines << sjis::readLines(folder.filePath(name));
    return lines;
}
int logCount(const Rig &rig, const QString &part) {
    return int(systemLog(rig).filter(part).size());
}
bool waitForLog(const Rig &rig, const QString &part, int count = 1) {
    return waitUntil([&] { return logCount(rig, part) >= count; }, ProcessDeadlineMs);
}

bool portIsHeld(quint16 port) {
    QUdpSocket probe;
    return !probe.bind(QHostAddress::AnyIPv4, port, QAbstractSocket::DontShareAddress);
}

DeviceConfigLines device(quint32 number) {
    DeviceConfigLines lines;
    lines.mac = DatagramBuilder::macText(DatagramBuilder::simulatedMac(number));
    return lines;
}

TEST(ServiceProcess, ReadyOnlyOnceThePortIsBoundThenStatusKeepAliveAndStopping) {
    Rig rig;
    rig.writeRegistry({{1, device(1)}});
    rig.writeSettings();
    QUdpSocket holder;
    ASSERT_TRUE(holder.bind(QHostAddress::AnyIPv4, rig.port, QAbstractSocket::DontShareAddress));

    NotifySocket notify;
    ASSERT_TRUE(notify.isBound());
    QTemporaryDir runtime;
    // Pings every 250 ms; the loop is then blocked for 2 s, eight pings' time.
    const auto station = startHeadless(rig, runtime,
                                       {{QStringLiteral("NOTIFY_SOCKET"), notify.path()},
                                        {QStringLiteral("WATCHDOG_USEC"), QStringLiteral("500000")},
                                        {QStringLiteral("ZOTOWL_DEBUG_BLOCK_MS"), QStringLiteral("2000")}});
    ProcessReaper reap{station.get()};

    // The port is held by another program: the status says so, and the station is not ready.
    ASSERT_TRUE(waitForLog(rig, QStringLiteral("(0921)")));
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto statuses = notify.with(QStringLiteral("STATUS="));
            return !statuses.isEmpty() && statuses.constLast().text.contains(QStringLiteral("UDPポート"));
        },
        ProcessDeadlineMs));
    EXPECT_TRUE(notify.with(QStringLiteral("STATUS=")).constLast().text.contains(QString::number(rig.port)));
    EXPECT_TRUE(notify.with(QStringLiteral("READY=1")).isEmpty());
    ASSERT_TRUE(notify.waitFor(QStringLiteral("WATCHDOG=1"), 3)) << "pings go on while waiting for the port";
    EXPECT_TRUE(notify.with(QStringLiteral("READY=1")).isEmpty()) << "not ready while the port is held";

    // Freed, the port is taken at the next try, and only then is the station ready.
    holder.close();
    ASSERT_TRUE(notify.waitFor(QStringLiteral("READY=1")));
    EXPECT_TRUE(portIsHeld(rig.port)) << "ready with the port bound";
    EXPECT_GE(logCount(rig, QStringLiteral("(0922)")), 1);
    EXPECT_EQ(notify.with(QStringLiteral("STATUS=")).constLast().text,
              QStringLiteral("STATUS=監視中: 1 台, 警報 0, 時間切れ 0, 送信待ち 0"));

    // A datagram with an abnormal PING outlet: the status line counts the alarm.
    QUdpSocket sender;
    DeviceStatus alarm = fourOutletStatus(1);
    alarm.ping.outlets[1].words[PingRecord::Verdict] = VerdictAbnormal;
    sender.writeDatagram(DatagramBuilder::notification(alarm), QHostAddress::LocalHost, rig.port);
    ASSERT_TRUE(notify.waitFor(QStringLiteral("STATUS=監視中: 1 台, 警報 1, 時間切れ 0, 送信待ち 0")))
        << "the status line follows the outlets";

    // Keep-alive at half the interval: several pings in a second, none more than an interval apart.
    const qint64 steadyFrom = notify.nowMs();
    ASSERT_TRUE(waitUntil([&] { return !notify.messages().isEmpty() && notify.nowMs() - steadyFrom >= 1500; },
                          ProcessDeadlineMs));
    QList<qint64> pings;
    for (const auto &ping : notify.with(QStringLiteral("WATCHDOG=1")))
        if (ping.atMs >= steadyFrom)
            pings << ping.atMs;
    ASSERT_GE(pings.size(), 3) << "about six pings in 1.5 s at a 250 ms period";
    EXPECT_LE(pings.size(), 12) << "not pinging far more often than half the interval";

    // A blocked loop pings no more: one gap of about the block's length among the pings, which
    // then resume. Measured between pings, so a slow delivery of the signal shifts the gap only.
    const qsizetype before = notify.with(QStringLiteral("WATCHDOG=1")).size();
    ASSERT_EQ(::kill(station->processId(), SIGUSR1), 0);
    qint64 longestGap = 0;
    const bool resumedAfterAGap = waitUntil(
        [&] {
            const auto pings = notify.with(QStringLiteral("WATCHDOG=1"));
            longestGap = 0;
            qsizetype afterGap = 0;
            for (qsizetype i = qMax<qsizetype>(before, 1); i < pings.size(); ++i) {
                const qint64 gap = pings[i].atMs - pings[i - 1].atMs;
                if (gap > longestGap) {
                    longestGap = gap;
                    afterGap = pings.size() - i;
                }
            }
            return longestGap >= 1500 && afterGap >= 2;
        },
        ProcessDeadlineMs);
    EXPECT_TRUE(resumedAfterAGap) << "a hung event loop must not ping; longest gap " << longestGap << " ms";

    // SIGTERM: STOPPING=1, then a clean end; nothing claims readiness afterwards.
    const int readyBefore = int(notify.with(QStringLiteral("READY=1")).size());
    ASSERT_EQ(::kill(station->processId(), SIGTERM), 0);
    ASSERT_TRUE(station->waitForFinished(ProcessDeadlineMs));
    EXPECT_EQ(station->exitCode(), 0);
    const auto stopping = notify.with(QStringLiteral("STOPPING=1"));
    ASSERT_EQ(stopping.size(), 1);
    EXPECT_EQ(notify.with(QStringLiteral("READY=1")).size(), readyBefore);
    EXPECT_TRUE(systemLog(rig).constLast().endsWith(QStringLiteral(" アプリの終了")));

    std::printf("[ notify messages recorded ]\n");
    for (const auto &message : notify.messages())
        std::printf("  %6lld ms  %s\n", static_cast<long long>(message.atMs),
                    qPrintable(QString(message.text).replace(QLatin1Char('\n'), QLatin1Char(' '))));
}

TEST(ServiceProcess, HangupTakesOverAnAddedDeviceAndABrokenFileKeepsTheOldOnes) {
    Rig rig;
    rig.writeRegistry({{1, device(1)}});
    rig.writeSettings();
    NotifySocket notify;
    QTemporaryDir runtime;
    const auto station = startHeadless(rig, runtime, {{QStringLiteral("NOTIFY_SOCKET"), notify.path()}});
    ProcessReaper reap{station.get()};
    ASSERT_TRUE(notify.waitFor(QStringLiteral("READY=1")));

    QUdpSocket sender;
    // Each datagram of device 1 switches its outlet 1, a line each; handled in order, so once its
    // line is there the datagram sent before it has been handled too. (A reload taken over also
    // announces the outlets' states afresh, as a registration does.)
    int device1Datagrams = 0;
    const QString device1Line = QStringLiteral("ID001 Outlet1 電源");
    const auto sendAndWait = [&](const DeviceStatus &status) {
        const int linesBefore = logCount(rig, device1Line);
        sender.writeDatagram(DatagramBuilder::notification(status), QHostAddress::LocalHost, rig.port);
        ++device1Datagrams;
        DeviceStatus first = fourOutletStatus(1);
        first.outlets[0].power = quint16(device1Datagrams % 2);
        first.ping.outlets[0].words[PingRecord::Power] = quint16(device1Datagrams % 2);
        sender.writeDatagram(DatagramBuilder::notification(first), QHostAddress::LocalHost, rig.port);
        return waitForLog(rig, device1Line, linesBefore + 1);
    };
    ASSERT_TRUE(sendAndWait(fourOutletStatus(2)));
    EXPECT_EQ(logCount(rig, QStringLiteral("ID002 ")), 0) << "device 2 is not registered yet";

    rig.writeRegistry({{1, device(1)}, {2, device(2)}});
    ASSERT_EQ(::kill(station->processId(), SIGHUP), 0);
    ASSERT_TRUE(notify.waitFor(QStringLiteral("READY=1"), 2));
    EXPECT_EQ(notify.with(QStringLiteral("RELOADING=1")).size(), 1);
    EXPECT_EQ(logCount(rig, QStringLiteral("(0013)")), 1);
    EXPECT_EQ(logCount(rig, QStringLiteral("監視停止")), 0) << "monitoring went on";
    ASSERT_TRUE(notify.waitFor(QStringLiteral("STATUS=監視中: 2 台, 警報 0, 時間切れ 0, 送信待ち 0")));
    ASSERT_TRUE(sendAndWait(fourOutletStatus(2)));
    EXPECT_GE(logCount(rig, QStringLiteral("ID002 Outlet1 電源 ON")), 1)
        << "device 2 is monitored after the reload\n"
        << systemLog(rig).join(QLatin1Char('\n')).toStdString();

    // A device file that cannot be read whole: told with code 920, both devices kept.
    QFile broken(rig.path(QStringLiteral("zotowl.dat")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("\xff\xfe\x80 not Shift-JIS\r\n");
    broken.close();
    ASSERT_EQ(::kill(station->processId(), SIGHUP), 0);
    ASSERT_TRUE(notify.waitFor(QStringLiteral("READY=1"), 3));
    EXPECT_GE(logCount(rig, QStringLiteral("(0920)")), 1);
    EXPECT_EQ(logCount(rig, QStringLiteral("zotowl.dat")), 1) << systemLog(rig).join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(logCount(rig, QStringLiteral("今の設定のまま監視を続けます")), 1);
    EXPECT_EQ(logCount(rig, QStringLiteral("(0013)")), 1) << "nothing was taken over";
    EXPECT_EQ(notify.with(QStringLiteral("STATUS=")).constLast().text,
              QStringLiteral("STATUS=監視中: 2 台, 警報 0, 時間切れ 0, 送信待ち 0"));
    DeviceStatus off = fourOutletStatus(2);
    off.outlets[0].power = 0;
    off.ping.outlets[0].words[PingRecord::Power] = 0;
    ASSERT_TRUE(sendAndWait(off));
    EXPECT_EQ(logCount(rig, QStringLiteral("ID002 Outlet1 電源 OFF")), 1) << "device 2 is still monitored";

    station->terminate();
    ASSERT_TRUE(station->waitForFinished(ProcessDeadlineMs));
}

TEST(ServiceProcess, CheckConfigNamesWhatIsWrongWithTheFiles) {
    const struct {
        const char *name;
        bool missingLogFolder;       // LOG.DIR names a folder that does not exist
        QString group;               // device 1's group
        QByteArray deviceFile;       // replaces the device file when not empty
        QStringList configFolderIni; // a settings file in the configuration folder when not empty
        int exitCode;
        QString expected; // a piece of the output
    } cases[] = {
        {"good files", false, QStringLiteral("G001 グループ1"), {}, {}, 0, QStringLiteral("設定に問題はありません")},
        {"log folder missing", true, QStringLiteral("G001 グループ1"), {}, {}, 1, QStringLiteral("no-such-folder")},
        {"device of a missing group",
         false,
         QStringLiteral("G009 グループ9"),
         {},
         {},
         1,
         QStringLiteral("ID001 のグループ「G009」")},
        {"device file not Shift-JIS",
         false,
         QStringLiteral("G001 グループ1"),
         QByteArray("\xff\xfe\x80\r\n"),
         {},
         1,
         QStringLiteral("zotowl.dat")},
        // The base's own settings are good; those of the configuration folder count.
        {"settings from the configuration folder",
         false,
         QStringLiteral("G001 グループ1"),
         {},
         {QStringLiteral("[SYSTEM]"), QStringLiteral("PORT=70000")},
         1,
         QStringLiteral("PORT=70000")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        DeviceConfigLines lines = device(1);
        lines.group = c.group;
        rig.writeRegistry({{1, lines}});
        if (c.missingLogFolder)
            rig.logFolder = rig.path(QStringLiteral("no-such-folder"));
        rig.writeSettings();
        if (!c.deviceFile.isEmpty()) {
            QFile file(rig.path(QStringLiteral("zotowl.dat")));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(c.deviceFile);
        }
        QTemporaryDir configFolder;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "LOGS_DIRECTORY"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("CONFIGURATION_DIRECTORY"), configFolder.path());
        if (!c.configFolderIni.isEmpty())
            sjis::writeLinesAtomically(configFolder.filePath(QStringLiteral("zotowl.Ini")), c.configFolderIni);
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(ZOT_STATION_EXECUTABLE),
                      {QStringLiteral("--check-config"), QStringLiteral("--base"), rig.base()});
        ProcessReaper reap{&process};
        ASSERT_TRUE(process.waitForFinished(ProcessDeadlineMs));
        const QString output = QString::fromLocal8Bit(process.readAllStandardOutput());
        EXPECT_EQ(process.exitCode(), c.exitCode) << output.toStdString();
        EXPECT_TRUE(output.contains(c.expected)) << output.toStdString();
        EXPECT_EQ(logCount(rig, QStringLiteral("アプリの起動")), 0) << "a check starts no station";
    }
}

} // namespace

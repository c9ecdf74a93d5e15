// Seeded mutation fuzzing of the station's two ways in: the datagram road (transcription, legacy
// rewrite, decoding, sender look-up, evaluation, logs) of a running station with registered
// devices, and the start-up loaders of the device file, the group list and the settings file
// (followed by a save of each). Built with the sanitizers, any memory or undefined-behaviour
// fault stops the run with a report; the iteration printed last reproduces it:
//   zotowl-fuzz road|files --runs N [--seed S] [--from I] [--minutes M] [--corpus DIR]

#include "data/basepath.h"
#include "data/sjiscodec.h"
#include "platform/clock.h"
#include "reception/receptionhandler.h"
#include "reception/station.h"
#include "sim/datagrambuilder.h"

#include "mutator.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <cstdio>

namespace {

struct Options {
    QString target;
    qint64 runs = 1000;
    quint64 seed = 1;
    qint64 from = 0;
    double minutes = 0;
    QString corpus;
};

QList<QByteArray> corpusFiles(const QString &folder, const QStringList &patterns) {
    QList<QByteArray> seeds;
    const QDir dir(folder);
    for (const QString &name : dir.entryList(patterns, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            seeds << file.readAll();
    }
    return seeds;
}

// Notifications as the simulator sends them, in each of their forms.
QList<QByteArray> builtDatagrams() {
    QList<QByteArray> seeds;
    for (quint32 device = 1; device <= 6; ++device) {
        DeviceStatus status;
        status.mac = DatagramBuilder::simulatedMac(device);
        const int outlets = device <= 2 ? 8 : (device <= 4 ? 4 : 2);
        status.outlets.resize(size_t(outlets));
        status.ping.addressesPerOutlet = int(device % 4) + 1;
        status.ping.outlets.resize(size_t(outlets));
        for (size_t o = 0; o < status.ping.outlets.size(); ++o) {
            PingRecord &record = status.ping.outlets[o];
            record.words[PingRecord::Verdict] = quint16(o % 4);
            record.words[PingRecord::Action] = quint16(o % 3);
            record.noResponse = {quint16(o), 0, 2, 0};
        }
        status.pingForm = device == 3 ? DeviceStatus::PingForm::Short
                                      : (device == 6 ? DeviceStatus::PingForm::None : DeviceStatus::PingForm::Full);
        TemperatureStatus temperature;
        temperature.enabled = 1;
        temperature.actions = {1, 2, 3, 4};
        temperature.temperature = qint16(1000 * device);
        temperature.status = quint8(device % 5);
        status.temperature = temperature;
        seeds << DatagramBuilder::notification(status) << DatagramBuilder::legacyNotification(status);
    }
    return seeds;
}

QStringList registryLines() {
    QStringList lines;
    for (quint32 device = 1; device <= 4; ++device) {
        lines << DatagramBuilder::macText(DatagramBuilder::simulatedMac(device)) << QStringLiteral("20") << QString()
              << QStringLiteral("8,4") << QStringLiteral("http,127.0.0.1,80,,23,0,0") << QStringLiteral("127.0.0.1")
              << QStringLiteral("11111111") << QStringLiteral("11111111") << QStringLiteral("01201201")
              << QStringLiteral("機器%1").arg(device) << QStringLiteral("a,b,c,d,e,f,g,h,")
              << QStringLiteral("G001 グループ1") << QString() << QString() << QString()
              << QStringLiteral("11111111 11111111") << QString() << QString() << QString() << QString();
    }
    return lines;
}

void writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

QByteArray textFile(const QStringList &lines) { return sjis::encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")); }

// Settings, registry and group list of four registered devices; logs go to the folder itself.
void writeBase(const QString &folder, quint16 port) {
    writeFile(folder + QStringLiteral("/zotowl.Ini"),
              textFile({QStringLiteral("[LOG]"), QStringLiteral("DIR=") + folder, QStringLiteral("[SYSTEM]"),
                        QStringLiteral("PORT=") + QString::number(port), QStringLiteral("LTIME=1"),
                        QStringLiteral("TEMP=1"), QStringLiteral("[SYSLOG]"), QStringLiteral("SAVE=1")}));
    writeFile(folder + QStringLiteral("/zotowl.dat"), textFile(registryLines()));
    writeFile(folder + QStringLiteral("/zotowl.lst"),
              textFile({QStringLiteral("G001 グループ1"), QStringLiteral("G000 未登録グループ")}));
}

// A folder in memory when there is one: the saves' flushes to disk would otherwise set the pace.
QString scratchTemplate() {
    return QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm/zotowl-fuzz-XXXXXX")
                                                               : QDir::tempPath() + QStringLiteral("/zotowl-fuzz-XXXXXX");
}

quint16 freePort() {
    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0);
    return probe.localPort();
}

bool outOfTime(const Options &options, const QElapsedTimer &timer) {
    return options.minutes > 0 && timer.elapsed() > qint64(options.minutes * 60000);
}

void progress(const char *target, qint64 iteration, const QElapsedTimer &timer) {
    std::printf("%s: iteration %lld, %.1f s\n", target, static_cast<long long>(iteration), double(timer.elapsed()) / 1000);
    std::fflush(stdout);
}

int fuzzRoad(const Options &options) {
    QList<QByteArray> seeds = builtDatagrams();
    seeds << corpusFiles(options.corpus + QStringLiteral("/datagrams"), {QStringLiteral("*")});
    const Mutator mutator(seeds, 65507);

    QTemporaryDir dir(scratchTemplate());
    writeBase(dir.path(), freePort());
    ManualClock clock;
    Station station(BasePath(dir.filePath(QStringLiteral("zotowl"))), &clock);
    station.start();
    station.Timer3Timer();
    if (!station.OwlStart()) {
        std::fprintf(stderr, "road: monitoring did not start\n");
        return 1;
    }
    QElapsedTimer timer;
    timer.start();
    qint64 iteration = options.from;
    for (; iteration < options.from + options.runs && !outOfTime(options, timer); ++iteration) {
        if (iteration % 20000 == 0)
            progress("road", iteration, timer);
        station.reception().NMUDP1DataReceived(mutator.input(options.seed, quint64(iteration)),
                                               QStringLiteral("127.0.0.1"), 5000);
        if (iteration % 500 == 499) {
            clock.advanceSeconds(61);
            station.Timer4Timer();
        }
    }
    station.shutdown();
    std::printf("road: %lld inputs in %.1f s, no fault\n", static_cast<long long>(iteration - options.from),
                double(timer.elapsed()) / 1000);
    return 0;
}

int fuzzFiles(const Options &options) {
    const QString names[] = {QStringLiteral("zotowl.dat"), QStringLiteral("zotowl.lst"), QStringLiteral("zotowl.Ini")};
    const QStringList patterns[] = {{QStringLiteral("*.dat")}, {QStringLiteral("*.lst")}, {QStringLiteral("*.Ini")}};
    std::vector<Mutator> mutators;
    for (const QStringList &pattern : patterns)
        mutators.emplace_back(corpusFiles(options.corpus + QStringLiteral("/files"), pattern), 4 << 20);
    const quint16 port = freePort();

    QElapsedTimer timer;
    timer.start();
    qint64 iteration = options.from;
    for (; iteration < options.from + options.runs && !outOfTime(options, timer); ++iteration) {
        if (iteration % 200 == 0)
            progress("files", iteration, timer);
        QTemporaryDir dir(scratchTemplate());
        writeBase(dir.path(), port);
        const int kind = int(iteration % 3);
        writeFile(dir.filePath(names[kind]), mutators[size_t(kind)].input(options.seed, quint64(iteration)));

        ManualClock clock;
        Station station(BasePath(dir.filePath(QStringLiteral("zotowl"))), &clock);
        station.start();
        station.Timer3Timer();
        (void)station.SettingDataSave();
        (void)station.IniSave();
        station.shutdown();
    }
    std::printf("files: %lld inputs in %.1f s, no fault\n", static_cast<long long>(iteration - options.from),
                double(timer.elapsed()) / 1000);
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    Options options;
    const QStringList args = app.arguments();
    options.target = args.value(1);
    for (int i = 2; i + 1 < args.size(); i += 2) {
        const QString &name = args.at(i);
        const QString &value = args.at(i + 1);
        if (name == QStringLiteral("--runs"))
            options.runs = value.toLongLong();
        else if (name == QStringLiteral("--seed"))
            options.seed = value.toULongLong();
        else if (name == QStringLiteral("--from"))
            options.from = value.toLongLong();
        else if (name == QStringLiteral("--minutes"))
            options.minutes = value.toDouble();
        else if (name == QStringLiteral("--corpus"))
            options.corpus = value;
    }
    if (options.corpus.isEmpty())
        options.corpus = QStringLiteral(ZOT_FUZZ_CORPUS);
    if (options.target == QStringLiteral("road"))
        return fuzzRoad(options);
    if (options.target == QStringLiteral("files"))
        return fuzzFiles(options);
    std::fprintf(stderr, "usage: zotowl-fuzz road|files --runs N [--seed S] [--from I] [--minutes M] [--corpus DIR]\n");
    return 2;
}

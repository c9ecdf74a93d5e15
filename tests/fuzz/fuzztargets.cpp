/*
 * Builds the station folders and harnesses that both fuzzers share. writeBase seeds a folder with
 * a settings file that points the logs and the listening port at the folder, a registry of four
 * devices and a two-line group list, all Shift-JIS with CR LF line ends. RoadTarget keeps one such
 * station running and hands datagrams straight to its reception handler. startAndSave makes a
 * fresh folder for each input, overwrites one of the three files with the mutated bytes, then
 * starts, saves and shuts down a station. The scratch folders sit under /dev/shm when it can be
 * written to.
 */
#include "fuzztargets.h"

#include "data/basepath.h"
#include "data/sjiscodec.h"
#include "reception/receptionhandler.h"
#include "sim/datagrambuilder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QUdpSocket>

namespace fuzz {

namespace {

// Each device adds twenty lines, keyed by the text of its simulated MAC. builtDatagrams makes
// datagrams for devices 1 to 6, so those from devices 5 and 6 come from senders that have no
// record here.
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
    // Truncate matters here: startAndSave writes the mutated bytes over a file writeBase already
    // wrote, and they must replace it rather than overlay its start.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

// Every line ends with CR LF, the last one included.
QByteArray textFile(const QStringList &lines) { return sjis::encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")); }

// Settings, registry and group list of four registered devices; logs go to the folder itself.
void writeBase(const QString &folder, quint16 port) {
    // DIR puts the logs inside the scratch folder, so they are removed with it. PORT is the
    // caller's free port.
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
    // QTemporaryDir replaces the XXXXXX with a unique suffix, so runs do not share a folder.
    return QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm/zotowl-fuzz-XXXXXX")
                                                               : QDir::tempPath() + QStringLiteral("/zotowl-fuzz-XXXXXX");
}

// The base is the folder plus the stem zotowl, which matches the zotowl.* files written above.
BasePath stationBase(const QTemporaryDir &dir) { return BasePath(dir.filePath(QStringLiteral("zotowl"))); }

} // namespace

void startApplication(const char *program) {
    // These are static because QCoreApplication keeps references to argc and argv for as long as
    // it lives; locals would be gone when this function returns.
    static int argc = 1;
    static char *argv[] = {const_cast<char *>(program), nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

QList<QByteArray> corpusFiles(const QString &folder, const QStringList &patterns) {
    QList<QByteArray> seeds;
    const QDir dir(folder);
    // Sorting by name keeps the seed order, and so the Mutator's picks, the same from run to run.
    // A folder that does not exist gives no entries, and files that cannot be opened are skipped.
    for (const QString &name : dir.entryList(patterns, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            seeds << file.readAll();
    }
    return seeds;
}

QList<QByteArray> builtDatagrams() {
    QList<QByteArray> seeds;
    for (quint32 device = 1; device <= 6; ++device) {
        DeviceStatus status;
        status.mac = DatagramBuilder::simulatedMac(device);
        // Devices 1 and 2 get 8 outlets, devices 3 and 4 get 4, devices 5 and 6 get 2. Addresses
        // per outlet run from 1 to 4: device 3 gets 4 and device 4 gets 1.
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
        // Device 3 sends the short PING form, device 6 sends none, the rest send the full form.
        // With the plain and the legacy encoding of each device, this gives twelve seeds.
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

quint16 freePort() {
    QUdpSocket probe;
    // Port 0 lets the system choose an unused port. The probe socket closes when this function
    // returns, so the station can then bind that port.
    probe.bind(QHostAddress::LocalHost, 0);
    return probe.localPort();
}

// m_dir is declared first, so the folder exists before writeBase fills it and before the Station
// reads it. Start-up uses the same call order as startAndSave, and the result of OwlStart is kept
// for started().
RoadTarget::RoadTarget() : m_dir(scratchTemplate()) {
    writeBase(m_dir.path(), freePort());
    m_station = std::make_unique<Station>(stationBase(m_dir), &m_clock);
    m_station->start();
    m_station->Timer3Timer();
    m_started = m_station->OwlStart();
}

// After shutdown, members are destroyed in reverse order: the station first, then the clock it
// points to, and last the folder.
RoadTarget::~RoadTarget() { m_station->shutdown(); }

void RoadTarget::feed(const QByteArray &datagram) {
    m_station->reception().NMUDP1DataReceived(datagram, QStringLiteral("127.0.0.1"), 5000);
}

void RoadTarget::sweep() {
    // 61 seconds puts the clock past the full minute before the sweep. The clock is advanced
    // nowhere else here, so all datagrams between two sweeps share one time.
    m_clock.advanceSeconds(61);
    m_station->Timer4Timer();
}

// The order matches the kinds 0 to 2 and the names writeBase uses, so a kind indexes this array
// directly.
const std::array<QString, FileKinds> &fileNames() {
    static const std::array<QString, FileKinds> names = {QStringLiteral("zotowl.dat"), QStringLiteral("zotowl.lst"),
                                                         QStringLiteral("zotowl.Ini")};
    return names;
}

// kind must lie in 0 to FileKinds−1; both callers reduce it modulo FileKinds. The locals are
// destroyed in reverse order (station, clock, folder). The save results are discarded because only
// a sanitizer fault counts.
void startAndSave(int kind, const QByteArray &bytes, quint16 port) {
    const QTemporaryDir dir(scratchTemplate());
    writeBase(dir.path(), port);
    writeFile(dir.filePath(fileNames()[size_t(kind)]), bytes);

    ManualClock clock;
    Station station(stationBase(dir), &clock);
    station.start();
    station.Timer3Timer();
    (void)station.SettingDataSave();
    (void)station.IniSave();
    station.shutdown();
}

} // namespace fuzz

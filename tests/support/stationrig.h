#pragma once

// A station on a temporary base folder with a hand-driven clock, plus what tests need to feed it
// datagrams over a real loopback socket and read its files back.

#include "data/devicetables.h"
#include "data/sjiscodec.h"
#include "platform/clock.h"
#include "platform/udpreceiver.h"
#include "sim/datagrambuilder.h"
#include "station/station.h"
#include "station/stationnotices.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QHostAddress>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <functional>
#include <memory>
#include <ostream>

inline void PrintTo(const QString &text, std::ostream *out) {
    *out << '"' << text.toStdString() << '"';
}

namespace stationrig {

// Runs the event loop until pred holds; false when it did not within the deadline (a safety net
// against a hang, not a timing check).
inline bool waitUntil(const std::function<bool()> &pred, int deadlineMs = 10000) {
    QDeadlineTimer deadline(deadlineMs);
    while (!pred()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// A UDP port nobody holds right now.
inline quint16 freeUdpPort() {
    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0);
    return probe.localPort();
}

// The 20 configuration lines of a device row.
struct DeviceConfigLines {
    QString mac;
    QString outletPing = QStringLiteral("4,4");
    QString connect = QStringLiteral("http,127.0.0.1,80,,23,0,0"); // method, host, port, password, telnet port, received address, power control
    QString logFlags = QStringLiteral("10100000");
    QString iconFlags = QStringLiteral("11100000");
    QString monitorKinds = QStringLiteral("01200000");
    QString name = QStringLiteral("テスト機");
    QString group = QStringLiteral("G001 グループ1");
    QString notifyFlags = QStringLiteral("00000000 00000000");

    QStringList lines() const {
        return {mac,
                QStringLiteral("20"),
                QString(),
                outletPing,
                connect,
                QStringLiteral("127.0.0.1"),
                logFlags,
                iconFlags,
                monitorKinds,
                name,
                QStringLiteral("Outlet1,Outlet2,Outlet3,Outlet4,Outlet5,Outlet6,Outlet7,Outlet8,"),
                group,
                QString(),
                QString(),
                QString(),
                notifyFlags,
                QString(),
                QStringLiteral("0009 0009 0009 0009 0009 0009 0009 0009 "),
                QString(),
                QString()};
    }
};

// A device with four outlets: 1 power (on), 2 PING watch (normal, action "log only"),
// 3 temperature watch (switch on at the upper limit), 4 power; four watched addresses per outlet.
inline DeviceStatus fourOutletStatus(quint32 deviceNumber) {
    DeviceStatus status;
    status.mac = DatagramBuilder::simulatedMac(deviceNumber);
    status.outlets.resize(4);
    status.outlets[0].power = 1;
    status.ping.addressesPerOutlet = 4;
    status.ping.outlets.resize(4);
    for (PingRecord &record : status.ping.outlets) {
        record.words[PingRecord::TargetCount] = 1;
        record.noResponse = {0, 0, 0, 0};
    }
    status.ping.outlets[0].words[PingRecord::Power] = 1;
    status.ping.outlets[1].words[PingRecord::Action] = 1;
    TemperatureStatus temperature;
    temperature.enabled = 1;
    temperature.actions = {0, 0, 1, 0};
    temperature.lowerAlarm = 500;
    temperature.lowerCaution = 1000;
    temperature.upperCaution = 3500;
    temperature.upperAlarm = 4000;
    temperature.temperature = 2450;
    status.temperature = temperature;
    return status;
}

class Rig {
public:
    Rig() : clock(1000, QDateTime(QDate(2024, 1, 1), QTime(12, 0, 0))) {}

    QString base() const { return dir.filePath(QStringLiteral("zotowl")); }
    QString path(const QString &name) const { return dir.filePath(name); }

    // Settings file lines; a port is always given so no test touches 5000.
    void writeSettings(const QStringList &extraSystemLines = {}, const QStringList &otherSections = {}) {
        port = freeUdpPort();
        QStringList lines{QStringLiteral("[LOG]"), QStringLiteral("DIR=") + (logFolder.isEmpty() ? dir.path() : logFolder),
                          QStringLiteral("[SYSTEM]"),
                          QStringLiteral("PORT=") + QString::number(port)};
        lines << extraSystemLines << QStringLiteral("[SYSLOG]") << QStringLiteral("SAVE=1") << otherSections;
        sjis::writeLinesAtomically(path(QStringLiteral("zotowl.Ini")), lines);
    }

    // Device file with the given rows (row number -> configuration) and the group list.
    void writeRegistry(const QList<std::pair<int, DeviceConfigLines>> &rows) {
        int last = 0;
        for (const auto &entry : rows)
            last = std::max(last, entry.first);
        QStringList lines;
        for (int row = 1; row <= last; ++row) {
            QStringList rowLines(20);
            for (const auto &entry : rows) {
                if (entry.first == row)
                    rowLines = entry.second.lines();
            }
            lines << rowLines;
        }
        sjis::writeLinesAtomically(path(QStringLiteral("zotowl.dat")), lines);
        sjis::writeLinesAtomically(path(QStringLiteral("zotowl.lst")),
                                   {QStringLiteral("G001 グループ1"), QStringLiteral("G000 未登録グループ")});
    }

    // A station over these registered devices that starts monitoring by itself (START.AUTO=1).
    Station &bootMonitoring(const QList<std::pair<int, DeviceConfigLines>> &rows,
                            const QStringList &extraSystemLines = {}) {
        writeRegistry(rows);
        writeSettings(extraSystemLines, {QStringLiteral("[START]"), QStringLiteral("AUTO=1")});
        return boot();
    }

    // Constructs the station, runs the main window's creation and the start-up continuation.
    Station &boot() {
        if (port == 0)
            writeSettings();
        station = std::make_unique<Station>(BasePath(base()), &clock);
        QObject::connect(&station->receiver(), &UdpReceiver::datagramReceived, station.get(),
                         [this] { ++datagramsSeen; });
        QObject::connect(station.get(), &Station::errorRaised, station.get(),
                         [this](const QString &message) { errors << message; });
        QObject::connect(&station->notices(), &StationNotices::noticeAdded, station.get(),
                         [this](const StationNotice &notice) { notices << notice.text; });
        station->start();
        station->Timer3Timer();
        return *station;
    }

    // Sends the datagrams from one socket and waits until the station has handled all of them.
    bool send(const QList<QByteArray> &datagrams) {
        const int target = datagramsSeen + int(datagrams.size());
        for (const QByteArray &datagram : datagrams)
            sender.writeDatagram(datagram, QHostAddress::LocalHost, port);
        return waitUntil([&] { return datagramsSeen >= target; });
    }
    bool send(const QByteArray &datagram) { return send(QList<QByteArray>{datagram}); }

    QStringList receptionLines() const { return station->receptionList().stringList(); }
    QStringList fileLines(const QString &name) const { return sjis::readLines(path(name)); }

    QTemporaryDir dir;
    QString logFolder; // LOG.DIR that writeSettings writes; the rig's folder when empty
    ManualClock clock;
    quint16 port = 0;
    std::unique_ptr<Station> station;
    QUdpSocket sender;
    int datagramsSeen = 0;
    QStringList errors;  // boxes for what was done by hand
    QStringList notices; // what the station met on its own
};

} // namespace stationrig

/*
 * Registers every device row through the rig's registry and settings files, boots the station,
 * starts it with OwlStart, then builds two notification datagrams per device: one with all states
 * normal and one with outlet 2's PING verdict abnormal. The vectors are indexed by row minus one,
 * so unchanged[0] and changed[0] belong to row 1. Benchmarks pick an entry and pass it to receive,
 * which hands it to the station's reception exactly as a network datagram would arrive.
 */
#pragma once

// A station at full size for the benchmarks: 999 registered devices with 8 displayed outlets
// each, monitoring running, every device heard once.

#include "../tests/support/stationrig.h"
#include "reception/receptionhandler.h"

#include <vector>

// Eight outlets of the three kinds, four watched addresses each, a sensor fitted.
inline DeviceStatus eightOutletStatus(quint32 deviceNumber, bool pingAbnormal) {
    DeviceStatus status;
    // The MAC comes from the same simulatedMac(row) that the constructor writes into the registry,
    // which is what ties each datagram to its registered row.
    status.mac = DatagramBuilder::simulatedMac(deviceNumber);
    status.outlets.resize(8);
    status.ping.addressesPerOutlet = 4;
    status.ping.outlets.resize(8);
    for (int o = 0; o < 8; ++o) {
        status.outlets[size_t(o)].power = 1;
        PingRecord &record = status.ping.outlets[size_t(o)];
        record.words[PingRecord::Power] = 1;
        record.words[PingRecord::Action] = 1;
        record.words[PingRecord::TargetCount] = 4;
        record.noResponse = {0, 0, 0, 0};
    }
    // Outlet index 1 is outlet 2; only the changed variant sets it, so the two datagrams of a row
    // differ in that one verdict word.
    if (pingAbnormal)
        status.ping.outlets[1].words[PingRecord::Verdict] = VerdictAbnormal;
    TemperatureStatus temperature;
    temperature.enabled = 1;
    temperature.actions = {1, 1, 1, 1, 1, 1, 1, 1};
    temperature.temperature = 2450;
    status.temperature = temperature;
    return status;
}

class FullStation {
public:
    FullStation() {
        QList<std::pair<int, stationrig::DeviceConfigLines>> rows;
        for (int row = 1; row <= DeviceTables::MaxDevices; ++row) {
            stationrig::DeviceConfigLines device;
            device.mac = DatagramBuilder::macText(DatagramBuilder::simulatedMac(quint32(row)));
            device.outletPing = QStringLiteral("8,4");
            device.logFlags = QStringLiteral("00000000");
            device.iconFlags = QStringLiteral("11111111");
            device.monitorKinds = QStringLiteral("01201201");
            device.notifyFlags = QStringLiteral("11110000 11110000");
            rows.append({row, device});
        }
        // The order matters: the files are written first, then boot() runs, and rig.station is
        // dereferenced only after that.
        rig.writeRegistry(rows);
        rig.writeSettings();
        rig.boot();
        rig.station->OwlStart();
        for (int row = 1; row <= DeviceTables::MaxDevices; ++row) {
            // Both variants are built once here, so the benchmark loops measure reception only and
            // not datagram construction.
            unchanged.push_back(DatagramBuilder::notification(eightOutletStatus(quint32(row), false)));
            changed.push_back(DatagramBuilder::notification(eightOutletStatus(quint32(row), true)));
        }
        // Every device reported once, so the benchmarks start from a settled station.
        for (const QByteArray &datagram : unchanged)
            receive(datagram);
    }

    void receive(const QByteArray &datagram) {
        // Every datagram appears to come from the same sender address and port, whichever device
        // it describes.
        rig.station->reception().NMUDP1DataReceived(datagram, QStringLiteral("127.0.0.1"), 2100);
    }

    stationrig::Rig rig;
    std::vector<QByteArray> unchanged;
    std::vector<QByteArray> changed;
};

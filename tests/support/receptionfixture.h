#pragma once

// A booted station whose reception road is driven directly through the datagram event, without
// sockets; RegisteredReception has the simulator's device 1 registered in row 3.

#include "data/devicetables.h"
#include "reception/receptionhandler.h"
#include "support/stationrig.h"

#include <gtest/gtest.h>

inline QByteArray datagramOf(quint32 deviceNumber) {
    return DatagramBuilder::notification(stationrig::fourOutletStatus(deviceNumber));
}

class Reception : public ::testing::Test {
protected:
    void SetUp() override { rig.boot(); }

    ReceptionHandler &handler() { return rig.station->reception(); }
    DeviceTables &tables() { return rig.station->tables(); }
    void receive(const QByteArray &datagram, const QString &ip = QStringLiteral("192.0.2.7")) {
        handler().NMUDP1DataReceived(datagram, ip, 2100);
    }

    stationrig::Rig rig;
};

class RegisteredReception : public Reception {
protected:
    void SetUp() override {
        stationrig::DeviceConfigLines device;
        device.mac = DatagramBuilder::macText(DatagramBuilder::simulatedMac(1));
        rig.writeRegistry({{3, device}});
        rig.boot();
    }
};

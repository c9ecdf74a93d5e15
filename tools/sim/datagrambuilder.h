#pragma once

#include "sim/devicestatus.h"

#include <QByteArray>
#include <QString>

// Builds the exact bytes of a controller's status notification: an 8-byte header, the blocks
// 0001, 0110, 0801 or 0300, 0802, 0811, 0812, and the end mark 00 00; or the older fixed
// 182-byte form. All numbers are big-endian. Also builds deliberately broken notifications
// for tests of the receiving side.
class DatagramBuilder final {
public:
    // Ways a notification can be broken.
    enum class Fault {
        WrongVendorPrefix, // identity block carries 11 22 33 instead of the vendor prefix
        IdentityNotFirst,  // the outlet block comes before the identity block
        ShortBlockLength,  // the second block's length field says 2
        ZeroBlockLength,   // the second block's length field says 0
        Truncated,         // the datagram ends in the middle of its third block
    };

    static constexpr int HeaderSize = 8;
    static constexpr int LegacySize = 182;
    static constexpr std::array<quint8, 3> VendorPrefix{0x02, 0xA7, 0xC4};

    DatagramBuilder() = delete;

    // Header, the blocks the status describes, and the end mark.
    static QByteArray notification(const DeviceStatus &status);

    // The 182-byte form: terminal number from the last two MAC bytes, outlets 1 to 4 of
    // status.outlets and records 1 to 4 of status.ping.outlets (missing ones as zeros), each
    // record with its first three address entries of 4 bytes.
    static QByteArray legacyNotification(const DeviceStatus &status);

    // notification(status) spoiled in the given way.
    static QByteArray brokenNotification(const DeviceStatus &status, Fault fault);

    // Single blocks; each starts with its type and its length counting the 4 leading bytes.
    static QByteArray identityBlock(const MacAddress &mac);
    static QByteArray outletBlock(const std::vector<OutletWords> &outlets);
    static QByteArray pingBlock(const PingBlock &ping);
    static QByteArray shortPingBlock(const std::vector<ShortPingEntry> &entries);
    static QByteArray temperatureBlock(const TemperatureStatus &temperature);
    static QByteArray block0811(); // a count of 8 and 48 zero bytes
    static QByteArray block0812(); // 6 zero bytes of body
    static QByteArray endMark();

    // Any block: the length field is 4 + body size, or the given value however wrong it is.
    static QByteArray block(quint16 type, const QByteArray &body);
    static QByteArray blockWithLength(quint16 type, quint16 length, const QByteArray &body);

    // The datagram with the length field of its blockNumber-th block (from 1, found by walking
    // the lengths after the header) replaced; unchanged when that block cannot be reached.
    static QByteArray withBlockLength(QByteArray datagram, int blockNumber, quint16 length);

    // MAC address of simulated device number n: the vendor prefix and n in three bytes.
    static MacAddress simulatedMac(quint32 deviceNumber);

    // "02:A7:C4:00:00:01": six upper-case hex pairs joined by colons, as the station shows it.
    static QString macText(const MacAddress &mac);
};

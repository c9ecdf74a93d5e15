/*
 * Assembles notification datagrams byte by byte: every multi-byte number goes through appendWord,
 * high byte first, and each block is a type word, a length word that counts those 4 bytes, then
 * its body. notification joins the header, the blocks and the end mark in the order DeviceStatus
 * lists them, while legacyNotification lays out the fixed 182-byte form instead. The broken forms
 * start from notification and then reorder or patch it, finding a block by walking the length
 * fields from the end of the header with blockOffset, so they fit whatever blocks the status
 * produced.
 */
#include "sim/datagrambuilder.h"

#include <QStringList>

namespace {

// Big-endian order: the word 0x0110 is appended as 01 then 10.
void appendWord(QByteArray &bytes, quint16 word) {
    bytes.append(char(word >> 8));
    bytes.append(char(word & 0xFF));
}

void appendByte(QByteArray &bytes, quint8 byte) {
    bytes.append(char(byte));
}

// The cast keeps the two's-complement bits, so -500 goes out as FE 0C.
void appendSigned(QByteArray &bytes, qint16 value) {
    appendWord(bytes, quint16(value));
}

// Word 1 to 9 of an outlet record followed by `entries` address entries of 4 * width bytes;
// the no-response count sits in bytes 2 and 3 of its entry, the rest of the entry is zero.
QByteArray pingRecordBytes(const PingRecord &record, int entries, int width) {
    // A record takes 18 bytes of words plus entries * 4 * width, so 4 entries of width 1 make 34
    // bytes and of width 2 make 50.
    QByteArray bytes;
    for (quint16 word : record.words)
        appendWord(bytes, word);
    for (int a = 0; a < entries; ++a) {
        // Entries past the end of noResponse are sent as 0, and noResponse values past `entries`
        // are never read.
        const quint16 noResponse = a < int(record.noResponse.size()) ? record.noResponse[a] : 0;
        appendWord(bytes, 0);
        appendWord(bytes, noResponse);
        // For width 1 this adds nothing; for width 2 it adds four zero bytes, making the entry 8
        // bytes long.
        bytes.append(QByteArray(4 * width - 4, '\0'));
    }
    return bytes;
}

// Offset of the blockNumber-th block (from 1), or -1 when the walk leaves the datagram first.
qsizetype blockOffset(const QByteArray &datagram, int blockNumber) {
    qsizetype offset = DatagramBuilder::HeaderSize;
    for (int k = 1; k < blockNumber; ++k) {
        // The 4-byte type and length head of the current block must lie inside the datagram before
        // its length is read.
        if (offset + 4 > datagram.size())
            return -1;
        const int length = (quint8(datagram[offset + 2]) << 8) | quint8(datagram[offset + 3]);
        // A length below 4 would not move past the block's own head, and a length of 0 would
        // revisit the same offset, so the walk gives up.
        if (length < 4)
            return -1;
        offset += length;
    }
    // With no PING, temperature or trailer blocks, the third position holds the 2-byte end mark,
    // so offset + 4 exceeds the size and the result is -1.
    return offset + 4 <= datagram.size() ? offset : -1;
}

} // namespace

QByteArray DatagramBuilder::notification(const DeviceStatus &status) {
    // The 8 header bytes are copied exactly as the status holds them.
    QByteArray bytes(reinterpret_cast<const char *>(status.header.data()), HeaderSize);
    bytes += identityBlock(status.mac);
    bytes += outletBlock(status.outlets);
    // At most one PING block is sent; None adds nothing between the outlet block and the
    // temperature block.
    switch (status.pingForm) {
    case DeviceStatus::PingForm::Full:
        bytes += pingBlock(status.ping);
        break;
    case DeviceStatus::PingForm::Short:
        bytes += shortPingBlock(status.shortPing);
        break;
    case DeviceStatus::PingForm::None:
        break;
    }
    if (status.temperature)
        bytes += temperatureBlock(*status.temperature);
    // The two trailer blocks come together or not at all.
    if (status.trailerBlocks)
        bytes += block0811() + block0812();
    bytes += endMark();
    return bytes;
}

QByteArray DatagramBuilder::legacyNotification(const DeviceStatus &status) {
    QByteArray bytes;
    bytes.reserve(LegacySize);
    // Layout: 4 zero bytes, the last two MAC bytes as the terminal number, 2 zero bytes, then 4
    // outlets of 6 bytes each, which makes 32 bytes so far.
    bytes.append(QByteArray(4, '\0'));
    appendByte(bytes, status.mac[4]);
    appendByte(bytes, status.mac[5]);
    bytes.append(QByteArray(2, '\0'));
    for (std::size_t o = 0; o < 4; ++o) {
        const OutletWords outlet = o < status.outlets.size() ? status.outlets[o] : OutletWords{};
        appendWord(bytes, outlet.power);
        appendWord(bytes, outlet.word2);
        appendWord(bytes, outlet.word3);
    }
    // The older form keeps only the first 30 bytes of each record: the fourth address entry is cut off.
    for (std::size_t o = 0; o < 4; ++o) {
        const PingRecord record = o < status.ping.outlets.size() ? status.ping.outlets[o] : PingRecord{};
        // Each record is 18 bytes of words plus 3 entries of 4 bytes, so 30 bytes; four records
        // make 120, for 152 bytes in all.
        bytes += pingRecordBytes(record, 3, 1);
    }
    // Pads the remaining 30 bytes with zeros to reach 182.
    bytes.append(QByteArray(LegacySize - bytes.size(), '\0'));
    return bytes;
}

QByteArray DatagramBuilder::brokenNotification(const DeviceStatus &status, Fault fault) {
    switch (fault) {
    case Fault::WrongVendorPrefix: {
        // Only the first three MAC bytes change, and they change on a copy; the last three bytes
        // and the rest of the status stay as given.
        DeviceStatus spoiled = status;
        spoiled.mac[0] = 0x11;
        spoiled.mac[1] = 0x22;
        spoiled.mac[2] = 0x33;
        return notification(spoiled);
    }
    case Fault::IdentityNotFirst: {
        QByteArray bytes(reinterpret_cast<const char *>(status.header.data()), HeaderSize);
        bytes += outletBlock(status.outlets) + identityBlock(status.mac);
        // Swapping two blocks keeps their combined length, so the normal notification from this
        // same offset on supplies the remaining blocks and the end mark unchanged.
        return bytes + notification(status).mid(bytes.size());
    }
    case Fault::ShortBlockLength:
        // In the normal order block 2 is the outlet block, so its length field is set to 2.
        return withBlockLength(notification(status), 2, 2);
    case Fault::ZeroBlockLength:
        return withBlockLength(notification(status), 2, 0);
    case Fault::Truncated: {
        const QByteArray whole = notification(status);
        // third + 6 keeps the third block's type, its length and two bytes of its body; without a
        // reachable third block the datagram is cut in half instead.
        const qsizetype third = blockOffset(whole, 3);
        return whole.left(third < 0 ? whole.size() / 2 : third + 6);
    }
    }
    return notification(status);
}

QByteArray DatagramBuilder::identityBlock(const MacAddress &mac) {
    QByteArray body;
    // The body is the word 6 and the six MAC bytes, 8 bytes, so the block length is 12.
    appendWord(body, 0x0006);
    body.append(reinterpret_cast<const char *>(mac.data()), qsizetype(mac.size()));
    return block(0x0001, body);
}

QByteArray DatagramBuilder::outletBlock(const std::vector<OutletWords> &outlets) {
    QByteArray body;
    // The body is 2 + 6n bytes: 4 outlets give 26 bytes and a block length of 30.
    appendWord(body, quint16(outlets.size()));
    for (const OutletWords &outlet : outlets) {
        appendWord(body, outlet.power);
        appendWord(body, outlet.word2);
        appendWord(body, outlet.word3);
    }
    return block(0x0110, body);
}

QByteArray DatagramBuilder::pingBlock(const PingBlock &ping) {
    QByteArray body;
    appendWord(body, quint16(ping.outlets.size()));
    appendWord(body, ping.addressesPerOutlet);
    // Any entryWidth other than 2 is treated as 1.
    const int width = ping.entryWidth == 2 ? 2 : 1;
    for (const PingRecord &record : ping.outlets)
        body += pingRecordBytes(record, ping.addressesPerOutlet, width);
    return block(0x0801, body);
}

QByteArray DatagramBuilder::shortPingBlock(const std::vector<ShortPingEntry> &entries) {
    QByteArray body;
    appendWord(body, quint16(entries.size()));
    for (const ShortPingEntry &entry : entries) {
        appendWord(body, entry.state);
        appendWord(body, entry.executed);
    }
    return block(0x0300, body);
}

QByteArray DatagramBuilder::temperatureBlock(const TemperatureStatus &t) {
    QByteArray body;
    // The body is 26 bytes plus one byte per action: 4 actions give 30 bytes and a block length of
    // 34.
    appendWord(body, quint16(t.actions.size()));
    appendByte(body, t.enabled);
    appendByte(body, t.testMode);
    appendByte(body, t.testSimMode);
    appendByte(body, t.flag4);
    for (quint8 action : t.actions)
        appendByte(body, action);
    appendSigned(body, t.lowerAlarm);
    appendSigned(body, t.lowerCaution);
    appendSigned(body, t.lowerHys);
    appendByte(body, t.lowerOff);
    appendByte(body, t.lowerByte2);
    appendSigned(body, t.upperAlarm);
    appendSigned(body, t.upperCaution);
    appendSigned(body, t.upperHys);
    appendByte(body, t.upperOff);
    appendByte(body, t.upperByte2);
    appendByte(body, t.status);
    appendByte(body, t.actionStatus);
    appendSigned(body, t.temperature);
    return block(0x0802, body);
}

QByteArray DatagramBuilder::block0811() {
    QByteArray body;
    // The body is 50 bytes, so the block length is 54.
    appendWord(body, 8);
    body.append(QByteArray(48, '\0'));
    return block(0x0811, body);
}

QByteArray DatagramBuilder::block0812() {
    return block(0x0812, QByteArray(6, '\0'));
}

QByteArray DatagramBuilder::endMark() {
    return QByteArray(2, '\0');
}

QByteArray DatagramBuilder::block(quint16 type, const QByteArray &body) {
    // The length includes the 4 head bytes, so an empty body gives a length of 4.
    return blockWithLength(type, quint16(body.size() + 4), body);
}

QByteArray DatagramBuilder::blockWithLength(quint16 type, quint16 length, const QByteArray &body) {
    QByteArray bytes;
    appendWord(bytes, type);
    appendWord(bytes, length);
    return bytes + body;
}

QByteArray DatagramBuilder::withBlockLength(QByteArray datagram, int blockNumber, quint16 length) {
    // blockOffset with 0 skips its loop and returns the first block, so numbers below 1 are
    // refused here to leave the datagram unchanged.
    const qsizetype offset = blockNumber < 1 ? -1 : blockOffset(datagram, blockNumber);
    if (offset >= 0) {
        // Writes the high byte first, matching appendWord.
        datagram[offset + 2] = char(length >> 8);
        datagram[offset + 3] = char(length & 0xFF);
    }
    return datagram;
}

MacAddress DatagramBuilder::simulatedMac(quint32 deviceNumber) {
    // Only the low 24 bits of the number are used: device 258 ends in 00 01 02, and bits above
    // those are dropped.
    return {VendorPrefix[0],           VendorPrefix[1],
            VendorPrefix[2],           quint8(deviceNumber >> 16),
            quint8(deviceNumber >> 8), quint8(deviceNumber & 0xFF)};
}

QString DatagramBuilder::macText(const MacAddress &mac) {
    QStringList pairs;
    for (quint8 byte : mac)
        pairs << QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
    return pairs.join(QLatin1Char(':'));
}

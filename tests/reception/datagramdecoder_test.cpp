// The byte decoder must give exactly the lines the text decoder gives for the datagram's
// transcription: for real layouts, for every hand-picked corner of the text rules, and for a
// long repeatable run of random and spoiled datagrams.

#include "reception/datagramdecoder.h"
#include "reception/recorddecoder.h"
#include "reception/transcription.h"
#include "sim/datagrambuilder.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// The same four reception fields go in front of the transcribed lines for the text decoder and are
// handed unchanged to the byte decoder, so only the datagram part can differ.
const QStringList Reception{QStringLiteral("2024/01/01"), QStringLiteral("12:00:00"), QStringLiteral("127.0.0.1"),
                            QStringLiteral("2100")};

QByteArray hexBytes(const char *hex) {
    return QByteArray::fromHex(hex);
}

// Wraps a hex-written body as a block of the given type.
QByteArray block(quint16 type, const std::string &bodyHex) {
    return DatagramBuilder::block(type, QByteArray::fromHex(QByteArray::fromStdString(bodyHex)));
}

// Block 0802 of one outlet up to its temperature word: flags, action, thresholds -5 / 0 / 2.
const std::string TemperatureBody = "0001" "01000000" "02" "FE0C000000C8" "0000" "0FA00BB800C8" "0000" "0000";

// Puts a fixed datagram header and a valid identity block before the given blocks, so each corner
// case tests only its own block.
QByteArray withIdentity(const QByteArray &blocks) {
    return hexBytes("0100011700000000") + hexBytes("0001000C000602A7C4000001") + blocks;
}

// Both decoders on one datagram; the text one reads the transcription the receiver would write.
void expectSameRecord(const QByteArray &datagram, const std::string &what) {
    const transcription::Blocks blocks = transcription::acceptedBlocks(datagram);
    const QStringList lines = transcription::blockLines(datagram);
    // A datagram is accepted exactly when its transcription has lines; a rejected one has no
    // record to compare, so the check ends there.
    ASSERT_EQ(blocks.accepted, !lines.isEmpty()) << what;
    if (!blocks.accepted)
        return;
    const ReceivedRecord fromText = recorddecoder::decode(Reception + lines);
    const ReceivedRecord fromBytes = datagramdecoder::decode(Reception, datagram, blocks);
    ASSERT_EQ(fromBytes.fields.size(), fromText.fields.size()) << what;
    // Compares field by field with the index in the message, so a mismatch names the first line
    // that differs.
    for (qsizetype i = 0; i < fromText.fields.size(); ++i)
        EXPECT_EQ(fromBytes.fields[i], fromText.fields[i]) << what << " line " << i;
    EXPECT_EQ(fromBytes.identityMac, fromText.identityMac) << what;
}

// Gives each outlet distinct values built from its number, so a field read from the wrong outlet
// or word shows up as a mismatch.
DeviceStatus fullStatus(int outlets, int addresses, int width, DeviceStatus::PingForm form, bool sensor) {
    DeviceStatus status;
    status.mac = DatagramBuilder::simulatedMac(42);
    status.pingForm = form;
    status.ping.addressesPerOutlet = quint16(addresses);
    status.ping.entryWidth = width;
    for (int o = 0; o < outlets; ++o) {
        // Power alternates between 0 and 1 across outlets.
        status.outlets.push_back({quint16(o % 2), quint16(0x100 + o), quint16(0x200 + o)});
        PingRecord record;
        for (int k = 0; k < PingRecord::WordCount; ++k)
            record.words[size_t(k)] = quint16(o * 0x10 + k);
        for (int a = 0; a < addresses; ++a)
            record.noResponse.push_back(quint16(a + o));
        status.ping.outlets.push_back(record);
        status.shortPing.push_back({quint16(o % 3), quint16(o)});
    }
    if (sensor) {
        TemperatureStatus t;
        t.enabled = 1;
        t.actions.assign(size_t(outlets), 2);
        // The negative alarm bound and temperature make both decoders read signed words.
        t.lowerAlarm = -500;
        t.upperAlarm = 4000;
        t.upperHys = 150;
        t.temperature = -55;
        status.temperature = t;
    }
    return status;
}

TEST(DatagramDecoder, RealLayoutsGiveTheTextDecodersRecord) {
    // 8 outlet counts, 4 address counts, 2 entry widths and 2 PING forms give 128 datagrams. The
    // sensor block is present when n+p is even, for example n=1, p=1.
    for (int n = 1; n <= 8; ++n) {
        for (int p = 1; p <= 4; ++p) {
            for (int w = 1; w <= 2; ++w) {
                for (const auto form : {DeviceStatus::PingForm::Full, DeviceStatus::PingForm::Short}) {
                    const DeviceStatus status = fullStatus(n, p, w, form, (n + p) % 2 == 0);
                    expectSameRecord(DatagramBuilder::notification(status),
                                     "n=" + std::to_string(n) + " p=" + std::to_string(p) + " w=" + std::to_string(w));
                }
            }
        }
    }
}

TEST(DatagramDecoder, CornersOfTheTextRulesGiveTheSameLines) {
    const struct {
        const char *name;
        QByteArray datagram;
    } cases[] = {
        {"count with a hex letter reads 0", withIdentity(block(0x0110, "000A000100020003000400050006"))},
        {"count with one digit byte", withIdentity(block(0x0110, "12"))},
        {"outlet block shorter than its count", withIdentity(block(0x0110, "0003000100020003"))},
        {"no temperature 7FFF", withIdentity(block(0x0802, TemperatureBody + "7FFF"))},
        {"negative tenths", withIdentity(block(0x0802, TemperatureBody + "FFCE"))},
        {"temperature word cut to one byte", withIdentity(block(0x0802, TemperatureBody + "12"))},
        {"temperature block without body", withIdentity(block(0x0802, ""))},
        {"ping block without outlets", withIdentity(block(0x0801, "0000000411112222"))},
        {"ping block with absurd counts", withIdentity(block(0x0801, "99999999" + std::string(48, '1')))},
        {"ping counts just above the limit", withIdentity(block(0x0801, "01290128" + std::string(48, '2')))},
        {"ping counts at the limit", withIdentity(block(0x0801, "01280128" + std::string(48, '2')))},
        {"ping block cut short", withIdentity(block(0x0801, "00080004" + std::string(80, '3')))},
        {"short ping before any outlet block", withIdentity(block(0x0300, "000200000004000300120000"))},
        {"short ping with a hex count", withIdentity(block(0x0300, "000C00000004"))},
        {"identity block cut after the prefix", hexBytes("0100011700000000") + block(0x0001, "000602A7C4")},
        {"end mark as block 5 is skipped, block 6 read",
         withIdentity(block(0x0811, "") + block(0x0812, "") + block(0x0811, "") + block(0x0000, "") +
                      block(0x0110, "0001000100020003"))},
        {"unknown block types add nothing", withIdentity(block(0xABCD, "FFFF") + block(0x0110, "0001000100020003"))},
        {"wrong vendor prefix is dropped", hexBytes("0100011700000000") + hexBytes("0001000C0006112233000001")},
        {"identity not first is dropped", hexBytes("0100011700000000") + hexBytes("0110000C000100010002000300")},
    };
    // Each case name goes into every failure message.
    for (const auto &c : cases)
        expectSameRecord(c.datagram, c.name);
}

// Random datagrams: a valid identity block, then blocks of known and unknown types with counts
// that are decimal, hexadecimal or absurd, bodies of random length and content, and sometimes a
// datagram cut anywhere.
TEST(DatagramDecoder, RandomDatagramsGiveTheSameLines) {
    // A fixed seed gives the same 3000 datagrams on every run, so a failing run number can be
    // replayed.
    std::mt19937 random(20261212);
    const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const quint16 types[] = {0x0001, 0x0110, 0x0300, 0x0801, 0x0802, 0x0811, 0x0000, 0x1234};
    const quint16 counts[] = {0x0000, 0x0001, 0x0002, 0x0004, 0x0008, 0x000A, 0x0010, 0x0099, 0x9999, 0x00FF};
    // Every fifth run is a well-formed notification, using the Full form on every tenth run: 300
    // Full, 300 Short and 2400 random datagrams.
    for (int run = 0; run < 3000; ++run) {
        QByteArray datagram;
        if (run % 5 == 0) {
            const auto form = run % 10 == 0 ? DeviceStatus::PingForm::Full : DeviceStatus::PingForm::Short;
            datagram = DatagramBuilder::notification(fullStatus(pick(1, 8), pick(1, 4), pick(1, 2), form, pick(0, 1)));
        } else {
            QByteArray blocks;
            for (int b = pick(0, 7); b > 0; --b) {
                QByteArray body;
                // Each body opens with two big-endian 16-bit counts drawn from the table.
                const quint16 n = counts[pick(0, 9)];
                body.append(char(n >> 8)).append(char(n & 0xFF));
                const quint16 p = counts[pick(0, 9)];
                body.append(char(p >> 8)).append(char(p & 0xFF));
                for (int i = pick(0, 120); i > 0; --i)
                    body.append(char(pick(0, 255)));
                // The body is then cut to a random length, from empty to whole, which can end it
                // inside the counts.
                body = body.left(pick(0, int(body.size())));
                blocks += DatagramBuilder::block(types[pick(0, 7)], body);
            }
            datagram = withIdentity(blocks);
        }
        // About one datagram in four is cut at a random point, which can fall inside the header or
        // the identity block.
        if (pick(0, 3) == 0)
            datagram.truncate(pick(0, int(datagram.size())));
        expectSameRecord(datagram, "run " + std::to_string(run));
        // A failed ASSERT inside expectSameRecord only leaves that helper; this check stops the
        // loop, so one fatal mismatch is not followed by thousands more runs.
        if (HasFatalFailure())
            return;
    }
}

} // namespace

/*
 * Tests for recorddecoder::decode, which turns transcription lines into record fields, and for its
 * number helpers. The input is four reception lines, a header line and one hex line per block.
 * decode copies the reception lines, skips the header, and then appends fields for each block in
 * order. Identity blocks add one MAC field, 0110 outlet blocks add a count and three word lists,
 * 0801 ping blocks and 0300 short ping blocks add 13 fields, and 0802 temperature blocks add 19
 * fields. Unknown types add nothing. Word lists hold one space-separated four-digit entry per
 * outlet, read back with the 1-based wordListEntry.
 */
#include "data/devicetables.h"
#include "data/texthelpers.h"
#include "reception/recorddecoder.h"
#include "reception/transcription.h"
#include "sim/datagrambuilder.h"

#include <gtest/gtest.h>

namespace {

using recorddecoder::decode;

QString word(int value) {
    // Only the low 16 bits are used, so word(-1) is "FFFF".
    return QStringLiteral("%1").arg(value & 0xFFFF, 4, 16, QLatin1Char('0')).toUpper();
}

// The four reception fields and the header line. decode skips the header line.
const QStringList Reception{QStringLiteral("2024/01/01"), QStringLiteral("12:00:00"), QStringLiteral("127.0.0.1"),
                            QStringLiteral("2100"), QStringLiteral("0100010E00000000")};

// The record lines decoded from the reception lines, the header and these block lines.
QStringList decodeBlocks(const QStringList &blocks) { return decode(Reception + blocks).fields; }

// Block 0801 with n outlets, p addresses and entry width w: word k of outlet r is r*0x100 + k,
// the no-response count of address a of outlet r is 0x1000 + a*0x10 + r.
QString pingBlock(int n, int p, int w, int length = -1) {
    QString records;
    for (int r = 0; r < n; ++r) {
        for (int k = 1; k <= 9; ++k)
            records += word(r * 0x100 + k);
        for (int a = 0; a < p; ++a)
            records += QStringLiteral("EEEE") + word(0x1000 + a * 0x10 + r) +
                       (w == 2 ? QStringLiteral("DDDDDDDD") : QString());
    }
    // The 8 bytes are the type, length, outlet count and address count words. For example, n = 1,
    // p = 1, w = 1 gives 36 + 8 hex characters, which is 22 bytes and a length of 30.
    const int blockLength = length >= 0 ? length : 8 + records.size() / 2;
    // The counts are written as zero-padded decimal digits, matching how decode reads them.
    return QStringLiteral("0801") + word(blockLength) + ZeroPad(n, 4) + ZeroPad(p, 4) + records;
}

TEST(RecordDecoder, CopiesTheReceptionLinesAndSkipsTheHeader) {
    const ReceivedRecord record = decode(Reception);
    EXPECT_EQ(record.fields, Reception.mid(0, 4));
    EXPECT_FALSE(record.identityMac.has_value());
}

TEST(RecordDecoder, IdentityBlockGivesTheMacText) {
    const ReceivedRecord decoded = decode(Reception + QStringList{QStringLiteral("0001000C000602A7C4000000")});
    const QStringList &record = decoded.fields;
    ASSERT_EQ(record.size(), 5);
    EXPECT_EQ(record[4], QStringLiteral("02:A7:C4:00:00:00"));
    EXPECT_EQ(decoded.identityMac, QStringLiteral("02:A7:C4:00:00:00"));
    // Lower-case hex input still gives an upper-case MAC.
    EXPECT_EQ(decodeBlocks({QStringLiteral("0001000c000602a7c4ab12cd")})[4], QStringLiteral("02:A7:C4:AB:12:CD"));
}

TEST(RecordDecoder, OutletBlockListsThreeWordsPerOutlet) {
    // A length of 0x36 is 54 bytes: 4 for type and length, 2 for the count, and 8 outlets times 3
    // words of 2 bytes.
    QString block = QStringLiteral("01100036") + QStringLiteral("0008");
    for (int g = 0; g < 8; ++g)
        block += word(g) + word(0x100 + g) + word(0x200 + g);
    const QStringList record = decodeBlocks({block});
    ASSERT_EQ(record.size(), 8);
    EXPECT_EQ(record[4], QStringLiteral("8"));
    // The words are transposed: each line lists word k of every outlet, in outlet order.
    EXPECT_EQ(record[5], QStringLiteral("0000 0001 0002 0003 0004 0005 0006 0007"));
    EXPECT_EQ(record[6], QStringLiteral("0100 0101 0102 0103 0104 0105 0106 0107"));
    EXPECT_EQ(record[7], QStringLiteral("0200 0201 0202 0203 0204 0205 0206 0207"));
    EXPECT_EQ(wordListEntry(record[5], 8), QStringLiteral("0007"));
}

TEST(RecordDecoder, CountsAreReadAsDecimalSoHexLettersGiveZeroAndOneEntry) {
    const QStringList record = decodeBlocks(
        {QStringLiteral("0110001E000A") + QStringLiteral("000100020003") + QStringLiteral("000400050006")});
    ASSERT_EQ(record.size(), 8);
    EXPECT_EQ(record[4], QStringLiteral("0"));
    EXPECT_EQ(record[5], QStringLiteral("0001"));
    EXPECT_EQ(record[6], QStringLiteral("0002"));
    EXPECT_EQ(record[7], QStringLiteral("0003"));
}

TEST(RecordDecoder, ShortOutletBlockGivesEmptyEntries) {
    const QStringList record =
        decodeBlocks({QStringLiteral("01100012") + QStringLiteral("0003") + QStringLiteral("000100020003")});
    // The count is 3 but only one outlet's words are present, so entries 2 and 3 are empty and
    // leave two trailing separators.
    EXPECT_EQ(record[5], QStringLiteral("0001  "));
    EXPECT_EQ(decimalOr(wordListEntry(record[5], 2), -1), -1);
}

TEST(RecordDecoder, PingBlockWithFourByteEntries) {
    // 0x0118 = 280 = 8 + 8 × (18 + 4 × 4), the exact size for 4-byte entries.
    const QString block = pingBlock(8, 4, 1, 0x0118);
    const QStringList record = decodeBlocks({block});
    // Thirteen fields: the outlet count, the address count, nine word lines, the no-response
    // address line and a copy of that line.
    ASSERT_EQ(record.size(), 4 + 13);
    EXPECT_EQ(record[4], QStringLiteral("8"));
    EXPECT_EQ(record[5], QStringLiteral("4"));
    // Each 4-byte-entry record is 36 + 4 × 8 = 68 characters, so outlet 2 starts at 16 + 68 = 84.
    EXPECT_EQ(block.mid(84, 4), QStringLiteral("0101")); // word 1 of outlet 2 at characters 85-88
    EXPECT_EQ(wordListEntry(record[6], 2), QStringLiteral("0101"));
    for (int k = 1; k <= 9; ++k) {
        for (int o = 1; o <= 8; ++o)
            EXPECT_EQ(wordListEntry(record[5 + k], o), word((o - 1) * 0x100 + k)) << "word " << k << " outlet " << o;
    }
    const QStringList addresses = record[15].split(QLatin1Char(' '));
    ASSERT_EQ(addresses.size(), 32);
    for (int a = 0; a < 4; ++a) {
        for (int r = 0; r < 8; ++r)
            EXPECT_EQ(addresses[a * 8 + r], word(0x1000 + a * 0x10 + r));
    }
    EXPECT_EQ(record[16], record[15]);
}

TEST(RecordDecoder, PingBlockWithEightByteEntries) {
    // 408 = 8 + 8 × (18 + 4 × 2 × 4), so each entry is 8 bytes and its extra 4 bytes are skipped.
    const QStringList record = decodeBlocks({pingBlock(8, 4, 2, 408)});
    EXPECT_EQ(wordListEntry(record[14], 8), word(0x700 + 9));
    const QStringList addresses = record[15].split(QLatin1Char(' '));
    ASSERT_EQ(addresses.size(), 32);
    EXPECT_EQ(addresses[3 * 8 + 7], word(0x1000 + 3 * 0x10 + 7));
}

TEST(RecordDecoder, WidthFactorFromTheBlockLength) {
    struct Case {
        int length, n, p, w;
    };
    // Exact layout sizes 8 + n(18 + 4wp) name their width, including those the averaging rule
    // misreads (4-byte entries with 1 or 2 addresses, 8-byte entries with 5 to 7 outlets of 4);
    // any other length keeps the averaging rule.
    const Case cases[] = {{280, 8, 4, 1}, {408, 8, 4, 2}, {0x90, 4, 4, 1}, {8 + 4 * 50, 4, 4, 2}, {76, 2, 4, 1},
                          {60, 2, 2, 1},  {76, 2, 2, 2},  {30, 1, 1, 1},   {34, 1, 1, 2},       {8 + 8 * 22, 8, 1, 1},
                          {8 + 8 * 26, 8, 2, 1}, {8 + 5 * 50, 5, 4, 2}, {8 + 6 * 50, 6, 4, 2}, {8 + 7 * 50, 7, 4, 2},
                          {8 + 7 * 34, 7, 4, 1}, {2, 2, 4, 1}, {0, 3, 1, 1}, {8 + 50, 1, 1, 2}, {100, 3, 2, 2},
                          {61, 2, 2, 2}};
    // For example, 100 with n = 3 and p = 2 fits neither 86 (w = 1) nor 110 (w = 2), so the
    // averaging rule decides and gives 2.
    for (const Case &c : cases)
        EXPECT_EQ(recorddecoder::pingWidthFactor(c.length, c.n, c.p), c.w) << c.length << " " << c.n << " " << c.p;
}

// Every layout a controller can send, built byte for byte: n outlets, p addresses, w entry width.
TEST(RecordDecoder, PingBlockOfEveryLayoutGivesAllItsWordsAndAddresses) {
    for (int n = 1; n <= 8; ++n) {
        for (int p = 1; p <= 4; ++p) {
            for (int w = 1; w <= 2; ++w) {
                PingBlock ping;
                ping.addressesPerOutlet = quint16(p);
                ping.entryWidth = w;
                for (int r = 0; r < n; ++r) {
                    PingRecord record;
                    for (int k = 0; k < PingRecord::WordCount; ++k)
                        record.words[size_t(k)] = quint16(r * 0x100 + k + 1);
                    for (int a = 0; a < p; ++a)
                        record.noResponse.push_back(quint16(0x1000 + a * 0x10 + r));
                    ping.outlets.push_back(record);
                }
                // The datagram builder's bytes are transcribed to hex and then decoded, so the
                // builder and the decoder must agree on every layout.
                const QStringList record = decodeBlocks({transcription::hexText(DatagramBuilder::pingBlock(ping))});
                const std::string layout = "n=" + std::to_string(n) + " p=" + std::to_string(p) + " w=" +
                                           std::to_string(w);
                ASSERT_EQ(record.size(), 4 + 13) << layout;
                EXPECT_EQ(wordListEntry(record[14], n), word((n - 1) * 0x100 + 9)) << layout;
                const QStringList addresses = record[15].split(QLatin1Char(' '));
                // One entry for each outlet and address pair, whatever n, p and w are.
                ASSERT_EQ(addresses.size(), n * p) << layout;
                for (int a = 0; a < p; ++a) {
                    for (int r = 0; r < n; ++r)
                        EXPECT_EQ(addresses[a * n + r], word(0x1000 + a * 0x10 + r)) << layout;
                }
            }
        }
    }
}

TEST(RecordDecoder, PingAddressListHasEveryCountedEntryEvenPastTheBlockEnd) {
    // Outlets 7 and 8 are missing from the block: their entries are empty, not left out.
    const QString block = pingBlock(8, 4, 1, 0x0118).left(16 + 6 * 68);
    const QStringList addresses = decodeBlocks({block})[15].split(QLatin1Char(' '));
    ASSERT_EQ(addresses.size(), 32);
    for (int a = 0; a < 4; ++a) {
        for (int r = 0; r < 8; ++r)
            EXPECT_EQ(addresses[a * 8 + r], r < 6 ? word(0x1000 + a * 0x10 + r) : QString()) << a << " " << r;
    }
}

TEST(RecordDecoder, PingBlockWithoutOutletsOrAddressesHasNoRecords) {
    for (const QString &counts : {QStringLiteral("00000004"), QStringLiteral("00080000"), QStringLiteral("00000000")}) {
        // A count of zero in either position leaves every record field empty. The outlet block
        // that follows still decodes.
        const QStringList record = decodeBlocks({QStringLiteral("08010030") + counts + QString(80, QLatin1Char('1')),
                                                 QStringLiteral("0110000C0001000100000000")});
        // 4 reception fields, 13 ping fields and 4 outlet fields.
        ASSERT_EQ(record.size(), 4 + 13 + 4) << counts.toStdString();
        EXPECT_EQ(record[4], QString::number(counts.left(4).toInt()));
        EXPECT_EQ(record[5], QString::number(counts.mid(4).toInt()));
        for (int line = 6; line < 17; ++line)
            EXPECT_EQ(record[line], QString()) << line;
        EXPECT_EQ(record[17], QStringLiteral("1")); // the next block still lands on its own lines
    }
}

TEST(RecordDecoder, AbsurdPingCountsStayBounded) {
    // Counts of 9999 with only 400 characters of body: the address line must stay short instead of
    // growing with n × p.
    const QStringList record = decodeBlocks({QStringLiteral("0801FFFF99999999") + QString(400, QLatin1Char('0'))});
    ASSERT_EQ(record.size(), 4 + 13);
    EXPECT_EQ(record[4], QStringLiteral("9999"));
    EXPECT_LT(record[15].size(), 1000);
    EXPECT_EQ(record[15].left(4), QStringLiteral("0000"));
}

TEST(RecordDecoder, ShortPingBlockFillsTheSameThirteenFields) {
    const QString outlets =
        QStringLiteral("011000120002") + QStringLiteral("000100AB0003") + QStringLiteral("000000CD0000");
    const QString shortPing = QStringLiteral("0300000E0002") + QStringLiteral("00000004") + QStringLiteral("00030012");
    // Identity (1 field) and outlet block (4 fields) come before the short ping, so its 13 fields
    // start at index 9.
    const QStringList record = decodeBlocks({QStringLiteral("0001000C000602A7C4000000"), outlets, shortPing});
    const QStringList expected{QStringLiteral("2"),
                               QStringLiteral("1"),
                               QStringLiteral("00AB 00CD"), // field 8 copied
                               QStringLiteral("0000 0003"),
                               QStringLiteral("0000 0000 0000 0000"),
                               QStringLiteral("0000 0000 0000 0000"),
                               QStringLiteral("0000 0000 0000 0000"),
                               QStringLiteral("0000 0009"),
                               QStringLiteral("0000 0000 0000 0000"),
                               QStringLiteral("0000 0000 0000 0000"),
                               QStringLiteral("0004 0012"),
                               QString(),
                               QString()};
    ASSERT_EQ(record.size(), 9 + 13);
    EXPECT_EQ(record.mid(9), expected);
}

TEST(RecordDecoder, ShortPingBlockWithoutAnOutletBlockCopiesAnEmptyLine) {
    // With no outlet block, the field that would be copied from it is empty.
    const QStringList record = decodeBlocks({QStringLiteral("0300000A0001") + QStringLiteral("00020003")});
    EXPECT_EQ(record[6], QString());
    EXPECT_EQ(record[7], QStringLiteral("0002"));
}

// Block 0802 with the given lower thresholds and temperature word.
QString temperatureBlock(const QString &lowerAlarm, const QString &lowerCaution, const QString &lowerHys,
                         const QString &temperature) {
    // Block 0802: thresholds and the temperature are signed 16-bit hundredths of a degree, and the
    // bytes between them are copied as hex text.
    return QStringLiteral("08020022") + QStringLiteral("0002") + QStringLiteral("01020304") + QStringLiteral("0103") +
           lowerAlarm + lowerCaution + lowerHys + QStringLiteral("0506") + QStringLiteral("0FA0") +
           QStringLiteral("0DAC") + QStringLiteral("00C8") + QStringLiteral("0708") + QStringLiteral("02") +
           QStringLiteral("01") + temperature;
}

TEST(RecordDecoder, TemperatureBlockFields) {
    const QStringList record = decodeBlocks({QStringLiteral("0001000C000602A7C4000000"),
                                             QStringLiteral("0110000C0001000100000000"), pingBlock(1, 1, 1),
                                             temperatureBlock(QStringLiteral("FE0C"), QStringLiteral("0000"),
                                                              QStringLiteral("00C8"), QStringLiteral("04D2"))});
    // 4 reception fields, 1 identity field, 4 outlet fields, 13 ping fields and 19 temperature
    // fields make 41.
    ASSERT_EQ(record.size(), 41);
    // RecordField values are 1-based positions in the record.
    const auto field = [&](int k) { return record[k - 1]; };
    EXPECT_EQ(field(RecordField::TempOutletCount), QStringLiteral("2"));
    EXPECT_EQ(field(RecordField::TempEnabled), QStringLiteral("01"));
    EXPECT_EQ(field(RecordField::TestMode), QStringLiteral("02"));
    EXPECT_EQ(field(RecordField::TestSimMode), QStringLiteral("03"));
    EXPECT_EQ(field(RecordField::TempByte4), QStringLiteral("04"));
    EXPECT_EQ(field(RecordField::TempActionList), QStringLiteral("01 03"));
    // FE0C is −500 hundredths, which gives −5. 0FA0 (4000) gives 40 and 0DAC (3500) gives 35.
    EXPECT_EQ(field(RecordField::LowerAlarm), QStringLiteral("-5"));
    EXPECT_EQ(field(RecordField::LowerCaution), QStringLiteral("0"));
    EXPECT_EQ(field(RecordField::LowerHys), QStringLiteral("2"));
    EXPECT_EQ(field(RecordField::LowerOff), QStringLiteral("05"));
    EXPECT_EQ(field(RecordField::LowerByte2), QStringLiteral("06"));
    EXPECT_EQ(field(RecordField::UpperAlarm), QStringLiteral("40"));
    EXPECT_EQ(field(RecordField::UpperCaution), QStringLiteral("35"));
    EXPECT_EQ(field(RecordField::UpperHys), QStringLiteral("2"));
    EXPECT_EQ(field(RecordField::UpperOff), QStringLiteral("07"));
    EXPECT_EQ(field(RecordField::UpperByte2), QStringLiteral("08"));
    EXPECT_EQ(field(RecordField::Status), QStringLiteral("02"));
    EXPECT_EQ(field(RecordField::ActionStatus), QStringLiteral("01"));
    // 04D2 is 1234 hundredths, and one decimal kept by truncation gives 12.3.
    EXPECT_EQ(field(RecordField::Temperature), QStringLiteral("12.3"));
    EXPECT_EQ(field(RecordField::RxMac), QStringLiteral("02:A7:C4:00:00:00"));
    EXPECT_EQ(field(RecordField::PingIpCount), QStringLiteral("1"));
}

TEST(RecordDecoder, TemperatureText) {
    const std::pair<const char *, const char *> cases[] = {
        {"7FFF", ""},     {"0000", "0.0"},  {"FDDA", "-5.5"},   {"FFCE", "-0.5"},
        {"04D2", "12.3"}, {"FE0C", "-5.0"}, {"8000", "-327.6"}, {"0009", "0.0"},
    };
    for (const auto &[temperature, expected] : cases) {
        const QStringList record = decodeBlocks({temperatureBlock(QStringLiteral("0000"), QStringLiteral("0000"),
                                                                  QStringLiteral("0000"), QLatin1String(temperature))});
        ASSERT_EQ(record.size(), 4 + 19);
        EXPECT_EQ(record.last(), QLatin1String(expected)) << temperature;
    }
}

TEST(RecordDecoder, WholeDegrees) {
    const std::pair<const char *, const char *> cases[] = {
        {"FE0C", "-5"}, {"05DC", "15"}, {"0032", "0"}, {"0000", "0"}, {"00C8", "2"},
        {"FF9C", "-1"}, {"FFCE", "0"},  {"", "0"},     {"ZZ12", "0"},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(recorddecoder::wholeDegrees(QLatin1String(text)), QLatin1String(expected)) << text;
}

TEST(RecordDecoder, DecimalWords) {
    // Digits are read as decimal, so any hex letter gives 0. Shorter text is read as it stands.
    const std::pair<const char *, int> cases[] = {{"0008", 8},   {"000A", 0}, {"", 0},
                                                  {"0120", 120}, {"12", 12},  {"9999", 9999}};
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(recorddecoder::decimalWord(QLatin1String(text)), expected) << text;
}

TEST(RecordDecoder, UnknownBlocksAddNoLinesAndOtherOrdersShiftTheFields) {
    // The 0811 block adds no field. Because the outlet block comes first, its count lands at index
    // 4 and the identity MAC lands at index 8.
    const QStringList record = decodeBlocks({QStringLiteral("0110000C0001000100020003"),
                                             QStringLiteral("08110006"
                                                            "0008"),
                                             QStringLiteral("0001000C000602A7C4000009")});
    ASSERT_EQ(record.size(), 9);
    EXPECT_EQ(record[4], QStringLiteral("1"));
    EXPECT_EQ(record[8], QStringLiteral("02:A7:C4:00:00:09"));
}

} // namespace

/*
 * Tests for transcription, which splits a datagram after its 8-byte header into length-prefixed
 * blocks. blockLines gives the upper-case hex line of the header and of each accepted block.
 * acceptedBlocks reports whether the datagram is accepted, how many blocks it has, and whether it
 * ends inside one. legacyBlockLines rewrites the fixed-size legacy datagram into the same block
 * lines. The first block must be a complete identity block carrying the expected MAC prefix, or
 * nothing is returned. At most six blocks are read, and a length below 4 or a body past the end
 * stops the sequence.
 */
#include "reception/transcription.h"

#include <gtest/gtest.h>

#include <QByteArray>

namespace {

const QByteArray Header = QByteArray::fromHex("0100010E00000000");
// The length word counts the 4-byte type and length too: 0x0C is these 12 bytes.
const QByteArray Identity = QByteArray::fromHex("0001000C000602A7C4000001");
const QByteArray Outlets = QByteArray::fromHex("0110000C0001000100000000");
const QByteArray Block0811 = QByteArray::fromHex("08110006"
                                                 "0008");
const QByteArray Block0812 = QByteArray::fromHex("0812000A"
                                                 "000000000000");
const QByteArray Temperature = QByteArray::fromHex("08020008"
                                                   "00010000");
// A bare 0000 type with no length word ends the blocks.
const QByteArray EndMark = QByteArray::fromHex("0000");

QString hex(const QByteArray &bytes) {
    return QString::fromLatin1(bytes.toHex().toUpper());
}

struct BlockCase {
    const char *name;
    QByteArray datagram;
    // The test name doubles as the gtest parameter name given below.
    QStringList expected; // header line and block lines; empty: dropped
};

class BlockLines : public ::testing::TestWithParam<BlockCase> {};

TEST_P(BlockLines, TranscribesTheBlocksTheDatagramReallyHolds) {
    EXPECT_EQ(transcription::blockLines(GetParam().datagram), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Datagrams, BlockLines,
    ::testing::Values(
        BlockCase{
            "SixBlocksThenEndMark",
            Header + Identity + Outlets + Outlets + Temperature + Block0811 + Block0812 + EndMark,
            {hex(Header), hex(Identity), hex(Outlets), hex(Outlets), hex(Temperature), hex(Block0811), hex(Block0812)}},
        BlockCase{
            "NothingAfterTheSixthBlockIsRead",
            Header + Identity + Outlets + Outlets + Temperature + Block0811 + Block0812 + Outlets + EndMark,
            {hex(Header), hex(Identity), hex(Outlets), hex(Outlets), hex(Temperature), hex(Block0811), hex(Block0812)}},
        BlockCase{"EndMarkAtBlockFiveGivesFourBlocks",
                  Header + Identity + Outlets + Outlets + Temperature + EndMark,
                  {hex(Header), hex(Identity), hex(Outlets), hex(Outlets), hex(Temperature)}},
        BlockCase{"BlockFiveOfType0000IsNotTaken",
                  Header + Identity + Outlets + Outlets + Temperature + QByteArray::fromHex("00000004") + Block0812,
                  {hex(Header), hex(Identity), hex(Outlets), hex(Outlets), hex(Temperature), hex(Block0812)}},
        BlockCase{"BlocksTwoToFourAreTakenWhateverTheirType",
                  Header + Identity + QByteArray::fromHex("00000004") + Outlets + EndMark,
                  {hex(Header), hex(Identity), QStringLiteral("00000004"), hex(Outlets)}},
        BlockCase{"BodyPastTheEndEndsTheSequence",
                  Header + Identity + Outlets + Temperature.left(6),
                  {hex(Header), hex(Identity), hex(Outlets)}},
        BlockCase{"LengthBelowFourEndsTheSequence",
                  Header + Identity + QByteArray::fromHex("01100002") + Outlets + EndMark,
                  {hex(Header), hex(Identity)}},
        BlockCase{"ZeroLengthEndsTheSequence",
                  Header + Identity + QByteArray::fromHex("01100000") + Outlets,
                  {hex(Header), hex(Identity)}},
        BlockCase{"WrongVendorPrefixIsDropped", Header + QByteArray::fromHex("0001000C0006112233000001") + EndMark, {}},
        BlockCase{"FirstBlockNotIdentityIsDropped", Header + Outlets + Identity + EndMark, {}},
        BlockCase{"FirstBlockTooShortIsDropped", Header + QByteArray::fromHex("00010002") + Identity, {}},
        BlockCase{"IdentityCutShortIsDropped", Header + QByteArray::fromHex("0001000802A7C400"), {}},
        BlockCase{"FirstBlockPastTheEndIsDropped", Header + Identity.left(10), {}},
        BlockCase{"HeaderOnlyIsDropped", Header, {}}, BlockCase{"EmptyIsDropped", QByteArray(), {}}),
    [](const ::testing::TestParamInfo<BlockCase> &info) { return std::string(info.param.name); });

// A datagram that ends inside a block is still accepted with the blocks before the cut; it is
// told apart from one that ends with or without its end mark.
TEST(AcceptedBlocks, ADatagramEndingInsideABlockIsCut) {
    // The header and three blocks, followed by the end mark.
    const QByteArray whole = Header + Identity + Outlets + Temperature + EndMark;
    const struct {
        const char *name;
        QByteArray datagram;
        bool accepted;
        int blocks;
        // True when the data ends inside a block that follows the identity block, even after its
        // first byte.
        bool cut;
    } cases[] = {
        {"whole, with its end mark", whole, true, 3, false},
        {"whole, without an end mark", Header + Identity + Outlets + Temperature, true, 3, false},
        {"six blocks and more after them",
         Header + Identity + Outlets + Outlets + Temperature + Block0811 + Block0812 + Outlets.left(5), true, 6, false},
        {"the end mark followed by a stray byte", whole + QByteArray(1, '\x07'), true, 3, false},
        {"a block five of type 0000 past the end",
         Header + Identity + Outlets + Outlets + Temperature + QByteArray::fromHex("00000010"), true, 4, false},
        {"cut in the body of the outlet block", Header + Identity + Outlets.left(7), true, 1, true},
        {"cut in the start of the outlet block", Header + Identity + Outlets.left(3), true, 1, true},
        {"cut after the first byte of a block", Header + Identity + Outlets.left(1), true, 1, true},
        {"cut in the body of the last block", Header + Identity + Outlets + Temperature.left(6), true, 2, true},
        {"cut inside the end mark", whole.left(whole.size() - 1), true, 3, false},
        {"cut inside the identity block: dropped", Header + Identity.left(10), false, 0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const transcription::Blocks blocks = transcription::acceptedBlocks(c.datagram);
        EXPECT_EQ(blocks.accepted, c.accepted);
        EXPECT_EQ(blocks.count, c.blocks);
        EXPECT_EQ(blocks.cut, c.cut);
    }
}

TEST(BlockLines, SampleIdentityBlockIsAccepted) {
    const QStringList lines = transcription::blockLines(Header + QByteArray::fromHex("0001000C000602A7C4000000"));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[1], QStringLiteral("0001000C000602A7C4000000"));
}

TEST(BlockLines, HexIsUpperCase) {
    EXPECT_EQ(transcription::hexText(QByteArray::fromHex("0aff10")), QStringLiteral("0AFF10"));
}

TEST(LegacyBlockLines, RewritesTheFixedFormIntoBlocks) {
    // Each byte holds its 0-based index, so any slice in the hex shows exactly where it came from.
    QByteArray data(transcription::LegacyDatagramSize, '\0');
    for (int i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i); // byte at 1-based position b holds b - 1
    const QString h = transcription::hexText(data);
    const QStringList lines = transcription::legacyBlockLines(data);

    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], QStringLiteral("0100010E00000000"));
    // The identity MAC is FF:FF:FF:00 followed by bytes 5 and 6 (values 04 and 05).
    EXPECT_EQ(lines[1], QStringLiteral("0001000C0006FFFFFF000405")); // terminal number from bytes 5 and 6
    // 0x1E is 30 bytes: type, length, count 4, then 24 bytes (hex 16 to 63), which are 4 outlets ×
    // 3 words.
    EXPECT_EQ(lines[2], QStringLiteral("0110001E0004") + h.mid(16, 48));
    EXPECT_EQ(lines[2].size(), 2 * 0x1E);
    const QString zeros = QStringLiteral("00000000");
    // Each 30-byte legacy outlet record gets 4 zero bytes appended as its single 4-byte address
    // entry. The total is 8 + 4 × 34 = 144 = 0x90, the exact size for 4-byte entries.
    EXPECT_EQ(lines[3], QStringLiteral("0801009000040004") + h.mid(64, 60) + zeros + h.mid(124, 60) + zeros +
                            h.mid(184, 60) + zeros + h.mid(244, 60) + zeros);
    EXPECT_EQ(lines[3].size(), 2 * 0x90);
    // Byte 33 holds 32, which is 0x20.
    EXPECT_EQ(lines[3].mid(16, 2), QStringLiteral("20")); // byte 33 starts the first outlet record
    EXPECT_EQ(lines[4], QStringLiteral("0000"));
}

} // namespace

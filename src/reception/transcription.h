#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>

// The receive handler's byte-to-text step: a datagram becomes hexadecimal text lines, one for
// the header and one per block, which is all the decoder ever reads.
namespace transcription {

// Datagrams of exactly this size are the older fixed form without header or blocks.
inline constexpr int LegacyDatagramSize = 182;
inline constexpr int HeaderSize = 8;
inline constexpr int MaxBlocks = 6;

// Every byte as two upper-case hexadecimal digits, no separators.
QString hexText(const QByteArray &bytes);

// Where the blocks the station takes lie in a block-form datagram.
struct BlockSpan {
    qsizetype offset = 0;
    qsizetype length = 0;
};
struct Blocks {
    bool accepted = false; // the first block is an identity block with the vendor prefix
    // The datagram ends inside a block after the blocks taken: a start or body runs past its end,
    // and it is not the end mark. The blocks before the cut are taken all the same.
    bool cut = false;
    int count = 0;
    std::array<BlockSpan, MaxBlocks> spans{};
};

// The blocks blockLines() would transcribe, found without writing any text.
Blocks acceptedBlocks(const QByteArray &datagram);

// The lines after the four reception lines for a block-form datagram: the header line and
// up to six block lines. Blocks 2 to 4 are taken whatever their type, blocks 5 and 6 only
// when their type is not 0000. A block whose start or body would run past the end of the
// datagram, or whose length is below 4, ends the sequence there. Empty when the datagram is
// dropped: no complete first block, or one that is not an identity block with the vendor prefix.
QStringList blockLines(const QByteArray &datagram);

// The lines after the four reception lines for a 182-byte legacy datagram, rewritten into
// block form: header, identity block with the terminal number, outlet block of four outlets,
// PING block of four outlets and four addresses, end mark.
QStringList legacyBlockLines(const QByteArray &datagram);

} // namespace transcription

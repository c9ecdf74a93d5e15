/*
 * Turns a received datagram into the text lines the decoder reads. acceptedBlocks walks the blocks
 * after the 8-byte header. Each block opens with a big-endian type word and a length word that
 * counts the whole block, and the walk records where each taken block lies. blockLines then writes
 * the header and those spans as upper-case hexadecimal. legacyBlockLines rewrites the fixed
 * 182-byte form into the same line shape. Nothing here fails loudly: a short or odd datagram just
 * yields fewer lines, or none.
 */
#include "reception/transcription.h"

namespace transcription {

namespace {

constexpr int BlockStartSize = 4; // type and length
constexpr int IdentityType = 0x0001;
constexpr int EndType = 0x0000;

// Reads two bytes with the high one first, so 01 10 gives 0x0110. Callers only reach it with at
// least four bytes left at offset, so offset + 1 is in range.
int bigEndianWord(const QByteArray &bytes, qsizetype offset) {
    return (static_cast<quint8>(bytes[offset]) << 8) | static_cast<quint8>(bytes[offset + 1]);
}

} // namespace

QString hexText(const QByteArray &bytes) {
    return QString::fromLatin1(bytes.toHex().toUpper());
}

Blocks acceptedBlocks(const QByteArray &datagram) {
    Blocks blocks;
    const auto byteAt = [&](qsizetype offset) { return static_cast<quint8>(datagram[offset]); };
    qsizetype offset = HeaderSize;
    for (int block = 1; block <= MaxBlocks; ++block) {
        // The loop runs at most MaxBlocks times. An end block skipped in slot 5 or 6 still uses up
        // one of those turns.
        const qsizetype left = datagram.size() - offset;
        if (left < BlockStartSize) {
            // Two bytes 00 00 are the end mark; anything else left over is a block cut short.
            blocks.cut = blocks.accepted && left > 0 && (byteAt(offset) != 0 || (left > 1 && byteAt(offset + 1) != 0));
            break;
        }
        // The length counts the four start bytes too. A length word 000C means a 12-byte block
        // with eight bytes of body.
        const int length = bigEndianWord(datagram, offset + 2);
        const int type = bigEndianWord(datagram, offset);
        // A length below the block's own start would read backwards or never advance.
        if (length < BlockStartSize)
            break;
        if (offset + length > datagram.size()) {
            blocks.cut = blocks.accepted && type != EndType;
            break;
        }
        const BlockSpan span{offset, length};
        offset += length;
        if (block == 1) {
            const bool vendorIdentity = type == IdentityType && length >= 9 && byteAt(span.offset + 6) == 0x02 &&
                                        byteAt(span.offset + 7) == 0xA7 && byteAt(span.offset + 8) == 0xC4;
            // If the first block is too short or lacks the expected bytes at offsets 6 to 8, the
            // whole datagram is dropped: accepted stays false and no span is kept.
            if (!vendorIdentity)
                return {};
            blocks.accepted = true;
        }
        // offset has already moved past this block, so the walk simply goes on to the next one.
        if (block >= 5 && type == EndType)
            continue;
        blocks.spans[size_t(blocks.count++)] = span;
    }
    return blocks;
}

QStringList blockLines(const QByteArray &datagram) {
    const Blocks blocks = acceptedBlocks(datagram);
    if (!blocks.accepted)
        return {};
    QStringList lines;
    lines.reserve(1 + blocks.count);
    lines << hexText(datagram.left(HeaderSize));
    for (int i = 0; i < blocks.count; ++i)
        lines << hexText(datagram.mid(blocks.spans[size_t(i)].offset, blocks.spans[size_t(i)].length));
    return lines;
}

// Offsets into h count hex digits, two per datagram byte: mid(8, 4) is bytes 4 and 5, and each
// mid(…, 60) is 30 bytes. The 0801 block's length word 0090 is 144 bytes: its 8-byte opening plus
// four 30-byte runs, each followed by four zero bytes.
QStringList legacyBlockLines(const QByteArray &datagram) {
    const QString h = hexText(datagram);
    return {
        QStringLiteral("0100010E00000000"),
        QStringLiteral("0001000C0006FFFFFF00") + h.mid(8, 4),
        QStringLiteral("0110001E0004") + h.mid(16, 48),
        QStringLiteral("0801009000040004") + h.mid(64, 60) + QStringLiteral("00000000") + h.mid(124, 60) +
            QStringLiteral("00000000") + h.mid(184, 60) + QStringLiteral("00000000") + h.mid(244, 60) +
            QStringLiteral("00000000"),
        QStringLiteral("0000"),
    };
}

} // namespace transcription

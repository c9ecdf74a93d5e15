#include "reception/transcription.h"

namespace transcription {

namespace {

constexpr int BlockStartSize = 4; // type and length
const QLatin1StringView IdentityType("0001");
const QLatin1StringView EndType("0000");
const QLatin1StringView VendorPrefix("02A7C4");

int bigEndianWord(const QByteArray &bytes, qsizetype offset) {
    return (static_cast<quint8>(bytes[offset]) << 8) | static_cast<quint8>(bytes[offset + 1]);
}

} // namespace

QString hexText(const QByteArray &bytes) {
    return QString::fromLatin1(bytes.toHex().toUpper());
}

QStringList blockLines(const QByteArray &datagram) {
    QStringList lines;
    qsizetype offset = HeaderSize;
    for (int block = 1; block <= MaxBlocks; ++block) {
        if (offset + BlockStartSize > datagram.size())
            break;
        const int length = bigEndianWord(datagram, offset + 2);
        // A length below the block's own start would read backwards or never advance.
        if (length < BlockStartSize || offset + length > datagram.size())
            break;
        const QString text = hexText(datagram.mid(offset, length));
        offset += length;
        if (block == 1) {
            if (!text.startsWith(IdentityType) || text.mid(12, 6) != VendorPrefix)
                return {};
            lines << hexText(datagram.left(HeaderSize));
        }
        if (block >= 5 && text.startsWith(EndType))
            continue;
        lines << text;
    }
    return lines;
}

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

/*
 * Parses a RIFF WAVE file held in memory into a QAudioFormat and a sample buffer. fromBytes walks
 * the chunks after the 12-byte header and reads the format with readFormatChunk. It maps that
 * format to a Qt sample format with sampleFormatOf, then copies whole frames of the data chunk,
 * widening 24-bit samples on the way. fromFile only guards the read before handing the bytes on.
 */
#include "platform/wavclip.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

namespace {

constexpr quint16 formatPcm = 0x0001;
constexpr quint16 formatFloat = 0x0003;
constexpr quint16 formatExtensible = 0xFFFE;
constexpr int maxChannels = 8;
constexpr quint32 maxSampleRate = 384000;

quint16 le16(const char *p) { return qFromLittleEndian<quint16>(p); }
quint32 le32(const char *p) { return qFromLittleEndian<quint32>(p); }

struct WaveFormat {
    quint16 tag = 0;
    quint16 channels = 0;
    quint32 sampleRate = 0;
    quint16 bitsPerSample = 0;
};

// Reads the tag at offset 0, channels at 2, rate at 4 and bits per sample at 14, skipping byte
// rate and block alignment; chunks shorter than 16 bytes are refused.
std::optional<WaveFormat> readFormatChunk(const char *p, quint32 size) {
    if (size < 16)
        return std::nullopt;
    WaveFormat f;
    f.tag = le16(p);
    f.channels = le16(p + 2);
    f.sampleRate = le32(p + 4);
    f.bitsPerSample = le16(p + 14);
    if (f.tag == formatExtensible) {
        // The real format is the first two bytes of the sub-format identifier at offset 24.
        if (size < 40)
            return std::nullopt;
        f.tag = le16(p + 24);
    }
    return f;
}

std::optional<QAudioFormat::SampleFormat> sampleFormatOf(const WaveFormat &f) {
    if (f.tag == formatPcm) {
        switch (f.bitsPerSample) {
        case 8:
            return QAudioFormat::UInt8;
        case 16:
            return QAudioFormat::Int16;
        case 24:
        // Both map to Int32 because fromBytes widens 24-bit samples to 32 bits before they are
        // stored.
        case 32:
            return QAudioFormat::Int32;
        default:
            return std::nullopt;
        }
    }
    if (f.tag == formatFloat && f.bitsPerSample == 32)
        return QAudioFormat::Float;
    return std::nullopt;
}

// Each little-endian three-byte sample becomes four bytes with a zero low byte, so the value is
// multiplied by 256 and keeps its sign in the top byte.
QByteArray widen24To32(const char *p, qsizetype sampleCount) {
    QByteArray out(sampleCount * 4, Qt::Uninitialized);
    char *o = out.data();
    for (qsizetype i = 0; i < sampleCount; ++i, p += 3, o += 4) {
        o[0] = 0;
        o[1] = p[0];
        o[2] = p[1];
        o[3] = p[2];
    }
    return out;
}

} // namespace

std::optional<WavClip> WavClip::fromBytes(const QByteArray &file) {
    if (file.size() < 12 || !file.startsWith("RIFF") || file.mid(8, 4) != "WAVE")
        return std::nullopt;
    std::optional<WaveFormat> format;
    const char *data = nullptr;
    qsizetype dataSize = 0;
    qsizetype pos = 12;
    while (pos + 8 <= file.size()) {
        const QByteArray id = file.mid(pos, 4);
        const quint32 declared = le32(file.constData() + pos + 4);
        const char *body = file.constData() + pos + 8;
        const qsizetype available = file.size() - pos - 8;
        if (id == "fmt ") {
            // A format chunk must lie wholly inside the file.
            if (declared > available)
                return std::nullopt;
            format = readFormatChunk(body, declared);
        } else if (id == "data") {
            // A data chunk cut short (or with a size left unset by a streaming writer) plays what is there.
            data = body;
            dataSize = qMin<qsizetype>(declared, available);
            break;
        }
        // Any other chunk that runs past the end of the file ends the walk, leaving the outcome to
        // the checks below.
        if (declared > available)
            break;
        // Example: a chunk declaring 5 bytes advances pos by 8 + 5 + 1 = 14.
        pos += 8 + qsizetype(declared) + (declared & 1); // chunks are padded to even length
    }
    // The walk stops at the data chunk, so a format chunk placed after it is never read and the
    // file is refused.
    if (!format || !data)
        return std::nullopt;
    const std::optional<QAudioFormat::SampleFormat> sampleFormat = sampleFormatOf(*format);
    if (!sampleFormat || format->channels == 0 || format->channels > maxChannels || format->sampleRate == 0 ||
        format->sampleRate > maxSampleRate)
        return std::nullopt;

    const int inBytesPerSample = format->bitsPerSample / 8;
    // Trailing bytes short of a whole frame are dropped: 16-bit stereo takes 4 bytes a frame, so
    // 1002 data bytes give 250 frames.
    const qsizetype frames = dataSize / (inBytesPerSample * format->channels);
    if (frames == 0)
        return std::nullopt;
    const qsizetype sampleCount = frames * format->channels;

    QAudioFormat audio;
    audio.setSampleRate(int(format->sampleRate));
    audio.setChannelCount(format->channels);
    audio.setSampleFormat(*sampleFormat);
    const QByteArray samples = format->bitsPerSample == 24 ? widen24To32(data, sampleCount)
                                                            : QByteArray(data, sampleCount * inBytesPerSample);
    return WavClip(audio, samples);
}

std::optional<WavClip> WavClip::fromFile(const QString &path) {
    // Only regular files: opening a pipe or a device could block the caller.
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QFile file(path);
    // The size is checked after opening and before readAll, so an oversized file is never read
    // into memory.
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxFileBytes)
        return std::nullopt;
    return fromBytes(file.readAll());
}

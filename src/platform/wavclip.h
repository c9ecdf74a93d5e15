#pragma once

#include <QAudioFormat>
#include <QByteArray>
#include <QString>

#include <optional>

// The sound of a RIFF WAVE file, decoded in memory: uncompressed integer PCM of 8, 16, 24 or 32 bits
// or 32-bit float, plain or in the extensible form. 24-bit samples are widened to 32 bits, since the
// audio output takes no 24-bit format. Anything else, or a damaged file, yields no clip.
class WavClip final {
public:
    static std::optional<WavClip> fromBytes(const QByteArray &file);
    // Files beyond `maxFileBytes` are refused unread: an alarm sound is short.
    static std::optional<WavClip> fromFile(const QString &path);

    static constexpr qint64 maxFileBytes = 64 * 1024 * 1024;

    QAudioFormat format() const { return m_format; }
    // Interleaved samples in `format()`, whole frames only.
    QByteArray samples() const { return m_samples; }

private:
    WavClip(const QAudioFormat &format, const QByteArray &samples) : m_format(format), m_samples(samples) {}

    QAudioFormat m_format;
    QByteArray m_samples;
};

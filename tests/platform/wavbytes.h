#pragma once

#include <QByteArray>
#include <QString>

// Builds RIFF WAVE files for the sound tests; by default 0.1 s of a quiet square wave, 8 kHz 16-bit mono PCM.
class WavBytes final {
public:
    WavBytes &formatTag(quint16 tag) { m_formatTag = tag; return *this; } // 1 PCM, 3 float, 0xFFFE extensible
    WavBytes &subFormat(quint16 tag) { m_subFormat = tag; return *this; } // inside the extensible form
    WavBytes &channels(quint16 count) { m_channels = count; return *this; }
    WavBytes &sampleRate(quint32 rate) { m_sampleRate = rate; return *this; }
    WavBytes &bitsPerSample(quint16 bits) { m_bitsPerSample = bits; return *this; }
    WavBytes &samples(const QByteArray &bytes) { m_samples = bytes; return *this; }
    // An extra chunk before "fmt ", of odd length to exercise padding.
    WavBytes &leadingChunk(const QByteArray &bytes) { m_leadingChunk = bytes; return *this; }

    quint16 channelCount() const { return m_channels; }
    quint32 rate() const { return m_sampleRate; }
    QByteArray sampleBytes() const { return m_samples; }

    QByteArray build() const;
    bool writeTo(const QString &path) const;

private:
    static QByteArray squareWave();

    quint16 m_formatTag = 1;
    quint16 m_subFormat = 1;
    quint16 m_channels = 1;
    quint32 m_sampleRate = 8000;
    quint16 m_bitsPerSample = 16;
    QByteArray m_samples = squareWave();
    QByteArray m_leadingChunk;
};

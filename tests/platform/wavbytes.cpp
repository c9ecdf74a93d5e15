/*
 * Serialises a WavBytes description into RIFF WAVE bytes, all little-endian: an optional LIST
 * chunk, the fmt chunk, then the data chunk, wrapped in a RIFF header.
 */
#include "platform/wavbytes.h"

#include <QFile>
#include <QtEndian>

namespace {

void put16(QByteArray &out, quint16 v) {
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void put32(QByteArray &out, quint32 v) {
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

void putChunk(QByteArray &out, const char *id, const QByteArray &body) {
    out.append(id, 4);
    put32(out, quint32(body.size()));
    out.append(body);
    // An odd body gets one pad byte that its size field doesn't count; "abc" is written with size
    // 3 and takes 4 bytes.
    if (body.size() % 2)
        out.append('\0');
}

} // namespace

QByteArray WavBytes::squareWave() {
    QByteArray out;
    // 800 16-bit samples (1600 bytes) whose sign flips every 10 samples; at the default 8000 Hz
    // they last 0.1 s.
    for (int i = 0; i < 800; ++i)
        put16(out, quint16(qint16((i / 10) % 2 ? 2000 : -2000)));
    return out;
}

QByteArray WavBytes::build() const {
    QByteArray fmt;
    put16(fmt, m_formatTag);
    put16(fmt, m_channels);
    put32(fmt, m_sampleRate);
    // Bytes per frame: 2 channels of 16 bits give 4, so the byte rate below is 8000 × 4 = 32000.
    const quint16 blockAlign = quint16(m_channels * (m_bitsPerSample / 8));
    put32(fmt, m_sampleRate * blockAlign);
    put16(fmt, blockAlign);
    put16(fmt, m_bitsPerSample);
    if (m_formatTag == 0xFFFE) {
        // Extension size 22 counts the valid bits, channel mask and 16-byte subformat that follow;
        // the subformat is its 2-byte tag and then 14 fixed bytes.
        put16(fmt, 22);
        put16(fmt, m_bitsPerSample);
        put32(fmt, 0);
        put16(fmt, m_subFormat);
        fmt.append("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
    }
    QByteArray body("WAVE");
    if (!m_leadingChunk.isEmpty())
        putChunk(body, "LIST", m_leadingChunk);
    putChunk(body, "fmt ", fmt);
    putChunk(body, "data", m_samples);
    QByteArray file("RIFF");
    // The RIFF size covers everything after the size field, starting at "WAVE".
    put32(file, quint32(body.size()));
    return file + body;
}

bool WavBytes::writeTo(const QString &path) const {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(build()) >= 0 && file.flush();
}

#include "data/linereader.h"

namespace {

constexpr qsizetype ChunkBytes = 64 * 1024;

} // namespace

LineReader::LineReader(QIODevice &device, qsizetype maxLineBytes) : m_device(device), m_maxLineBytes(maxLineBytes) {}

bool LineReader::next(QByteArray *line) {
    m_lastCut = false;
    for (;;) {
        const qsizetype end = m_buffer.indexOf('\n', m_start);
        if (end >= 0) {
            const qsizetype from = m_start;
            m_start = end + 1;
            if (m_skipping) {
                m_skipping = false;
                continue;
            }
            qsizetype length = end - from;
            if (length > 0 && m_buffer.at(end - 1) == '\r')
                --length;
            if (length > m_maxLineBytes) {
                ++m_overlong;
                continue;
            }
            *line = m_buffer.mid(from, length);
            return true;
        }
        // No line end in what is held: drop what is read of an overlong line as it comes.
        if (!m_skipping && m_buffer.size() - m_start > m_maxLineBytes + 1) {
            m_skipping = true;
            ++m_overlong;
        }
        if (m_skipping)
            m_start = m_buffer.size();
        m_buffer.remove(0, m_start);
        m_start = 0;
        if (!fill())
            break;
    }
    if (failed() || m_skipping || m_buffer.isEmpty())
        return false;
    *line = m_buffer;
    if (line->endsWith('\r'))
        line->chop(1);
    m_buffer.clear();
    m_lastCut = true;
    return true;
}

bool LineReader::fill() {
    const qsizetype had = m_buffer.size();
    m_buffer.resize(had + ChunkBytes);
    const qint64 got = m_device.read(m_buffer.data() + had, ChunkBytes);
    m_buffer.resize(had + qMax<qint64>(got, 0));
    if (got < 0) {
        m_problem = m_device.errorString();
        if (m_problem.isEmpty())
            m_problem = QStringLiteral("読み込めません");
    }
    return got > 0;
}

QList<QByteArray> LineReader::lastLines(QFileDevice &file, int count, qsizetype maxLineBytes) {
    // Enough bytes for `count` whole lines of the longest allowed length and the end before them.
    const qint64 mostBytes = qint64(count + 1) * (maxLineBytes + 2);
    const qint64 size = file.size();
    qint64 from = size;
    QList<QByteArray> chunks; // last first
    qsizetype lineEnds = 0;
    while (from > 0 && size - from < mostBytes && lineEnds <= count) {
        const qint64 step = qMin<qint64>(ChunkBytes, from);
        from -= step;
        if (!file.seek(from))
            return {};
        QByteArray chunk = file.read(step);
        if (chunk.size() != step)
            return {};
        lineEnds += chunk.count('\n');
        chunks.append(std::move(chunk));
    }
    QByteArray tail;
    tail.reserve(size - from);
    for (auto chunk = chunks.crbegin(); chunk != chunks.crend(); ++chunk)
        tail.append(*chunk);
    QList<QByteArray> lines = tail.split('\n');
    // The bytes before the first line end belong to a line that starts before what was read.
    if (from > 0)
        lines.removeFirst();
    // After the last line end: empty, or a line a crash cut.
    lines.removeLast();
    QList<QByteArray> kept;
    for (QByteArray &line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.size() <= maxLineBytes)
            kept.append(std::move(line));
    }
    if (kept.size() > count)
        kept.remove(0, kept.size() - count);
    return kept;
}

#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QIODevice>
#include <QList>
#include <QString>

// Reads the lines of a file one at a time, holding no more than one line and a read chunk, so a
// file of any size, or with one endless line, costs the same memory. A line longer than the cap
// is skipped and counted, never kept in part.
class LineReader final {
    Q_DISABLE_COPY_MOVE(LineReader)

public:
    // Far above any line the station writes; a longer one is damage, not data.
    static constexpr qsizetype DefaultMaxLineBytes = 64 * 1024;

    explicit LineReader(QIODevice &device, qsizetype maxLineBytes = DefaultMaxLineBytes);

    // The next line without its end (LF or CR LF). False at the end of the file, or when reading
    // failed (then failed() holds and problem() says why).
    bool next(QByteArray *line);
    // The line given last reached the end of the file without a line end: something cut it.
    bool lastLineCut() const { return m_lastCut; }
    // Lines skipped for being longer than the cap.
    int overlongLines() const { return m_overlong; }
    bool failed() const { return !m_problem.isEmpty(); }
    QString problem() const { return m_problem; }

    // The last `count` lines of a regular file, oldest first, read back from its end: a file of
    // any size costs at most `count` lines' worth. Overlong and cut last lines are left out.
    static QList<QByteArray> lastLines(QFileDevice &file, int count, qsizetype maxLineBytes = DefaultMaxLineBytes);

private:
    // Reads the next chunk into the buffer; false at the end or on an error.
    bool fill();

    QIODevice &m_device;
    const qsizetype m_maxLineBytes;
    QByteArray m_buffer;
    qsizetype m_start = 0;   // of the line being read in m_buffer
    bool m_skipping = false; // inside an overlong line, until its end
    bool m_lastCut = false;
    int m_overlong = 0;
    QString m_problem;
};

/*
 * Keeps a Shift-JIS INI file as Line records that pair each line's raw bytes with its parsed
 * section, key and value. load splits the bytes into lines and collects reasons the text may be
 * incomplete; value and setValue find a key through sectionLine, sectionEnd and keyLineIndex,
 * which compare names without regard to letter case. setValue replaces or inserts Line records,
 * building new raw bytes only for those lines, and save writes toBytes through
 * sjis::writeFileAtomically.
 */
#include "data/inifile.h"

#include "data/atomicfile.h"
#include "data/regularfile.h"
#include "data/sjiscodec.h"

#include <QFile>

namespace {

bool sameName(const QString &a, const QString &b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

bool IniFile::load(const QString &path) {
    m_lines.clear();
    m_problem.clear();
    // A missing file is not a problem: false with an empty problem.
    atomicfile::removeLeftover(path);
    QFile file;
    bool missing = false;
    if (!regularfile::openForReading(file, path, &m_problem, &missing)) {
        if (missing)
            m_problem.clear();
        return false;
    }
    // Reads at most MaxFileBytes; when the file is longer, atEnd is false and the rest is
    // reported.
    const QByteArray bytes = file.read(MaxFileBytes);
    QStringList reasons;
    if (file.error() != QFileDevice::NoError)
        reasons << file.errorString();
    if (!file.atEnd())
        reasons << QStringLiteral("%1 KB を超える部分は読んでいません").arg(MaxFileBytes / 1024);
    bool decoded = true;
    // Decoded only to check validity; lines are parsed from the raw bytes below.
    sjis::decode(bytes, &decoded);
    if (!decoded)
        reasons << QStringLiteral("Shift-JIS でない文字があります");
    // Shift-JIS trail bytes never take the values of CR or LF, so the bytes split safely.
    qsizetype start = 0;
    const qsizetype size = bytes.size();
    // CR, LF and CR LF each end one line, so "a\r\n\r\nb" gives "a", "" and "b"; a final line end
    // adds no empty line, text after the last one forms a last line.
    for (qsizetype i = 0; i < size; ++i) {
        const char ch = bytes[i];
        if (ch != '\r' && ch != '\n')
            continue;
        m_lines.push_back(parse(bytes.mid(start, i - start)));
        if (ch == '\r' && i + 1 < size && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < size)
        m_lines.push_back(parse(bytes.mid(start)));
    for (const Line &line : m_lines) {
        // The raw size is checked first as a cheap filter; the trimmed value's Shift-JIS length
        // decides, and the reason is given once.
        if (!line.key.isEmpty() && line.raw.size() > MaxValueBytes && sjis::byteLength(line.value) > MaxValueBytes) {
            reasons << QStringLiteral("%1 バイトを超える値があります").arg(MaxValueBytes);
            break;
        }
    }
    // Returns true even when problems were found; the caller checks problem().
    m_problem = reasons.join(QStringLiteral("、"));
    return true;
}

// "[ Main ]x" opens section "Main"; "[]" or a line with no closing bracket opens none and is kept
// as plain text. A key needs an "=" after at least one character, and its value is all that
// follows the first "=", trimmed.
IniFile::Line IniFile::parse(const QByteArray &raw) {
    Line line;
    line.raw = raw;
    const QString trimmed = sjis::decode(raw).trimmed();
    if (trimmed.startsWith(QLatin1Char('['))) {
        const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
        if (close > 0)
            line.section = trimmed.mid(1, close - 1).trimmed();
        return line;
    }
    if (trimmed.startsWith(QLatin1Char(';')))
        return line;
    const qsizetype equals = trimmed.indexOf(QLatin1Char('='));
    if (equals > 0) {
        line.key = trimmed.left(equals).trimmed();
        line.value = trimmed.mid(equals + 1).trimmed();
    }
    return line;
}

IniFile::Line IniFile::keyLine(const QString &key, const QString &value) {
    QString clean = value;
    clean.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Built through parse, so the new raw bytes and the key and value stored with them always
    // agree.
    return parse(sjis::encode(key + QLatin1Char('=') + clean));
}

// Lines with an empty section are skipped, so an empty name never matches; the first matching
// header wins.
qsizetype IniFile::sectionLine(const QString &section) const {
    for (size_t i = 0; i < m_lines.size(); ++i) {
        if (!m_lines[i].section.isEmpty() && sameName(m_lines[i].section, section))
            return qsizetype(i);
    }
    return -1;
}

qsizetype IniFile::sectionEnd(qsizetype header) const {
    // A "[]" line has no section name, so it does not end the section.
    size_t i = size_t(header) + 1;
    while (i < m_lines.size() && m_lines[i].section.isEmpty())
        ++i;
    return qsizetype(i);
}

qsizetype IniFile::keyLineIndex(const QString &section, const QString &key) const {
    const qsizetype header = sectionLine(section);
    if (header < 0)
        return -1;
    const qsizetype end = sectionEnd(header);
    // Only the first section of that name is searched; keys under a repeated header later in the
    // text are never found.
    for (qsizetype i = header + 1; i < end; ++i) {
        if (!m_lines[size_t(i)].key.isEmpty() && sameName(m_lines[size_t(i)].key, key))
            return i;
    }
    return -1;
}

QString IniFile::value(const QString &section, const QString &key, bool *found) const {
    const qsizetype index = keyLineIndex(section, key);
    if (found)
        *found = index >= 0;
    if (index < 0)
        return {};
    return sjis::leftBytes(m_lines[size_t(index)].value, MaxValueBytes);
}

void IniFile::setValue(const QString &section, const QString &key, const QString &value) {
    // The new value passes through parse, so surrounding spaces are trimmed before the comparison
    // below.
    const Line line = keyLine(key, value);
    const qsizetype index = keyLineIndex(section, key);
    if (index >= 0) {
        Line &existing = m_lines[size_t(index)];
        // An unchanged value keeps the line's own spelling and spacing.
        if (existing.value != line.value)
            existing = keyLine(existing.key, value);
        return;
    }
    const qsizetype header = sectionLine(section);
    if (header < 0) {
        // A missing section goes to the end of the text with the key right after it.
        m_lines.push_back(parse(sjis::encode(QLatin1Char('[') + section + QLatin1Char(']'))));
        m_lines.push_back(line);
        return;
    }
    // After the section's last key line, so blank lines and comments that lead into the
    // next section stay in front of it.
    qsizetype insertAt = header + 1;
    const qsizetype end = sectionEnd(header);
    for (qsizetype i = header + 1; i < end; ++i) {
        if (!m_lines[size_t(i)].key.isEmpty())
            insertAt = i + 1;
    }
    // With no key line in the section, the key goes right after its header.
    m_lines.insert(m_lines.begin() + insertAt, line);
}

QByteArray IniFile::toBytes() const {
    QByteArray bytes;
    for (const Line &line : m_lines) {
        bytes += line.raw;
        // Each line is written with CR LF, so a file read with bare LF line ends is written back
        // with CR LF.
        bytes += "\r\n";
    }
    return bytes;
}

bool IniFile::save(const QString &path) const { return sjis::writeFileAtomically(path, toBytes()); }

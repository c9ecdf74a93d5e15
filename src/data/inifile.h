#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// A Shift-JIS INI text kept line by line. Sections and keys are matched without regard to
// letter case; a write replaces a key's value where it stands, adds a missing key at the end
// of its section and a missing section at the end of the text. Every line that no write
// touched is written back with exactly the bytes it was read with.
class IniFile final {
public:
    static constexpr int MaxValueBytes = 2047;
    static constexpr qint64 MaxFileBytes = 1024 * 1024;

    // Reads the file. An absent or unreadable file gives an empty text and false. A temporary
    // file an interrupted save left beside it is removed.
    bool load(const QString &path);
    // Why the last load did not read the file whole (unreadable, larger than MaxFileBytes,
    // bytes that are not Shift-JIS, a value longer than MaxValueBytes); empty when it did or
    // when there was no file. Saving such a file would lose what was not read.
    QString problem() const { return m_problem; }

    // The value of section.key, cut to MaxValueBytes Shift-JIS bytes; the first occurrence
    // wins. *found tells a present key (even with an empty value) from an absent one.
    QString value(const QString &section, const QString &key, bool *found = nullptr) const;

    // Line breaks in the value become spaces so a value can never open a new line.
    void setValue(const QString &section, const QString &key, const QString &value);

    // Writes every line ended by CR LF, replacing the file atomically. False when the file
    // cannot be written; the old file is then left as it was.
    [[nodiscard]] bool save(const QString &path) const;

    // The text as save() would write it.
    QByteArray toBytes() const;

private:
    struct Line {
        QByteArray raw;  // bytes as read or as last written, without the line end
        QString section; // section name when the line opens a section
        QString key;     // key name when the line holds a key
        QString value;   // the whole value of a key line
    };

    static Line parse(const QByteArray &raw);
    static Line keyLine(const QString &key, const QString &value);
    // Index of the line opening the section, -1 when absent.
    qsizetype sectionLine(const QString &section) const;
    // Index one past the section's last line (the next section's line or the end).
    qsizetype sectionEnd(qsizetype header) const;
    qsizetype keyLineIndex(const QString &section, const QString &key) const;

    std::vector<Line> m_lines;
    QString m_problem;
};

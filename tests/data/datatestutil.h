/*
 * Holds helpers shared by the data tests. Two PrintTo overloads make failing Qt strings print as
 * quoted text and byte arrays print as spaced hex. The other helpers build a fixture path under
 * ZOT_TEST_FIXTURES and read or write whole files.
 */
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <ostream>

// Readable failure output for Qt texts.
inline void PrintTo(const QString &text, std::ostream *os) {
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QByteArray &bytes, std::ostream *os) {
    *os << '"' << bytes.toHex(' ').toStdString() << '"';
}

inline QString dataFixture(const QString &name) {
    return QStringLiteral(ZOT_TEST_FIXTURES) + QStringLiteral("/data/") + name;
}

inline QByteArray fileBytes(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeBytes(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

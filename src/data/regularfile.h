#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sys/types.h>

// Every file the station reads or appends to is opened here. A FIFO, a device or a symbolic link
// to one in the place of a file would otherwise stop the station in open() or read() for ever
// (a FIFO without a writer) or feed it without end (/dev/zero): the file is opened without
// blocking, and anything but a regular file is refused before a byte is read or written.
namespace regularfile {

// The errno-like code an open gives for a path that is no regular file.
inline constexpr int NotRegularError = -1;

// What a failed open means, for a message: strerror, or that the path is no regular file.
QString errorText(int error);

// Opens the regular file at path for reading into file. False when it is missing (*missing set
// when given), cannot be opened or is no regular file (the reason in *problem when given).
bool openForReading(QFile &file, const QString &path, QString *problem = nullptr, bool *missing = nullptr);

// open(path, O_WRONLY | O_APPEND | O_CREAT, mode) that refuses anything but a regular file: the
// descriptor, or -1 with errno set (NotRegularError for a FIFO, a device or a folder).
int openForAppend(const QByteArray &path, mode_t mode);

} // namespace regularfile

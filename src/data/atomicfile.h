#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// Whole-file replacement for the station's own files (settings, registry): the bytes go to a
// temporary file beside the target, are flushed to disk and then renamed over the target, so a
// crash at any moment leaves either the old or the new complete file. The files hold the mail
// and telnet passwords, so they are owner-only (0600); an existing file keeps its permissions
// only when they are stricter still.
namespace atomicfile {

// The temporary file used while path is being replaced.
QString temporaryPath(const QString &path);

// Replaces the file at path with bytes. False, with the reason in *reason when given, when it
// fails; the old file is then left as it was and no temporary file remains.
bool replaceFile(const QString &path, const QByteArray &bytes, QString *reason = nullptr);

// Removes the temporary file a replacement cut short (a crash or a kill) left beside path.
// True when there was one.
bool removeLeftover(const QString &path);

// The name under which an unreadable original is kept: path + ".unreadable-yyyyMMdd-hhmmss".
QString unreadableCopyPath(const QString &path, const QDateTime &when);

// Copies the file at path to unreadableCopyPath(path, when) with owner-only permissions (an
// existing copy of that name is not overwritten: a number is added). Returns the copy's path,
// or an empty text with the reason in *reason when the copy could not be made.
QString keepUnreadableCopy(const QString &path, const QDateTime &when, QString *reason = nullptr);

} // namespace atomicfile

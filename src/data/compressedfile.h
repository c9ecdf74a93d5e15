#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <memory>
#include <optional>

// Log files that retention compressed live on as `NAME.gz` (gzip) beside where `NAME` was.
namespace compressedfile {

inline const QString GzipSuffix = QStringLiteral(".gz");

// A day file holds far less; a `.gz` that expands past this is damage or a bomb, and its reading
// stops there with a message rather than running the station out of memory or time.
inline constexpr qint64 MaxExpandedBytes = qint64(256) << 20;

// The file at `path` opened for reading, or, when it is missing, `path` + ".gz" read through
// gunzip. nullptr when neither exists (no problem), or when one exists but cannot be opened or is
// no regular file (the reason in *problem). A `.gz` that is cut short, broken or expands past
// MaxExpandedBytes fails its read (QIODevice::read gives -1, errorString says why).
std::unique_ptr<QIODevice> openPlainOrGzip(const QString &path, QString *problem = nullptr);

// The whole content of what openPlainOrGzip opens, for small files; nullopt as there, or when
// reading fails (the reason in *problem). A gzip file cut short gives nullopt, never half a day.
std::optional<QByteArray> readPlainOrGzip(const QString &path, QString *problem = nullptr);

// Compresses `path` into `path` + ".gz" (written whole before it takes that name, owner-only) and
// removes `path` only then. False with the reason in *problem; the original is then untouched.
bool compressAside(const QString &path, QString *problem = nullptr);

} // namespace compressedfile

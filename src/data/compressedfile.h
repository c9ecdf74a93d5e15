#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Log files that retention compressed live on as `NAME.gz` (gzip) beside where `NAME` was.
namespace compressedfile {

inline const QString GzipSuffix = QStringLiteral(".gz");

// The bytes of the file at `path`, or, when it is missing, of `path` + ".gz" uncompressed.
// nullopt when neither exists (no problem), or when one exists but cannot be read or is not whole
// gzip (the reason in *problem). A gzip file cut short gives nullopt, never half a day.
std::optional<QByteArray> readPlainOrGzip(const QString &path, QString *problem = nullptr);

// Compresses `path` into `path` + ".gz" (written whole before it takes that name, owner-only) and
// removes `path` only then. False with the reason in *problem; the original is then untouched.
bool compressAside(const QString &path, QString *problem = nullptr);

} // namespace compressedfile

/*
 * Derives every station file name from one absolute base path by swapping its extension, and
 * chooses that base from where the executable lives.
 */
#include "data/basepath.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

BasePath::BasePath(const QString &base) : m_base(QFileInfo(base).absoluteFilePath()) {}

QString BasePath::defaultBase(const QString &executablePath, const QString &installedBinDir) {
    const QFileInfo exe(executablePath);
    const QFileInfo folder(exe.absolutePath());
    const bool installed =
        !installedBinDir.isEmpty() && folder.canonicalFilePath() == QFileInfo(installedBinDir).canonicalFilePath();
    // The executable's own path is the base, so "/opt/s/zotowl" gives settings at
    // "/opt/s/zotowl.Ini".
    if (folder.isWritable() && !installed)
        return exe.absoluteFilePath();
    const QString dataDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(dataDir);
    return QDir(dataDir).filePath(QStringLiteral("zotowl"));
}

QString BasePath::withExtension(const QString &extension) const {
    const QFileInfo info(m_base);
    const QString suffix = info.suffix();
    QString stem = m_base;
    // A name that is only a suffix, such as ".hidden", keeps it and gains the new extension after
    // it; "/a/b.exe" becomes "/a/b.Ini".
    if (!suffix.isEmpty() && !info.completeBaseName().isEmpty())
        stem.chop(suffix.size() + 1);
    return stem + extension;
}

QString BasePath::folder() const { return QDir::toNativeSeparators(QFileInfo(m_base).absolutePath() + QLatin1Char('/')); }

QString BasePath::settingsFile() const {
    return m_settingsFile.isEmpty() ? withExtension(QStringLiteral(".Ini")) : m_settingsFile;
}

QString BasePath::defaultLogFolder() const {
    return m_logFolder.isEmpty() ? folder() : m_logFolder;
}

void BasePath::useLogFolder(const QString &folder) {
    // An empty folder restores the default; any other is made absolute with a trailing separator.
    m_logFolder =
        folder.isEmpty() ? QString() : QDir::toNativeSeparators(QDir(folder).absolutePath() + QLatin1Char('/'));
}

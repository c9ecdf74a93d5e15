#include "data/basepath.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

BasePath::BasePath(const QString &base) : m_base(QFileInfo(base).absoluteFilePath()) {}

QString BasePath::defaultBase(const QString &executablePath) {
    const QFileInfo exe(executablePath);
    if (QFileInfo(exe.absolutePath()).isWritable())
        return exe.absoluteFilePath();
    const QString dataDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(dataDir);
    return QDir(dataDir).filePath(QStringLiteral("zotowl"));
}

QString BasePath::withExtension(const QString &extension) const {
    const QFileInfo info(m_base);
    const QString suffix = info.suffix();
    QString stem = m_base;
    if (!suffix.isEmpty() && !info.completeBaseName().isEmpty())
        stem.chop(suffix.size() + 1);
    return stem + extension;
}

QString BasePath::folder() const { return QDir::toNativeSeparators(QFileInfo(m_base).absolutePath() + QLatin1Char('/')); }

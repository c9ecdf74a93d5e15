#pragma once

#include <QString>

// Where the station keeps its files. Every file is named after the base path with its
// extension replaced (".dat", ".lst", ".Ini", ".inc"); the default log folder is the base's folder.
class BasePath final {
public:
    explicit BasePath(const QString &base);

    // The executable's own path, or "zotowl" in the user's data folder when the executable's
    // folder is not writable or is `installedBinDir`, the folder the program is installed to
    // (never written to, even by a user who could).
    static QString defaultBase(const QString &executablePath, const QString &installedBinDir = {});

    QString base() const { return m_base; }
    QString withExtension(const QString &extension) const; // extension with its dot
    QString deviceFile() const { return withExtension(QStringLiteral(".dat")); }
    QString groupFile() const { return withExtension(QStringLiteral(".lst")); }
    // BASE.Ini, or the file set by useSettingsFile.
    QString settingsFile() const;
    // The acknowledgements operators gave abnormal outlets.
    QString acknowledgementFile() const { return withExtension(QStringLiteral(".inc")); }
    // The base's folder, ending in a path separator.
    QString folder() const;
    // The default of LOG.DIR: the base's folder, or the folder set by useLogFolder (ending in a
    // path separator).
    QString defaultLogFolder() const;

    // A service keeps its settings in its configuration folder and its logs in its log folder.
    void useSettingsFile(const QString &path) { m_settingsFile = path; }
    void useLogFolder(const QString &folder);

private:
    QString m_base;
    QString m_settingsFile;
    QString m_logFolder;
};

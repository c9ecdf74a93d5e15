#pragma once

#include <QString>
#include <QStringList>

class BasePath;
class DeviceTables;

// What the registry load found.
struct RegistryLoad {
    QStringList groups;          // group texts in list order, "G000 未登録グループ" last
    bool groupFileFound = false; // false: groups is the starting list and the tree has to be rebuilt from it
    // One message per file that could not be read whole, naming the file and what was wrong.
    QStringList problems;
    // Those files: each must be kept beside itself before it is first rewritten.
    QStringList unreadableFiles;
};

// Limits of a registry file read: a larger file or a longer line is read up to the limit and
// counts as not read whole.
inline constexpr qint64 RegistryMaxFileBytes = 64 * 1024 * 1024;
inline constexpr int RegistryMaxLineChars = 8192;

// Number of lines the device file holds per device row (configuration columns 1..20).
inline constexpr int RegistryLinesPerRow = 20;

// Writes configuration columns 1..20 of rows 1..U (U the highest row in use) to the device
// file, 20 lines a row with free rows as empty lines, then the group list to the group
// file, each replaced atomically, and recounts the table. On a failed write returns false
// with "<path> に書き込めません" naming that file in *error; the tables are left unchanged.
[[nodiscard]] bool SettingDataSave(DeviceTables &tables, const QStringList &groups, const BasePath &base,
                                   QString *error);

// Fills device rows from the device file (a missing file leaves the table as it is), reads
// the group list from the group file or starts with "G001 グループ1" and
// "G000 未登録グループ" when that file is absent, and recounts the table. A temporary file an
// interrupted save left beside either file is removed. A file that cannot be opened, is
// larger than the limit, holds bytes that are not Shift-JIS, lines longer than the limit or
// more device rows than the table holds is read as far as it goes and reported in problems.
RegistryLoad SettingDataLoad(DeviceTables &tables, const BasePath &base);

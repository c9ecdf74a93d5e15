/*
 * Reads and writes the two Shift-JIS registry files: the device file, twenty lines per device row,
 * and the group file, one group per line. readRegistryFile gathers a file's lines and every reason
 * it was not read whole. SettingDataLoad spreads the device lines over the table's cells and
 * RichEdit1 and completes the group list. SettingDataSave rebuilds RichEdit1 from the cells and
 * replaces both files. Load always, and Save after both writes succeed, call LastDataCnt on the
 * tables.
 */
#include "data/registryfiles.h"

#include "data/atomicfile.h"
#include "data/basepath.h"
#include "data/devicetables.h"
#include "data/regularfile.h"
#include "data/sjiscodec.h"

#include <QDir>
#include <QFile>

namespace {

const QString UnregisteredGroup = QStringLiteral("G000 未登録グループ");

// The lines of one registry file and, when it could not be read whole, why.
struct FileLines {
    QStringList lines;
    bool exists = false;
    QString problem;
};

QString unreadable(const QString &path, const QString &reason) {
    return QStringLiteral("%1 を正しく読み込めませんでした (%2)。").arg(QDir::toNativeSeparators(path), reason);
}

// A missing file gives exists false and no problem; any other open failure gives exists true, no
// lines and a problem. Once open, the file is read, split and kept as far as it goes, with every
// reason joined into one message.
FileLines readRegistryFile(const QString &path) {
    atomicfile::removeLeftover(path);
    FileLines result;
    QFile file;
    QString reason;
    bool missing = false;
    if (!regularfile::openForReading(file, path, &reason, &missing)) {
        result.exists = !missing;
        if (!missing)
            result.problem = unreadable(path, reason);
        return result;
    }
    result.exists = true;
    QStringList reasons;
    const QByteArray bytes = file.read(RegistryMaxFileBytes);
    if (file.error() != QFileDevice::NoError)
        reasons << file.errorString();
    // Not being at the end after reading the limit means bytes beyond RegistryMaxFileBytes were
    // left unread.
    if (!file.atEnd())
        reasons << QStringLiteral("%1 MB を超える部分は読んでいません").arg(RegistryMaxFileBytes / (1024 * 1024));
    bool decoded = true;
    result.lines = sjis::splitLines(sjis::decode(bytes, &decoded));
    if (!decoded)
        reasons << QStringLiteral("Shift-JIS でない文字があります");
    bool cut = false;
    for (QString &line : result.lines) {
        if (line.size() > RegistryMaxLineChars) {
            line.truncate(RegistryMaxLineChars);
            cut = true;
        }
    }
    if (cut)
        reasons << QStringLiteral("%1 文字を超える行を切り詰めました").arg(RegistryMaxLineChars);
    if (!reasons.isEmpty())
        result.problem = unreadable(path, reasons.join(QStringLiteral("、")));
    return result;
}

QString cantWrite(const QString &path) {
    return QStringLiteral("%1 に書き込めません").arg(path);
}

// A line break inside a cell would shift every later line of the device file.
QString oneLine(QString text) {
    return text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

} // namespace

bool SettingDataSave(DeviceTables &tables, const QStringList &groups, const BasePath &base, QString *error) {
    tables.RichEdit1.clear();
    int used = 0;
    // used ends as the highest row in use, so trailing free rows write nothing; with no row in use
    // the device file is written empty.
    for (int row = 1; row <= DeviceTables::DeviceRows; ++row) {
        if (tables.rowInUse(row))
            used = row;
    }
    // A free row keeps its place with empty lines, whatever stale text its cells hold.
    for (int row = 1; row <= used; ++row) {
        const bool inUse = tables.rowInUse(row);
        for (int column = 1; column <= RegistryLinesPerRow; ++column)
            tables.RichEdit1.append(inUse ? oneLine(tables.StringGrid1.cell(column, row)) : QString());
    }

    const auto fail = [&](const QString &path) {
        if (error)
            *error = cantWrite(path);
        return false;
    };
    // The device file goes first; if it fails, the group file is left as it was.
    if (!sjis::writeLinesAtomically(base.deviceFile(), tables.RichEdit1))
        return fail(base.deviceFile());
    QStringList groupLines;
    groupLines.reserve(groups.size());
    for (const QString &group : groups)
        groupLines.append(oneLine(group));
    if (!sjis::writeLinesAtomically(base.groupFile(), groupLines))
        return fail(base.groupFile());
    // Reached only after both files were written.
    tables.LastDataCnt();
    return true;
}

RegistryLoad SettingDataLoad(DeviceTables &tables, const BasePath &base) {
    RegistryLoad result;
    const auto note = [&](const QString &path, const QString &problem) {
        result.problems << problem;
        result.unreadableFiles << path;
    };

    FileLines device = readRegistryFile(base.deviceFile());
    if (device.exists) {
        const QStringList &lines = device.lines;
        // Rows are rounded up: 41 lines make 3 rows, the third holding one line.
        const qsizetype rowsInFile = (lines.size() + RegistryLinesPerRow - 1) / RegistryLinesPerRow;
        // Checked only when the file had no other problem, so each file gives one message; lines
        // past the table that are all empty do not count.
        if (device.problem.isEmpty() && rowsInFile > DeviceTables::MaxDevices) {
            for (qsizetype i = qsizetype(DeviceTables::MaxDevices) * RegistryLinesPerRow; i < lines.size(); ++i) {
                if (!lines.at(i).isEmpty()) {
                    device.problem = unreadable(base.deviceFile(),
                                                QStringLiteral("%1 台を超える登録は読んでいません").arg(DeviceTables::MaxDevices));
                    break;
                }
            }
        }
        if (!device.problem.isEmpty())
            note(base.deviceFile(), device.problem);
        // One row more than the whole rows, so a short last row is filled with empty cells.
        const qsizetype lastIndex = qMin<qsizetype>(lines.size() / RegistryLinesPerRow, DeviceTables::MaxDevices - 1);
        for (qsizetype i = 0; i <= lastIndex; ++i) {
            const int row = int(i) + 1;
            for (int column = 1; column <= RegistryLinesPerRow; ++column)
                tables.StringGrid1.setCell(column, row, lines.value(i * RegistryLinesPerRow + column - 1));
        }
        // RichEdit1 takes every line read, including any beyond the rows placed in the table.
        tables.RichEdit1 = std::move(device.lines);
    }

    FileLines group = readRegistryFile(base.groupFile());
    if (!group.problem.isEmpty())
        note(base.groupFile(), group.problem);
    // A group text is never empty, and the candidates' group is always there, last.
    group.lines.removeAll(QString());
    // A file holding only empty lines counts as not found, the same as a missing one.
    result.groupFileFound = group.exists && !group.lines.isEmpty();
    result.groups = std::move(group.lines);
    if (!result.groupFileFound)
        result.groups = {QStringLiteral("G001 グループ1"), UnregisteredGroup};
    else if (!result.groups.contains(UnregisteredGroup))
        result.groups.append(UnregisteredGroup);
    tables.LastDataCnt();
    return result;
}

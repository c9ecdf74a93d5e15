#include "data/registryfiles.h"

#include "data/basepath.h"
#include "data/devicetables.h"
#include "data/sjiscodec.h"

namespace {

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
    if (!sjis::writeLinesAtomically(base.deviceFile(), tables.RichEdit1))
        return fail(base.deviceFile());
    QStringList groupLines;
    groupLines.reserve(groups.size());
    for (const QString &group : groups)
        groupLines.append(oneLine(group));
    if (!sjis::writeLinesAtomically(base.groupFile(), groupLines))
        return fail(base.groupFile());
    tables.LastDataCnt();
    return true;
}

RegistryLoad SettingDataLoad(DeviceTables &tables, const BasePath &base) {
    bool deviceFileFound = false;
    const QStringList lines = sjis::readLines(base.deviceFile(), &deviceFileFound);
    if (deviceFileFound) {
        tables.RichEdit1 = lines;
        const qsizetype count = lines.size();
        // One row more than the whole rows, so a short last row is filled with empty cells.
        const qsizetype lastIndex = qMin<qsizetype>(count / RegistryLinesPerRow, DeviceTables::MaxDevices - 1);
        for (qsizetype i = 0; i <= lastIndex; ++i) {
            const int row = int(i) + 1;
            for (int column = 1; column <= RegistryLinesPerRow; ++column)
                tables.StringGrid1.setCell(column, row, lines.value(i * RegistryLinesPerRow + column - 1));
        }
    }

    RegistryLoad result;
    result.groups = sjis::readLines(base.groupFile(), &result.groupFileFound);
    if (!result.groupFileFound)
        result.groups = {QStringLiteral("G001 グループ1"), QStringLiteral("G000 未登録グループ")};
    tables.LastDataCnt();
    return result;
}

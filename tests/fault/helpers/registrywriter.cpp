// Saves the registry files in a loop, each version complete in itself: every device row and the
// group list carry the version number, so a reader can tell a whole version from a mixture.
// Prints the version on its own line as each save begins, so a kill can be aimed at the save.
// Usage: registrywriter BASE FIRSTVERSION [SAVES] (without SAVES it saves until it is killed).

#include "data/basepath.h"
#include "data/devicetables.h"
#include "data/registryfiles.h"

#include <QCoreApplication>
#include <QString>

#include <cstdio>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: registrywriter BASE FIRSTVERSION [SAVES]\n");
        return 2;
    }
    const BasePath base(QString::fromLocal8Bit(argv[1]));
    const int first = QString::fromLatin1(argv[2]).toInt();
    const int saves = argc == 4 ? QString::fromLatin1(argv[3]).toInt() : -1;
    for (int version = first; saves < 0 || version < first + saves; ++version) {
        DeviceTables tables;
        for (int row = 1; row <= 300; ++row) {
            for (int column = 1; column <= RegistryLinesPerRow; ++column)
                tables.StringGrid1.setCell(column, row, QStringLiteral("版%1-%2").arg(version).arg(column));
        }
        const QStringList groups{QStringLiteral("G001 版%1").arg(version), QStringLiteral("G000 未登録グループ")};
        std::printf("%d\n", version);
        std::fflush(stdout);
        QString error;
        if (!SettingDataSave(tables, groups, base, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
    }
    return 0;
}

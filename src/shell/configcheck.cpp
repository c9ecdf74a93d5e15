/*
 * Judges the files of a base path the way a start would read them, collecting every problem
 * instead of stopping at the first. problems() loads the settings and checks the port and the log
 * folder. It then loads the device and group registry and matches each device's group against the
 * group list. run() prints the outcome and turns it into an exit code.
 */
#include "shell/configcheck.h"

#include "data/basepath.h"
#include "data/devicetables.h"
#include "data/registryfiles.h"
#include "data/settings.h"
#include "data/settingsfile.h"
#include "data/texthelpers.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace configcheck {

QStringList problems(const BasePath &base) {
    QStringList found;
    QString settingsProblem;
    // The loaded settings are used even when a problem was reported, so the later checks still run
    // on what did load.
    const Settings settings = loadSettings(base.settingsFile(), base.defaultLogFolder(), &settingsProblem);
    if (!settingsProblem.isEmpty())
        found << settingsProblem;
    if (settings.port < 1 || settings.port > 65535)
        found << QStringLiteral("%1: [SYSTEM] PORT=%2 は UDP ポート番号 (1-65535) ではありません。")
                     .arg(QDir::toNativeSeparators(base.settingsFile()))
                     .arg(settings.port);
    const QFileInfo logFolder(settings.logDir);
    if (!logFolder.isDir() || !logFolder.isWritable())
        found << QStringLiteral("ログフォルダ %1 に書き込めません (フォルダがないか、書き込みが許されていません)。")
                     .arg(QDir::toNativeSeparators(settings.logDir));

    DeviceTables tables;
    const RegistryLoad registry = SettingDataLoad(tables, base);
    found << registry.problems;
    QStringList groupCodes;
    // Groups are matched on their first four characters on both sides. A device group "0012 North"
    // matches any listed group that begins with "0012".
    for (const QString &group : registry.groups)
        groupCodes << group.left(4);
    const CellTable &devices = tables.StringGrid1;
    // Rows are counted from 1 up to MaxDevices inclusive, and rows not in use are skipped.
    for (int row = 1; row <= DeviceTables::MaxDevices; ++row) {
        if (!tables.rowInUse(row))
            continue;
        const QString group = devices.cell(DeviceColumn::GroupText, row).left(4);
        if (!groupCodes.contains(group))
            found << QStringLiteral("ID%1 のグループ「%2」がグループ一覧にありません。").arg(ZeroPad(row, 3), group);
    }
    return found;
}

int run(const BasePath &base) {
    const QStringList found = problems(base);
    const QString files =
        QStringList{base.settingsFile(), base.deviceFile(), base.groupFile()}.join(QStringLiteral(", "));
    QString text;
    if (found.isEmpty())
        text = QStringLiteral("設定に問題はありません (%1)\n").arg(QDir::toNativeSeparators(files));
    else
        text = found.join(QLatin1Char('\n')) + QLatin1Char('\n');
    std::fputs(text.toLocal8Bit().constData(), stdout);
    return found.isEmpty() ? 0 : 1;
}

} // namespace configcheck

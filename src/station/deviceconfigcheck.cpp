/*
 * Checks the registration dialog's text fields before they are stored. Each field is tested in a
 * fixed order, and the first failure's message comes back; empty text means every field passed.
 */
#include "station/deviceconfigcheck.h"

#include "data/sjiscodec.h"

#include <vector>

namespace DeviceConfigCheck {

// Checks run in this order: commas (only where commaField is set), line breaks, characters Shift
// JIS cannot encode, then byte length. A maxBytes of 0 skips the length check. With maxBytes 40
// the message allows 40 half-width or 20 full-width characters.
QString textError(const QString &label, const QString &text, bool commaField, int maxBytes) {
    if (commaField && text.contains(QLatin1Char(',')))
        return label + QStringLiteral("に「,」（カンマ）は使用できません。");
    if (text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')))
        return label + QStringLiteral("に改行は使用できません。");
    if (const QChar bad = sjis::firstUnencodable(text); !bad.isNull())
        return label + QStringLiteral("に使用できない文字「") + bad + QStringLiteral("」が含まれています。");
    if (maxBytes > 0 && sjis::byteLength(text) > maxBytes)
        return label + QStringLiteral("は半角") + QString::number(maxBytes) +
               QStringLiteral("文字（全角") + QString::number(maxBytes / 2) + QStringLiteral("文字）以内で入力してください。");
    return {};
}

QString inputError(const DeviceConfig &config) {
    struct Box {
        QString label;
        QString text;
        bool commaField;
        int maxBytes;
    };
    std::vector<Box> boxes{
        {QStringLiteral("機器名称"), config.deviceName, true, TextMaxBytes},
        {QStringLiteral("メモ"), config.memo, false, TextMaxBytes},
    };
    // Outlet labels are numbered from 1, matching the dialog's Edit1..Edit8.
    for (int k = 0; k < DeviceConfig::Outlets; ++k) {
        boxes.push_back({QStringLiteral("アウトレット名称") + QString::number(k + 1), config.outletNames[size_t(k)], true,
                      TextMaxBytes});
    }
    boxes.push_back({QStringLiteral("接続方法"), config.connectMethod, true, 0});
    boxes.push_back({QStringLiteral("IPアドレス"), config.connectIp, true, 0});
    boxes.push_back({QStringLiteral("PORT"), config.connectPort, true, 0});
    boxes.push_back({QStringLiteral("パスワード"), config.telnetPassword, true, 0});
    boxes.push_back({QStringLiteral("TELNET PORT"), config.telnetPort, true, 0});
    boxes.push_back({QStringLiteral("機器情報"), config.deviceInfo, false, 0});
    boxes.push_back({QStringLiteral("グループ"), config.groupText, false, 0});
    // The order of boxes decides which problem is reported when several fields fail; only the
    // first is shown.
    for (const Box &box : boxes) {
        const QString error = textError(box.label, box.text, box.commaField, box.maxBytes);
        if (!error.isEmpty())
            return error;
    }
    return {};
}

} // namespace DeviceConfigCheck

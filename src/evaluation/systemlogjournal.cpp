#include "evaluation/systemlogjournal.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>

namespace systemlogjournal {

namespace {

// Codes of what went wrong or was left undone: mails not sent, a server or port not opened,
// unreadable files, cut datagrams, log outages, files retention could not handle, failed
// deliveries, an unconfirmed power command, a missed scheduled run, trouble still open when a
// maintenance window ended, refused credentials at the status server.
constexpr std::array WarningCodes{313, 332, 341, 900, 901, 910, 920, 921, 925, 930, 941, 950, 960};

constexpr int StateChangeCode = 200;

} // namespace

int priorityOf(int code, std::optional<AnnouncementKind> kind) {
    if (code == StateChangeCode && kind) {
        switch (*kind) {
        case AnnouncementKind::Alarm:
            return AlarmPriority;
        case AnnouncementKind::Caution:
        case AnnouncementKind::TimeOut:
            return WarningPriority;
        case AnnouncementKind::Recovery:
        case AnnouncementKind::Noted:
            return InformationPriority;
        }
    }
    return std::find(WarningCodes.begin(), WarningCodes.end(), code) != WarningCodes.end() ? WarningPriority
                                                                                           : InformationPriority;
}

QByteArray messageId(int code) {
    return QByteArrayLiteral("7a1c4e0b95d2463f8e6b") + QByteArray::number(code).rightJustified(12, '0');
}

QList<QByteArray> fields(int code, const QString &text, std::optional<AnnouncementKind> kind) {
    QList<QByteArray> result{
        "MESSAGE=" + text.toUtf8(),
        "PRIORITY=" + QByteArray::number(priorityOf(code, kind)),
        "MESSAGE_ID=" + messageId(code),
        QByteArrayLiteral("SYSLOG_IDENTIFIER=zotowl"),
        "ZOTOWL_CODE=" + QByteArray::number(code),
    };
    // The first device and outlet the line names, as "ID001" and "Outlet2" are written.
    static const QRegularExpression device(QStringLiteral("(?:^|\\s)ID(\\d{3})(?=\\s|$)"));
    static const QRegularExpression outlet(QStringLiteral("(?:^|\\s)Outlet(\\d{1,2})(?=\\s|$)"));
    if (const QRegularExpressionMatch match = device.match(text); match.hasMatch()) {
        result << "ZOTOWL_DEVICE=" + QByteArray::number(match.captured(1).toInt());
        if (const QRegularExpressionMatch o = outlet.match(text, match.capturedEnd()); o.hasMatch())
            result << "ZOTOWL_OUTLET=" + o.captured(1).toLatin1();
    }
    return result;
}

} // namespace systemlogjournal

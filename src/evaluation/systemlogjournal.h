#pragma once

#include "domain/announcement.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// A system-log line as a journal entry: its priority by kind, one message id per code (the ids
// the shipped catalog explains), and the code, device and outlet as fields of their own.
namespace systemlogjournal {

// syslog priorities: an alarm, a time-out or failure, a recovery or plain information.
inline constexpr int AlarmPriority = 3;
inline constexpr int WarningPriority = 4;
inline constexpr int InformationPriority = 6;

// The priority of a line of `code`; a state change (code 200) takes its announcement's kind.
int priorityOf(int code, std::optional<AnnouncementKind> kind);
// 32 lowercase hex digits: a fixed prefix of this program, then the code as 12 decimal digits.
QByteArray messageId(int code);
// MESSAGE, PRIORITY, MESSAGE_ID, SYSLOG_IDENTIFIER, ZOTOWL_CODE and, when the text names them
// ("ID001", "Outlet2"), ZOTOWL_DEVICE (the device row) and ZOTOWL_OUTLET.
QList<QByteArray> fields(int code, const QString &text, std::optional<AnnouncementKind> kind);

} // namespace systemlogjournal

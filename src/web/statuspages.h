#pragma once

#include <QByteArray>
#include <QString>

struct StatusSnapshot;

// The three read-only answers of the status server, built from a snapshot of the core.
namespace statuspages {

constexpr int RefreshSeconds = 5;

// `<`, `>`, `&`, `"` and `'` as character references.
QString htmlEscaped(const QString &text);
// A Prometheus label value: backslash, double quote and line feed escaped.
QString labelEscaped(const QString &text);
// "power", "ping", "temperature" or "unknown".
QString kindName(int kind);

// The Japanese status page (UTF-8), refreshing itself every RefreshSeconds.
QByteArray html(const StatusSnapshot &snapshot);
// Every registered device with its displayed outlets, and the counters (UTF-8 JSON).
QByteArray json(const StatusSnapshot &snapshot);
// The Prometheus text exposition.
QByteArray metrics(const StatusSnapshot &snapshot);

} // namespace statuspages

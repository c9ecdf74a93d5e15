#pragma once

#include <QHostAddress>
#include <QString>

struct Settings;

// Where the read-only status server listens, or why it stays off.
struct HttpEndpoint {
    static constexpr quint16 DefaultPort = 8080;

    bool enabled = false;
    QHostAddress address{QHostAddress::LocalHost};
    quint16 port = DefaultPort;
    // A clear message when a value is broken; the server then stays off.
    QString problem;
};

// From the [HTTP] texts of the settings: off unless ENABLE is a non-zero integer; ADDRESS (default
// 127.0.0.1) an IP address or "localhost"; PORT (default 8080) 1 to 65535. `commandLine` is the
// value of --http ("ADDRESS:PORT", "[IPv6]:PORT"); when given it turns the server on for this run
// and overrides both.
HttpEndpoint httpEndpoint(const Settings &settings, const QString &commandLine = QString());

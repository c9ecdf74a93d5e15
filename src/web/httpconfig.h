#pragma once

#include "web/basicauth.h"

#include <QHostAddress>
#include <QString>

struct Settings;

// Where the read-only status server listens, or why it stays off.
struct HttpEndpoint {
    static constexpr quint16 DefaultPort = 8080;

    bool enabled = false;
    QHostAddress address{QHostAddress::LocalHost};
    quint16 port = DefaultPort;
    // The status page's address in the links alerts carry ("http://127.0.0.1:8080/"), without a
    // fragment; empty while the server is off.
    QString externalUrl;
    // The lockout of addresses that fail to log in: AUTH_ATTEMPTS failures (default 5) within
    // AUTH_LOCKOUT seconds (default 60) lock an address out for as long.
    AuthPolicy authPolicy;
    // A clear message when a value is broken; the server then stays off.
    QString problem;
};

// From the [HTTP] texts of the settings: off unless ENABLE is a non-zero integer; ADDRESS (default
// 127.0.0.1) an IP address or "localhost"; PORT (default 8080) 1 to 65535. `commandLine` is the
// value of --http ("ADDRESS:PORT", "[IPv6]:PORT"); when given it turns the server on for this run
// and overrides both. EXTERNAL_URL (an http or https URL) is the status page's address for the
// links; by default it is built from the address and port, the host's name standing in for an
// address that listens everywhere.
HttpEndpoint httpEndpoint(const Settings &settings, const QString &commandLine = QString());

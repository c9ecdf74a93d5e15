#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>

#include <utility>

// Who must show a client certificate, with the exporters' names for the choices.
enum class ClientAuth {
    NoClientCert,               // none asked for
    RequestClientCert,          // asked for, neither needed nor checked
    RequireAnyClientCert,       // needed, not checked against the CA
    VerifyClientCertIfGiven,    // not needed; checked against the CA when shown
    RequireAndVerifyClientCert, // needed and checked against the CA
};

// The web configuration file's TLS part, as read (paths already resolved against the file's folder).
struct WebTlsSettings {
    ClientAuth clientAuth = ClientAuth::NoClientCert;
    QStringList clientAllowedSans; // when set, a client certificate must name one of them
    QSslConfiguration ssl;         // certificate, key, CA, versions, ciphers and curves, ready for a socket
};

// The status server's web configuration: TLS (when `tls`), the headers of every answer, and the
// users of basic authentication (name → bcrypt hash; none: no password asked).
struct WebConfig {
    bool tls = false;
    WebTlsSettings tlsSettings;
    QList<std::pair<QByteArray, QByteArray>> headers; // from http_server_config.headers
    QMap<QString, QByteArray> users;
    QStringList files; // the file itself and the certificates and keys it named, as read
};

struct WebConfigLoad {
    WebConfig config;
    QString problem; // empty when the file was usable; else what is wrong and on which line
};

// The lowest bcrypt cost accepted: a cheaper hash is refused when the file is read.
constexpr int MinimumBcryptCost = 10;

// Reads the YAML web configuration file at `path` in the exporters' format (tls_server_config,
// http_server_config, basic_auth_users). An unknown key, a value of the wrong kind, an unreadable
// certificate or key, or a bcrypt hash cheaper than MinimumBcryptCost gives a problem naming the
// line; the configuration is then not to be used.
WebConfigLoad loadWebConfig(const QString &path);

/*
 * Builds the status server's endpoint from the settings or the --http value in three stages:
 * address and port, then the link URL, then the lockout policy. A broken value yields an endpoint
 * with enabled false and a problem text. The later stages pass a disabled endpoint through
 * unchanged, so the first problem found survives.
 */
#include "web/httpconfig.h"

#include "data/settings.h"

#include <QSysInfo>
#include <QUrl>

namespace {

bool parseAddress(const QString &text, QHostAddress *address) {
    // "localhost" in any case means the IPv4 loopback address; anything else must be an address
    // literal.
    if (text.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) {
        *address = QHostAddress(QHostAddress::LocalHost);
        return true;
    }
    return address->setAddress(text);
}

bool parsePort(const QString &text, quint16 *port) {
    bool ok = false;
    const int value = text.toInt(&ok);
    // Text that is not a number, 0, and values above 65535 are all rejected.
    if (!ok || value < 1 || value > 65535)
        return false;
    *port = quint16(value);
    return true;
}

HttpEndpoint broken(const QString &what, const QString &value) {
    HttpEndpoint endpoint;
    endpoint.problem = QStringLiteral("%1 の値が正しくありません (%2)。HTTPサーバは起動しません").arg(what, value);
    return endpoint;
}

HttpEndpoint fromCommandLine(const QString &text) {
    const QString what = QStringLiteral("--http");
    // The last colon is used, so "[::1]:8080" splits before 8080. No colon, or one at index 0, is
    // rejected.
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        return broken(what, text);
    QString host = text.left(colon);
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    HttpEndpoint endpoint;
    if (!parseAddress(host, &endpoint.address) || !parsePort(text.mid(colon + 1), &endpoint.port))
        return broken(what, text);
    endpoint.enabled = true;
    return endpoint;
}

// The page as the server's own address names it.
QString builtUrl(const HttpEndpoint &endpoint) {
    QString host = endpoint.address.toString();
    if (endpoint.address == QHostAddress::AnyIPv4 || endpoint.address == QHostAddress::AnyIPv6)
        host = QSysInfo::machineHostName();
    else if (endpoint.address.protocol() == QAbstractSocket::IPv6Protocol)
        host = QLatin1Char('[') + host + QLatin1Char(']');
    return QStringLiteral("http://%1:%2/").arg(host).arg(endpoint.port);
}

// The endpoint with its link address: EXTERNAL_URL when set (without a fragment), else built.
HttpEndpoint withExternalUrl(HttpEndpoint endpoint, const QString &setting) {
    if (!endpoint.enabled)
        return endpoint;
    if (setting.isEmpty()) {
        endpoint.externalUrl = builtUrl(endpoint);
        return endpoint;
    }
    const QUrl url(setting, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() ||
        (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return broken(QStringLiteral("HTTP.EXTERNAL_URL"), setting);
    endpoint.externalUrl = url.adjusted(QUrl::RemoveFragment).toString();
    return endpoint;
}

HttpEndpoint endpointOf(const Settings &settings, const QString &commandLine) {
    // A non-empty command line decides alone; the ENABLE, ADDRESS and PORT settings are not read.
    if (!commandLine.isEmpty())
        return fromCommandLine(commandLine.trimmed());

    HttpEndpoint endpoint;
    // An empty ENABLE or a 0 turns the server off without a problem; text that is not an integer
    // is a problem.
    if (settings.httpEnable.isEmpty())
        return endpoint;
    bool ok = false;
    const int enable = settings.httpEnable.toInt(&ok);
    if (!ok)
        return broken(QStringLiteral("HTTP.ENABLE"), settings.httpEnable);
    if (enable == 0)
        return endpoint;
    // An empty ADDRESS or PORT keeps the struct's default.
    if (!settings.httpAddress.isEmpty() && !parseAddress(settings.httpAddress, &endpoint.address))
        return broken(QStringLiteral("HTTP.ADDRESS"), settings.httpAddress);
    if (!settings.httpPort.isEmpty() && !parsePort(settings.httpPort, &endpoint.port))
        return broken(QStringLiteral("HTTP.PORT"), settings.httpPort);
    endpoint.enabled = true;
    return endpoint;
}

// AUTH_ATTEMPTS (1 to 1000) and AUTH_LOCKOUT (1 to 86400 seconds), when set.
HttpEndpoint withAuthPolicy(HttpEndpoint endpoint, const Settings &settings) {
    if (!endpoint.enabled)
        return endpoint;
    const auto bounded = [](const QString &text, int maximum, int *value) {
        bool ok = false;
        const int number = text.toInt(&ok);
        if (!ok || number < 1 || number > maximum)
            return false;
        *value = number;
        return true;
    };
    if (!settings.httpAuthAttempts.isEmpty() &&
        !bounded(settings.httpAuthAttempts, 1000, &endpoint.authPolicy.attempts))
        return broken(QStringLiteral("HTTP.AUTH_ATTEMPTS"), settings.httpAuthAttempts);
    // Without AUTH_LOCKOUT, the seconds come from the default lockoutMs (60000 gives 60).
    int seconds = endpoint.authPolicy.lockoutMs / 1000;
    if (!settings.httpAuthLockout.isEmpty() && !bounded(settings.httpAuthLockout, 86400, &seconds))
        return broken(QStringLiteral("HTTP.AUTH_LOCKOUT"), settings.httpAuthLockout);
    // The window and the lockout always get the same length; AUTH_LOCKOUT 30 makes both 30000 ms.
    endpoint.authPolicy.windowMs = endpoint.authPolicy.lockoutMs = seconds * 1000;
    return endpoint;
}

} // namespace

HttpEndpoint httpEndpoint(const Settings &settings, const QString &commandLine) {
    // Even when --http is given, EXTERNAL_URL and the AUTH settings still come from the settings.
    return withAuthPolicy(withExternalUrl(endpointOf(settings, commandLine), settings.httpExternalUrl), settings);
}

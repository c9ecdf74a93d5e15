#include "web/httpconfig.h"

#include "data/settings.h"

namespace {

bool parseAddress(const QString &text, QHostAddress *address) {
    if (text.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) {
        *address = QHostAddress(QHostAddress::LocalHost);
        return true;
    }
    return address->setAddress(text);
}

bool parsePort(const QString &text, quint16 *port) {
    bool ok = false;
    const int value = text.toInt(&ok);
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

} // namespace

HttpEndpoint httpEndpoint(const Settings &settings, const QString &commandLine) {
    if (!commandLine.isEmpty())
        return fromCommandLine(commandLine.trimmed());

    HttpEndpoint endpoint;
    if (settings.httpEnable.isEmpty())
        return endpoint;
    bool ok = false;
    const int enable = settings.httpEnable.toInt(&ok);
    if (!ok)
        return broken(QStringLiteral("HTTP.ENABLE"), settings.httpEnable);
    if (enable == 0)
        return endpoint;
    if (!settings.httpAddress.isEmpty() && !parseAddress(settings.httpAddress, &endpoint.address))
        return broken(QStringLiteral("HTTP.ADDRESS"), settings.httpAddress);
    if (!settings.httpPort.isEmpty() && !parsePort(settings.httpPort, &endpoint.port))
        return broken(QStringLiteral("HTTP.PORT"), settings.httpPort);
    endpoint.enabled = true;
    return endpoint;
}

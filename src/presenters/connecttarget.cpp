/*
 * Turns a device's stored connection settings into a browser address or telnet arguments, and
 * checks the host and port before either is used. of() copies the method, host and port from the
 * directory's entry. address() and telnetArguments() format whatever they hold without checking
 * it, so refusal() is the only place the host and port are tested.
 */
#include "presenters/connecttarget.h"

#include "station/devicedirectory.h"

#include <QHostAddress>
#include <QRegularExpression>

ConnectTarget ConnectTarget::of(const DeviceDirectory &directory, int id) {
    const std::optional<DeviceInfo> device = directory.device(id);
    if (!device)
        return {};
    return {device->connectMethod, device->connectHost, device->connectPort};
}

QString ConnectTarget::address() const {
    return QStringLiteral("http://") + host + QLatin1Char(':') + (port == QLatin1String("80") ? QString() : port);
}

QStringList ConnectTarget::telnetArguments() const {
    QStringList arguments{host};
    if (!port.isEmpty() && port != QLatin1String("23"))
        arguments << port;
    return arguments;
}

QString ConnectTarget::refusal() const {
    if (!host.isEmpty() && !isPlainHost(host))
        return QStringLiteral("接続先「") + host + QStringLiteral("」はIPアドレスまたはホスト名ではありません。") +
               QLatin1Char('\r') + QStringLiteral("機器情報の「接続」タブで確認してください。");
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
    // The pattern allows one to five digits before toInt is called, so "0" and "70000" pass it and
    // are then refused by the range test. An empty port is never refused.
    if (!port.isEmpty() && (!digits.match(port).hasMatch() || port.toInt() < 1 || port.toInt() > 65535))
        return QStringLiteral("接続先のPORT「") + port + QStringLiteral("」は正しくありません。") + QLatin1Char('\r') +
               QStringLiteral("機器情報の「接続」タブで確認してください。");
    return {};
}

bool ConnectTarget::isPlainHost(const QString &host) {
    static const QRegularExpression ipv4(QStringLiteral("^[0-9]{1,3}(\\.[0-9]{1,3}){3}$"));
    if (ipv4.match(host).hasMatch())
        return QHostAddress(host).protocol() == QAbstractSocket::IPv4Protocol;
    // A host name: letters, digits and inner hyphens in dot-separated labels, never all digits.
    static const QRegularExpression name(QStringLiteral("^(?=.{1,253}$)([A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?)("
                                                        "\\.[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*$"));
    static const QRegularExpression numeric(QStringLiteral("^[0-9.]+$"));
    // Each all-digit label alone would match the name pattern, so the numeric test is what keeps
    // strings such as "10.0.0" from passing as host names.
    return name.match(host).hasMatch() && !numeric.match(host).hasMatch();
}

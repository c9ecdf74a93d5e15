#pragma once

#include <QString>
#include <QStringList>

class DeviceTables;

// Where "接続(&C)" of the outlet window goes for a device row: its web page or a telnet terminal,
// from the row's connection settings. Only a plain IPv4 address or host name and a numeric port
// are ever handed to the browser or the terminal.
struct ConnectTarget final {
    QString method; // field 1 of ConnectSetting: "http", "telnet", "なし" or anything typed
    QString host;   // field 2, or the received IpAddress when field 6 is "1"
    QString port;   // field 3

    static ConnectTarget of(const DeviceTables &tables, int row);

    bool isTelnet() const { return method == QLatin1String("telnet"); }
    // "http://" + host + ":" + port, the port left out (the colon kept) when it is "80".
    QString address() const;
    // The telnet program's arguments: the host, then the port unless it is "23" or empty.
    QStringList telnetArguments() const;
    // Empty when the host and port may be handed on, else the message saying why not. An empty
    // host is not refused here: it makes the button do nothing.
    QString refusal() const;

    static bool isPlainHost(const QString &host);
};

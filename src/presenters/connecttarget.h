#pragma once

#include <QString>
#include <QStringList>

class DeviceDirectory;

// Where "接続(&C)" of the outlet window goes for a device row: its web page or a telnet terminal,
// from the row's connection settings. Only a plain IPv4 address or host name and a numeric port
// are ever handed to the browser or the terminal.
struct ConnectTarget final {
    QString method; // the device's connection method: "http", "telnet", "なし" or anything typed
    QString host;   // its connection host, the received address when it is reached there
    QString port;

    // Empty for an id that holds no device.
    static ConnectTarget of(const DeviceDirectory &directory, int id);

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

#pragma once

#include "sim/simdevice.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// The simulator's command line: what to send, to which port, how often and for how long.
class SimCommandLine final {
public:
    enum class Form { Block, Legacy, Mixed };

    struct Options {
        quint16 port = 5000;
        int devices = 1;
        quint32 firstDevice = 1;
        int intervalMs = 1000;
        quint64 count = 0; // datagrams per device, 0 for no end
        Form form = Form::Block;
        DeviceStatus::PingForm pingForm = DeviceStatus::PingForm::Full;
        int entryWidth = 1;
        int addresses = 4;
        int outlets = 4;
        quint32 seed = 1;
        QSet<quint32> sensorDevices;
        QSet<quint32> silentDevices;
        qint64 silentAfterMs = 0;
        bool verbose = false;
        // Telnet service: device k listens on telnetPort + k - 1; none without a port. Port 0
        // (never from the command line) lets each device take a free port.
        std::optional<quint16> telnetPort;
        QString telnetPassword = QStringLiteral("tulip");
        QSet<quint32> telnetNoSysDescr; // devices answering "?sysDescr" with "Command not found."
        int rebootMs = 5000;            // a rebooted outlet is off this long

        // Setup of the index-th device (from 0) of the run.
        SimDevice::Setup deviceSetup(int index) const;
        // True when the device stops sending once silentAfterMs has passed.
        bool isSilent(quint32 deviceNumber) const { return silentDevices.contains(deviceNumber); }
    };

    struct Result {
        enum class Outcome { Run, Help, Error };
        Outcome outcome = Outcome::Run;
        Options options;
        QString text; // help text or error message
    };

    // The only address traffic may go to.
    static constexpr const char *LoopbackHost = "127.0.0.1";
    static constexpr int MaxDevices = 999;
    static constexpr quint32 MaxDeviceNumber = 65535; // the 182-byte form has two bytes for it

    SimCommandLine() = delete;

    // arguments as main() gets them, program name first.
    static Result parse(const QStringList &arguments);
};

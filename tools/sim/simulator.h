#pragma once

#include "sim/simcommandline.h"
#include "sim/simdevice.h"
#include "sim/simtelnetservice.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QUdpSocket>

#include <memory>
#include <vector>

// Sends the notifications of all simulated devices to the station on 127.0.0.1. Device j of N
// first sends j * interval / N milliseconds after the start and then every interval, so the load
// is spread instead of arriving in bursts. Send times are fixed in advance, which keeps the number
// of datagrams a silent device sends independent of how busy the machine is. With a telnet port
// each device also runs a telnet service whose power commands switch its outlets.
class Simulator final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Simulator)

public:
    explicit Simulator(const SimCommandLine::Options &options, QObject *parent = nullptr);

    // Binds the sending socket, opens the telnet services and schedules the first datagrams;
    // false with a message on failure.
    bool start(QString *error);

    // Telnet port of the index-th device (from 0), 0 without a telnet service.
    quint16 telnetPort(int index) const;

signals:
    // Every device has sent its count or fallen silent.
    void finished();

private:
    struct Device {
        SimDevice model;
        qint64 dueMs = 0;
        quint64 sent = 0;
        bool done = false;
        std::unique_ptr<SimTelnetService> telnet;
        std::vector<quint64> switchCount; // per outlet, so a pending reboot yields to a later command
    };

    bool startTelnet(QString *error);
    void applyPower(std::size_t index, SimTelnetService::Power action, int outlet);
    void sendDue();
    void send(Device &device);

    SimCommandLine::Options m_options;
    QUdpSocket m_socket;
    QTimer m_timer;
    QElapsedTimer m_clock;
    std::vector<Device> m_devices;
    QString m_lastError;
};

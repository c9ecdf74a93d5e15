/*
 * Runs all simulated devices of one command line. Each device gets a model, a first due time
 * staggered across the interval and, if a telnet port was given, its own telnet service whose
 * power commands switch the model's outlets. After construction, start() opens one UDP socket on
 * the loopback address, starts the telnet services and arms a single-shot timer; each timeout
 * sends every datagram that is due, ticks those models and re-arms the timer for the earliest
 * remaining due time. finished is emitted once no device has anything left to send.
 */
#include "sim/simulator.h"

#include "sim/datagrambuilder.h"

#include <QHostAddress>
#include <QTextStream>
#include <QTime>
#include <QVariant>

#include <algorithm>
#include <limits>

Simulator::Simulator(const SimCommandLine::Options &options, QObject *parent) : QObject(parent), m_options(options) {
    m_devices.reserve(std::size_t(options.devices));
    for (int j = 0; j < options.devices; ++j) {
        // Spreads the first sends over one interval: 4 devices at 1000 ms start at 0, 250, 500 and
        // 750 ms.
        const qint64 offset = qint64(j) * options.intervalMs / options.devices;
        m_devices.push_back({SimDevice(options.deviceSetup(j)), offset, 0, false, nullptr, {}});
    }
    // Single-shot because sendDue re-arms it for the next due time.
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &Simulator::sendDue);
}

bool Simulator::start(QString *error) {
    // Port 0 lets the system pick the sending port.
    if (!m_socket.bind(QHostAddress(QString::fromLatin1(SimCommandLine::LoopbackHost)), 0)) {
        *error = QStringLiteral("cannot open a UDP socket on 127.0.0.1: %1").arg(m_socket.errorString());
        return false;
    }
    if (!startTelnet(error))
        return false;
    QTextStream(stdout) << "zotowl-sim: " << m_options.devices << " device(s) sending to "
                        << SimCommandLine::LoopbackHost << ':' << m_options.port << " every " << m_options.intervalMs
                        << " ms" << Qt::endl;
    // Due times are measured from this clock; a zero delay sends the first batch as soon as the
    // event loop runs.
    m_clock.start();
    m_timer.start(0);
    return true;
}

bool Simulator::startTelnet(QString *error) {
    if (!m_options.telnetPort)
        return true;
    for (std::size_t i = 0; i < m_devices.size(); ++i) {
        Device &device = m_devices[i];
        const SimDevice::Setup &setup = device.model.setup();
        SimTelnetService::Setup telnet;
        telnet.number = setup.number;
        // Takes the outlet count from the model, so the legacy form's 4 outlets and clamped counts
        // are what clients see.
        telnet.outlets = int(device.model.status().outlets.size());
        telnet.password = m_options.telnetPassword;
        telnet.knowsSysDescr = !m_options.telnetNoSysDescr.contains(setup.number);
        device.telnet = std::make_unique<SimTelnetService>(telnet);
        device.switchCount.assign(std::size_t(telnet.outlets), 0);
        // Device index i listens on the base port plus i: base 2300 puts the third device on 2302.
        const quint16 port = *m_options.telnetPort == 0 ? 0 : quint16(*m_options.telnetPort + i);
        if (!device.telnet->listen(port, error))
            return false;
        // The lambda keeps the index, not a reference, and m_devices is not resized after
        // construction.
        connect(device.telnet.get(), &SimTelnetService::powerCommand, this,
                [this, i](SimTelnetService::Power action, int outlet) { applyPower(i, action, outlet); });
    }
    QTextStream out(stdout);
    out << "zotowl-sim: telnet on " << SimCommandLine::LoopbackHost << ':' << telnetPort(0);
    if (m_devices.size() > 1)
        out << " to " << telnetPort(int(m_devices.size()) - 1);
    out << Qt::endl;
    return true;
}

quint16 Simulator::telnetPort(int index) const {
    if (index < 0 || std::size_t(index) >= m_devices.size() || !m_devices[std::size_t(index)].telnet)
        return 0;
    return m_devices[std::size_t(index)].telnet->port();
}

void Simulator::applyPower(std::size_t index, SimTelnetService::Power action, int outlet) {
    Device &device = m_devices[index];
    // Each command on an outlet bumps its counter; a reboot remembers the value it set.
    const quint64 count = ++device.switchCount[std::size_t(outlet - 1)];
    // Off and Reboot both switch the outlet off.
    device.model.setOutletPower(outlet, action == SimTelnetService::Power::On);
    if (m_options.verbose)
        // The receive time to the millisecond, so the spacing of staggered commands can be read off.
        QTextStream(stdout) << QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz")) << " device "
                            << device.model.setup().number << " outlet " << outlet << ' '
                            << QVariant::fromValue(action).toString() << Qt::endl;
    if (action != SimTelnetService::Power::Reboot)
        return;
    // The outlet comes back on only if no later command hit it: a reboot that set the counter to 5
    // followed by PON (6) leaves the timer doing nothing.
    QTimer::singleShot(m_options.rebootMs, this, [this, index, outlet, count] {
        Device &rebooted = m_devices[index];
        if (rebooted.switchCount[std::size_t(outlet - 1)] == count)
            rebooted.model.setOutletPower(outlet, true);
    });
}

void Simulator::sendDue() {
    // A device that fell several intervals behind sends several datagrams in a row, each moving
    // its due time on by one interval.
    const qint64 now = m_clock.elapsed();
    qint64 next = std::numeric_limits<qint64>::max();
    for (Device &device : m_devices) {
        while (!device.done && device.dueMs <= now)
            send(device);
        if (!device.done)
            next = std::min(next, device.dueMs);
    }
    // Every device is done, so the timer is left stopped.
    if (next == std::numeric_limits<qint64>::max()) {
        emit finished();
        return;
    }
    // Measured against the clock again because the sending took time; an overdue device gives a
    // delay of 0.
    m_timer.start(int(std::max<qint64>(0, next - m_clock.elapsed())));
}

void Simulator::send(Device &device) {
    const SimDevice::Setup &setup = device.model.setup();
    // Compared with the scheduled time, not the clock: the first send due at or after
    // silentAfterMs is skipped and the device is never scheduled again.
    if (m_options.isSilent(setup.number) && device.dueMs >= m_options.silentAfterMs) {
        device.done = true;
        if (m_options.verbose)
            QTextStream(stdout) << "device " << setup.number << " falls silent" << Qt::endl;
        return;
    }
    const QByteArray datagram = device.model.datagram();
    const qint64 written = m_socket.writeDatagram(
        datagram, QHostAddress(QString::fromLatin1(SimCommandLine::LoopbackHost)), m_options.port);
    // Nobody listening is normal before the station starts; report each kind of failure once.
    if (written < 0 && m_socket.errorString() != m_lastError) {
        m_lastError = m_socket.errorString();
        QTextStream(stderr) << "zotowl-sim: sending failed: " << m_lastError << Qt::endl;
    }
    if (m_options.verbose) {
        const QString sender = setup.form == SimDevice::Form::Legacy
                                   ? QStringLiteral("terminal %1").arg(setup.number)
                                   : DatagramBuilder::macText(device.model.status().mac);
        QTextStream(stdout) << "device " << setup.number << ' ' << sender << ": " << datagram.size() << " bytes"
                            << Qt::endl;
    }
    // Ticks after sending, so the first datagram carries the state built by the constructor.
    device.model.tick();
    device.dueMs += m_options.intervalMs;
    ++device.sent;
    // A count of 0 never ends the device.
    if (m_options.count > 0 && device.sent >= m_options.count)
        device.done = true;
}

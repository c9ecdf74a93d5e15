#pragma once

#include "sim/devicestatus.h"

#include <QByteArray>
#include <QRandomGenerator>

// One simulated controller. Its status changes a little on every tick: outlets switch now and
// then, load readings wander, watched addresses stop and resume answering (which moves the PING
// verdict through normal, caution, abnormal and recovering), and a fitted sensor's temperature
// drifts with occasional excursions past its limits. The sequence of states depends only on
// the seed and the device number.
class SimDevice final {
public:
    enum class Form { Block, Legacy };

    struct Setup {
        quint32 number = 1;  // device i has the MAC address 02:A7:C4 followed by i in three bytes
        int outlets = 4;     // 1 to 8; a device in the 182-byte form always has 4
        bool sensor = false; // temperature sensor fitted
        Form form = Form::Block;
        DeviceStatus::PingForm pingForm = DeviceStatus::PingForm::Full;
        int entryWidth = 1; // address entries of 4 (1) or 8 (2) bytes in block 0801
        int addresses = 4;  // watched addresses per outlet in block 0801, 1 to 4
        quint32 seed = 1;
    };

    // Thresholds of a fitted sensor, hundredths of a degree.
    static constexpr qint16 LowerAlarm = 500;
    static constexpr qint16 LowerCaution = 1000;
    static constexpr qint16 UpperCaution = 3500;
    static constexpr qint16 UpperAlarm = 4000;
    // No-response count at which a watched address counts as failed.
    static constexpr quint16 NoResponseLimit = 3;

    explicit SimDevice(const Setup &setup);

    const Setup &setup() const { return m_setup; }
    quint64 tickCount() const { return m_ticks; }
    const DeviceStatus &status() const { return m_status; }

    // The notification of the current status, in the device's form.
    QByteArray datagram() const;

    // Moves the status on by one notification period.
    void tick();

    // Switches outlet o (from 1; others ignored) as a power command does. From then on the
    // outlet keeps that power: it no longer switches by chance.
    void setOutletPower(int outlet, bool on);

private:
    void tickOutlet(std::size_t o);
    void tickPing(std::size_t o);
    void tickTemperature();
    bool chance(int percent);

    Setup m_setup;
    QRandomGenerator m_random;
    DeviceStatus m_status;
    std::vector<std::vector<bool>> m_addressDown; // per outlet, per watched address
    std::vector<bool> m_commanded;                // per outlet: switched by a power command
    int m_temperature = 0;                        // hundredths of a degree
    quint64 m_ticks = 0;
};

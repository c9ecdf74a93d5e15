#pragma once

#include <QDateTime>

#include <functional>

// The one source of time for the core: a monotonic count for time-outs and the local wall time
// for dates and times that are shown, logged or put into file names. Tests swap in ManualClock.
class Clock {
public:
    virtual ~Clock() = default;

    // Whole seconds since the system started; never goes back when the wall clock is changed.
    virtual qint64 secondsSinceBoot() const = 0;
    // Local wall time.
    virtual QDateTime now() const = 0;
};

class SystemClock final : public Clock {
public:
    // Milliseconds since 1970-01-01T00:00:00Z.
    using UtcSource = std::function<qint64()>;

    // utcSource: where the wall time is read; the system's clock unless a test sets its own.
    explicit SystemClock(UtcSource utcSource = &QDateTime::currentMSecsSinceEpoch);

    qint64 secondsSinceBoot() const override;
    // Local wall time, as a fixed offset from UTC. Asking the system for the local time reads the
    // time-zone file on every call, several times per datagram; the offset is asked for once a
    // minute instead (time-zone changes fall on whole minutes, so no shown time is ever off).
    QDateTime now() const override;

private:
    UtcSource m_utcSource;
    mutable qint64 m_offsetMinuteStart = -1; // UTC msecs of the minute the offset was asked in
    mutable int m_offsetSeconds = 0;
};

// Test double: time stands still until the test moves it.
class ManualClock final : public Clock {
public:
    explicit ManualClock(qint64 secondsSinceBoot = 1000,
                         const QDateTime &now = QDateTime(QDate(2024, 1, 1), QTime(12, 0, 0)));

    qint64 secondsSinceBoot() const override { return m_seconds; }
    QDateTime now() const override { return m_now; }

    void setSecondsSinceBoot(qint64 seconds) { m_seconds = seconds; }
    void setNow(const QDateTime &now) { m_now = now; }
    // Moves both clocks forward together, as real time would.
    void advanceSeconds(qint64 seconds);

private:
    qint64 m_seconds;
    QDateTime m_now;
};

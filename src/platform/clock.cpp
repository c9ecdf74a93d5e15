#include "platform/clock.h"

#include <ctime>
#include <utility>

SystemClock::SystemClock(UtcSource utcSource) : m_utcSource(std::move(utcSource)) {}

qint64 SystemClock::secondsSinceBoot() const {
    // CLOCK_BOOTTIME keeps counting while the machine sleeps, like a system tick count; a device
    // that stayed silent across a suspend has really been silent that long.
    timespec ts{};
    if (clock_gettime(CLOCK_BOOTTIME, &ts) != 0)
        clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<qint64>(ts.tv_sec);
}

QDateTime SystemClock::now() const {
    constexpr qint64 minuteMs = 60 * 1000;
    const qint64 utc = m_utcSource();
    const qint64 minuteStart = utc - utc % minuteMs;
    if (minuteStart != m_offsetMinuteStart) {
        m_offsetMinuteStart = minuteStart;
        m_offsetSeconds = QDateTime::fromMSecsSinceEpoch(utc).offsetFromUtc();
    }
    return QDateTime::fromMSecsSinceEpoch(utc, Qt::OffsetFromUTC, m_offsetSeconds);
}

ManualClock::ManualClock(qint64 secondsSinceBoot, const QDateTime &now) : m_seconds(secondsSinceBoot), m_now(now) {}

void ManualClock::advanceSeconds(qint64 seconds) {
    m_seconds += seconds;
    m_now = m_now.addSecs(seconds);
}

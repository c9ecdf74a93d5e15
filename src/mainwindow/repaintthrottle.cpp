/*
 * Each update request reaching the window is passed at once, held with a single-shot timer armed
 * for the rest of the interval, or swallowed while the window cannot paint. Passing goes through
 * pass, which restarts the interval clock and emits aboutToPaint. Later, release sends one
 * synthetic request, and while m_releasing is set the filter lets it through untouched.
 */
#include "mainwindow/repaintthrottle.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

RepaintThrottle::RepaintThrottle(QWidget *window, int intervalMs)
    : QObject(window), m_window(window), m_intervalMs(intervalMs) {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &RepaintThrottle::release);
    window->installEventFilter(this);
}

bool RepaintThrottle::canPaint() const { return m_window->isVisible() && !m_window->isMinimized(); }

bool RepaintThrottle::eventFilter(QObject *watched, QEvent *event) {
    if (watched != m_window)
        return false;
    switch (event->type()) {
    case QEvent::UpdateRequest:
        if (m_releasing)
            return false;
        if (!canPaint()) {
            // Kept for the moment the window comes back; the dirty regions keep gathering.
            m_pending = true;
            return true;
        }
        if (!m_sinceLastPass.isValid() || m_sinceLastPass.elapsed() >= m_intervalMs) {
            pass();
            return false;
        }
        m_pending = true;
        // An already running timer keeps its deadline. With a 200 ms interval and 150 ms elapsed
        // it fires in 50 ms, and qMax stops the wait from going negative.
        if (!m_timer.isActive())
            m_timer.start(int(qMax<qint64>(0, m_intervalMs - m_sinceLastPass.elapsed())));
        return true;
    case QEvent::WindowStateChange:
    case QEvent::Show:
        // Copies may have gone stale while nothing could be painted; one pass brings them up.
        m_pending = true;
        if (!m_timer.isActive())
            m_timer.start(0);
        return false;
    default:
        return false;
    }
}

void RepaintThrottle::pass() {
    m_sinceLastPass.start();
    ++m_passed;
    emit aboutToPaint();
}

void RepaintThrottle::release() {
    // A timeout while minimised leaves m_pending set, so the later Show or state change arms the
    // timer again.
    if (!m_pending || !canPaint())
        return;
    m_pending = false;
    pass();
    m_releasing = true;
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(m_window, &request);
    m_releasing = false;
}

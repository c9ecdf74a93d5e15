#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class QWidget;

// Coalesces a top-level window's repaints. Qt gathers every widget's dirty region and asks the
// window to paint them with one update request; this lets at most one request through per
// interval, so a burst of datagrams costs one paint of everything that changed in between, and
// none at all while the window is minimised or hidden. Nothing on screen is older than one interval.
// Copies that views read instead of a busy model are brought up to date on aboutToPaint, so
// they are laid out once per paint and never shown older than the rest of the window.
class RepaintThrottle final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RepaintThrottle)

public:
    static constexpr int DefaultIntervalMs = 200;

    explicit RepaintThrottle(QWidget *window, int intervalMs = DefaultIntervalMs);

    // Update requests let through (paints of the window) since construction.
    int passedRequests() const { return m_passed; }

signals:
    // An update request is about to be let through: the window paints right after.
    void aboutToPaint();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool canPaint() const;
    void pass();
    void release();

    QWidget *m_window;
    int m_intervalMs;
    QElapsedTimer m_sinceLastPass;
    QTimer m_timer;
    bool m_pending = false;
    bool m_releasing = false;
    int m_passed = 0;
};

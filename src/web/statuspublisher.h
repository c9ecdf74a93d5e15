#pragma once

#include "web/metricswriter.h"
#include "web/statussnapshot.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <array>
#include <functional>
#include <vector>

class Station;

// The three answers of the status server.
enum class StatusPage { Html, Json, Metrics };

// Builds the status server's answers away from the UI thread. A request takes a snapshot of the
// station on the UI thread (cheap: the cache's parts are shared, not copied) and the text is
// serialized on a worker thread; the finished bytes go to every request that waits for that page
// and to those that come within ShareMs of the snapshot, so many clients cost one build. A change
// passing the chain of announcements at its status-cache stage ends the sharing of what was built
// before it: the next request shows the change.
class StatusPublisher final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatusPublisher)

public:
    // How old a snapshot may be and still answer a new request.
    static constexpr int ShareMs = 500;

    using Body = QList<QByteArray>; // parts, one after the other
    using Delivery = std::function<void(const Body &)>;

    explicit StatusPublisher(Station &station, QObject *parent = nullptr);
    ~StatusPublisher() override;

    // Calls `deliver` on this thread with `page`: at once when a body of a young enough snapshot is
    // at hand, else once one is built. Not called when `context` is gone by then.
    void request(StatusPage page, QObject *context, Delivery deliver);

    void setAlertForwarder(AlertForwarder *forwarder) { m_cache.setAlertForwarder(forwarder); }
    // Bodies serialized so far.
    quint64 serializations() const { return m_serializations; }
    // Runs on the worker thread before each serialization; lets a test hold one there.
    void setSerializationHook(std::function<void()> hook) { m_hook = std::move(hook); }
    // Forgets finished bodies no request waits for; the next request builds afresh.
    void dropFinishedBodies();

private:
    struct Waiter {
        QPointer<QObject> context;
        Delivery deliver;
    };
    struct Slot {
        Body body;              // the last body built, empty before the first
        QElapsedTimer takenAt;  // when its snapshot was taken
        bool building = false;
        std::vector<Waiter> waiting;
    };

    void build(StatusPage page);
    void built(StatusPage page, const Body &body);

    StatusCache m_cache;
    MetricsWriter m_writer; // used on the worker thread only
    Station &m_station;
    int m_chainSubscription = 0;
    std::array<Slot, 3> m_slots;
    quint64 m_serializations = 0;
    std::function<void()> m_hook;
    QThreadPool m_worker; // one thread: serializations run one after the other
};

/*
 * Hands out the three status answers through one slot each, holding the last body, when its
 * snapshot was taken, whether a build runs and who waits. A request is answered from the slot
 * while no build runs and its snapshot is younger than ShareMs; otherwise the caller waits and a
 * build starts, taking its input on this thread and serializing it on the single worker thread.
 * The result comes back queued to built, which stores it and calls each waiter whose context still
 * exists. Each non-reminder announcement invalidates every slot's timer, so the next request
 * builds afresh.
 */
#include "web/statuspublisher.h"

#include "web/statuspages.h"

#include "evaluation/evaluator.h"
#include "station/station.h"

StatusPublisher::StatusPublisher(Station &station, QObject *parent)
    : QObject(parent), m_cache(station), m_station(station) {
    m_worker.setMaxThreadCount(1);
    m_chainSubscription = station.evaluator().announcements().subscribe(
        AnnouncementStage::StatusCache, [this](AnnouncementPassage &passage) {
            // Reminders leave the shared bodies valid.
            if (passage.occasion == AnnouncementOccasion::Reminder)
                return;
            // What was built (or is being built) from before the change is no longer shared.
            for (Slot &slot : m_slots)
                slot.takenAt.invalidate();
        });
}

StatusPublisher::~StatusPublisher() {
    m_station.evaluator().announcements().unsubscribe(m_chainSubscription);
    // A serialization under way reads the writer and hands its result to this object.
    m_worker.waitForDone();
}

void StatusPublisher::request(StatusPage page, QObject *context, Delivery deliver) {
    Slot &slot = m_slots[size_t(page)];
    // A body taken 300 ms ago answers at once; at 600 ms, or with an invalidated timer, the caller
    // waits for a new build.
    if (!slot.building && !slot.body.isEmpty() && slot.takenAt.isValid() && slot.takenAt.elapsed() < ShareMs) {
        deliver(slot.body);
        return;
    }
    // While a build runs, a caller joins its waiters and gets that build's body.
    slot.waiting.push_back({context, std::move(deliver)});
    if (!slot.building)
        build(page);
}

void StatusPublisher::dropFinishedBodies() {
    for (Slot &slot : m_slots) {
        if (!slot.building)
            slot.body.clear();
    }
}

void StatusPublisher::build(StatusPage page) {
    Slot &slot = m_slots[size_t(page)];
    slot.building = true;
    // Started before serializing, so ShareMs counts from when the data was read, not from when the
    // text was finished.
    slot.takenAt.start();
    std::function<Body()> serialize;
    if (page == StatusPage::Metrics) {
        serialize = [this, input = m_cache.metricsInput()] {
            const MetricsWriter::Text text = m_writer.write(input);
            return Body{text.outletFamilies, text.liveFamilies};
        };
    } else {
        serialize = [page, snapshot = m_cache.snapshot()] {
            return Body{page == StatusPage::Html ? statuspages::html(snapshot) : statuspages::json(snapshot)};
        };
    }
    m_worker.start([this, page, serialize = std::move(serialize)] {
        if (m_hook)
            m_hook();
        const Body body = serialize();
        // Queued to this object's thread, so the slots are touched only there.
        QMetaObject::invokeMethod(this, [this, page, body] { built(page, body); }, Qt::QueuedConnection);
    });
}

void StatusPublisher::built(StatusPage page, const Body &body) {
    ++m_serializations;
    Slot &slot = m_slots[size_t(page)];
    slot.building = false;
    slot.body = body;
    // A delivery may end its connection or ask again; work on a list of its own.
    const std::vector<Waiter> waiting = std::exchange(slot.waiting, {});
    for (const Waiter &waiter : waiting) {
        if (waiter.context)
            waiter.deliver(body);
    }
}

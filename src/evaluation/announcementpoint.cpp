/*
 * Passes each announcement through ordered stages of subscribers, starting at the stage where its
 * source enters. publish starts at SystemLog and publishFromNotifier at Notifier; every subscriber
 * from that stage to the last gets the same passage, in stage order and then subscription order.
 * Pass-end handlers run only when endPass is called, for all stages.
 */
#include "evaluation/announcementpoint.h"

#include <algorithm>
#include <utility>

AnnouncementPoint::SubscriptionId AnnouncementPoint::subscribe(AnnouncementStage stage, Subscriber subscriber) {
    // Ids come from one counter shared with onPassEnd, so unsubscribe can look for an id in both
    // lists.
    const SubscriptionId id = m_nextId++;
    m_stages[size_t(stage)].push_back({id, std::move(subscriber)});
    return id;
}

AnnouncementPoint::SubscriptionId AnnouncementPoint::subscribe(ChangeSubscriber subscriber) {
    // Change subscribers sit in the Later stage and are called only for the Change occasion.
    return subscribe(AnnouncementStage::Later, [subscriber = std::move(subscriber)](AnnouncementPassage &passage) {
        if (passage.occasion == AnnouncementOccasion::Change)
            subscriber(passage.announcement);
    });
}

AnnouncementPoint::SubscriptionId AnnouncementPoint::onPassEnd(AnnouncementStage stage, std::function<void()> handler) {
    const SubscriptionId id = m_nextId++;
    m_passEnds[size_t(stage)].push_back({id, std::move(handler)});
    return id;
}

void AnnouncementPoint::unsubscribe(SubscriptionId id) {
    // Removes the id wherever it appears; an unknown id changes nothing.
    const auto erase = [id](auto &entries) {
        entries.erase(std::remove_if(entries.begin(), entries.end(), [id](const auto &e) { return e.id == id; }),
                      entries.end());
    };
    for (std::vector<Entry> &entries : m_stages)
        erase(entries);
    for (std::vector<PassEndEntry> &entries : m_passEnds)
        erase(entries);
}

void AnnouncementPoint::publish(const Announcement &announcement) {
    // A published change carries default channels, with sound and mail both on.
    AnnouncementPassage passage{announcement, {}, AnnouncementOccasion::Change};
    pass(passage, AnnouncementStage::SystemLog);
}

void AnnouncementPoint::publishFromNotifier(const Announcement &announcement, NotificationChannels channels,
                                            AnnouncementOccasion occasion) {
    AnnouncementPassage passage{announcement, channels, occasion};
    pass(passage, AnnouncementStage::Notifier);
}

void AnnouncementPoint::endPass() {
    for (const std::vector<PassEndEntry> &entries : m_passEnds) {
        for (const PassEndEntry &entry : entries)
            entry.handler();
    }
}

void AnnouncementPoint::pass(AnnouncementPassage &passage, AnnouncementStage from) {
    // Stages before `from` are skipped, and the passage goes by reference, so a subscriber's
    // change to it is seen by those after it.
    for (size_t stage = size_t(from); stage < StageCount; ++stage) {
        for (const Entry &entry : m_stages[stage])
            entry.subscriber(passage);
    }
}

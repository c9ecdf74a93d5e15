#pragma once

#include "domain/announcement.h"

#include <array>
#include <functional>
#include <vector>

// The places along the chain of announcements, in the order every announcement passes them.
enum class AnnouncementStage {
    SystemLog,   // the system-log line
    Gate,        // what of it sounds and mails now (hold time, maintenance), then the acknowledgements
    Notifier,    // the sound and the mail line, as far as the gate let them through
    AlertSet,    // the outgoing alerts
    StatusCache, // the status server's pages
    Later,       // every later consumer of state changes
};

// Why an announcement passes: a change as it happens; a change the gate held back and lets go
// now, or tells again at the end of a maintenance window; a reminder of trouble that lasts.
enum class AnnouncementOccasion { Change, Released, Reminder };

// An announcement on its way along the chain: the gate narrows its channels, the notifier sends
// what is left of them.
struct AnnouncementPassage {
    Announcement announcement;
    NotificationChannels channels;
    AnnouncementOccasion occasion = AnnouncementOccasion::Change;
};

// The one chain every state change is announced through. A change goes from the first stage to
// the last; what the gate lets go later (held changes, reminders) enters at the notifier. Within a
// stage subscribers are called in the order they subscribed, and each sees what the earlier ones
// did, so a consumer added last still hears a change after the log, the gate and the notifier.
// Subscribing or unsubscribing while a publication runs is not allowed.
class AnnouncementPoint {
public:
    using Subscriber = std::function<void(AnnouncementPassage &)>;
    using ChangeSubscriber = std::function<void(const Announcement &)>;
    using SubscriptionId = int;

    SubscriptionId subscribe(AnnouncementStage stage, Subscriber subscriber);
    // A later consumer that hears the changes only (not what the gate lets go later).
    SubscriptionId subscribe(ChangeSubscriber subscriber);
    // Called at the end of each pass, stage by stage: what a stage gathered during the pass goes
    // out together once every record of the pass has been evaluated whole (the mails, the alerts).
    SubscriptionId onPassEnd(AnnouncementStage stage, std::function<void()> handler);
    void unsubscribe(SubscriptionId id);

    // A change, from the system-log line on.
    void publish(const Announcement &announcement);
    // What the gate lets go after the change: from the notifier on.
    void publishFromNotifier(const Announcement &announcement, NotificationChannels channels,
                             AnnouncementOccasion occasion);
    // The end of a pass: a datagram's record, a time-out sweep, what the gate let go in one tick.
    void endPass();

private:
    void pass(AnnouncementPassage &passage, AnnouncementStage from);

    struct Entry {
        SubscriptionId id;
        Subscriber subscriber;
    };
    struct PassEndEntry {
        SubscriptionId id;
        std::function<void()> handler;
    };
    static constexpr size_t StageCount = size_t(AnnouncementStage::Later) + 1;
    std::array<std::vector<Entry>, StageCount> m_stages;
    std::array<std::vector<PassEndEntry>, StageCount> m_passEnds;
    SubscriptionId m_nextId = 1;
};

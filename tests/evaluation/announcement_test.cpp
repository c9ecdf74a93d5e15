#include "evaluatorrig.h"

#include "evaluation/announcementpoint.h"

#include <gtest/gtest.h>

#include <vector>

using namespace evaltest;

namespace {

constexpr qint64 Start = 100000;

struct KindCase {
    int previous;
    int next;
    AnnouncementKind kind;
};

TEST(AnnouncementKinds, FollowTheStateReached) {
    const KindCase cases[] = {
        // A return to normal (PING 0, temperature 3) is a recovery from any known state...
        {1, 0, AnnouncementKind::Recovery},
        {2, 0, AnnouncementKind::Recovery},
        {4, 3, AnnouncementKind::Recovery},
        {5, 3, AnnouncementKind::Recovery},
        {6, 0, AnnouncementKind::Recovery},
        {7, 3, AnnouncementKind::Recovery},
        {8, 0, AnnouncementKind::Recovery},
        {8, 3, AnnouncementKind::Recovery},
        // ...but only noted when it is the first report after an undetermined state.
        {9, 0, AnnouncementKind::Noted},
        {9, 3, AnnouncementKind::Noted},
        {0, 1, AnnouncementKind::Caution},
        {9, 1, AnnouncementKind::Caution},
        {3, 4, AnnouncementKind::Caution},
        {8, 4, AnnouncementKind::Caution},
        {0, 2, AnnouncementKind::Alarm},
        {1, 2, AnnouncementKind::Alarm},
        {4, 5, AnnouncementKind::Alarm},
        {9, 5, AnnouncementKind::Alarm},
        {0, 8, AnnouncementKind::TimeOut},
        {7, 8, AnnouncementKind::TimeOut},
        {9, 8, AnnouncementKind::TimeOut},
        // Power and undetermined states are only noted.
        {7, 6, AnnouncementKind::Noted},
        {6, 7, AnnouncementKind::Noted},
        {9, 7, AnnouncementKind::Noted},
        {0, 9, AnnouncementKind::Noted},
        {8, 9, AnnouncementKind::Noted},
    };
    for (const KindCase &c : cases)
        EXPECT_EQ(announcementKind(c.previous, c.next), c.kind) << c.previous << " -> " << c.next;
}

TEST(AnnouncementPoint, CallsSubscribersInTheOrderTheySubscribed) {
    AnnouncementPoint point;
    std::vector<int> calls;
    for (int i = 0; i < 3; ++i)
        point.subscribe([&calls, i](const Announcement &) { calls.push_back(i); });
    point.publish(Announcement{});
    point.publish(Announcement{});
    EXPECT_EQ(calls, (std::vector<int>{0, 1, 2, 0, 1, 2}));
}

// What a subscriber added after the evaluator's own three saw at each announcement.
struct Seen {
    Announcement announcement;
    QString newestLogLine;
    std::vector<int> sounds;
    QStringList mailBody;
};

struct Expected {
    int outlet;
    int previous;
    int next;
    AnnouncementKind kind;
};

// The late subscriber hears every change with its values, after the log line was written, the
// sound asked for and the mail line collected.
TEST(AnnouncementPoint, ALateSubscriberHearsEveryChangeAfterLogSoundAndMail) {
    EvaluatorRig rig;
    rig.settings.timeoutMinutes = 10;
    rig.evaluator.setMonitoring(true);
    // Sound and mail for every kind.
    registerDevice(rig.tables, 5, "11111111", "11110000 11110000");
    std::vector<Seen> seen;
    rig.evaluator.announcements().subscribe([&](const Announcement &a) {
        seen.push_back({a, rig.log.lines().value(0), rig.sounds, rig.evaluator.mailBody(a.row)});
    });

    std::vector<Expected> expected;
    std::vector<QDateTime> times;
    const auto expect = [&](int outlet, int previous, int next, AnnouncementKind kind) {
        expected.push_back({outlet, previous, next, kind});
        times.push_back(rig.clock.now());
    };

    // The first report after registration: undetermined to normal is only noted.
    receptionPass(rig.evaluator, rig.tables, 5, Start);
    for (int o = 1; o <= 8; ++o)
        expect(o, 9, 0, AnnouncementKind::Noted);

    rig.clock.advanceSeconds(5);
    Reception bad;
    bad.pingJudge[0] = 2;  // outlet 1 abnormal
    bad.noResponse[1] = 2; // outlet 2 caution
    receptionPass(rig.evaluator, rig.tables, 5, rig.clock.secondsSinceBoot(), bad);
    expect(1, 0, 2, AnnouncementKind::Alarm);
    expect(2, 0, 1, AnnouncementKind::Caution);

    // Silent: outlet 1 by the sweep, the others by the rebuild that follows it, which
    // evaluates their icons afresh (from undetermined).
    rig.clock.advanceSeconds(601);
    rig.evaluator.Timer4Timer();
    expect(1, 2, 8, AnnouncementKind::TimeOut);
    for (int o = 2; o <= 8; ++o)
        expect(o, 9, 8, AnnouncementKind::TimeOut);

    rig.clock.advanceSeconds(5);
    receptionPass(rig.evaluator, rig.tables, 5, rig.clock.secondsSinceBoot());
    for (int o = 1; o <= 8; ++o)
        expect(o, 8, 0, AnnouncementKind::Recovery);

    ASSERT_EQ(seen.size(), expected.size());
    std::vector<int> soundsSoFar;
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        const Announcement &a = seen[i].announcement;
        const Expected &e = expected[i];
        EXPECT_EQ(a.row, 5);
        EXPECT_EQ(a.outlet, e.outlet);
        EXPECT_EQ(a.previous, e.previous);
        EXPECT_EQ(a.next, e.next);
        EXPECT_EQ(a.kind, e.kind);
        EXPECT_EQ(a.when, times[i]);
        EXPECT_EQ(a.previousText, rig.evaluator.IconStateText(e.previous, 5));
        EXPECT_EQ(a.nextText, rig.evaluator.IconStateText(e.next, 5));

        EXPECT_EQ(seen[i].newestLogLine,
                  SystemLog::formatLine(200, "ID005 Outlet" + QString::number(e.outlet) + ' ' + a.nextText, a.when));
        if (e.kind != AnnouncementKind::Noted) {
            const SoundKind sound = e.kind == AnnouncementKind::Caution ? SoundKind::Caution
                                    : e.kind == AnnouncementKind::Alarm ? SoundKind::Alarm
                                    : e.kind == AnnouncementKind::Recovery ? SoundKind::Recovery
                                                                           : SoundKind::TimeOut;
            soundsSoFar.push_back(int(sound));
            ASSERT_FALSE(seen[i].mailBody.isEmpty());
            EXPECT_TRUE(seen[i].mailBody.last().startsWith(QString::number(e.outlet) + ": " + a.nextText))
                << seen[i].mailBody.last().toStdString();
        } else {
            EXPECT_TRUE(seen[i].mailBody.isEmpty());
        }
        EXPECT_EQ(seen[i].sounds, soundsSoFar);
    }
}

} // namespace

namespace {

// The chain keeps its stages in their stated order whatever order the subscribers came in; the
// gate's narrowing is what the notifier gets; what the gate lets go later starts at the notifier,
// and a subscriber of changes only does not hear it.
TEST(AnnouncementChain, StagesRunInTheirOrderWhateverTheOrderOfSubscription) {
    AnnouncementPoint point;
    std::vector<QString> calls;
    const auto record = [&calls](const char *name) {
        return [&calls, name](AnnouncementPassage &passage) {
            calls.push_back(QString::fromLatin1(name) + QLatin1Char(passage.channels.sound ? 'S' : '-') +
                            QLatin1Char(passage.channels.mail ? 'M' : '-'));
        };
    };
    point.subscribe([&calls](const Announcement &) { calls.push_back(QStringLiteral("change")); });
    point.subscribe(AnnouncementStage::Later, record("later"));
    point.subscribe(AnnouncementStage::StatusCache, record("status"));
    point.subscribe(AnnouncementStage::AlertSet, record("alerts"));
    point.subscribe(AnnouncementStage::Notifier, record("notifier"));
    point.subscribe(AnnouncementStage::Gate, [](AnnouncementPassage &passage) { passage.channels.sound = false; });
    point.subscribe(AnnouncementStage::Gate, record("gate"));
    point.subscribe(AnnouncementStage::SystemLog, record("log"));
    int passEnds = 0;
    point.onPassEnd(AnnouncementStage::Later, [&passEnds] { ++passEnds; });

    point.publish(Announcement{});
    EXPECT_EQ(calls,
              (std::vector<QString>{"logSM", "gate-M", "notifier-M", "alerts-M", "status-M", "change", "later-M"}));

    calls.clear();
    point.publishFromNotifier(Announcement{}, {true, false}, AnnouncementOccasion::Released);
    point.endPass();
    EXPECT_EQ(calls, (std::vector<QString>{"notifierS-", "alertsS-", "statusS-", "laterS-"}));
    EXPECT_EQ(passEnds, 1);
}

TEST(AnnouncementChain, AnUnsubscribedConsumerHearsNothingMore) {
    AnnouncementPoint point;
    int kept = 0;
    int gone = 0;
    point.subscribe(AnnouncementStage::AlertSet, [&kept](AnnouncementPassage &) { ++kept; });
    const AnnouncementPoint::SubscriptionId id =
        point.subscribe(AnnouncementStage::AlertSet, [&gone](AnnouncementPassage &) { ++gone; });
    point.publish(Announcement{});
    point.unsubscribe(id);
    point.publish(Announcement{});
    EXPECT_EQ(kept, 2);
    EXPECT_EQ(gone, 1);
}

} // namespace

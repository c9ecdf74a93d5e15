// The status answers follow the chain of announcements: a change announced ends the sharing of
// what was built before it, so the next request shows it.

#include "support/stationrig.h"
#include "web/statuspublisher.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace stationrig;

namespace {

TEST(StatusPublisherChain, AnAnnouncedChangeShowsInTheNextAnswerAtOnce) {
    Rig rig;
    DeviceConfigLines device;
    device.mac = QStringLiteral("02:A7:C4:00:00:01");
    rig.writeRegistry({{1, device}});
    rig.writeSettings({QStringLiteral("LTIME=10")});
    rig.boot();
    ASSERT_TRUE(rig.station->OwlStart());
    const auto sendPing = [&](quint16 verdict) {
        DeviceStatus status = fourOutletStatus(1);
        status.ping.outlets[1].words[PingRecord::Verdict] = verdict;
        return rig.send(DatagramBuilder::notification(status));
    };
    ASSERT_TRUE(sendPing(VerdictNormal));

    StatusPublisher publisher(*rig.station);
    QObject context;
    // The icon state of outlet 2 as the next JSON answer gives it.
    const auto outlet2State = [&] {
        int state = -1;
        bool answered = false;
        publisher.request(StatusPage::Json, &context, [&](const StatusPublisher::Body &body) {
            const QJsonObject root = QJsonDocument::fromJson(body.join()).object();
            state = root[u"devices"][0][u"outlets"][1][u"iconState"].toInt(-1);
            answered = true;
        });
        EXPECT_TRUE(waitUntil([&] { return answered; }));
        return state;
    };
    ASSERT_EQ(outlet2State(), 0);
    ASSERT_TRUE(sendPing(VerdictAbnormal));
    // Well within the time an answer is shared: only the announcement can have ended it.
    EXPECT_EQ(outlet2State(), 2);
    EXPECT_EQ(publisher.serializations(), 2u);
}

} // namespace

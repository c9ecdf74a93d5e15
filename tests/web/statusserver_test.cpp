/*
 * Drives a real StatusServer over loopback TCP against a booted Rig station. GET on /,
 * /api/v1/states and /metrics must show what the station's icon list shows, along with time-outs
 * and the counts of alert deliveries, datagrams, mails and log writes. The fixture registers one
 * device with a quote in its name and starts the server on a port the system picks; tests that
 * need other HttpLimits call startServer again, which replaces the server. Client, answerLength
 * and a raw POSIX socket keep connections open, pipeline requests and read slowly. With them the
 * tests check method and path filtering, size limits, the connection cap, idle and request
 * deadlines, keep-alive, malformed requests and the holding of pipelined answers.
 */
#include "httpclient.h"

#include "evaluation/logfiles.h"
#include "evaluation/mailsend.h"
#include "models/iconlistmodel.h"
#include "reception/receptionhandler.h"
#include "alerting/alertforwarder.h"
#include "support/httpreceiver.h"
#include "support/smtpserverfixture.h"
#include "support/stationrig.h"
#include "web/statusserver.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace stationrig;

namespace {

const QString Mac1 = QStringLiteral("02:A7:C4:00:00:01");
// The quote in the name has to come out escaped in the metrics labels and in the HTML.
const QString AwkwardName = QStringLiteral("ラック\"1\"");

class StatusServerTest : public ::testing::Test {
protected:
    // The fixture never calls OwlStart, so monitoring stays off until a test starts it, which the
    // method test relies on.
    void SetUp() override {
        DeviceConfigLines device;
        device.mac = Mac1;
        device.name = AwkwardName;
        rig.writeRegistry({{1, device}});
        rig.writeSettings({QStringLiteral("LTIME=10")});
        rig.boot();
        startServer(HttpLimits());
    }

    // Port 0 lets the system choose a free port, which is read back afterwards. Assigning the new
    // server to the pointer destroys the one that SetUp started.
    void startServer(const HttpLimits &limits) {
        server = std::make_unique<StatusServer>(*rig.station, limits);
        ASSERT_TRUE(server->start(QHostAddress::LocalHost, 0)) << server->errorString().toStdString();
        port = server->port();
    }

    // Each call checks the status and content type, then parses the body. A body that is not JSON
    // gives an empty object.
    QJsonObject states() {
        const httpclient::Response response = httpclient::get(port, "/api/v1/states");
        EXPECT_EQ(response.status, 200);
        EXPECT_EQ(response.header("Content-Type"), QByteArray("application/json"));
        return QJsonDocument::fromJson(response.body).object();
    }
    QJsonArray outletsOfFirstDevice() {
        return states()[QStringLiteral("devices")].toArray()[0].toObject()[QStringLiteral("outlets")].toArray();
    }
    QString metrics() { return httpclient::get(port, "/metrics").text(); }
    QString page() { return httpclient::get(port, "/").text(); }

    // The image the station's icon list holds for row 1 and this outlet. The answers are compared
    // against it.
    int iconImage(int outlet) {
        IconListModel &icons = rig.station->icons();
        return icons.at(icons.indexOfKey(IconListModel::keyOf(1, outlet))).image;
    }

    // rig is declared before server, so server, which was given *rig.station, is destroyed first.
    Rig rig;
    std::unique_ptr<StatusServer> server;
    quint16 port = 0;
};

// Bytes of the first whole answer at the front of raw (the server always gives a length), or -1
// while it is not whole yet.
qsizetype answerLength(const QByteArray &raw) {
    // The head ends at the first blank line, and the answer's length is the head plus its
    // Content-Length. For example, a blank line at offset 96 with Content-Length 50 gives 96 + 4 +
    // 50 = 150. If the header is missing, its value reads as 0 and the body counts as empty.
    const qsizetype end = raw.indexOf("\r\n\r\n");
    if (end < 0)
        return -1;
    const qsizetype length = end + 4 + httpclient::parse(raw.left(end + 4)).header("Content-Length").toLongLong();
    return raw.size() >= length ? length : -1;
}

// One client connection kept open across requests.
class Client {
public:
    explicit Client(quint16 port) {
        // closed is set from the disconnected signal, so it changes only while waitUntil lets
        // events run.
        QObject::connect(&socket, &QTcpSocket::disconnected, [this] { closed = true; });
        socket.connectToHost(QHostAddress::LocalHost, port);
        // Gives up after 5000 ms and leaves connected false, which the tests assert on.
        connected = waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 5000);
    }
    void send(const QByteArray &bytes) { socket.write(bytes); }
    // The next answer; status 0 when the server closed before one came whole.
    httpclient::Response next() {
        // Reads until a whole answer is buffered or the server has closed.
        waitUntil([&] {
            pending += socket.readAll();
            return closed || answerLength(pending) >= 0;
        });
        // Another read catches bytes that came in together with the close.
        pending += socket.readAll();
        const qsizetype length = answerLength(pending);
        if (length < 0)
            return {};
        httpclient::Response response = httpclient::parse(pending.left(length));
        // Bytes past this answer stay in pending for the next call. This is how pipelined or
        // trailing answers are found.
        pending.remove(0, length);
        return response;
    }
    // True once the server closed the connection within deadlineMs.
    bool closesWithin(int deadlineMs) {
        // Bytes that arrive are kept in pending, so a test can still check afterwards whether
        // anything followed the close.
        return waitUntil([&] {
            pending += socket.readAll();
            return closed;
        }, deadlineMs);
    }

    QTcpSocket socket;
    QByteArray pending;
    bool connected = false;
    bool closed = false;
};

// A station with `devices` registered devices of eight displayed outlets each.
void bootSite(Rig &rig, int devices) {
    QList<std::pair<int, DeviceConfigLines>> rows;
    for (int n = 1; n <= devices; ++n) {
        DeviceConfigLines device;
        device.mac = DatagramBuilder::macText(DatagramBuilder::simulatedMac(quint32(n)));
        device.outletPing = QStringLiteral("8,4");
        device.iconFlags = QStringLiteral("11111111");
        device.monitorKinds = QStringLiteral("01201201");
        // The names come out as 機器001, 機器002 and so on, three digits with leading zeros.
        device.name = QStringLiteral("機器%1").arg(n, 3, 10, QLatin1Char('0'));
        rows.append({n, device});
    }
    rig.writeRegistry(rows);
    rig.boot();
}

QString outletSeries(const char *family, int outlet, const char *kind) {
    // The label set of one outlet of the fixture's device, with its name escaped as \"1\". Callers
    // add the value, for example " 7\n".
    return QStringLiteral("%1{id=\"ID001\",device=\"ラック\\\"1\\\"\",group=\"G001 グループ1\",outlet=\"%2\",kind=\"%3\"}")
        .arg(QLatin1String(family))
        .arg(outlet)
        .arg(QLatin1String(kind));
}

} // namespace

TEST_F(StatusServerTest, ThreePathsShowWhatTheIconListShows) {
    ASSERT_TRUE(rig.station->OwlStart());
    ASSERT_TRUE(rig.send(DatagramBuilder::notification(fourOutletStatus(1))));
    // Checks the icon list first, so the answers below are compared with known images: 7, 0 and 3
    // for outlets 1 to 3.
    ASSERT_EQ(iconImage(1), 7);
    ASSERT_EQ(iconImage(2), 0);
    ASSERT_EQ(iconImage(3), 3);

    const QJsonObject root = states();
    EXPECT_TRUE(root[QStringLiteral("monitoring")].toBool());
    const QJsonObject counters = root[QStringLiteral("counters")].toObject();
    // The OK count of 2 is also what the page shows in its s0 counter cell.
    EXPECT_EQ(counters[QStringLiteral("ok")].toInt(), 2);
    EXPECT_EQ(counters[QStringLiteral("on")].toInt(), 1);
    EXPECT_EQ(root[QStringLiteral("datagramsReceived")].toInt(), 1);
    const QJsonObject device = root[QStringLiteral("devices")].toArray()[0].toObject();
    EXPECT_EQ(device[QStringLiteral("id")].toString(), QStringLiteral("ID001"));
    EXPECT_EQ(device[QStringLiteral("name")].toString(), AwkwardName);
    EXPECT_EQ(device[QStringLiteral("mac")].toString(), Mac1);
    EXPECT_EQ(device[QStringLiteral("group")].toString(), QStringLiteral("G001 グループ1"));
    EXPECT_EQ(device[QStringLiteral("lastNotification")].toString(), QStringLiteral("2024/01/01 12:00:00"));
    const QJsonArray outlets = device[QStringLiteral("outlets")].toArray();
    ASSERT_EQ(outlets.size(), 3); // outlet 4 is not displayed
    const struct {
        int image;
        const char *code, *kind, *text;
    } expected[] = {{7, "01", "power", "電源 ON"}, {0, "10", "ping", "PING 正常"}, {3, "20", "temperature", "温度 正常 (24.5℃)"}};
    for (int i = 0; i < 3; ++i) {
        const QJsonObject o = outlets[i].toObject();
        EXPECT_EQ(o[QStringLiteral("number")].toInt(), i + 1);
        // No outlet names are configured, so the names are Outlet1, Outlet2 and Outlet3.
        EXPECT_EQ(o[QStringLiteral("name")].toString(), QStringLiteral("Outlet%1").arg(i + 1));
        EXPECT_EQ(o[QStringLiteral("iconState")].toInt(), expected[i].image) << i;
        EXPECT_EQ(o[QStringLiteral("stateCode")].toString(), QLatin1String(expected[i].code)) << i;
        EXPECT_EQ(o[QStringLiteral("kind")].toString(), QLatin1String(expected[i].kind)) << i;
        EXPECT_EQ(o[QStringLiteral("stateText")].toString(), QString::fromUtf8(expected[i].text)) << i;
        EXPECT_FALSE(o[QStringLiteral("timeout")].toBool());
    }
    EXPECT_EQ(outlets[2].toObject()[QStringLiteral("temperature")].toDouble(), 24.5);

    const QString text = metrics();
    EXPECT_TRUE(text.contains(outletSeries("zotowl_outlet_state", 1, "power") + QStringLiteral(" 7\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(outletSeries("zotowl_outlet_state", 2, "ping") + QStringLiteral(" 0\n")));
    EXPECT_TRUE(text.contains(outletSeries("zotowl_outlet_state", 3, "temperature") + QStringLiteral(" 3\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("zotowl_temperature_celsius{id=\"ID001\",device=\"ラック\\\"1\\\"\",group=\"G001 グループ1\"} 24.5\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("zotowl_monitoring 1\n")));

    const QString html = page();
    EXPECT_TRUE(html.contains(QStringLiteral("ID001 ラック&quot;1&quot;")));
    EXPECT_TRUE(html.contains(QStringLiteral("<td class=\"state s7\">電源 ON</td>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<td class=\"state s0\">PING 正常</td>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<td class=\"state s3\">温度 正常 (24.5℃)</td>")));
    EXPECT_TRUE(html.contains(QStringLiteral("更新時間 2024/01/01 12:00:00")));
    EXPECT_TRUE(html.contains(QStringLiteral("<td class=\"s0\">2</td>"))); // the OK counter
}

TEST_F(StatusServerTest, TimeOutShowsInAllThree) {
    ASSERT_TRUE(rig.station->OwlStart());
    ASSERT_TRUE(rig.send(DatagramBuilder::notification(fourOutletStatus(1))));
    // Advances 601 seconds and then runs the sweep. The sweep is what marks the outlets as timed
    // out.
    rig.clock.advanceSeconds(10 * 60 + 1);
    rig.station->Timer4Timer();
    ASSERT_EQ(iconImage(1), 8);

    for (const QJsonValue &value : outletsOfFirstDevice()) {
        const QJsonObject o = value.toObject();
        EXPECT_TRUE(o[QStringLiteral("timeout")].toBool());
        EXPECT_EQ(o[QStringLiteral("iconState")].toInt(), 8);
        EXPECT_EQ(o[QStringLiteral("stateText")].toString(), QStringLiteral("TimeOut"));
        // The state code ends in the time-out image, 8.
        EXPECT_TRUE(o[QStringLiteral("stateCode")].toString().endsWith(QLatin1Char('8')));
    }
    const QString text = metrics();
    EXPECT_TRUE(text.contains(outletSeries("zotowl_outlet_timeout", 1, "power") + QStringLiteral(" 1\n")));
    EXPECT_TRUE(text.contains(outletSeries("zotowl_outlet_state", 2, "ping") + QStringLiteral(" 8\n")));
    // The notification was sent at the starting time, so last-seen equals the 601 seconds the
    // clock was moved on.
    EXPECT_TRUE(text.contains(QStringLiteral("zotowl_device_last_seen_seconds{id=\"ID001\",device=\"ラック\\\"1\\\"\",group=\"G001 グループ1\"} 601\n")));
    // One TimeOut cell for each of the three displayed outlets.
    EXPECT_EQ(page().count(QStringLiteral("<td class=\"state s8\">TimeOut</td>")), 3);
}

TEST_F(StatusServerTest, AlertDeliveriesAndTheirQueueAreCounted) {
    ASSERT_TRUE(rig.station->OwlStart());
    HttpReceiver receiver;
    // The receiver answers the first request with a server error and resets the second. That makes
    // two failed webhook attempts before one succeeds.
    receiver.plan({ReceiverAnswer::ServerError, ReceiverAnswer::Reset});
    AlertTargets targets;
    targets.webhookUrls = {receiver.url()};
    targets.station = QStringLiteral("owl-1");
    AlertForwarder forwarder(*rig.station, targets,
                             {std::chrono::milliseconds(2000), std::chrono::milliseconds(100), std::chrono::milliseconds(200)});
    // Until a forwarder is attached, the metrics have no delivery figures to show.
    server->setAlertForwarder(&forwarder);
    EXPECT_TRUE(metrics().contains(QStringLiteral("zotowl_alert_queue_length 0\n")));

    DeviceStatus status = fourOutletStatus(1);
    // Turning outlet 2's ping abnormal raises an alert, which poll() hands to the delivery queue.
    status.ping.outlets[1].words[PingRecord::Verdict] = VerdictAbnormal;
    ASSERT_TRUE(rig.send(DatagramBuilder::notification(status)));
    forwarder.poll();
    ASSERT_TRUE(waitUntil([&] { return forwarder.delivery().queueLength() == 0; }));
    server->publisher().dropFinishedBodies(); // not the body of the first request's snapshot
    const QString text = metrics();
    for (const char *line : {"zotowl_alert_deliveries_total{target=\"webhook\",result=\"ok\"} 1\n",
                             "zotowl_alert_deliveries_total{target=\"webhook\",result=\"failed\"} 2\n",
                             "zotowl_alert_deliveries_total{target=\"alertmanager\",result=\"ok\"} 0\n",
                             "zotowl_alert_queue_length 0\n"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << line;

    // A receiver that is down leaves the delivery waiting in the queue.
    receiver.close();
    // The verdict returns to normal, which raises a second alert while the receiver is closed.
    status.ping.outlets[1].words[PingRecord::Verdict] = VerdictNormal;
    ASSERT_TRUE(rig.send(DatagramBuilder::notification(status)));
    forwarder.poll();
    // More than two failed attempts means at least one was tried against the closed receiver, so
    // the alert is still waiting.
    ASSERT_TRUE(waitUntil([&] { return forwarder.delivery().attempts(AlertDelivery::WebhookTarget, false) > 2; }));
    server->publisher().dropFinishedBodies();
    EXPECT_TRUE(metrics().contains(QStringLiteral("zotowl_alert_queue_length 1\n")));
    // Detached before the local forwarder is destroyed at the end of the test, while the fixture's
    // server lives on.
    server->setAlertForwarder(nullptr);
}

TEST_F(StatusServerTest, DroppedDatagramsAndMailsAreCounted) {
    ASSERT_TRUE(rig.station->OwlStart());
    // A datagram with a wrong vendor prefix counts as received and dropped. The good one counts
    // only as received, giving totals of 2 and 1.
    ASSERT_TRUE(rig.send({DatagramBuilder::brokenNotification(fourOutletStatus(1), DatagramBuilder::Fault::WrongVendorPrefix),
                          DatagramBuilder::notification(fourOutletStatus(1))}));

    SmtpServerFixture smtp;
    ASSERT_TRUE(smtp.isRunning()) << smtp.error().toStdString();
    Settings &s = rig.station->settings();
    s.mailFrom = QStringLiteral("station@example.jp");
    s.mailTo = QStringLiteral("ops@example.jp");
    // The mail goes to the local SMTP fixture on its own port.
    s.mailServer = QStringLiteral("127.0.0.1");
    s.mailPort = smtp.port();
    MailSend &mail = rig.station->mailSend();
    ASSERT_NE(mail.send(s, {QStringLiteral("test")}), 0u);
    // Mail is sent in the background, so the test waits up to 20 seconds for the count.
    ASSERT_TRUE(waitUntil([&] { return mail.mailsSent() == 1; }, 20000));
    // A closed port makes the second send fail, which increments the failed count.
    s.mailPort = SmtpServerFixture::closedPort();
    ASSERT_NE(mail.send(s, {QStringLiteral("test")}), 0u);
    ASSERT_TRUE(waitUntil([&] { return mail.mailsFailed() == 1; }, 20000));

    const QString text = metrics();
    for (const char *line : {"zotowl_datagrams_received_total 2\n", "zotowl_datagrams_dropped_total 1\n",
                             "zotowl_mails_sent_total 1\n", "zotowl_mails_failed_total 1\n"})
        EXPECT_TRUE(text.contains(QLatin1String(line))) << line << text.toStdString();
}

// The log files' outage shows in /metrics while it lasts and in the totals after it: a folder
// that takes nothing keeps the lines, and a single file that alone refuses has its line given up.
TEST(StatusServer, LogWriteOutagesShowInTheMetrics) {
    Rig rig;
    const QString logs = rig.path(QStringLiteral("logs"));
    ASSERT_TRUE(QDir().mkpath(logs));
    // The log folder must be set before writeSettings and boot() so the station writes there.
    rig.logFolder = logs;
    rig.writeSettings();
    DeviceConfigLines device;
    device.mac = DatagramBuilder::macText(DatagramBuilder::simulatedMac(1));
    device.logFlags = QStringLiteral("11000000"); // a CSV file each for outlets 1 and 2
    rig.writeRegistry({{1, device}});
    Station &station = rig.boot();
    // server is declared after rig, so it is destroyed first.
    StatusServer server(station);
    ASSERT_TRUE(server.start(QHostAddress::LocalHost, 0));
    ASSERT_TRUE(station.OwlStart());
    const QByteArray datagram = DatagramBuilder::notification(fourOutletStatus(1));
    ASSERT_TRUE(rig.send(datagram));

    struct Figures {
        QByteArray failing, queued, dropped, outages;
    };
    const auto scrape = [&] {
        // A fresh build, not one shared from a scrape a moment ago.
        server.publisher().dropFinishedBodies();
        // The value lambda finds "\n<name> " and returns the rest of that line. For example,
        // "\nzotowl_log_lines_queued 6\n" gives "6", and a name that is absent gives "missing". It
        // only fits samples without labels.
        const QByteArray text = httpclient::get(server.port(), "/metrics").body;
        const auto value = [&text](const QByteArray &name) {
            const qsizetype at = text.indexOf("\n" + name + ' ');
            return at < 0 ? QByteArray("missing") : text.mid(at + name.size() + 2, text.indexOf('\n', at + 1) - at - name.size() - 2);
        };
        // The family must be declared even while its value is 0.
        for (const char *family : {"zotowl_log_write_failing gauge", "zotowl_log_lines_queued gauge",
                                   "zotowl_log_lines_dropped_total counter", "zotowl_log_write_outages_total counter"})
            EXPECT_TRUE(text.contains(QByteArray("# TYPE ") + family + '\n')) << family;
        return Figures{value("zotowl_log_write_failing"), value("zotowl_log_lines_queued"),
                       value("zotowl_log_lines_dropped_total"), value("zotowl_log_write_outages_total")};
    };
    const auto expectFigures = [](const Figures &got, const Figures &expected) {
        EXPECT_EQ(got.failing, expected.failing);
        EXPECT_EQ(got.queued, expected.queued);
        EXPECT_EQ(got.dropped, expected.dropped);
        EXPECT_EQ(got.outages, expected.outages);
    };
    {
        SCOPED_TRACE("writing works");
        expectFigures(scrape(), {"0", "0", "0", "0"});
    }

    // A plain file where the folder was: nothing can be created under it.
    ASSERT_TRUE(QDir(logs).removeRecursively());
    // An empty file now stands at the folder's path.
    QFile blocker(logs);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(rig.send(datagram));
    // The expected backlog is read from the station rather than fixed, because the exact number of
    // lines a datagram writes is not asserted here.
    const int queued = station.logFiles().queuedLines();
    // Three datagrams with at least two CSV lines each is at least 6.
    ASSERT_GE(queued, 6); // two CSV lines a datagram at least
    {
        SCOPED_TRACE("folder is a plain file");
        // Writing is failing, the backlog is queued, nothing is dropped yet, and one outage has
        // begun.
        expectFigures(scrape(), {"1", QByteArray::number(queued), "0", "1"});
    }

    ASSERT_TRUE(QFile::remove(logs));
    ASSERT_TRUE(QDir().mkpath(logs));
    // The backlog is retried once the folder exists again.
    station.logFiles().retryBacklog();
    {
        SCOPED_TRACE("folder repaired");
        // failing and queued go back to 0, but the outage total keeps its 1.
        expectFigures(scrape(), {"0", "0", "0", "1"});
    }

    // A folder where outlet 1's file should be: that file alone refuses, so its line is given up
    // once outlet 2's line gets through.
    const QString outletOneFile = logs + QStringLiteral("/d00101240101.csv");
    // A directory now stands at the file's path, so only that file can no longer be written.
    ASSERT_TRUE(QFile::remove(outletOneFile) && QDir().mkdir(outletOneFile));
    ASSERT_TRUE(rig.send(datagram));
    station.logFiles().retryBacklog();
    {
        SCOPED_TRACE("one file refuses");
        // Outlet 1's line is given up, which makes dropped 1, and the refusal counts as a second
        // outage.
        expectFigures(scrape(), {"0", "0", "1", "2"});
    }
}

TEST_F(StatusServerTest, OnlyGetOnTheThreePathsIsAnswered) {
    const struct {
        const char *request;
        int status;
    } cases[] = {
        {"POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", 405},
        {"PUT /api/v1/states HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}", 405},
        {"DELETE /metrics HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 405},
        {"GET /api/v1/states/1 HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 404},
        {"GET /index.html HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 404},
        {"GET /../etc/passwd HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 404},
        {"GET /metrics?x=1 HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 200},
    };
    for (const auto &c : cases) {
        const httpclient::Response response = httpclient::exchange(port, c.request);
        EXPECT_EQ(response.status, c.status) << c.request;
        if (c.status == 405) {
            EXPECT_EQ(response.header("Allow"), QByteArray("GET")) << c.request;
        }
    }
    // Nothing of the station changed.
    EXPECT_FALSE(rig.station->monitoring());
}

TEST_F(StatusServerTest, OversizedRequestIsRefusedAndTheServerGoesOn) {
    const QByteArray megabyte(1024 * 1024, 'a');
    // A 1 MiB body.
    const httpclient::Response body = httpclient::exchange(
        port, "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 1048576\r\n\r\n" + megabyte);
    EXPECT_EQ(body.status, 413);
    // A 1 MiB header line, refused the same way.
    const httpclient::Response header =
        httpclient::exchange(port, "GET / HTTP/1.1\r\nHost: x\r\nX-Fill: " + megabyte + "\r\n\r\n");
    EXPECT_EQ(header.status, 413);
    // Both refused connections must be closed, and the server must still answer afterwards.
    EXPECT_TRUE(waitUntil([&] { return server->openConnections() == 0; }));
    EXPECT_EQ(httpclient::get(port, "/metrics").status, 200);
}

TEST_F(StatusServerTest, IdleConnectionsAreBoundedAndTimedOut) {
    HttpLimits limits;
    limits.maxConnections = 8;
    limits.idleTimeoutMs = 5000;
    startServer(limits);

    std::vector<std::unique_ptr<QTcpSocket>> idle;
    // 200 connections that never send anything, against a limit of 8.
    for (int i = 0; i < 200; ++i) {
        idle.push_back(std::make_unique<QTcpSocket>());
        idle.back()->connectToHost(QHostAddress::LocalHost, port);
    }
    const auto closedCount = [&] {
        int closed = 0;
        for (const auto &socket : idle)
            closed += socket->state() == QAbstractSocket::UnconnectedState;
        return closed;
    };
    // Those beyond the limit are turned away at once, long before the idle time-out.
    ASSERT_TRUE(waitUntil([&] { return closedCount() >= 192; }, 4500)) << closedCount();
    EXPECT_EQ(server->openConnections(), limits.maxConnections);
    const httpclient::Response refused = httpclient::get(port, "/");
    // With the limit reached, a new client gets 503 or is closed without an answer, which reads as
    // status 0.
    EXPECT_TRUE(refused.status == 503 || refused.status == 0) << refused.status;

    // The silent ones are closed after the idle time-out, and the server answers again.
    ASSERT_TRUE(waitUntil([&] { return closedCount() == 200; }, 10000)) << closedCount();
    EXPECT_TRUE(waitUntil([&] { return server->openConnections() == 0; }));
    EXPECT_EQ(httpclient::get(port, "/").status, 200);
}

// A client that pipelines a hundred requests and reads nothing makes the server hold one answer
// for it, not a hundred; once it reads, every answer arrives whole and in the order asked.
TEST(StatusServer, PipelinedRequestsOfAClientThatDoesNotReadHoldOneAnswer) {
    Rig rig;
    // 300 devices of eight outlets make each answer far larger than the socket buffers.
    bootSite(rig, 300);
    StatusServer server(*rig.station);
    ASSERT_TRUE(server.start(QHostAddress::LocalHost, 0));
    const quint16 port = server.port();
    const int metricsSize = int(httpclient::get(port, "/metrics").body.size());
    const int statesSize = int(httpclient::get(port, "/api/v1/states").body.size());
    // The answers must be far larger than what the system's socket buffers take in, or the test
    // would not see where they pile up.
    ASSERT_GT(metricsSize, 256 * 1024);

    // A plain socket with a small receive buffer, so no library reads on our behalf.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    // A 4096-byte receive buffer keeps the kernel from taking in much of what the server writes.
    const int receiveBuffer = 4096;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
    // Every tenth asks for the JSON, so the order of the answers shows.
    QByteArray requests;
    // Requests 9, 19, …, 99 ask for the JSON, ten of the hundred.
    const auto isStates = [](int i) { return i % 10 == 9; };
    for (int i = 0; i < 100; ++i)
        requests += QByteArray("GET ") + (isStates(i) ? "/api/v1/states" : "/metrics") + " HTTP/1.1\r\nHost: x\r\n\r\n";
    // All hundred requests go out in one write, and the test reads nothing until later.
    ASSERT_EQ(::send(fd, requests.constData(), size_t(requests.size()), 0), requests.size());

    // The server writes until the system takes no more, then holds what is left of one answer.
    const qint64 bound = 2 * std::max(metricsSize, statesSize) + 64 * 1024;
    ASSERT_TRUE(waitUntil([&] { return server.heldBytes() > 0; }));
    qint64 mostHeld = 0;
    QElapsedTimer watched;
    watched.start();
    // The held size is sampled for 1.5 seconds and the largest value is kept.
    waitUntil([&] {
        mostHeld = std::max(mostHeld, server.heldBytes());
        return watched.elapsed() > 1500;
    });
    EXPECT_LT(mostHeld, bound);
    EXPECT_GT(server.heldBytes(), 0); // still stuck: nothing was read

    QByteArray received;
    int answers = 0;
    bool inOrder = true;
    QByteArray firstMetrics;
    waitUntil([&] {
        char chunk[65536];
        ssize_t got;
        // Non-blocking reads drain what has arrived. A read that finds nothing yet returns -1, so
        // the loop keeps waiting.
        while ((got = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT)) > 0)
            received.append(chunk, got);
        // Whole answers are parsed one at a time and removed from the front. The answer's position
        // tells which kind it must be.
        for (qsizetype length; (length = answerLength(received)) >= 0; received.remove(0, length)) {
            const httpclient::Response response = httpclient::parse(received.left(length));
            const bool states = isStates(answers);
            inOrder = inOrder && response.status == 200 &&
                      response.header("Content-Type").startsWith(states ? "application/json" : "text/plain");
            if (states) {
                inOrder = inOrder && QJsonDocument::fromJson(response.body)
                                             .object()[QStringLiteral("devices")].toArray().size() == 300;
            } else {
                // Each metrics body must equal the first one, because the station does not change
                // while the answers go out.
                if (firstMetrics.isEmpty())
                    firstMetrics = response.body;
                inOrder = inOrder && response.body == firstMetrics;
            }
            ++answers;
        }
        // The loop stops once all 100 answers are in, or when recv returns 0 because the server
        // closed.
        return answers == 100 || got == 0;
    }, 30000);
    ::close(fd);
    EXPECT_EQ(answers, 100);
    EXPECT_TRUE(inOrder);
    // No bytes of an extra or partial answer may be left.
    EXPECT_TRUE(received.isEmpty());
    EXPECT_TRUE(firstMetrics.endsWith("zotowl_monitoring 0\n"));
}

// A client that sends its head a byte at a time is answered 408 and closed once the request's
// deadline passes, although it keeps sending; another client is served meanwhile.
TEST_F(StatusServerTest, ASlowHeadIsCutOffAtTheDeadlineWhileOthersAreServed) {
    HttpLimits limits;
    // A request deadline of 500 ms.
    limits.requestTimeoutMs = 500;
    startServer(limits);

    Client slow(port);
    ASSERT_TRUE(slow.connected);
    // Sixty bytes at 100 ms each take six seconds: far longer than the deadline.
    const QByteArray head = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: " + QByteArray(60, 'a');
    int sent = 0;
    httpclient::Response other;
    QElapsedTimer clock;
    clock.start();
    // One byte per step, until the whole head is sent or the server closes.
    for (; sent < head.size() && !slow.closed; ++sent) {
        slow.send(head.mid(sent, 1));
        if (sent == 2)
            other = httpclient::get(port, "/");
        waitUntil([&] {
            slow.pending += slow.socket.readAll();
            // Step n waits until 100·(n+1) ms after the start, which paces the bytes at 100 ms
            // each.
            return slow.closed || clock.elapsed() >= 100 * (sent + 1);
        });
    }
    EXPECT_EQ(other.status, 200);
    // The 408 was collected in pending during the sending loop, or arrives now.
    const httpclient::Response cutOff = slow.next();
    EXPECT_EQ(cutOff.status, 408);
    EXPECT_TRUE(slow.closesWithin(5000));
    EXPECT_LT(sent, head.size()) << "closed only after the client stopped sending";
}

// Connection: close and HTTP/1.0 without keep-alive end the connection right after the answer;
// HTTP/1.1 and HTTP/1.0 with keep-alive answer a second request on the same connection.
TEST_F(StatusServerTest, ConnectionIsKeptOrClosedAsTheClientAsks) {
    HttpLimits limits;
    limits.idleTimeoutMs = 30000; // a close comes from the request, not from idling
    startServer(limits);
    const struct {
        const char *request;
        bool kept;
    } cases[] = {
        {"GET /metrics HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", false},
        {"GET /metrics HTTP/1.1\r\nHost: x\r\nConnection: Keep-Alive, Close\r\n\r\n", false},
        {"GET /metrics HTTP/1.0\r\n\r\n", false},
        {"GET /metrics HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", true},
        {"GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n", true},
    };
    // Each case gets a new connection, so a close in one case cannot affect the next.
    for (const auto &c : cases) {
        Client client(port);
        ASSERT_TRUE(client.connected);
        client.send(c.request);
        const httpclient::Response first = client.next();
        EXPECT_EQ(first.status, 200) << c.request;
        if (!c.kept) {
            EXPECT_EQ(first.header("Connection").toLower(), QByteArray("close")) << c.request;
            EXPECT_TRUE(client.closesWithin(5000)) << c.request;
            continue;
        }
        // An answer on a kept connection carries no Connection header.
        EXPECT_TRUE(first.header("Connection").isEmpty()) << c.request;
        client.send(c.request);
        const httpclient::Response second = client.next();
        EXPECT_EQ(second.status, 200) << c.request;
        // The station does not change between the two requests, so both bodies must be equal.
        EXPECT_EQ(second.body, first.body) << c.request;
        EXPECT_FALSE(client.closed) << c.request;
    }
}

// A request the server cannot read is answered 400 and its connection closed.
TEST_F(StatusServerTest, MalformedRequestsAreAnswered400AndClosed) {
    HttpLimits limits;
    limits.idleTimeoutMs = 30000;
    startServer(limits);
    const QByteArray cases[] = {
        "GET /\r\nHost: x\r\n\r\n",                     // two tokens
        "GET / HTTP/9.9\r\nHost: x\r\n\r\n",            // unknown version
        "GET / HTTP/1.1\r\nHost x\r\n\r\n",             // header line without a colon
        QByteArray("GET /a\x01" "b HTTP/1.1\r\nHost: x\r\n\r\n"), // control character in the target
    };
    for (const QByteArray &request : cases) {
        Client client(port);
        ASSERT_TRUE(client.connected);
        // A good request right behind the bad one must not be answered.
        client.send(request + "GET / HTTP/1.1\r\nHost: x\r\n\r\n");
        const httpclient::Response answer = client.next();
        EXPECT_EQ(answer.status, 400) << request.toStdString();
        EXPECT_EQ(answer.header("Connection"), QByteArray("close")) << request.toStdString();
        EXPECT_TRUE(client.closesWithin(5000)) << request.toStdString();
        // Nothing may follow the 400 before the close.
        EXPECT_TRUE(client.pending.isEmpty()) << request.toStdString();
    }
    // The server goes on serving new clients.
    EXPECT_EQ(httpclient::get(port, "/").status, 200);
}

TEST(StatusServer, PortInUseIsReportedWithTheReason) {
    Rig rig;
    rig.boot();
    QTcpServer holder;
    // Holds a free port so the server's start on it must fail.
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
    StatusServer server(*rig.station);
    EXPECT_FALSE(server.start(QHostAddress::LocalHost, holder.serverPort()));
    EXPECT_FALSE(server.errorString().isEmpty());
    EXPECT_FALSE(server.isListening());
    // After a failed start the reported port is 0, not the port that was asked for.
    EXPECT_EQ(server.port(), 0);
}

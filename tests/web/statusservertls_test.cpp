/*
 * Drives a StatusServer on a loopback port with real TLS clients: Qt sockets through tlsclient,
 * and the system's openssl s_client run as a separate process. The fixture makes one set of
 * certificates and one bcrypt hash for the whole suite and boots a fresh Rig for each test.
 * start() writes web.yml, loads it, hands the result to a new StatusServer and records the port
 * the system chose. Tests then compare status codes, headers, the server's counters (authFailures,
 * openConnections, heldBytes) and the system log's failure lines with what each configuration asks
 * for.
 */
#include "tlsclient.h"
#include "tlsfixture.h"

#include "evaluation/systemlog.h"
#include "support/stationrig.h"
#include "web/statuspages.h"
#include "web/statusserver.h"
#include "web/webconfigwatcher.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

#include <memory>
#include <vector>

using namespace stationrig;
using tlsfixture::basic;
using tlsfixture::writeFile;

namespace {

// The server certificate and key the fixture makes, named relative to web.yml. Tests append more
// lines to this block, so it has to end with a newline and keep the two-space indent of
// tls_server_config.
const QByteArray TlsLines = "tls_server_config:\n  cert_file: server.crt\n  key_file: server.key\n";

class StatusServerTls : public ::testing::Test {
protected:
    // Runs once for every test in the suite, so all tests share the certificate folder and the
    // hash. Each start() overwrites the same web.yml in that folder.
    static void SetUpTestSuite() {
        certificates = new tlsfixture::Certificates;
        // Cost 10 is the lowest cost the loader accepts; the cheap-bcrypt case in the
        // configuration tests shows cost 4 being refused.
        hash = tlsfixture::bcrypt("s3cret", 10);
    }
    static void TearDownTestSuite() { delete certificates; }

    void SetUp() override {
        // If openssl could not make the certificates, each test stops here with openssl's stderr
        // rather than failing later with an unclear TLS error.
        ASSERT_TRUE(certificates->made) << certificates->error.toStdString();
        rig.writeSettings({});
        rig.boot();
    }

    QString configPath() const { return certificates->path(QStringLiteral("web.yml")); }

    // A server with the web configuration `text`; false when it does not read.
    bool start(const QByteArray &text, const HttpLimits &limits = HttpLimits(),
               const AuthPolicy &policy = AuthPolicy()) {
        // The server is built and given the configuration even when loading reported a problem,
        // but start() is then skipped. EXPECT rather than ASSERT lets the caller's ASSERT_TRUE
        // report the failure.
        writeFile(configPath(), text);
        const WebConfigLoad load = loadWebConfig(configPath());
        EXPECT_TRUE(load.problem.isEmpty()) << load.problem.toStdString();
        // Assigning replaces any server left by an earlier call in the same test, as the
        // client-certificate test does once per case.
        server = std::make_unique<StatusServer>(*rig.station, limits, policy);
        server->setWebConfig(load.config);
        if (!load.problem.isEmpty() || !server->start(QHostAddress::LocalHost, 0))
            return false;
        // Port 0 let the system pick a free port; every later request in the test uses the one
        // read back here.
        port = server->port();
        return true;
    }

    // With no name the client only trusts the CA and shows no certificate. With a name such as
    // "scraper" it also presents scraper.crt and scraper.key from the certificate folder.
    QSslConfiguration client(const char *name = nullptr) const {
        if (!name)
            return tlsclient::trusting(certificates->path(QStringLiteral("ca.crt")));
        return tlsclient::trusting(certificates->path(QStringLiteral("ca.crt")),
                                   certificates->path(QLatin1String(name) + QStringLiteral(".crt")),
                                   certificates->path(QLatin1String(name) + QStringLiteral(".key")));
    }

    // Tests count these lines before and after a request to see whether that request was logged as
    // a failure.
    QStringList failureLines() const {
        return rig.station->systemLog().lines().filter(QStringLiteral("HTTPの認証失敗"));
    }

    // Suite-wide, created in SetUpTestSuite and deleted in TearDownTestSuite; every test reads it
    // through the pointer.
    static inline tlsfixture::Certificates *certificates = nullptr;
    static inline QByteArray hash;
    Rig rig;
    std::unique_ptr<StatusServer> server;
    quint16 port = 0;
};

// `openssl s_client` offering only TLS 1.1: whether its handshake finished.
bool tls11HandshakeFinishes(quint16 port) {
    QProcess openssl;
    // Closing stdin right away lets s_client end once the handshake is over. The waitUntil result
    // is ignored, so a process that hangs just yields whatever it printed within 10 s.
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("s_client"), QStringLiteral("-connect"), QStringLiteral("127.0.0.1:%1").arg(port),
                   QStringLiteral("-tls1_1"), QStringLiteral("-cipher"), QStringLiteral("DEFAULT@SECLEVEL=0")});
    openssl.closeWriteChannel();
    waitUntil([&] { return openssl.state() == QProcess::NotRunning; }, 10000);
    // A refused handshake agrees on no ECDHE cipher, so the absence of this text counts as
    // refusal.
    return openssl.readAllStandardOutput().contains("Cipher is ECDHE");
}

} // namespace

TEST_F(StatusServerTls, BasicAuthenticationOverTls) {
    AuthPolicy policy;
    // 100 attempts keeps the lockout out of reach across the four cases below.
    policy.attempts = 100;
    policy.logIntervalMs = 0; // every failure told, to see each case's line
    ASSERT_TRUE(start(TlsLines + "basic_auth_users:\n  prometheus: " + hash + "\n", HttpLimits(), policy));
    const struct {
        const char *name;
        QByteArray authorization;
        int status;
        QString logged; // the failure line's reason; empty: no line
    } cases[] = {
        {"no credentials", {}, 401, {}},
        {"wrong user", basic("nobody", "s3cret"), 401, QStringLiteral("127.0.0.1 (ユーザー nobody)")},
        {"wrong password", basic("prometheus", "secret"), 401, QStringLiteral("127.0.0.1 (ユーザー prometheus)")},
        {"right password", basic("prometheus", "s3cret"), 200, {}},
    };
    for (const auto &c : cases) {
        // The count is taken before each request because the log keeps every earlier case's lines.
        const int linesBefore = int(failureLines().size());
        const tlsclient::Result result = tlsclient::exchange(port, client(), tlsclient::getWith(c.authorization));
        EXPECT_TRUE(result.encrypted) << c.name << result.error.toStdString();
        EXPECT_EQ(result.response.status, c.status) << c.name;
        EXPECT_EQ(result.response.header("X-Content-Type-Options"), QByteArray("nosniff")) << c.name;
        // Only 401 answers carry the Basic challenge with its realm and charset.
        if (c.status == 401) {
            EXPECT_EQ(result.response.header("WWW-Authenticate"),
                      QByteArray("Basic realm=\"ZOT-OWL\", charset=\"UTF-8\""));
        }
        const QStringList lines = failureLines();
        if (c.logged.isEmpty()) {
            EXPECT_EQ(lines.size(), linesBefore) << c.name;
        } else {
            ASSERT_EQ(lines.size(), linesBefore + 1) << c.name;
            // On the third case the log has two lines and the newest reason must be in first(), so
            // the log keeps its newest line first.
            EXPECT_TRUE(lines.first().contains(c.logged)) << c.name << lines.first().toStdString();
            EXPECT_TRUE(lines.first().contains(QStringLiteral("960"))) << lines.first().toStdString();
        }
    }
    const tlsclient::Result metrics =
        tlsclient::exchange(port, client(), tlsclient::getWith(basic("prometheus", "s3cret")));
    // Two failures were counted, wrong user and wrong password; a request with no credentials is
    // answered 401 but neither logged nor counted.
    EXPECT_TRUE(metrics.response.text().contains(QStringLiteral("\nzotowl_http_auth_failures_total 2\n")))
        << metrics.response.text().right(300).toStdString();
    // Plain HTTP on the TLS port gets no answer.
    EXPECT_EQ(httpclient::get(port, "/metrics").status, 0);
}

TEST_F(StatusServerTls, ClientCertificatesAreRequiredAndCheckedAsSet) {
    const QByteArray verifyScraper = "  client_auth_type: RequireAndVerifyClientCert\n  client_ca_file: ca.crt\n"
                                     "  client_allowed_sans: [scraper.example]\n";
    // "intruder" is signed by the CA but names intruder.example. "stranger" is self-signed. Only
    // "scraper" names scraper.example.
    const struct {
        const char *name;
        QByteArray lines;
        const char *certificate; // none: no client certificate
        bool served;
    } cases[] = {
        {"none asked", "", nullptr, true},
        {"required, none shown", "  client_auth_type: RequireAndVerifyClientCert\n  client_ca_file: ca.crt\n", nullptr,
         false},
        {"required, not from the CA", "  client_auth_type: RequireAndVerifyClientCert\n  client_ca_file: ca.crt\n",
         "stranger", false},
        {"required and from the CA", "  client_auth_type: RequireAndVerifyClientCert\n  client_ca_file: ca.crt\n",
         "intruder", true},
        {"allowed name", verifyScraper, "scraper", true},
        {"name not allowed", verifyScraper, "intruder", false},
        {"any required, none shown", "  client_auth_type: RequireAnyClientCert\n", nullptr, false},
        {"any required, stranger", "  client_auth_type: RequireAnyClientCert\n", "stranger", true},
        {"checked if given, none", "  client_auth_type: VerifyClientCertIfGiven\n  client_ca_file: ca.crt\n", nullptr,
         true},
        {"checked if given, stranger", "  client_auth_type: VerifyClientCertIfGiven\n  client_ca_file: ca.crt\n",
         "stranger", false},
    };
    for (const auto &c : cases) {
        AuthPolicy policy;
        policy.logIntervalMs = 0;
        // Each case starts a new server with its own configuration, so authFailures starts from
        // zero each time.
        ASSERT_TRUE(start(TlsLines + c.lines, HttpLimits(), policy)) << c.name;
        const tlsclient::Result result = tlsclient::exchange(port, client(c.certificate), tlsclient::getWith({}));
        // A refusal happens during the handshake, so no HTTP answer arrives and the status stays
        // 0.
        EXPECT_EQ(result.response.status, c.served ? 200 : 0) << c.name << " " << result.error.toStdString();
        // A refusal is counted and told.
        const int told = c.served ? 0 : 1;
        // The failure line may arrive after the client has already seen the connection fail, hence
        // the wait.
        EXPECT_TRUE(waitUntil([&] { return int(failureLines().size()) == told; }, 2000))
            << c.name << " " << failureLines().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(server->authFailures(), quint64(told)) << c.name;
        // Clears the shared log so the next case's absolute count `told` starts from zero.
        rig.station->systemLog().model().setStringList({});
    }
}

TEST_F(StatusServerTls, OldProtocolVersionsAreRefused) {
    ASSERT_TRUE(start(TlsLines));
    // The refused TLS 1.1 handshake should produce exactly one failure line, and a TLS 1.2 client
    // must still be served afterwards.
    EXPECT_FALSE(tls11HandshakeFinishes(port));
    EXPECT_TRUE(waitUntil([&] { return failureLines().size() == 1; }, 2000));
    EXPECT_EQ(tlsclient::exchange(port, client(), tlsclient::getWith({})).response.status, 200);
}

// A client that opens the connection and never starts (or finishes) its handshake holds one of
// the connections until the idle time runs out, then the server takes others again.
TEST_F(StatusServerTls, AHandshakeThatNeverFinishesIsCutOffAtTheIdleTime) {
    HttpLimits limits;
    // Two connections and 800 ms of idle time: the two silent sockets below fill the limit and
    // then time out well within the 5 s wait.
    limits.maxConnections = 2;
    limits.idleTimeoutMs = 800;
    ASSERT_TRUE(start(TlsLines, limits));
    std::vector<std::unique_ptr<QTcpSocket>> silent;
    for (int i = 0; i < 2; ++i) {
        silent.push_back(std::make_unique<QTcpSocket>());
        // A plain TCP connection that never sends a ClientHello, so its handshake never starts.
        silent.back()->connectToHost(QHostAddress::LocalHost, port);
    }
    ASSERT_TRUE(waitUntil([&] { return server->openConnections() == 2; }, 2000));
    // With both slots held, the third client gets no answer.
    EXPECT_EQ(tlsclient::exchange(port, client(), tlsclient::getWith({})).response.status, 0);
    EXPECT_TRUE(waitUntil(
        [&] {
            return silent[0]->state() == QAbstractSocket::UnconnectedState &&
                   silent[1]->state() == QAbstractSocket::UnconnectedState;
        },
        5000));
    // Once the idle time has closed the silent sockets, the server serves again.
    EXPECT_EQ(tlsclient::exchange(port, client(), tlsclient::getWith({})).response.status, 200);
}

// A client that pipelines requests over TLS and reads nothing makes the server hold about one
// answer, not every answer encrypted.
TEST(StatusServerTlsSite, PipelinedRequestsOfAClientThatDoesNotReadHoldOneAnswer) {
    tlsfixture::Certificates certificates;
    ASSERT_TRUE(certificates.made) << certificates.error.toStdString();
    writeFile(certificates.path(QStringLiteral("web.yml")), TlsLines);
    const WebConfigLoad load = loadWebConfig(certificates.path(QStringLiteral("web.yml")));
    ASSERT_TRUE(load.problem.isEmpty()) << load.problem.toStdString();
    Rig rig;
    QList<std::pair<int, DeviceConfigLines>> rows;
    // 300 devices make the /metrics body larger than 256 KiB, which the assertion after the first
    // exchange requires.
    for (int n = 1; n <= 300; ++n) {
        DeviceConfigLines device;
        device.mac = DatagramBuilder::macText(DatagramBuilder::simulatedMac(quint32(n)));
        device.outletPing = QStringLiteral("8,4");
        device.iconFlags = QStringLiteral("11111111");
        device.monitorKinds = QStringLiteral("01201201");
        device.name = QStringLiteral("機器%1").arg(n, 3, 10, QLatin1Char('0'));
        rows.append({n, device});
    }
    rig.writeRegistry(rows);
    rig.boot();
    StatusServer server(*rig.station);
    server.setWebConfig(load.config);
    ASSERT_TRUE(server.start(QHostAddress::LocalHost, 0));
    const QSslConfiguration ssl = tlsclient::trusting(certificates.path(QStringLiteral("ca.crt")));
    const tlsclient::Result first = tlsclient::exchange(server.port(), ssl, tlsclient::getWith({}));
    const qint64 metricsSize = first.response.body.size();
    ASSERT_GT(metricsSize, 256 * 1024);

    // openssl s_client writing what it receives into a pipe nobody reads: once the pipe and the
    // socket buffers are full it reads nothing more.
    QByteArray requests;
    // 100 pipelined requests would be about 100 full metrics answers if the server encrypted
    // everything ahead of time.
    for (int i = 0; i < 100; ++i)
        requests += "GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n";
    ASSERT_TRUE(writeFile(certificates.path(QStringLiteral("requests")), requests));
    QProcess client;
    QProcess reader; // takes the client's output and never reads it
    // sleep never reads its stdin, so s_client's output blocks once the pipe buffer is full.
    client.setStandardOutputProcess(&reader);
    client.setStandardInputFile(certificates.path(QStringLiteral("requests")));
    reader.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    // -ign_eof keeps s_client connected after it reaches the end of the request file, so the
    // connection stays open while blocked.
    client.start(QStringLiteral("openssl"),
                 {QStringLiteral("s_client"), QStringLiteral("-quiet"), QStringLiteral("-ign_eof"),
                  QStringLiteral("-connect"), QStringLiteral("127.0.0.1:%1").arg(server.port()),
                  QStringLiteral("-CAfile"), certificates.path(QStringLiteral("ca.crt"))});
    // Sampling starts only once the server holds unsent bytes, which shows the client has stopped
    // reading.
    ASSERT_TRUE(waitUntil([&] { return server.heldBytes() > 0; }, 10000));
    qint64 mostHeld = 0;
    QElapsedTimer watched;
    watched.start();
    // Keeps the largest heldBytes value seen over 1.5 s of event-loop time.
    waitUntil([&] {
        mostHeld = std::max(mostHeld, server.heldBytes());
        return watched.elapsed() > 1500;
    });
    // With a 300 KiB body the limit is 664 KiB, far below the roughly 30 MB that 100 encrypted
    // answers would take.
    EXPECT_LT(mostHeld, 2 * metricsSize + 64 * 1024);
    EXPECT_GT(server.heldBytes(), 0); // still stuck: the client reads nothing
    // Both processes are killed before the QProcess objects go out of scope.
    for (QProcess *process : {&client, &reader}) {
        process->kill();
        process->waitForFinished(5000);
    }
}

TEST_F(StatusServerTls, ASecondRightAnswerNeedsNoNewCheckAndTheLockoutHolds) {
    AuthPolicy policy;
    // Three attempts and a 1000 ms lockout: the three wrong guesses get 401, the right password
    // arriving during the lockout gets 429, and after 1100 ms it gets 200.
    policy.attempts = 3;
    policy.lockoutMs = 1000;
    ASSERT_TRUE(start(TlsLines + "basic_auth_users:\n  prometheus: " + hash + "\n", HttpLimits(), policy));
    const QByteArray wrong = basic("prometheus", "guess");
    const QByteArray right = basic("prometheus", "s3cret");
    const struct {
        QByteArray authorization;
        int waitMs;
        int status;
    } steps[] = {{wrong, 0, 401}, {wrong, 0, 401}, {wrong, 0, 401}, {right, 0, 429}, {right, 1100, 200}};
    for (const auto &step : steps) {
        if (step.waitMs)
            QTest::qWait(step.waitMs);
        EXPECT_EQ(tlsclient::exchange(port, client(), tlsclient::getWith(step.authorization)).response.status,
                  step.status);
    }
    // Four failures from one address, told once within the minute.
    EXPECT_EQ(server->authFailures(), 4u);
    EXPECT_EQ(failureLines().size(), 1);
}

// The file changed while the server runs: the new users count for new requests, a connection
// already open goes on, and a broken change keeps the last good configuration.
TEST_F(StatusServerTls, AChangedFileTakesEffectWithoutDroppingConnections) {
    ASSERT_TRUE(start(TlsLines + "basic_auth_users:\n  alice: " + hash + "\n"));
    // Starts from the configuration already loaded, so only later edits to the file emit changed
    // or broken.
    WebConfigWatcher watcher(configPath(), loadWebConfig(configPath()).config, 50);
    // Each good reload goes straight into the running server.
    QObject::connect(&watcher, &WebConfigWatcher::changed, server.get(), &StatusServer::setWebConfig);
    QSignalSpy changed(&watcher, &WebConfigWatcher::changed);
    QSignalSpy broken(&watcher, &WebConfigWatcher::broken);

    // Opened before the file changes, to show that an existing connection survives a reload.
    QSslSocket kept;
    kept.setSslConfiguration(client());
    kept.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
    ASSERT_TRUE(waitUntil([&] { return kept.isEncrypted(); }, 5000));
    // Sends on the same connection with no Connection: close and reads until one complete answer
    // has been parsed; raw starts empty on each call.
    const auto askOnKept = [&](const QByteArray &authorization) {
        kept.write("GET /metrics HTTP/1.1\r\nHost: x\r\nAuthorization: " + authorization + "\r\n\r\n");
        QByteArray raw;
        waitUntil(
            [&] {
                raw += kept.readAll();
                return httpclient::parse(raw).status != 0 && httpclient::parse(raw).complete;
            },
            5000);
        return httpclient::parse(raw).status;
    };
    EXPECT_EQ(askOnKept(basic("alice", "s3cret")), 200);

    writeFile(configPath(), TlsLines + "basic_auth_users:\n  bob: " + hash + "\n");
    ASSERT_TRUE(waitUntil([&] { return changed.size() == 1; }, 3000));
    // alice is gone after the reload, so a new connection gets 401 with the same password that was
    // accepted before.
    EXPECT_EQ(tlsclient::exchange(port, client(), tlsclient::getWith(basic("alice", "s3cret"))).response.status, 401);
    EXPECT_EQ(tlsclient::exchange(port, client(), tlsclient::getWith(basic("bob", "s3cret"))).response.status, 200);
    EXPECT_EQ(kept.state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(askOnKept(basic("bob", "s3cret")), 200);

    // An unclosed bracket makes the file fail to parse, so the watcher should emit broken rather
    // than changed.
    writeFile(configPath(), TlsLines + "basic_auth_users:\n  bob: [\n");
    ASSERT_TRUE(waitUntil([&] { return broken.size() == 1; }, 3000));
    EXPECT_TRUE(broken.at(0).at(0).toString().contains(QStringLiteral("行目")))
        << broken.at(0).at(0).toString().toStdString();
    // Waiting longer checks that the watcher does not report the same broken file again.
    QTest::qWait(200);
    EXPECT_EQ(broken.size(), 1); // told once
    EXPECT_EQ(changed.size(), 1);
    // bob still works, so the server kept the last good configuration.
    EXPECT_EQ(tlsclient::exchange(port, client(), tlsclient::getWith(basic("bob", "s3cret"))).response.status, 200);
}

// Without any web configuration every answer carries the security headers, and the status page
// keeps to its own content security policy; a configuration's headers replace or join them.
TEST_F(StatusServerTls, SecurityHeadersOnEveryAnswer) {
    // No web configuration: plain HTTP with the default headers.
    server = std::make_unique<StatusServer>(*rig.station);
    ASSERT_TRUE(server->start(QHostAddress::LocalHost, 0));
    const QByteArray policy = statuspages::contentSecurityPolicy();
    // Includes a path with no page, so error answers carry the headers too.
    for (const QByteArray path : {"/", "/metrics", "/api/v1/states", "/nowhere"}) {
        const httpclient::Response response = httpclient::get(server->port(), path);
        EXPECT_EQ(response.header("X-Content-Type-Options"), QByteArray("nosniff")) << path.constData();
        EXPECT_EQ(response.header("X-Frame-Options"), QByteArray("deny")) << path.constData();
        EXPECT_EQ(response.header("Content-Security-Policy"), policy) << path.constData();
        if (path == "/metrics" || path == "/api/v1/states") {
            EXPECT_EQ(response.header("Cache-Control"), QByteArray("no-store")) << path.constData();
        }
    }
    // The page's one style element is the one the policy allows; it has no script.
    const QString page = httpclient::get(server->port(), "/").text();
    // The 7 skips the characters of "<style>" itself, so the slice is only the style's contents.
    const qsizetype open = page.indexOf(QStringLiteral("<style>")) + 7;
    const QString style = page.mid(open, page.indexOf(QStringLiteral("</style>")) - open);
    // The policy allows a style by the base64 SHA-256 of its exact text, so any change to the
    // page's style must change the policy too.
    const QByteArray styleHash = QCryptographicHash::hash(style.toUtf8(), QCryptographicHash::Sha256).toBase64();
    EXPECT_TRUE(policy.contains("style-src 'sha256-" + styleHash + "'")) << policy.constData();
    EXPECT_TRUE(policy.startsWith("default-src 'none'"));
    EXPECT_EQ(page.count(QStringLiteral("<style")), 1);
    EXPECT_FALSE(page.contains(QStringLiteral("<script")));

    writeFile(configPath(), "http_server_config:\n  headers:\n    X-Frame-Options: sameorigin\n"
                            "    Strict-Transport-Security: max-age=60\n");
    // Headers only, no TLS section, so the server keeps answering plain HTTP.
    server->setWebConfig(loadWebConfig(configPath()).config);
    const httpclient::Response configured = httpclient::get(server->port(), "/");
    EXPECT_EQ(configured.header("X-Frame-Options"), QByteArray("sameorigin"));
    // The configured value replaces the default instead of adding a second header line.
    EXPECT_EQ(configured.head.count("X-Frame-Options"), 1);
    EXPECT_EQ(configured.header("Strict-Transport-Security"), QByteArray("max-age=60"));
    EXPECT_EQ(configured.header("X-Content-Type-Options"), QByteArray("nosniff"));
}

/*
 * Checks how the station shell starts, refuses or stops the HTTP status server from the settings
 * file, the command line and a web configuration file. Each test calls boot, which writes an
 * [HTTP] section into the rig's settings, builds a new StationShell on the rig's base path and
 * clock, and starts the status server. The test then checks whether a server object exists,
 * whether the port answers, and what the system log holds. Loops over cases reset the shell after
 * each one, because the next boot reuses the same port.
 */
#include "httpclient.h"
#include "tlsclient.h"
#include "tlsfixture.h"

#include "alerting/alertforwarder.h"
#include "evaluation/systemlog.h"
#include "shell/stationshell.h"
#include "support/stationrig.h"
#include "web/statusserver.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

using namespace stationrig;

namespace {

// Listening on port 0 makes the system assign a free port. The probe closes when it leaves scope,
// so the tests can hand that number to the server.
quint16 freeTcpPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// True when a connection to the port is refused (nothing listens there).
bool nothingListens(quint16 port) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    // Polls until the socket has left the lookup and connecting states, with a limit of 5000.
    waitUntil(
        [&] {
            return socket.state() != QAbstractSocket::ConnectingState &&
                   socket.state() != QAbstractSocket::HostLookupState;
        },
        5000);
    // A refused connection ends in an unconnected state, so anything other than connected counts
    // as nothing listening.
    return socket.state() != QAbstractSocket::ConnectedState;
}

class StatusServerShell : public ::testing::Test {
protected:
    // The [HTTP] header is always prepended to the given lines. Empty commandLine and
    // webConfigFile strings are how the tests ask for no override.
    void boot(const QStringList &httpLines, const QString &commandLine = QString(),
              const QString &webConfigFile = QString()) {
        rig.writeSettings({}, QStringList{QStringLiteral("[HTTP]")} + httpLines);
        shell = std::make_unique<StationShell>(BasePath(rig.base()), &rig.clock);
        shell->startStatusServer(commandLine, webConfigFile);
    }
    // Joins the log into one string so tests can search it with contains.
    QString systemLog() const { return shell->station().systemLog().lines().join(QLatin1Char('\n')); }

    Rig rig;
    std::unique_ptr<StationShell> shell;
};

} // namespace

// The start line names the address and port. Exit1Click must drop the server object and free the
// port.
TEST_F(StatusServerShell, EnabledSettingsStartTheServerUntilTheEnd) {
    const quint16 port = freeTcpPort();
    boot({QStringLiteral("ENABLE=1"), QStringLiteral("ADDRESS=127.0.0.1"), QStringLiteral("PORT=%1").arg(port)});
    ASSERT_NE(shell->statusServer(), nullptr);
    EXPECT_EQ(httpclient::get(port, "/").status, 200);
    EXPECT_TRUE(systemLog().contains(QStringLiteral("HTTPサーバ開始 127.0.0.1:%1").arg(port)));

    shell->Exit1Click();
    EXPECT_EQ(shell->statusServer(), nullptr);
    EXPECT_TRUE(nothingListens(port));
}

TEST_F(StatusServerShell, DisabledOrBrokenSettingsLeaveThePortClosed) {
    const quint16 port = freeTcpPort();
    // A valid port with ENABLE=0 must log nothing. A bad ENABLE value or a non-numeric PORT logs
    // the rejected value in parentheses.
    const struct {
        QString enable;
        QString port;
        QString logged; // empty: nothing is written
    } cases[] = {
        {QStringLiteral("ENABLE=0"), QString::number(port), QString()},
        {QStringLiteral("ENABLE=yes"), QString::number(port),
         QStringLiteral("HTTP.ENABLE の値が正しくありません (yes)")},
        {QStringLiteral("ENABLE=1"), QStringLiteral("80a"), QStringLiteral("HTTP.PORT の値が正しくありません (80a)")},
    };
    for (const auto &c : cases) {
        boot({c.enable, QStringLiteral("PORT=") + c.port});
        EXPECT_EQ(shell->statusServer(), nullptr) << c.enable.toStdString();
        EXPECT_TRUE(nothingListens(port)) << c.enable.toStdString();
        if (c.logged.isEmpty())
            EXPECT_FALSE(systemLog().contains(QStringLiteral("HTTP"))) << systemLog().toStdString();
        else
            EXPECT_TRUE(systemLog().contains(c.logged)) << systemLog().toStdString();
        shell.reset();
    }
}

// Alerts link back to the status page while the server runs, and to nothing while it is off.
TEST_F(StatusServerShell, AlertsLinkToTheStatusPageOnlyWhileTheServerRuns) {
    const quint16 port = freeTcpPort();
    // The [ALERT] section gives the shell an alert forwarder to build. Only its statusPage is
    // read, and nothing is sent.
    const QStringList alert{QStringLiteral("[ALERT]"), QStringLiteral("WEBHOOK_URLS=http://127.0.0.1:9/hook")};
    const struct {
        QStringList http;
        QString page;
    } cases[] = {
        {{QStringLiteral("ENABLE=1"), QStringLiteral("PORT=%1").arg(port)},
         QStringLiteral("http://127.0.0.1:%1/").arg(port)},
        {{QStringLiteral("ENABLE=1"), QStringLiteral("PORT=%1").arg(port),
          QStringLiteral("EXTERNAL_URL=https://owl.example.jp/status")},
         QStringLiteral("https://owl.example.jp/status")},
        {{QStringLiteral("ENABLE=0"), QStringLiteral("EXTERNAL_URL=https://owl.example.jp/status")}, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.http.join(u' ').toStdString());
        boot(c.http + alert);
        ASSERT_NE(shell->alertForwarder(), nullptr);
        EXPECT_EQ(shell->alertForwarder()->statusPage(), c.page);
        // Started again after the settings changed: the link stays.
        shell->startAlerting();
        EXPECT_EQ(shell->alertForwarder()->statusPage(), c.page);
        shell.reset();
    }
}

TEST_F(StatusServerShell, CommandLineOverridesTheSettings) {
    const quint16 port = freeTcpPort();
    // The command-line address starts the server even though the settings say ENABLE=0 and PORT=1.
    // port() reports the command-line port.
    boot({QStringLiteral("ENABLE=0"), QStringLiteral("PORT=1")}, QStringLiteral("127.0.0.1:%1").arg(port));
    ASSERT_NE(shell->statusServer(), nullptr);
    EXPECT_EQ(shell->statusServer()->port(), port);
    EXPECT_EQ(httpclient::get(port, "/metrics").status, 200);
}

TEST_F(StatusServerShell, PortInUseIsLoggedWithTheReasonAndTheStationGoesOn) {
    // holder keeps the port busy, so the server's listen fails. The failure must be logged with
    // its address and port, and OwlStart must still succeed.
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
    boot({QStringLiteral("ENABLE=1"), QStringLiteral("PORT=%1").arg(holder.serverPort())});
    EXPECT_EQ(shell->statusServer(), nullptr);
    const QString log = systemLog();
    EXPECT_TRUE(log.contains(QStringLiteral("(0910)"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("HTTPサーバを開始できません (127.0.0.1:%1): ").arg(holder.serverPort())))
        << log.toStdString();
    EXPECT_TRUE(shell->station().OwlStart());
}

// The web configuration named by [HTTP] WEB_CONFIG (beside the base) or --web.config.file: the
// server starts with TLS and a password; a broken file keeps it off with the line named.
TEST_F(StatusServerShell, WebConfigurationFileFromTheSettingsOrTheCommandLine) {
    tlsfixture::Certificates certificates;
    ASSERT_TRUE(certificates.made) << certificates.error.toStdString();
    const QByteArray good =
        "tls_server_config:\n  cert_file: " + certificates.path(QStringLiteral("server.crt")).toUtf8() +
        "\n  key_file: " + certificates.path(QStringLiteral("server.key")).toUtf8() +
        "\nbasic_auth_users:\n  prometheus: " + tlsfixture::bcrypt("s3cret", 10) + "\n";
    // Relative WEB_CONFIG names resolve in the folder that holds the base, as the expected log
    // paths show.
    const QString folder = QFileInfo(rig.base()).absolutePath();
    ASSERT_TRUE(tlsfixture::writeFile(folder + QStringLiteral("/web.yml"), good));
    ASSERT_TRUE(tlsfixture::writeFile(folder + QStringLiteral("/broken.yml"), good + "basic_auth_user: {}\n"));
    const QSslConfiguration client = tlsclient::trusting(certificates.path(QStringLiteral("ca.crt")));
    const quint16 port = freeTcpPort();
    const QStringList enabled{QStringLiteral("ENABLE=1"), QStringLiteral("PORT=%1").arg(port)};
    // In the command-line case, the settings name broken.yml, but the command-line web.yml wins
    // and the server starts with TLS.
    const struct {
        const char *name;
        QStringList http;
        QString commandLineFile;
        bool started;
        QString logged;
    } cases[] = {
        {"from the settings",
         enabled + QStringList{QStringLiteral("WEB_CONFIG=web.yml")},
         {},
         true,
         QStringLiteral("HTTPサーバ開始 127.0.0.1:%1 (TLS)").arg(port)},
        {"from the command line", enabled + QStringList{QStringLiteral("WEB_CONFIG=broken.yml")},
         folder + QStringLiteral("/web.yml"), true, QStringLiteral("HTTPサーバ開始 127.0.0.1:%1 (TLS)").arg(port)},
        {"broken",
         enabled + QStringList{QStringLiteral("WEB_CONFIG=broken.yml")},
         {},
         false,
         QStringLiteral("HTTPサーバは起動しません: %1/broken.yml 6行目: the file に知らない項目 \"basic_auth_user\"")
             .arg(folder)},
        {"missing",
         enabled + QStringList{QStringLiteral("WEB_CONFIG=absent.yml")},
         {},
         false,
         QStringLiteral("HTTPサーバは起動しません: %1/absent.yml: 読めません").arg(folder)},
    };
    for (const auto &c : cases) {
        boot(c.http, QString(), c.commandLineFile);
        EXPECT_EQ(shell->statusServer() != nullptr, c.started) << c.name;
        EXPECT_TRUE(systemLog().contains(c.logged)) << c.name << systemLog().toStdString();
        if (c.started) {
            // Basic credentials for prometheus must get 200. A request without credentials must
            // get 401.
            EXPECT_EQ(tlsclient::exchange(port, client, tlsclient::getWith(tlsfixture::basic("prometheus", "s3cret")))
                          .response.status,
                      200)
                << c.name;
            EXPECT_EQ(tlsclient::exchange(port, client, tlsclient::getWith({})).response.status, 401) << c.name;
        } else {
            // A rejected or unreadable file leaves the port closed, and the station still starts.
            EXPECT_TRUE(nothingListens(port)) << c.name;
            EXPECT_TRUE(shell->station().OwlStart()) << c.name;
        }
        shell.reset();
    }
}

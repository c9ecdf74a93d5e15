/*
 * Tests httpEndpoint(), which turns the HTTP settings strings and an optional command-line
 * address:port into the server's endpoint. The endpoint says whether the server is on, its address
 * and port, the external URL alerts link to, and the lockout policy for failed logins. Each table
 * row starts from a default Settings, so empty strings exercise the defaults. Every row that
 * expects a problem also expects a non-empty message, and the message is checked for a fixed
 * Japanese phrase or the name of the faulty key.
 */
#include "data/settings.h"
#include "web/httpconfig.h"

#include <QSysInfo>

#include <gtest/gtest.h>

TEST(HttpConfig, SettingsAndCommandLine) {
    const struct {
        const char *name;
        QString enable, address, port, commandLine;
        bool enabled;
        QString expectAddress;
        quint16 expectPort;
        bool problem;
    } cases[] = {
        {"no section", {}, {}, {}, {}, false, {}, 0, false},
        {"off", QStringLiteral("0"), {}, {}, {}, false, {}, 0, false},
        {"on with defaults", QStringLiteral("1"), {}, {}, {}, true, QStringLiteral("127.0.0.1"), 8080, false},
        {"any non-zero is on", QStringLiteral("2"), QStringLiteral("::1"), QStringLiteral("9100"), {}, true,
         QStringLiteral("::1"), 9100, false},
        {"localhost", QStringLiteral("1"), QStringLiteral("localhost"), {}, {}, true, QStringLiteral("127.0.0.1"), 8080,
         false},
        {"enable not a number", QStringLiteral("yes"), {}, {}, {}, false, {}, 0, true},
        {"address not an address", QStringLiteral("1"), QStringLiteral("my-host"), {}, {}, false, {}, 0, true},
        {"port of letters", QStringLiteral("1"), {}, QStringLiteral("http"), {}, false, {}, 0, true},
        {"port zero", QStringLiteral("1"), {}, QStringLiteral("0"), {}, false, {}, 0, true},
        {"port too big", QStringLiteral("1"), {}, QStringLiteral("65536"), {}, false, {}, 0, true},
        {"broken values while off", QStringLiteral("0"), QStringLiteral("x"), QStringLiteral("y"), {}, false, {}, 0,
         false},
        {"command line overrides and turns on", QStringLiteral("0"), QStringLiteral("10.0.0.1"),
         QStringLiteral("80"), QStringLiteral("127.0.0.1:18080"), true, QStringLiteral("127.0.0.1"), 18080, false},
        {"command line IPv6", {}, {}, {}, QStringLiteral("[::1]:9000"), true, QStringLiteral("::1"), 9000, false},
        {"command line without port", QStringLiteral("1"), {}, {}, QStringLiteral("127.0.0.1"), false, {}, 0, true},
        {"command line bad port", QStringLiteral("1"), {}, {}, QStringLiteral("127.0.0.1:x"), false, {}, 0, true},
    };
    // Rows show these rules. Any non-zero enable turns the server on, and the default is loopback
    // on port 8080. "localhost" becomes the IPv4 loopback. A port must be numeric and between 1
    // and 65535. Broken values are ignored while the server is off. A command-line address
    // overrides the settings and turns the server on even with enable 0, and IPv6 is written there
    // in brackets. A command line without a port, or with a non-numeric one, is a problem.
    for (const auto &c : cases) {
        Settings settings;
        settings.httpEnable = c.enable;
        settings.httpAddress = c.address;
        settings.httpPort = c.port;
        // An empty command line means none was given, so the settings alone decide.
        const HttpEndpoint endpoint = httpEndpoint(settings, c.commandLine);
        EXPECT_EQ(endpoint.enabled, c.enabled) << c.name;
        EXPECT_EQ(!endpoint.problem.isEmpty(), c.problem) << c.name;
        if (c.problem) {
            EXPECT_TRUE(endpoint.problem.contains(QStringLiteral("正しくありません"))) << c.name;
        }
        // Address and port are compared only for enabled rows, since an endpoint that stays off
        // has no meaningful values.
        if (c.enabled) {
            EXPECT_EQ(endpoint.address, QHostAddress(c.expectAddress)) << c.name;
            EXPECT_EQ(endpoint.port, c.expectPort) << c.name;
        }
    }
}

// What alerts link back to: the status page as EXTERNAL_URL gives it, or as the server's own
// address names it; nothing while the server is off.
TEST(HttpConfig, ExternalUrlGivenOrBuiltFromTheAddress) {
    const struct {
        const char *name;
        QString enable, address, port, externalUrl, commandLine;
        QString expected;
        bool problem;
    } cases[] = {
        {"server off", QStringLiteral("0"), {}, {}, QStringLiteral("https://owl.example.jp/"), {}, {}, false},
        {"default", QStringLiteral("1"), {}, {}, {}, {}, QStringLiteral("http://127.0.0.1:8080/"), false},
        {"address and port",
         QStringLiteral("1"),
         QStringLiteral("192.168.0.5"),
         QStringLiteral("9100"),
         {},
         {},
         QStringLiteral("http://192.168.0.5:9100/"),
         false},
        {"IPv6",
         QStringLiteral("1"),
         QStringLiteral("::1"),
         QStringLiteral("9100"),
         {},
         {},
         QStringLiteral("http://[::1]:9100/"),
         false},
        {"every address: the host's name",
         QStringLiteral("1"),
         QStringLiteral("0.0.0.0"),
         {},
         {},
         {},
         QStringLiteral("http://%1:8080/").arg(QSysInfo::machineHostName()),
         false},
        {"command line",
         {},
         {},
         {},
         {},
         QStringLiteral("127.0.0.1:18080"),
         QStringLiteral("http://127.0.0.1:18080/"),
         false},
        {"given, behind a proxy",
         QStringLiteral("1"),
         {},
         {},
         QStringLiteral("https://owl.example.jp/status"),
         {},
         QStringLiteral("https://owl.example.jp/status"),
         false},
        {"given with a fragment",
         QStringLiteral("1"),
         {},
         {},
         QStringLiteral("https://owl.example.jp/#top"),
         {},
         QStringLiteral("https://owl.example.jp/"),
         false},
        {"given, with the command line",
         {},
         {},
         {},
         QStringLiteral("https://owl.example.jp/"),
         QStringLiteral("127.0.0.1:18080"),
         QStringLiteral("https://owl.example.jp/"),
         false},
        {"not a URL", QStringLiteral("1"), {}, {}, QStringLiteral("owl.example.jp"), {}, {}, true},
        {"not http", QStringLiteral("1"), {}, {}, QStringLiteral("ftp://owl.example.jp/"), {}, {}, true},
    };
    // Rows show these rules. When the server is off there is no URL, even if one is given. The
    // default builds http with the address, port 8080 and a trailing slash, and IPv6 gets
    // brackets. The any-address is replaced by the machine's host name. A given URL wins over the
    // command line, keeps its path and loses its fragment. A value without a scheme, or with a
    // non-http one, is a problem naming HTTP.EXTERNAL_URL.
    for (const auto &c : cases) {
        Settings settings;
        settings.httpEnable = c.enable;
        settings.httpAddress = c.address;
        settings.httpPort = c.port;
        settings.httpExternalUrl = c.externalUrl;
        const HttpEndpoint endpoint = httpEndpoint(settings, c.commandLine);
        EXPECT_EQ(endpoint.externalUrl, c.expected) << c.name;
        EXPECT_EQ(!endpoint.problem.isEmpty(), c.problem) << c.name;
        // A bad external URL is not skipped: it also leaves the server off.
        if (c.problem) {
            EXPECT_TRUE(endpoint.problem.contains(QStringLiteral("HTTP.EXTERNAL_URL"))) << c.name;
            EXPECT_FALSE(endpoint.enabled) << c.name;
        }
    }
}

TEST(HttpConfig, LockoutOfFailingAddresses) {
    const struct {
        const char *name;
        QString attempts, lockout;
        int expectAttempts, expectMs;
        QString problem; // the key named; empty: none
    } cases[] = {
        {"defaults", {}, {}, 5, 60000, {}},
        {"both set", QStringLiteral("3"), QStringLiteral("300"), 3, 300000, {}},
        {"attempts zero", QStringLiteral("0"), {}, 0, 0, QStringLiteral("HTTP.AUTH_ATTEMPTS")},
        {"attempts of letters", QStringLiteral("five"), {}, 0, 0, QStringLiteral("HTTP.AUTH_ATTEMPTS")},
        {"lockout negative", {}, QStringLiteral("-5"), 0, 0, QStringLiteral("HTTP.AUTH_LOCKOUT")},
        {"lockout beyond a day", {}, QStringLiteral("86401"), 0, 0, QStringLiteral("HTTP.AUTH_LOCKOUT")},
    };
    // Besides these two values only enable is set, so the defaults come out as 5 attempts and
    // 60000 ms. The lockout is given in seconds and converted to milliseconds, for example 300 to
    // 300000, and the same value also becomes windowMs. Zero or non-numeric attempts, and a
    // negative lockout or one over 86400 seconds, are problems naming their key.
    for (const auto &c : cases) {
        Settings settings;
        settings.httpEnable = QStringLiteral("1");
        settings.httpAuthAttempts = c.attempts;
        settings.httpAuthLockout = c.lockout;
        // Called without a command line, so only the settings decide.
        const HttpEndpoint endpoint = httpEndpoint(settings);
        if (c.problem.isEmpty()) {
            // The problem text is printed with a failure so it shows why the endpoint stayed off.
            EXPECT_TRUE(endpoint.enabled) << c.name << endpoint.problem.toStdString();
            EXPECT_EQ(endpoint.authPolicy.attempts, c.expectAttempts) << c.name;
            EXPECT_EQ(endpoint.authPolicy.lockoutMs, c.expectMs) << c.name;
            EXPECT_EQ(endpoint.authPolicy.windowMs, c.expectMs) << c.name;
        } else {
            EXPECT_FALSE(endpoint.enabled) << c.name;
            EXPECT_TRUE(endpoint.problem.contains(c.problem)) << c.name << endpoint.problem.toStdString();
        }
    }
}

#include "data/settings.h"
#include "web/httpconfig.h"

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
    for (const auto &c : cases) {
        Settings settings;
        settings.httpEnable = c.enable;
        settings.httpAddress = c.address;
        settings.httpPort = c.port;
        const HttpEndpoint endpoint = httpEndpoint(settings, c.commandLine);
        EXPECT_EQ(endpoint.enabled, c.enabled) << c.name;
        EXPECT_EQ(!endpoint.problem.isEmpty(), c.problem) << c.name;
        if (c.problem) {
            EXPECT_TRUE(endpoint.problem.contains(QStringLiteral("正しくありません"))) << c.name;
        }
        if (c.enabled) {
            EXPECT_EQ(endpoint.address, QHostAddress(c.expectAddress)) << c.name;
            EXPECT_EQ(endpoint.port, c.expectPort) << c.name;
        }
    }
}

// The simulator's command line: sound values are taken, every bad one is refused with a message.
#include "sim/simcommandline.h"

#include <gtest/gtest.h>

namespace {

SimCommandLine::Result parse(const QStringList &arguments) {
    return SimCommandLine::parse(QStringList{QStringLiteral("zotowl-sim")} + arguments);
}

TEST(SimCommandLine, DefaultsWithoutArguments) {
    const auto result = parse({});
    ASSERT_EQ(result.outcome, SimCommandLine::Result::Outcome::Run) << result.text.toStdString();
    EXPECT_EQ(result.options.port, 5000);
    EXPECT_EQ(result.options.devices, 1);
    EXPECT_EQ(result.options.firstDevice, 1u);
    EXPECT_EQ(result.options.intervalMs, 1000);
    EXPECT_EQ(result.options.count, 0u);
    EXPECT_EQ(result.options.form, SimCommandLine::Form::Block);
    EXPECT_TRUE(result.options.sensorDevices.isEmpty());
    EXPECT_TRUE(result.options.silentDevices.isEmpty());
}

TEST(SimCommandLine, TakesEveryOption) {
    const auto result =
        parse({"--port",    "6001",       "--devices",   "5",        "--first-device", "10",   "--interval",     "250",
               "--count",   "3",          "--form",      "mixed",    "--ping-block",   "0300", "--entry-width",  "8",
               "--outlets", "2",          "--addresses", "1", "--with-temp", "10,12-13", "--silent",       "14",   "--silent-after", "1.5",
               "--seed",    "4294967295", "--verbose",   "--host",   "127.0.0.1"});
    ASSERT_EQ(result.outcome, SimCommandLine::Result::Outcome::Run) << result.text.toStdString();
    const SimCommandLine::Options &o = result.options;
    EXPECT_EQ(o.port, 6001);
    EXPECT_EQ(o.devices, 5);
    EXPECT_EQ(o.firstDevice, 10u);
    EXPECT_EQ(o.intervalMs, 250);
    EXPECT_EQ(o.count, 3u);
    EXPECT_EQ(o.pingForm, DeviceStatus::PingForm::Short);
    EXPECT_EQ(o.entryWidth, 2);
    EXPECT_EQ(o.outlets, 2);
    EXPECT_EQ(o.addresses, 1);
    EXPECT_EQ(o.sensorDevices, (QSet<quint32>{10, 12, 13}));
    EXPECT_EQ(o.silentDevices, (QSet<quint32>{14}));
    EXPECT_EQ(o.silentAfterMs, 1500);
    EXPECT_EQ(o.seed, 4294967295u);
    EXPECT_TRUE(o.verbose);

    // Mixed form: even-numbered devices use the 182-byte form.
    const SimDevice::Setup first = o.deviceSetup(0);
    const SimDevice::Setup second = o.deviceSetup(1);
    EXPECT_EQ(first.number, 10u);
    EXPECT_EQ(first.form, SimDevice::Form::Legacy);
    EXPECT_TRUE(first.sensor);
    EXPECT_EQ(second.number, 11u);
    EXPECT_EQ(second.form, SimDevice::Form::Block);
    EXPECT_FALSE(second.sensor);
    EXPECT_EQ(second.seed, 4294967295u);
}

TEST(SimCommandLine, AllSelectsEveryDeviceOfTheRun) {
    const auto result = parse({"--devices", "3", "--first-device", "7", "--with-temp", "all", "--silent", "all"});
    ASSERT_EQ(result.outcome, SimCommandLine::Result::Outcome::Run) << result.text.toStdString();
    EXPECT_EQ(result.options.sensorDevices, (QSet<quint32>{7, 8, 9}));
    EXPECT_EQ(result.options.silentAfterMs, 0);
}

TEST(SimCommandLine, TelnetServiceIsOffUnlessAPortIsGiven) {
    const auto off = parse({});
    ASSERT_EQ(off.outcome, SimCommandLine::Result::Outcome::Run);
    EXPECT_FALSE(off.options.telnetPort.has_value());
    EXPECT_EQ(off.options.telnetPassword, QStringLiteral("tulip"));
    EXPECT_EQ(off.options.rebootMs, 5000);

    const auto on = parse({"--devices", "4", "--telnet-port", "2300", "--telnet-password", "rose",
                           "--telnet-no-sysdescr", "2,4", "--reboot-ms", "300"});
    ASSERT_EQ(on.outcome, SimCommandLine::Result::Outcome::Run) << on.text.toStdString();
    EXPECT_EQ(on.options.telnetPort, std::optional<quint16>(2300));
    EXPECT_EQ(on.options.telnetPassword, QStringLiteral("rose"));
    EXPECT_EQ(on.options.telnetNoSysDescr, (QSet<quint32>{2, 4}));
    EXPECT_EQ(on.options.rebootMs, 300);
}

TEST(SimCommandLine, HelpDocumentsEveryOption) {
    const auto result = parse({"--help"});
    ASSERT_EQ(result.outcome, SimCommandLine::Result::Outcome::Help);
    for (const char *option :
         {"--port", "--host", "--devices", "--first-device", "--interval", "--count", "--form", "--ping-block",
          "--entry-width", "--addresses", "--outlets", "--with-temp", "--silent", "--silent-after", "--seed",
          "--telnet-port", "--telnet-password", "--telnet-no-sysdescr", "--reboot-ms", "--verbose"})
        EXPECT_TRUE(result.text.contains(QLatin1String(option))) << option;
}

struct BadCase {
    QStringList arguments;
    const char *messagePart;
};

void PrintTo(const BadCase &c, std::ostream *os) {
    *os << c.arguments.join(QLatin1Char(' ')).toStdString();
}

class SimCommandLineBad : public ::testing::TestWithParam<BadCase> {};

TEST_P(SimCommandLineBad, IsRefusedWithAMessage) {
    const auto result = parse(GetParam().arguments);
    EXPECT_EQ(result.outcome, SimCommandLine::Result::Outcome::Error);
    EXPECT_TRUE(result.text.contains(QString::fromUtf8(GetParam().messagePart))) << result.text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Values, SimCommandLineBad,
    ::testing::Values(
        BadCase{{"--host", "192.168.0.10"}, "only to 127.0.0.1"}, BadCase{{"--host", "localhost"}, "only to 127.0.0.1"},
        BadCase{{"--port", "0"}, "--port must be"}, BadCase{{"--port", "65536"}, "--port must be"},
        BadCase{{"--port", "abc"}, "--port must be"}, BadCase{{"--devices", "0"}, "--devices must be"},
        BadCase{{"--devices", "1000"}, "--devices must be"}, BadCase{{"--devices", "-3"}, "--devices must be"},
        BadCase{{"--interval", "0"}, "--interval must be"}, BadCase{{"--count", "1.5"}, "--count must be"},
        BadCase{{"--outlets", "9"}, "--outlets must be"}, BadCase{{"--seed", "4294967296"}, "--seed must be"},
        BadCase{{"--first-device", "65000", "--devices", "999"}, "may not exceed 65535"},
        BadCase{{"--form", "blocks"}, "--form must be"}, BadCase{{"--ping-block", "0802"}, "--ping-block must be"},
        BadCase{{"--entry-width", "2"}, "--entry-width must be"},
        BadCase{{"--addresses", "0"}, "--addresses must be"}, BadCase{{"--addresses", "5"}, "--addresses must be"},
        BadCase{{"--devices", "3", "--with-temp", "2,4"}, "\"4\" is not a device"},
        BadCase{{"--devices", "3", "--with-temp", "3-1"}, "\"3-1\" is not a device"},
        BadCase{{"--devices", "3", "--silent", "x"}, "--silent:"},
        BadCase{{"--silent", "1", "--silent-after", "-1"}, "--silent-after must be"},
        BadCase{{"--silent", "1", "--silent-after", "inf"}, "--silent-after must be"},
        BadCase{{"--silent-after", "5"}, "needs --silent"}, BadCase{{"--unknown"}, "Unknown option"},
        BadCase{{"--port"}, "Missing value"}, BadCase{{"stray"}, "unexpected argument"},
        BadCase{{"--telnet-port", "0"}, "--telnet-port must be"},
        BadCase{{"--devices", "10", "--telnet-port", "65530"}, "--telnet-port must be a whole number from 1 to 65526"},
        BadCase{{"--telnet-password", "rose"}, "need --telnet-port"},
        BadCase{{"--telnet-port", "2300", "--telnet-password", ""}, "must not be empty"},
        BadCase{{"--telnet-port", "2300", "--telnet-no-sysdescr", "9"}, "--telnet-no-sysdescr:"},
        BadCase{{"--reboot-ms", "-1"}, "--reboot-ms must be"}));

} // namespace

/*
 * Turns the simulator's command line into Options, or into a Result that carries help text or one
 * error message. parse validates in a fixed order: parser errors, help, stray arguments, host,
 * numeric ranges, the last device number, the forms, the device lists, the silence timing and then
 * the telnet settings. The first problem found is the one reported. deviceSetup later turns the
 * validated Options and a device index into the setup for one simulated device. That index is
 * counted from 0, and it derives the device number, its form and whether it has a sensor.
 */
#include "sim/simcommandline.h"

#include "sim/datagrambuilder.h"

#include <QCommandLineParser>

#include <cmath>
#include <optional>

namespace {

// A whole number from low to high, or nullopt.
std::optional<quint64> wholeNumber(const QString &text, quint64 low, quint64 high) {
    bool ok = false;
    // Surrounding spaces are ignored and base 10 is forced; empty or non-numeric text fails
    // through ok.
    const quint64 value = text.trimmed().toULongLong(&ok, 10);
    if (!ok || value < low || value > high)
        return std::nullopt;
    return value;
}

QString rangeMessage(const QString &option, quint64 low, quint64 high, const QString &value) {
    return QStringLiteral("--%1 must be a whole number from %2 to %3, not \"%4\"")
        .arg(option)
        .arg(low)
        .arg(high)
        .arg(value);
}

// "all", "none", or device numbers and ranges such as "1,3,5-7", each within first..last.
std::optional<QSet<quint32>> deviceList(const QString &text, quint32 first, quint32 last, QString *error) {
    QSet<quint32> devices;
    const QString trimmed = text.trimmed();
    // "none" gives an empty set, so no device is chosen.
    if (trimmed == QLatin1String("none"))
        return devices;
    if (trimmed == QLatin1String("all")) {
        for (quint32 n = first; n <= last; ++n)
            devices.insert(n);
        return devices;
    }
    for (const QString &item : trimmed.split(QLatin1Char(','))) {
        const QStringList ends = item.split(QLatin1Char('-'));
        // "5" has one end and so low == high; "5-7" has two; "1-2-3" has three and fails here
        // through a missing low.
        const auto low = ends.size() <= 2 ? wholeNumber(ends.first(), first, last) : std::nullopt;
        const auto high = ends.size() == 2 ? wholeNumber(ends.last(), first, last) : low;
        // Reversed ranges such as "7-5", empty items from "1,,2" and numbers outside first..last
        // are all refused; error is written only on this path.
        if (!low || !high || *high < *low) {
            *error = QStringLiteral(
                         "\"%1\" is not a device of this run: give all, none, or numbers and ranges from %2 to %3 "
                         "such as 1,3,5-7")
                         .arg(item.trimmed())
                         .arg(first)
                         .arg(last);
            return std::nullopt;
        }
        // n is 64-bit, so `n <= *high` cannot wrap into an endless loop even at the largest
        // quint32 value; repeated numbers merge in the set.
        for (quint64 n = *low; n <= *high; ++n)
            devices.insert(quint32(n));
    }
    return devices;
}

SimCommandLine::Result failure(const QString &message) {
    SimCommandLine::Result result;
    result.outcome = SimCommandLine::Result::Outcome::Error;
    result.text = message;
    return result;
}

} // namespace

SimDevice::Setup SimCommandLine::Options::deviceSetup(int index) const {
    SimDevice::Setup setup;
    // With first device 1, index 1 gives device 2.
    setup.number = firstDevice + quint32(index);
    setup.outlets = outlets;
    setup.sensor = sensorDevices.contains(setup.number);
    // Mixed picks by device number, not index: device 2 is Legacy and device 1 is Block, whatever
    // the first device is.
    setup.form = form == Form::Legacy || (form == Form::Mixed && setup.number % 2 == 0) ? SimDevice::Form::Legacy
                                                                                        : SimDevice::Form::Block;
    setup.pingForm = pingForm;
    setup.entryWidth = entryWidth;
    setup.addresses = addresses;
    setup.seed = seed;
    return setup;
}

SimCommandLine::Result SimCommandLine::parse(const QStringList &arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Simulated power controllers: each device sends its status notification as a UDP datagram to the "
        "station on 127.0.0.1 at a fixed interval. Device i has the MAC address 02:A7:C4 followed by i in "
        "three bytes; in the 182-byte form its terminal number is i. The program ends when every device has "
        "sent its --count or fallen silent."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("Station's UDP port, 1 to 65535 (default 5000)."),
                                  QStringLiteral("PORT"), QStringLiteral("5000"));
    const QCommandLineOption host(QStringLiteral("host"),
                                  QStringLiteral("Destination address; only 127.0.0.1 is allowed, traffic never leaves "
                                                 "this machine."),
                                  QStringLiteral("ADDRESS"), QString::fromLatin1(LoopbackHost));
    const QCommandLineOption devices(QStringLiteral("devices"),
                                     QStringLiteral("Number of devices, 1 to 999 (default 1)."), QStringLiteral("N"),
                                     QStringLiteral("1"));
    const QCommandLineOption firstDevice(QStringLiteral("first-device"),
                                         QStringLiteral("Number of the first device; the others follow it (default 1). "
                                                        "The last device number may not exceed 65535."),
                                         QStringLiteral("I"), QStringLiteral("1"));
    const QCommandLineOption interval(
        QStringLiteral("interval"),
        QStringLiteral("Milliseconds between two notifications of one device, 1 to 3600000 "
                       "(default 1000). Devices are spread evenly over the interval."),
        QStringLiteral("MS"), QStringLiteral("1000"));
    const QCommandLineOption count(
        QStringLiteral("count"),
        QStringLiteral("Notifications per device, then exit; 0 sends until stopped (default 0)."), QStringLiteral("K"),
        QStringLiteral("0"));
    const QCommandLineOption form(
        QStringLiteral("form"),
        QStringLiteral("Datagram form: block (header and blocks), legacy (182 bytes, 4 outlets) or "
                       "mixed (even-numbered devices legacy, odd ones block). Default block."),
        QStringLiteral("FORM"), QStringLiteral("block"));
    const QCommandLineOption pingBlock(
        QStringLiteral("ping-block"),
        QStringLiteral("PING block of the block form: 0801 (full records, 4 addresses per "
                       "outlet) or 0300 (short form, one address). Default 0801."),
        QStringLiteral("TYPE"), QStringLiteral("0801"));
    const QCommandLineOption entryWidth(
        QStringLiteral("entry-width"),
        QStringLiteral("Bytes per address entry in block 0801: 4 or 8 (default 4)."), QStringLiteral("BYTES"),
        QStringLiteral("4"));
    const QCommandLineOption addresses(
        QStringLiteral("addresses"),
        QStringLiteral("Watched addresses per outlet in block 0801, 1 to 4 (default 4)."), QStringLiteral("N"),
        QStringLiteral("4"));
    const QCommandLineOption outlets(QStringLiteral("outlets"),
                                     QStringLiteral("Outlets per device in the block form, 1 to 8 (default 4)."),
                                     QStringLiteral("N"), QStringLiteral("4"));
    const QCommandLineOption withTemp(
        QStringLiteral("with-temp"),
        QStringLiteral("Devices with a temperature sensor: all, none, or device numbers and "
                       "ranges such as 1,3,5-7 (default none). The others report the "
                       "temperature block without a sensor."),
        QStringLiteral("LIST"), QStringLiteral("none"));
    const QCommandLineOption silent(
        QStringLiteral("silent"),
        QStringLiteral("Devices that fall silent: all, none, or numbers and ranges (default none)."),
        QStringLiteral("LIST"), QStringLiteral("none"));
    const QCommandLineOption silentAfter(
        QStringLiteral("silent-after"),
        QStringLiteral("Seconds after the start at which the --silent devices stop sending; "
                       "decimals allowed (default 0: they never send)."),
        QStringLiteral("SECONDS"), QStringLiteral("0"));
    const QCommandLineOption seed(
        QStringLiteral("seed"),
        QStringLiteral("Seed of the status changes, 0 to 4294967295 (default 1); the same seed "
                       "gives the same datagrams."),
        QStringLiteral("SEED"), QStringLiteral("1"));
    const QCommandLineOption telnetPort(
        QStringLiteral("telnet-port"),
        QStringLiteral("Run a telnet service per device on 127.0.0.1: device k (from 1) listens on BASE + k - 1. "
                       "It asks the terminal type, prompts for the password and answers ?debOlName, ?sysDescr, "
                       "?model, ?sysName and the power commands PONn, POFn, PORn, which switch the outlet in "
                       "the following notifications. Off when not given."),
        QStringLiteral("BASE"));
    const QCommandLineOption telnetPassword(QStringLiteral("telnet-password"),
                                            QStringLiteral("Password of the telnet service (default tulip)."),
                                            QStringLiteral("TEXT"), QStringLiteral("tulip"));
    const QCommandLineOption telnetNoSysDescr(
        QStringLiteral("telnet-no-sysdescr"),
        QStringLiteral("Devices whose telnet service does not know ?sysDescr and answers \"Command not found.\" "
                       "(the station then asks ?model): all, none, or numbers and ranges (default none)."),
        QStringLiteral("LIST"), QStringLiteral("none"));
    const QCommandLineOption rebootDelay(
        QStringLiteral("reboot-ms"),
        QStringLiteral("Milliseconds an outlet stays off after PORn before it is on again, 0 to 3600000 "
                       "(default 5000)."),
        QStringLiteral("MS"), QStringLiteral("5000"));
    const QCommandLineOption verbose(
        QStringLiteral("verbose"),
        QStringLiteral("Print one line per datagram sent and per power command received (with its receive time)."));
    parser.addOptions({help,        port,       host,        devices,        firstDevice,      interval,
                       count,       form,       pingBlock,   entryWidth,     addresses,        outlets,
                       withTemp,    silent,     silentAfter, seed,           telnetPort,       telnetPassword,
                       telnetNoSysDescr, rebootDelay, verbose});

    // A parser error is reported even when --help is also given, because help is checked only
    // after a successful parse.
    if (!parser.parse(arguments))
        return failure(parser.errorText());
    if (parser.isSet(help)) {
        Result result;
        result.outcome = Result::Outcome::Help;
        result.text = parser.helpText();
        return result;
    }
    // Only the first stray argument is named in the message.
    if (!parser.positionalArguments().isEmpty())
        return failure(QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().first()));

    Options options;
    if (parser.value(host).trimmed() != QLatin1String(LoopbackHost))
        return failure(QStringLiteral("--host \"%1\" refused: the simulator sends only to 127.0.0.1 (loopback)")
                           .arg(parser.value(host)));

    struct Number {
        const QCommandLineOption &option;
        quint64 low;
        quint64 high;
    };
    // Values are read again from the parser each time; both lambdas share the rule so the range
    // check and the range message always agree.
    const auto number = [&](const Number &n) { return wholeNumber(parser.value(n.option), n.low, n.high); };
    const auto bad = [&](const Number &n) {
        // The message uses the option's last name, e.g. "port", which is how --port is named.
        return failure(rangeMessage(n.option.names().constLast(), n.low, n.high, parser.value(n.option)));
    };

    const Number portRule{port, 1, 65535};
    const Number devicesRule{devices, 1, MaxDevices};
    const Number firstRule{firstDevice, 1, MaxDeviceNumber};
    const Number intervalRule{interval, 1, 3600000};
    const Number countRule{count, 0, 1000000000};
    const Number outletsRule{outlets, 1, 8};
    const Number addressesRule{addresses, 1, 4};
    const Number seedRule{seed, 0, 4294967295u};
    const Number rebootRule{rebootDelay, 0, 3600000};
    // Ranges are checked in this order and only the first failing option is reported, before any
    // value is stored.
    for (const Number *rule : {&portRule, &devicesRule, &firstRule, &intervalRule, &countRule, &outletsRule,
                               &addressesRule, &seedRule, &rebootRule})
        if (!number(*rule))
            return bad(*rule);
    // The dereferences cannot fail, because the loop above already checked every one of these
    // rules.
    options.port = quint16(*number(portRule));
    options.devices = int(*number(devicesRule));
    options.firstDevice = quint32(*number(firstRule));
    options.intervalMs = int(*number(intervalRule));
    options.count = *number(countRule);
    options.outlets = int(*number(outletsRule));
    options.addresses = int(*number(addressesRule));
    options.seed = quint32(*number(seedRule));
    options.rebootMs = int(*number(rebootRule));
    // Example: --first-device 65000 with --devices 999 gives device 65998, which is refused if it
    // exceeds MaxDeviceNumber.
    const quint32 lastDevice = options.firstDevice + quint32(options.devices) - 1;
    if (lastDevice > MaxDeviceNumber)
        return failure(
            QStringLiteral("--first-device %1 with --devices %2 would reach device %3; the last device number may "
                           "not exceed %4")
                .arg(options.firstDevice)
                .arg(options.devices)
                .arg(lastDevice)
                .arg(MaxDeviceNumber));

    const QString formText = parser.value(form).trimmed();
    // Only the exact lower-case words are accepted.
    if (formText == QLatin1String("block"))
        options.form = Form::Block;
    else if (formText == QLatin1String("legacy"))
        options.form = Form::Legacy;
    else if (formText == QLatin1String("mixed"))
        options.form = Form::Mixed;
    else
        return failure(QStringLiteral("--form must be block, legacy or mixed, not \"%1\"").arg(parser.value(form)));

    const QString pingText = parser.value(pingBlock).trimmed();
    if (pingText == QLatin1String("0801"))
        options.pingForm = DeviceStatus::PingForm::Full;
    else if (pingText == QLatin1String("0300"))
        options.pingForm = DeviceStatus::PingForm::Short;
    else
        return failure(QStringLiteral("--ping-block must be 0801 or 0300, not \"%1\"").arg(parser.value(pingBlock)));

    const QString widthText = parser.value(entryWidth).trimmed();
    // The given byte counts are stored in entry units: 4 becomes 1 and 8 becomes 2, the width
    // DatagramBuilder multiplies by 4.
    if (widthText == QLatin1String("4"))
        options.entryWidth = 1;
    else if (widthText == QLatin1String("8"))
        options.entryWidth = 2;
    else
        return failure(QStringLiteral("--entry-width must be 4 or 8, not \"%1\"").arg(parser.value(entryWidth)));

    QString error;
    // Lists are bounded by this run's own first and last devices, so a number outside the run is
    // an error, not ignored; error is reused for each list.
    const auto sensors = deviceList(parser.value(withTemp), options.firstDevice, lastDevice, &error);
    if (!sensors)
        return failure(QStringLiteral("--with-temp: %1").arg(error));
    const auto quiet = deviceList(parser.value(silent), options.firstDevice, lastDevice, &error);
    if (!quiet)
        return failure(QStringLiteral("--silent: %1").arg(error));
    options.sensorDevices = *sensors;
    options.silentDevices = *quiet;

    bool ok = false;
    // The default "0" is parsed as well, so this check runs even when --silent-after is not given.
    const double seconds = parser.value(silentAfter).trimmed().toDouble(&ok);
    // NaN and infinities are refused explicitly, since they would slip past the range comparisons
    // or break the rounding below.
    if (!ok || !std::isfinite(seconds) || seconds < 0 || seconds > 1e6)
        return failure(QStringLiteral("--silent-after must be a number of seconds from 0 to 1000000, not \"%1\"")
                           .arg(parser.value(silentAfter)));
    // This is checked after the value itself, so a bad --silent-after value is reported before a
    // missing --silent.
    if (parser.isSet(silentAfter) && !parser.isSet(silent))
        return failure(QStringLiteral("--silent-after needs --silent LIST to say which devices fall silent"));
    // Rounds to whole milliseconds: 2.5 s becomes 2500, and 0.0004 s becomes 0.
    options.silentAfterMs = qint64(std::llround(seconds * 1000));
    options.verbose = parser.isSet(verbose);

    if (parser.isSet(telnetPort)) {
        // Device k listens on BASE + k - 1, so BASE may be at most 65535 - (devices - 1); with 10
        // devices BASE goes up to 65526 and the last port is 65535.
        const quint64 highest = 65535 - quint64(options.devices - 1);
        const Number telnetRule{telnetPort, 1, highest};
        if (!number(telnetRule))
            return bad(telnetRule);
        options.telnetPort = quint16(*number(telnetRule));
    } else if (parser.isSet(telnetPassword) || parser.isSet(telnetNoSysDescr)) {
        return failure(QStringLiteral("--telnet-password and --telnet-no-sysdescr need --telnet-port BASE"));
    }
    options.telnetPassword = parser.value(telnetPassword);
    // The default password is never empty, so this is reached only when an empty value is given
    // explicitly.
    if (options.telnetPassword.isEmpty())
        return failure(QStringLiteral("--telnet-password must not be empty"));
    // Parsed even without telnet; the default "none" then gives an empty set.
    const auto noSysDescr = deviceList(parser.value(telnetNoSysDescr), options.firstDevice, lastDevice, &error);
    if (!noSysDescr)
        return failure(QStringLiteral("--telnet-no-sysdescr: %1").arg(error));
    options.telnetNoSysDescr = *noSysDescr;

    Result result;
    // Only options is set on the Result here; its outcome is left as the Result type starts it.
    result.options = options;
    return result;
}

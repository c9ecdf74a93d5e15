/*
 * Tests CommandLine::parse through tables: each row gives the arguments, the expected action and,
 * where it matters, the base path, the HTTP address, the web config file or a fragment of the
 * error. The program's own options take their value either as the next argument or after '=', with
 * a missing or empty value refused. Qt's options tried here are passed over together with their
 * values, and the unknown options and stray arguments tried are refused. A last check reads the
 * help text.
 */
#include "shell/commandline.h"

#include <gtest/gtest.h>

namespace {

using Action = CommandLine::Action;

// base is compared only for the actions that run, and errorPart only for Error, and then only as a
// substring of parsed.error.
struct Case {
    QStringList arguments;
    Action action;
    QString base;       // with Action::Run
    QString errorPart;  // with Action::Error
};

} // namespace

TEST(CommandLine, ReadsItsOwnOptionsLeavesQtsAloneAndRefusesTheRest) {
    // Traced cases: "-qwindowtitle --help" runs, because --help is taken as the title's value; "-x
    // --help" fails on -x, so the later help is not reached; "--base /x -v" gives Version despite
    // a valid base; "--send-test-alert --help" gives Help; the two sends together are refused,
    // while one send given twice is accepted.
    const Case cases[] = {
        {{}, Action::Run, {}, {}},
        {{QStringLiteral("--base"), QStringLiteral("/tmp/st/zotowl")},
         Action::Run,
         QStringLiteral("/tmp/st/zotowl"),
         {}},
        {{QStringLiteral("--base=/tmp/b")}, Action::Run, QStringLiteral("/tmp/b"), {}},
        // Qt's own options, with their values, in both spellings.
        {{QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--base"), QStringLiteral("/x")},
         Action::Run,
         QStringLiteral("/x"),
         {}},
        {{QStringLiteral("--platform=offscreen"), QStringLiteral("-display"), QStringLiteral(":1")},
         Action::Run,
         {},
         {}},
        {{QStringLiteral("-style"), QStringLiteral("Fusion"), QStringLiteral("-reverse"),
          QStringLiteral("-style=Fusion")},
         Action::Run,
         {},
         {}},
        // A value that looks like our option belongs to the Qt option before it.
        {{QStringLiteral("-qwindowtitle"), QStringLiteral("--help")}, Action::Run, {}, {}},
        {{QStringLiteral("--help")}, Action::Help, {}, {}},
        {{QStringLiteral("-h")}, Action::Help, {}, {}},
        {{QStringLiteral("--version")}, Action::Version, {}, {}},
        {{QStringLiteral("--base"), QStringLiteral("/x"), QStringLiteral("-v")}, Action::Version, {}, {}},
        {{QStringLiteral("--bogus")}, Action::Error, {}, QStringLiteral("unknown option '--bogus'")},
        {{QStringLiteral("-x"), QStringLiteral("--help")}, Action::Error, {}, QStringLiteral("unknown option '-x'")},
        {{QStringLiteral("--base")}, Action::Error, {}, QStringLiteral("'--base' needs a path")},
        {{QStringLiteral("--base=")}, Action::Error, {}, QStringLiteral("'--base' needs a path")},
        {{QStringLiteral("--base"), QString()}, Action::Error, {}, QStringLiteral("'--base' needs a path")},
        {{QStringLiteral("-platform")}, Action::Error, {}, QStringLiteral("'-platform' needs a value")},
        {{QStringLiteral("stray.Ini")}, Action::Error, {}, QStringLiteral("unexpected argument 'stray.Ini'")},
        // The test sends, with the base they read.
        {{QStringLiteral("--send-test-alert"), QStringLiteral("--base"), QStringLiteral("/x")},
         Action::SendTestAlert,
         QStringLiteral("/x"),
         {}},
        {{QStringLiteral("--base=/y"), QStringLiteral("--send-test-mail")},
         Action::SendTestMail,
         QStringLiteral("/y"),
         {}},
        {{QStringLiteral("--send-test-mail"), QStringLiteral("--send-test-mail")}, Action::SendTestMail, {}, {}},
        {{QStringLiteral("--send-test-alert"), QStringLiteral("--help")}, Action::Help, {}, {}},
        {{QStringLiteral("--send-test-alert"), QStringLiteral("--send-test-mail")},
         Action::Error,
         {},
         QStringLiteral("one at a time")},
    };
    for (const Case &c : cases) {
        // The joined arguments go into every failure message, so it names the row that failed.
        const QString trace = c.arguments.join(QLatin1Char(' '));
        const CommandLine parsed = CommandLine::parse(c.arguments);
        EXPECT_EQ(parsed.action, c.action) << trace.toStdString();
        if (c.action == Action::Run || c.action == Action::SendTestAlert || c.action == Action::SendTestMail) {
            EXPECT_EQ(parsed.base, c.base) << trace.toStdString();
        }
        if (c.action == Action::Error) {
            // Only a fragment is matched, so wording around the reason may change without breaking
            // the test.
            EXPECT_TRUE(parsed.error.contains(c.errorPart)) << trace.toStdString() << ": " << parsed.error.toStdString();
        }
    }
}

// webConfigFile is compared in every row, including the failing ones, so it must stay empty when
// the option is absent or its value is missing or empty.
TEST(CommandLine, WebConfigFileOptionTakesAPathInBothSpellings) {
    const struct {
        QStringList arguments;
        Action action;
        QString file;
    } cases[] = {
        {{QStringLiteral("--web.config.file"), QStringLiteral("/etc/owl/web.yml")},
         Action::Run,
         QStringLiteral("/etc/owl/web.yml")},
        {{QStringLiteral("--http=127.0.0.1:8443"), QStringLiteral("--web.config.file=web.yml")},
         Action::Run,
         QStringLiteral("web.yml")},
        {{QStringLiteral("--http=127.0.0.1:8443")}, Action::Run, {}},
        {{QStringLiteral("--web.config.file")}, Action::Error, {}},
        {{QStringLiteral("--web.config.file=")}, Action::Error, {}},
    };
    for (const auto &c : cases) {
        const CommandLine parsed = CommandLine::parse(c.arguments);
        const std::string trace = c.arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(parsed.action, c.action) << trace;
        EXPECT_EQ(parsed.webConfigFile, c.file) << trace;
        if (c.action == Action::Error) {
            EXPECT_TRUE(parsed.error.contains(QStringLiteral("'--web.config.file' needs a path"))) << trace;
        }
    }
    // The help text must show the option with its PATH placeholder.
    EXPECT_TRUE(CommandLine::helpText().contains(QStringLiteral("--web.config.file PATH")));
}

// The address is kept as written, with no parsing, so a bracketed IPv6 form passes through; http
// must stay empty when the option is absent or fails, and --base beside it does not change it.
TEST(CommandLine, HttpOptionTakesItsAddressInBothSpellingsBesideTheBase) {
    const struct {
        QStringList arguments;
        Action action;
        QString http;
    } cases[] = {
        {{QStringLiteral("--http"), QStringLiteral("127.0.0.1:8080")}, Action::Run, QStringLiteral("127.0.0.1:8080")},
        {{QStringLiteral("--base"), QStringLiteral("/x"), QStringLiteral("--http=[::1]:9000")},
         Action::Run,
         QStringLiteral("[::1]:9000")},
        {{QStringLiteral("--base"), QStringLiteral("/x")}, Action::Run, {}},
        {{QStringLiteral("--http")}, Action::Error, {}},
        {{QStringLiteral("--http=")}, Action::Error, {}},
    };
    for (const auto &c : cases) {
        const CommandLine parsed = CommandLine::parse(c.arguments);
        const std::string trace = c.arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(parsed.action, c.action) << trace;
        EXPECT_EQ(parsed.http, c.http) << trace;
        if (c.action == Action::Error) {
            EXPECT_TRUE(parsed.error.contains(QStringLiteral("'--http' needs ADDRESS:PORT"))) << trace;
        }
    }
}

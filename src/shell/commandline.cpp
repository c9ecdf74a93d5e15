/*
 * Reads the station's arguments into a CommandLine in one pass from left to right. Help and
 * version end the pass at once. The test-send and check switches set the action, and the station's
 * valued options fill their fields. Qt's own flags and valued options are stepped over, so
 * QApplication can read them later. Anything else ends the pass with an Error result built by
 * failure(). helpText and versionText only return fixed text, the latter joined with
 * TForm1::versionText().
 */
#include "shell/commandline.h"

#include "shell/splashwindow.h"

namespace {

// Options of QGuiApplication, QApplication and the platform plugins that take a value, as
// "-name value" or "-name=value"; Qt accepts them with one dash or two.
const QStringList QtOptionsWithValue{
    QStringLiteral("platform"),    QStringLiteral("platformpluginpath"), QStringLiteral("platformtheme"),
    QStringLiteral("plugin"),      QStringLiteral("qwindowgeometry"),    QStringLiteral("qwindowicon"),
    QStringLiteral("qwindowtitle"), QStringLiteral("session"),           QStringLiteral("display"),
    QStringLiteral("geometry"),    QStringLiteral("name"),               QStringLiteral("title"),
    QStringLiteral("visual"),      QStringLiteral("ncols"),              QStringLiteral("cmap"),
    QStringLiteral("style"),       QStringLiteral("stylesheet"),         QStringLiteral("qmljsdebugger"),
};
// These Qt options take no value. A flag given with "=value" is in neither list and counts as
// unknown, so "-sync=1" is refused.
const QStringList QtFlags{
    QStringLiteral("reverse"), QStringLiteral("widgetcount"), QStringLiteral("sync"),
    QStringLiteral("nograb"),  QStringLiteral("dograb"),      QStringLiteral("testability"),
};

// Starts from a fresh CommandLine. Anything read before the mistake, such as --headless or --base,
// is dropped along with the Run action.
CommandLine failure(const QString &error) {
    CommandLine result;
    result.action = CommandLine::Action::Error;
    result.error = error;
    return result;
}

} // namespace

CommandLine CommandLine::parse(const QStringList &arguments) {
    CommandLine result;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        // The first help or version argument wins over everything after it, even an unknown
        // option. "--help --bogus" prints help, while "--bogus --help" stops at --bogus with an
        // error.
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h") ||
            argument == QLatin1String("-?")) {
            result.action = Action::Help;
            return result;
        }
        if (argument == QLatin1String("--version") || argument == QLatin1String("-v")) {
            result.action = Action::Version;
            return result;
        }
        if (argument == QLatin1String("--headless")) {
            result.headless = true;
            continue;
        }
        if (argument == QLatin1String("--send-test-alert") || argument == QLatin1String("--send-test-mail") ||
            argument == QLatin1String("--check-config")) {
            const Action send = argument == QLatin1String("--send-test-alert")  ? Action::SendTestAlert
                                : argument == QLatin1String("--send-test-mail") ? Action::SendTestMail
                                                                                : Action::CheckConfig;
            // Repeating the same action is allowed, as in "--check-config --check-config", but two
            // different ones fail. --headless may stand beside any of them.
            if (result.action != Action::Run && result.action != send)
                return failure(
                    QStringLiteral("'--send-test-alert', '--send-test-mail' and '--check-config' go one at a time"));
            result.action = send;
            continue;
        }
        // The station's own options with a value, as "--name value" or "--name=value".
        const struct {
            QLatin1String name;
            QString *value;
            const char *what;
        } valued[] = {{QLatin1String("--base"), &result.base, "a path"},
                      {QLatin1String("--http"), &result.http, "ADDRESS:PORT"},
                      {QLatin1String("--web.config.file"), &result.webConfigFile, "a path"}};
        bool taken = false;
        // All three names are tried, and at most one can match a given argument. If an option is
        // given twice, the last value stays.
        for (const auto &option : valued) {
            if (argument == option.name) {
                // Only a missing or empty next argument is refused. A next argument starting with
                // a dash is still taken as the value, so "--base --headless" sets base to
                // "--headless".
                if (i + 1 >= arguments.size() || arguments[i + 1].isEmpty())
                    return failure(QStringLiteral("option '%1' needs %2").arg(option.name, QLatin1String(option.what)));
                *option.value = arguments[++i];
                taken = true;
            } else if (argument.startsWith(option.name + QLatin1Char('='))) {
                *option.value = argument.mid(option.name.size() + 1);
                if (option.value->isEmpty())
                    return failure(QStringLiteral("option '%1' needs %2").arg(option.name, QLatin1String(option.what)));
                taken = true;
            }
        }
        if (taken)
            continue;
        // Whatever is left must look like an option. Plain words and a lone "-" or "--" stop the
        // pass here instead of reaching Qt.
        if (!argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-") ||
            argument == QLatin1String("--"))
            return failure(QStringLiteral("unexpected argument '%1'").arg(argument));

        // One or two leading dashes are dropped, since Qt takes both forms. "--style=Fusion" gives
        // the name "style=Fusion" with equals at 5.
        const QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
        const qsizetype equals = name.indexOf(QLatin1Char('='));
        if (QtFlags.contains(name))
            continue;
        // equals must be above 0, so a name like "=x" never matches. "style=Fusion" passes because
        // "style" is listed.
        if (equals > 0 && QtOptionsWithValue.contains(name.left(equals)))
            continue;
        // The next argument is skipped as the Qt option's value without looking at its content. It
        // only has to exist, so a trailing "-style" fails.
        if (QtOptionsWithValue.contains(name)) {
            if (i + 1 >= arguments.size())
                return failure(QStringLiteral("option '%1' needs a value").arg(argument));
            ++i;
            continue;
        }
        return failure(QStringLiteral("unknown option '%1'").arg(argument));
    }
    return result;
}

// The text is written by hand, not built from the option tables, so an option added to parse()
// must be added here as well.
QString CommandLine::helpText() {
    return QStringLiteral(
        "Usage: zotowl [--base PATH] [--http ADDRESS:PORT] [--web.config.file PATH] [--headless] [Qt options]\n"
        "       zotowl [--base PATH] --send-test-alert | --send-test-mail | --check-config\n"
        "ZOT-OWL v3 monitoring station for networked remote power controllers.\n"
        "\n"
        "Options:\n"
        "  --base PATH    Base path of the station's files (PATH.Ini, PATH.dat, PATH.lst).\n"
        "                 Default: the program's own path, or zotowl in the user's data\n"
        "                 folder when the program's folder is not writable.\n"
        "  --http ADDRESS:PORT\n"
        "                 Serve the read-only status page, JSON and metrics on ADDRESS:PORT\n"
        "                 for this run, whatever the settings file's [HTTP] section says.\n"
        "  --web.config.file PATH\n"
        "                 The status server's web configuration (YAML: TLS, basic\n"
        "                 authentication users, headers), instead of [HTTP] WEB_CONFIG.\n"
        "  --send-test-alert\n"
        "                 Send one test alert to the Alertmanager and webhook URLs of the\n"
        "                 settings ([ALERT]), print each answer and end: exit code 0 when\n"
        "                 every URL took it, 1 otherwise. No window, no monitoring.\n"
        "  --send-test-mail\n"
        "                 Send the test mail with the settings' mail server and addresses,\n"
        "                 print the answer and end: exit code 0 when the server took it,\n"
        "                 1 otherwise. No window, no monitoring.\n"
        "  --headless     Never show a window, even when a display is reachable; start\n"
        "                 monitoring at the end of start-up whatever START.AUTO says;\n"
        "                 SIGHUP reads the settings and device files again. For a service.\n"
        "  --check-config Read the settings and device files of --base, print what is\n"
        "                 wrong and end: exit code 0 when every file reads whole, 1\n"
        "                 otherwise. No window, no monitoring.\n"
        "  -h, --help     Show this help and end.\n"
        "  -v, --version  Show the version and end.\n"
        "\n"
        "Qt's own options are understood as well, for example -platform offscreen,\n"
        "-display :1 or -style Fusion.\n"
        "\n"
        "Environment: ZOTOWL_MAIL_CAFILE names a PEM file of certificate authorities trusted\n"
        "for encrypted mail besides the system's own.\n");
}

// Puts a fixed prefix before the same TForm1::versionText() that runStation sets as the
// application version.
QString CommandLine::versionText() { return QStringLiteral("ZOT-OWL v3 Version ") + TForm1::versionText(); }

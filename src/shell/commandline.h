#pragma once

#include <QString>
#include <QStringList>

// The station's command line, read before any window system is opened so help, version and
// mistakes are answered without a display. Qt's own options (-platform, -display, -style...)
// are recognised and left for QApplication, which takes them out of the arguments itself.
struct CommandLine {
    // SendTestAlert, SendTestMail: the settings dialog's test sends with the settings of --base,
    // once, without windows, monitoring or the single-instance lock. CheckConfig: the settings
    // and registry files of --base read and judged, without windows or monitoring.
    enum class Action { Run, Help, Version, SendTestAlert, SendTestMail, CheckConfig, Error };

    // Exit code of a command line that cannot be obeyed.
    static constexpr int UsageErrorExitCode = 2;

    Action action = Action::Run;
    QString base;          // --base PATH; empty when not given
    QString http;          // --http ADDRESS:PORT; empty when not given
    QString webConfigFile; // --web.config.file PATH; empty when not given
    QString error;         // with Action::Error: what was wrong, in one line
    // --headless: no window is ever shown, whatever display is reachable; monitoring starts at
    // the end of start-up as with START.AUTO; SIGHUP reads the files again.
    bool headless = false;

    // `arguments` without the program's name.
    static CommandLine parse(const QStringList &arguments);

    static QString helpText();
    static QString versionText(); // "ZOT-OWL v3 Version 3.07"
};

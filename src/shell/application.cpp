#include "shell/application.h"

#include "data/basepath.h"
#include "platform/singleinstancelock.h"
#include "shell/commandline.h"
#include "shell/configcheck.h"
#include "shell/runstats.h"
#include "shell/servicebridge.h"
#include "shell/splashwindow.h"
#include "shell/stationshell.h"
#include "shell/terminationsignals.h"
#include "shell/testsend.h"
#include "station/station.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <memory>

namespace {

void complain(const QString &message) {
    std::fprintf(stderr, "zotowl: %s\n", qPrintable(message));
}

void print(const QString &text) {
    std::fputs(text.toLocal8Bit().constData(), stdout);
}

// --base, or the default beside the program (needs the application object). Under a service
// manager that set them, the settings come from the configuration folder when the file is there
// (CONFIGURATION_DIRECTORY) and the logs go to the log folder by default (LOGS_DIRECTORY).
BasePath stationBase(const CommandLine &commandLine) {
    BasePath base(!commandLine.base.isEmpty() ? commandLine.base
                                              : BasePath::defaultBase(QCoreApplication::applicationFilePath(),
                                                                      QStringLiteral(ZOT_INSTALL_BINDIR)));
    // Each variable may list several folders, separated by colons; the station uses the first.
    const auto firstFolder = [](const char *name) {
        return qEnvironmentVariable(name).section(QLatin1Char(':'), 0, 0);
    };
    if (const QString config = firstFolder("CONFIGURATION_DIRECTORY"); !config.isEmpty()) {
        const QString settings = QDir(config).filePath(QFileInfo(base.settingsFile()).fileName());
        if (QFileInfo::exists(settings))
            base.useSettingsFile(settings);
    }
    base.useLogFolder(firstFolder("LOGS_DIRECTORY"));
    return base;
}

// ZOTOWL_DEBUG_BLOCK_MS: a test's way to hang the event loop (SIGUSR1 then blocks it that long).
int debugBlockMs() {
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("ZOTOWL_DEBUG_BLOCK_MS", &ok);
    return ok && ms > 0 ? ms : 0;
}

} // namespace

int runStation(int argc, char **argv) {
    // Answered before the window system is opened: help and version need no display.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine commandLine = CommandLine::parse(arguments);
    switch (commandLine.action) {
    case CommandLine::Action::Help:
        print(CommandLine::helpText());
        return 0;
    case CommandLine::Action::Version:
        print(CommandLine::versionText() + QLatin1Char('\n'));
        return 0;
    case CommandLine::Action::Error:
        complain(commandLine.error + QStringLiteral("\nTry 'zotowl --help' for the options."));
        return CommandLine::UsageErrorExitCode;
    case CommandLine::Action::SendTestAlert:
    case CommandLine::Action::SendTestMail: {
        // No window system, no lock, no monitoring: a station running as a service may be asked too.
        QCoreApplication core(argc, argv);
        const BasePath base = stationBase(commandLine);
        return commandLine.action == CommandLine::Action::SendTestAlert ? testsend::sendTestAlert(base)
                                                                        : testsend::sendTestMail(base);
    }
    case CommandLine::Action::CheckConfig: {
        QCoreApplication core(argc, argv);
        return configcheck::run(stationBase(commandLine));
    }
    case CommandLine::Action::Run:
        break;
    }

    // Windows are made on the offscreen platform, so none reaches a display.
    if (commandLine.headless)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zotowl"));
    QCoreApplication::setApplicationVersion(TForm1::versionText());

    // A second instance ends at once, silently and successfully; the first is not disturbed.
    SingleInstanceLock lock(QStringLiteral("Mutex"));
    if (!lock.tryAcquire()) {
        if (lock.errorString().isEmpty())
            return 0;
        // Without the guard two stations could rewrite the same files: better not to run.
        complain(QStringLiteral("cannot take the single-instance lock: %1").arg(lock.errorString()));
        return 1;
    }

    const BasePath base = stationBase(commandLine);
    const QString folder = QFileInfo(base.base()).absolutePath();
    if (!QDir().mkpath(folder)) {
        complain(QStringLiteral("cannot create the folder %1 for the station's files").arg(folder));
        return 1;
    }

    // Watched before the windows exist, so a signal during start-up ends the program as soon as
    // the loop runs instead of killing it without its last log line.
    const int blockMs = debugBlockMs();
    QList<int> otherSignals;
    if (commandLine.headless)
        otherSignals << SIGHUP;
    if (blockMs > 0)
        otherSignals << SIGUSR1;
    TerminationSignals terminationSignals(otherSignals);
    if (!terminationSignals.isActive())
        complain(terminationSignals.errorString());

    // The program ends only by its own roads; a dialog closing while the main window sits in the
    // tray must not end it.
    QApplication::setQuitOnLastWindowClosed(false);

    // A signal may already be delivered while the windows are being created.
    std::unique_ptr<StationShell> shell;
    std::unique_ptr<ServiceBridge> service;
    bool terminationPending = false;
    QObject::connect(&terminationSignals, &TerminationSignals::received, &app,
                     [&shell, &service, &terminationPending, blockMs](int signalNumber) {
                         if (signalNumber == SIGUSR1) {
                             QThread::msleep(static_cast<unsigned long>(blockMs));
                             return;
                         }
                         if (signalNumber == SIGHUP) {
                             if (service)
                                 service->reload();
                             else if (shell)
                                 shell->reloadFiles();
                             return;
                         }
                         if (service)
                             service->stopping();
                         if (shell)
                             shell->Exit1Click();
                         else
                             terminationPending = true;
                     });
    shell = std::make_unique<StationShell>(base);
    // No one can press the start button of a station without windows.
    if (commandLine.headless)
        shell->station().settings().startAuto = true;
    service = std::make_unique<ServiceBridge>(*shell);
    QObject::connect(shell.get(), &StationShell::ended, service.get(), &ServiceBridge::stopping);
    std::unique_ptr<RunStats> stats;
    if (RunStats::enabled())
        stats = std::make_unique<RunStats>(shell->station());
    QObject::connect(shell.get(), &StationShell::ended, &app, [] { QCoreApplication::exit(0); });
    shell->startStatusServer(commandLine.http, commandLine.webConfigFile);
    if (!terminationPending) {
        // No one sees a splash: straight on to the start-up continuation.
        if (commandLine.headless)
            shell->form1().Timer2Timer();
        else
            shell->start();
    }
    if (terminationPending)
        shell->Exit1Click();
    // An end before the loop runs cannot stop the loop: it must not start then.
    if (shell->hasEnded())
        return 0;
    const int code = QApplication::exec();
    if (stats)
        std::fprintf(stderr, "%s\n", qPrintable(stats->summary()));
    return code;
}

#include "shell/application.h"

#include "data/basepath.h"
#include "platform/singleinstancelock.h"
#include "shell/form1.h"
#include "shell/stationshell.h"
#include "shell/terminationsignals.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <memory>

namespace {

void describeApplication() {
    QCoreApplication::setApplicationName(QStringLiteral("zotowl"));
    QCoreApplication::setApplicationVersion(TForm1::versionText());
}

struct Options {
    QCommandLineParser parser;
    QCommandLineOption base{QStringLiteral("base"),
                            QStringLiteral("Base path of the station's files (.Ini, .dat, .lst); default: the "
                                           "executable's own path, or zotowl in the user's data folder when "
                                           "the executable's folder is not writable."),
                            QStringLiteral("PATH")};
    QCommandLineOption http{QStringLiteral("http"),
                            QStringLiteral("Serve the read-only status page, JSON and metrics on ADDRESS:PORT for this "
                                           "run, whatever the settings file's [HTTP] section says."),
                            QStringLiteral("ADDRESS:PORT")};

    Options() {
        parser.setApplicationDescription(QStringLiteral("ZOT-OWL v3 monitoring station"));
        parser.addHelpOption();
        parser.addVersionOption();
        parser.addOption(base);
        parser.addOption(http);
    }
};

// Help and version need no display: they are answered before the window system is opened.
bool asksForInformationOnly(int argc, char **argv) {
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--help" || arg == "-h" || arg == "-?" || arg == "--help-all" || arg == "--version" || arg == "-v")
            return true;
    }
    return false;
}

int printInformation(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    describeApplication();
    Options options;
    options.parser.process(app); // prints help or version and ends the process
    return 0;
}

void complain(const QString &message) {
    std::fprintf(stderr, "zotowl: %s\n", qPrintable(message));
}

} // namespace

int runStation(int argc, char **argv) {
    if (asksForInformationOnly(argc, argv))
        return printInformation(argc, argv);

    QApplication app(argc, argv);
    describeApplication();
    Options options;
    options.parser.process(app);

    // A second instance ends at once, silently and successfully; the first is not disturbed.
    SingleInstanceLock lock(QStringLiteral("Mutex"));
    if (!lock.tryAcquire()) {
        if (lock.errorString().isEmpty())
            return 0;
        // Without the guard two stations could rewrite the same files: better not to run.
        complain(QStringLiteral("cannot take the single-instance lock: %1").arg(lock.errorString()));
        return 1;
    }

    const BasePath base(options.parser.isSet(options.base)
                            ? options.parser.value(options.base)
                            : BasePath::defaultBase(QCoreApplication::applicationFilePath()));
    const QString folder = QFileInfo(base.base()).absolutePath();
    if (!QDir().mkpath(folder)) {
        complain(QStringLiteral("cannot create the folder %1 for the station's files").arg(folder));
        return 1;
    }

    // Watched before the windows exist, so a signal during start-up ends the program as soon as
    // the loop runs instead of killing it without its last log line.
    TerminationSignals terminationSignals;
    if (!terminationSignals.isActive())
        complain(terminationSignals.errorString());

    // The program ends only by its own roads; a dialog closing while the main window sits in the
    // tray must not end it.
    QApplication::setQuitOnLastWindowClosed(false);

    // A signal may already be delivered while the windows are being created.
    std::unique_ptr<StationShell> shell;
    bool terminationPending = false;
    QObject::connect(&terminationSignals, &TerminationSignals::received, &app, [&shell, &terminationPending] {
        if (shell)
            shell->Exit1Click();
        else
            terminationPending = true;
    });
    shell = std::make_unique<StationShell>(base);
    QObject::connect(shell.get(), &StationShell::ended, &app, [] { QCoreApplication::exit(0); });
    shell->startStatusServer(options.parser.value(options.http));
    if (!terminationPending)
        shell->start();
    if (terminationPending)
        shell->Exit1Click();
    // An end before the loop runs cannot stop the loop: it must not start then.
    if (shell->hasEnded())
        return 0;
    return QApplication::exec();
}

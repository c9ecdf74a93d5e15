// zotowl-sim: simulated power controllers sending status notifications to the station.
#include "sim/simcommandline.h"
#include "sim/simulator.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // Help and argument errors end the program before any Simulator is made: exit code 0 after the
    // help text, 2 after the error message and the hint.
    const SimCommandLine::Result parsed = SimCommandLine::parse(app.arguments());
    switch (parsed.outcome) {
    case SimCommandLine::Result::Outcome::Help:
        QTextStream(stdout) << parsed.text;
        return 0;
    case SimCommandLine::Result::Outcome::Error:
        QTextStream(stderr) << "zotowl-sim: " << parsed.text << "\nTry 'zotowl-sim --help'.\n";
        return 2;
    case SimCommandLine::Result::Outcome::Run:
        break;
    }

    Simulator simulator(parsed.options);
    // The connection is made before start, so the event loop ends whenever the simulator emits
    // finished.
    QObject::connect(&simulator, &Simulator::finished, &app, &QCoreApplication::quit);
    QString error;
    // When start fails, the program exits with code 1 and the error text that start filled in,
    // without entering the event loop.
    if (!simulator.start(&error)) {
        QTextStream(stderr) << "zotowl-sim: " << error << '\n';
        return 1;
    }
    return app.exec();
}

#include "shell/application.h"

#include "data/basepath.h"

#include <QApplication>
#include <QCommandLineParser>

int runStation(int argc, char **argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zotowl"));
    QApplication::setApplicationVersion(QStringLiteral("3.07"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("ZOT-OWL v3 monitoring station"));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption baseOption(QStringLiteral("base"),
                                        QStringLiteral("Base path of the station's files (.Ini, .dat, .lst)."),
                                        QStringLiteral("PATH"));
    parser.addOption(baseOption);
    parser.process(app);

    const BasePath base(parser.isSet(baseOption) ? parser.value(baseOption)
                                                 : BasePath::defaultBase(QApplication::applicationFilePath()));
    Q_UNUSED(base);
    return 0;
}

// Writes the station's application icon as PNG files in the usual hicolor sizes, drawn by the
// same code as the window icon: OUTPUT/hicolor/NxN/apps/zotowl.png. Run at build time, offscreen.

#include "widgetkit/pictures.h"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>

#include <cstdio>

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zotowl-icons OUTPUT-FOLDER\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QDir output(QString::fromLocal8Bit(argv[1]));
    for (const int size : {16, 32, 48, 64, 128, 256}) {
        const QString folder = output.filePath(QStringLiteral("hicolor/%1x%1/apps").arg(size));
        const QString file = QDir(folder).filePath(QStringLiteral("zotowl.png"));
        if (!QDir().mkpath(folder) || !Pictures::applicationPicture(size).save(file, "PNG")) {
            std::fprintf(stderr, "zotowl-icons: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}

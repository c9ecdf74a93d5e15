// Seeded mutation fuzzing of the station's two ways in: the datagram road (transcription, legacy
// rewrite, decoding, sender look-up, evaluation, logs) of a running station with registered
// devices, and the start-up loaders of the device file, the group list and the settings file
// (followed by a save of each). Built with the sanitizers, any memory or undefined-behaviour
// fault stops the run with a report; the iteration printed last reproduces it:
//   zotowl-fuzz road|files --runs N [--seed S] [--from I] [--minutes M] [--corpus DIR]

#include "fuzztargets.h"
#include "mutator.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <vector>

namespace {

struct Options {
    QString target;
    qint64 runs = 1000;
    quint64 seed = 1;
    qint64 from = 0;
    double minutes = 0;
    QString corpus;
};

bool outOfTime(const Options &options, const QElapsedTimer &timer) {
    return options.minutes > 0 && timer.elapsed() > qint64(options.minutes * 60000);
}

void progress(const char *target, qint64 iteration, const QElapsedTimer &timer) {
    std::printf("%s: iteration %lld, %.1f s\n", target, static_cast<long long>(iteration), double(timer.elapsed()) / 1000);
    std::fflush(stdout);
}

int fuzzRoad(const Options &options) {
    QList<QByteArray> seeds = fuzz::builtDatagrams();
    seeds << fuzz::corpusFiles(options.corpus + QStringLiteral("/datagrams"), {QStringLiteral("*")});
    const Mutator mutator(seeds, 65507);

    fuzz::RoadTarget road;
    if (!road.started()) {
        std::fprintf(stderr, "road: monitoring did not start\n");
        return 1;
    }
    QElapsedTimer timer;
    timer.start();
    qint64 iteration = options.from;
    for (; iteration < options.from + options.runs && !outOfTime(options, timer); ++iteration) {
        if (iteration % 20000 == 0)
            progress("road", iteration, timer);
        road.feed(mutator.input(options.seed, quint64(iteration)));
        if (iteration % 500 == 499)
            road.sweep();
    }
    std::printf("road: %lld inputs in %.1f s, no fault\n", static_cast<long long>(iteration - options.from),
                double(timer.elapsed()) / 1000);
    return 0;
}

int fuzzFiles(const Options &options) {
    const QStringList patterns[] = {{QStringLiteral("*.dat")}, {QStringLiteral("*.lst")}, {QStringLiteral("*.Ini")}};
    std::vector<Mutator> mutators;
    for (const QStringList &pattern : patterns)
        mutators.emplace_back(fuzz::corpusFiles(options.corpus + QStringLiteral("/files"), pattern), 4 << 20);
    const quint16 port = fuzz::freePort();

    QElapsedTimer timer;
    timer.start();
    qint64 iteration = options.from;
    for (; iteration < options.from + options.runs && !outOfTime(options, timer); ++iteration) {
        if (iteration % 200 == 0)
            progress("files", iteration, timer);
        const int kind = int(iteration % fuzz::FileKinds);
        fuzz::startAndSave(kind, mutators[size_t(kind)].input(options.seed, quint64(iteration)), port);
    }
    std::printf("files: %lld inputs in %.1f s, no fault\n", static_cast<long long>(iteration - options.from),
                double(timer.elapsed()) / 1000);
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    Options options;
    const QStringList args = app.arguments();
    options.target = args.value(1);
    for (int i = 2; i + 1 < args.size(); i += 2) {
        const QString &name = args.at(i);
        const QString &value = args.at(i + 1);
        if (name == QStringLiteral("--runs"))
            options.runs = value.toLongLong();
        else if (name == QStringLiteral("--seed"))
            options.seed = value.toULongLong();
        else if (name == QStringLiteral("--from"))
            options.from = value.toLongLong();
        else if (name == QStringLiteral("--minutes"))
            options.minutes = value.toDouble();
        else if (name == QStringLiteral("--corpus"))
            options.corpus = value;
    }
    if (options.corpus.isEmpty())
        options.corpus = QStringLiteral(ZOT_FUZZ_CORPUS);
    if (options.target == QStringLiteral("road"))
        return fuzzRoad(options);
    if (options.target == QStringLiteral("files"))
        return fuzzFiles(options);
    std::fprintf(stderr, "usage: zotowl-fuzz road|files --runs N [--seed S] [--from I] [--minutes M] [--corpus DIR]\n");
    return 2;
}

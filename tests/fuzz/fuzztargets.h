#pragma once

#include "platform/clock.h"
#include "station/station.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <array>
#include <memory>

// The per-input work of both fuzzers, the seeded `zotowl-fuzz` and the coverage-guided libFuzzer
// targets: one datagram into a running station, or one mutated file set through start-up and save.
namespace fuzz {

// The application object the station's sockets and timers need, for an entry point that has no
// main of its own; made once, kept until exit.
void startApplication(const char *program);

// Seeds read from a corpus folder, by file name pattern, in name order.
QList<QByteArray> corpusFiles(const QString &folder, const QStringList &patterns);

// Notifications as the simulator sends them, in each of their forms.
QList<QByteArray> builtDatagrams();

quint16 freePort();

// A running station with four registered devices in a scratch folder, monitoring started; its
// logs go to the same folder, which is removed with the target.
class RoadTarget final {
public:
    RoadTarget();
    ~RoadTarget();

    bool started() const { return m_started; }
    QString folder() const { return m_dir.path(); }
    // One datagram from 127.0.0.1 through transcription, decoding, look-up, evaluation and logs.
    void feed(const QByteArray &datagram);
    // A minute later: the time-out sweep.
    void sweep();

private:
    QTemporaryDir m_dir;
    ManualClock m_clock;
    std::unique_ptr<Station> m_station;
    bool m_started = false;
};

// The device file, the group list and the settings file, in that order.
constexpr int FileKinds = 3;
const std::array<QString, FileKinds> &fileNames();

// A fresh station folder whose file of the given kind holds the bytes: start-up, a save of the
// device file and of the settings, shut-down.
void startAndSave(int kind, const QByteArray &bytes, quint16 port);

} // namespace fuzz

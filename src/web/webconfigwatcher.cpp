/*
 * Polls the web configuration file and the files it names on a timer. It reloads only when the
 * SHA-256 digest of their paths and contents differs from the digest kept after the last good
 * reading. A good reading replaces the watched list and digest and emits changed. A failed reading
 * keeps the old digest and emits broken once for each distinct problem.
 */
#include "web/webconfigwatcher.h"

#include "data/regularfile.h"

#include <QCryptographicHash>
#include <QFile>

namespace {

// What the files hold, as one digest; a file that cannot be read counts as empty.
QByteArray fingerprintOf(const QStringList &files) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString &path : files) {
        QFile file;
        // Hashing the path and a closing zero byte for each file means that moving bytes from one
        // file to the next, or changing the list, changes the digest. At most 1 MiB of each file
        // is hashed.
        hash.addData(path.toUtf8());
        if (regularfile::openForReading(file, path))
            hash.addData(file.read(1024 * 1024));
        hash.addData(QByteArrayView("\0", 1));
    }
    return hash.result();
}

} // namespace

WebConfigWatcher::WebConfigWatcher(const QString &path, const WebConfig &current, int intervalMs, QObject *parent)
    : QObject(parent), m_path(path), m_files(current.files), m_fingerprint(fingerprintOf(current.files)) {
    connect(&m_timer, &QTimer::timeout, this, &WebConfigWatcher::look);
    m_timer.start(intervalMs);
}

void WebConfigWatcher::look() {
    const QByteArray fingerprint = fingerprintOf(m_files);
    // The digest is kept only after a good reading, so a broken file is reloaded on every tick
    // until it is fixed. m_toldProblem stops the same problem from being emitted again.
    if (fingerprint == m_fingerprint)
        return;
    const WebConfigLoad load = loadWebConfig(m_path);
    if (!load.problem.isEmpty()) {
        if (load.problem != m_toldProblem)
            emit broken(load.problem);
        m_toldProblem = load.problem;
        return;
    }
    m_toldProblem.clear();
    m_files = load.config.files;
    m_fingerprint = fingerprintOf(m_files);
    emit changed(load.config);
}

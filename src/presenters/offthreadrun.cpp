/*
 * Each start bumps a generation counter and tags that job's progress and finish callbacks with it.
 * Callbacks arriving from an older generation are dropped, which is how a replaced job goes
 * silent. Jobs stay in m_jobs until their thread finishes, each with its own shared cancel flag.
 */
#include "presenters/offthreadrun.h"

#include <QPointer>
#include <QThread>

OffThreadRun::OffThreadRun(QObject *parent) : QObject(parent) {}

OffThreadRun::~OffThreadRun() {
    // Every flag is set before waiting on any thread, so the jobs stop in parallel rather than one
    // after another.
    for (const Job &job : std::as_const(m_jobs))
        job.cancel->store(true);
    for (const Job &job : std::as_const(m_jobs)) {
        job.thread->wait();
        delete job.thread;
    }
}

void OffThreadRun::start(Work work, std::function<void()> done) {
    cancel();
    const quint64 generation = ++m_generation;
    auto flag = std::make_shared<std::atomic_bool>(false);
    QPointer<OffThreadRun> self(this);
    const Progress progress = [self, generation](int stepsDone, int total) {
        // Queued onto the runner's thread; the runner outlives its threads, see the destructor.
        QMetaObject::invokeMethod(
            self.data(),
            [self, generation, stepsDone, total] {
                if (self && self->m_generation == generation)
                    emit self->progressChanged(stepsDone, total);
            },
            Qt::QueuedConnection);
    };
    // The flag is captured by shared_ptr, so it outlives the job's removal from m_jobs while the
    // thread still reads it.
    QThread *thread = QThread::create([work = std::move(work), flag, progress] { work(*flag, progress); });
    m_jobs.append({thread, flag});
    m_running = true;
    connect(thread, &QThread::finished, this, [this, thread, generation, done = std::move(done)] {
        m_jobs.removeIf([thread](const Job &job) { return job.thread == thread; });
        thread->deleteLater();
        // An outdated job is removed and its thread freed, but its done callback is skipped and
        // m_running is left as the newer job set it.
        if (generation != m_generation)
            return;
        m_running = false;
        done();
        emit finished();
    }, Qt::QueuedConnection);
    thread->start();
}

void OffThreadRun::cancel() {
    for (const Job &job : std::as_const(m_jobs))
        job.cancel->store(true);
}

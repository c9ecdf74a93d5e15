#pragma once

#include <QList>
#include <QObject>

#include <atomic>
#include <functional>
#include <memory>

class QThread;

// Runs one reading job at a time on a thread of its own, with a cancel flag and progress. Progress
// and the end come back as queued calls on this object's thread; a job started anew or cancelled
// reports nothing more. Destroying the runner cancels and waits for every job still running.
class OffThreadRun final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OffThreadRun)

public:
    using Progress = std::function<void(int done, int total)>;
    // Runs on the worker thread; should look at `cancel` between steps.
    using Work = std::function<void(const std::atomic_bool &cancel, const Progress &progress)>;

    explicit OffThreadRun(QObject *parent = nullptr);
    ~OffThreadRun() override;

    // Cancels the running job, if any, and starts `work`; `done` runs on this object's thread when
    // `work` returns, unless another job was started meanwhile (a cancelled job's `done` still runs,
    // so its partial result can be shown).
    void start(Work work, std::function<void()> done);
    void cancel();
    bool running() const { return m_running; }

signals:
    void progressChanged(int done, int total);
    void finished();

private:
    struct Job {
        QThread *thread = nullptr;
        std::shared_ptr<std::atomic_bool> cancel;
    };

    QList<Job> m_jobs;
    quint64 m_generation = 0;
    bool m_running = false;
};

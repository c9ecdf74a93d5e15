#pragma once

#include <QList>
#include <QObject>

class QSocketNotifier;

// Turns SIGTERM and SIGINT into a Qt signal on the UI thread. The handler only writes the signal
// number into a socket pair (the one thing a signal handler may safely do); a notifier on the
// other end reads it inside the event loop, also inside the nested loop of an open message box.
// One instance at a time; it puts the previous handlers back when it goes. A service also hands
// SIGHUP (read the files again) and, for tests, SIGUSR1 to the loop the same way.
class TerminationSignals final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TerminationSignals)

public:
    static constexpr int MaxOtherSignals = 2;

    // otherSignals: at most MaxOtherSignals more signals to receive besides SIGTERM and SIGINT.
    explicit TerminationSignals(const QList<int> &otherSignals = {}, QObject *parent = nullptr);
    ~TerminationSignals() override;

    // False when the socket pair or the handlers could not be set up; errorString() says why.
    bool isActive() const { return m_notifier != nullptr; }
    QString errorString() const { return m_error; }

signals:
    void received(int signalNumber);

private:
    void readPending();
    void restoreHandlers();

    QSocketNotifier *m_notifier = nullptr;
    QString m_error;
};

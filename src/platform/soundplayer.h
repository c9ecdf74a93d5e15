#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QAudioSink;
class QBuffer;

// Alarm sounds. Mode 0 is silent, 1 the system's information beep, 2 or higher a WAV file played
// without waiting; a sound still playing is cut off by the next. Nothing here ever blocks or fails
// loudly: a missing or broken file, or a machine without audio, just stays silent.
class SoundPlayer final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SoundPlayer)

public:
    using BeepHook = std::function<void()>;

    explicit SoundPlayer(QObject *parent = nullptr);
    ~SoundPlayer() override;

    // The beep belongs to the window layer (QApplication::beep); until it installs one, mode 1 is silent.
    void setBeepHook(BeepHook hook);

    void play(int mode, const QString &wavPath);
    // The WAV file of the sound started last, empty after stop(). Set even where no audio output exists.
    QString currentFile() const { return m_currentFile; }
    void stop();

private:
    void finishWhenDrained();

    BeepHook m_beep;
    QAudioSink *m_sink = nullptr;
    QBuffer *m_buffer = nullptr;
    QString m_currentFile;
};

#include "platform/soundplayer.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QBuffer>
#include <QFileInfo>
#include <QMediaDevices>

#include "platform/wavclip.h"

// The sound is decoded here and fed to the audio output directly: the stock sound-effect class releases
// a sound by waiting for its shared loader thread, and with sounds replaced in quick succession (broken
// files among them) that wait never ended and froze the user-interface thread.

SoundPlayer::SoundPlayer(QObject *parent) : QObject(parent) {}

SoundPlayer::~SoundPlayer() { stop(); }

void SoundPlayer::setBeepHook(BeepHook hook) { m_beep = std::move(hook); }

void SoundPlayer::play(int mode, const QString &wavPath) {
    if (mode == 1) {
        if (m_beep)
            m_beep();
        return;
    }
    if (mode < 2 || !QFileInfo(wavPath).isFile())
        return;
    std::optional<WavClip> clip = WavClip::fromFile(wavPath);
    stop();
    if (!clip)
        return;
    m_currentFile = QFileInfo(wavPath).absoluteFilePath();

    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull() || !device.isFormatSupported(clip->format()))
        return;
    m_buffer = new QBuffer(this);
    m_buffer->setData(clip->samples());
    m_buffer->open(QIODevice::ReadOnly);
    m_sink = new QAudioSink(device, clip->format(), this);
    connect(m_sink, &QAudioSink::stateChanged, this, &SoundPlayer::finishWhenDrained);
    m_sink->start(m_buffer);
}

void SoundPlayer::stop() {
    m_currentFile.clear();
    if (m_sink) {
        m_sink->disconnect(this);
        m_sink->stop();
        m_sink->deleteLater();
        m_sink = nullptr;
    }
    if (m_buffer) {
        m_buffer->deleteLater();
        m_buffer = nullptr;
    }
}

void SoundPlayer::finishWhenDrained() {
    // Idle: every sample was handed over; Stopped: the output failed. Either way the sound is over.
    if (m_sink && m_sink->state() != QAudio::ActiveState)
        stop();
}

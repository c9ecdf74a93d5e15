/*
 * Drives SoundPlayer through its mode and file interface, with WAV files written into a temporary
 * folder and a beep hook that counts its calls. Each test builds a fresh Fixture, plays by mode
 * and path, then checks the beep count and currentFile, which names the file playing or is empty
 * when nothing is. The cases cover choosing by mode, replacing a sound still playing, missing or
 * damaged files, and a long mixed run.
 */
#include "platform/soundplayer.h"

#include "platform/wavbytes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct Fixture {
    QTemporaryDir folder;
    SoundPlayer player;
    int beeps = 0;

    Fixture() {
        // The hook is installed in the constructor body, after beeps is initialised, so every beep
        // from a test's plays is counted in beeps.
        player.setBeepHook([this] { ++beeps; });
    }
    // Returns an absolute path inside the temporary folder; nothing is created there.
    QString path(const char *name) const { return QFileInfo(folder.filePath(QString::fromLatin1(name))).absoluteFilePath(); }
    QString wav(const char *name) const {
        const QString file = path(name);
        // An empty result on a failed write lets a test stop at once through ASSERT instead of
        // playing an empty path.
        return WavBytes().writeTo(file) ? file : QString();
    }
    QString garbage(const char *name) const {
        QFile file(path(name));
        // Writes 34 bytes, a RIFF/WAVE header followed by plain text, so the file exists but holds
        // no usable chunks; a failed or short write yields an empty path.
        if (!file.open(QIODevice::WriteOnly) || file.write("RIFF\x10\x00\x00\x00WAVEnot a wave file at all", 34) != 34)
            return {};
        return file.fileName();
    }
};

} // namespace

TEST(SoundPlayer, ModeChoosesBetweenSilenceBeepAndFile) {
    Fixture f;
    const QString alarm = f.wav("alarm.wav");
    ASSERT_FALSE(alarm.isEmpty());
    struct Case {
        int mode;
        int beeps;
        bool fileStarted;
    };
    const Case cases[] = {
        {-1, 0, false}, {0, 0, false}, {1, 1, false}, {2, 0, true}, {3, 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        // Reset for each case so its beep count stands alone, and stop clears any file a previous
        // case started.
        f.beeps = 0;
        f.player.stop();
        f.player.play(c.mode, alarm);
        EXPECT_EQ(f.beeps, c.beeps);
        EXPECT_EQ(f.player.currentFile(), c.fileStarted ? alarm : QString());
    }
}

TEST(SoundPlayer, BeepsOncePerPlayAndOnlyThroughTheHook) {
    Fixture f;
    for (int i = 0; i < 3; ++i)
        f.player.play(1, QString());
    EXPECT_EQ(f.beeps, 3);

    SoundPlayer withoutHook;
    // Without a hook, mode 1 still starts no file.
    withoutHook.play(1, QString());
    EXPECT_TRUE(withoutHook.currentFile().isEmpty());
}

TEST(SoundPlayer, NextSoundCutsOffTheOneStillPlaying) {
    Fixture f;
    const QString first = f.wav("first.wav");
    const QString second = f.wav("second.wav");
    f.player.play(2, first);
    f.player.play(2, second);
    EXPECT_EQ(f.player.currentFile(), second);
    // The same file again restarts it rather than being ignored.
    f.player.play(2, second);
    EXPECT_EQ(f.player.currentFile(), second);
    f.player.stop();
    EXPECT_TRUE(f.player.currentFile().isEmpty());
}

TEST(SoundPlayer, MissingFileLeavesTheCurrentSoundAlone) {
    Fixture f;
    const QString alarm = f.wav("alarm.wav");
    ASSERT_TRUE(QDir(f.folder.path()).mkdir(QStringLiteral("folder.wav")));
    f.player.play(2, alarm);
    for (const QString &missing : {f.path("missing.wav"), QString(), f.path("folder.wav")}) {
        SCOPED_TRACE(missing.toStdString());
        // A nonexistent path, an empty path and a directory ending in .wav are each ignored: the
        // alarm keeps playing and no beep takes its place.
        f.player.play(2, missing);
        EXPECT_EQ(f.player.currentFile(), alarm);
    }
    EXPECT_EQ(f.beeps, 0);
}

TEST(SoundPlayer, UnplayableFileIsSilentAndCutsOffTheCurrentSound) {
    Fixture f;
    const QString alarm = f.wav("alarm.wav");
    const QString broken = f.garbage("broken.wav");
    ASSERT_FALSE(broken.isEmpty());
    f.player.play(2, alarm);
    // Unlike a missing file, a file that exists but cannot be decoded stops the alarm and plays
    // nothing.
    f.player.play(2, broken);
    EXPECT_TRUE(f.player.currentFile().isEmpty());
    EXPECT_EQ(f.beeps, 0);
}

TEST(SoundPlayer, ManySoundsInARowNeverHang) {
    // A damaged file among good ones once froze the player for good; this run ends or the test times out.
    Fixture f;
    const QString good = f.wav("good.wav");
    const QString broken = f.garbage("broken.wav");
    for (int i = 0; i < 200; ++i) {
        // Every third play (i = 0, 3, …, 198) is the broken file; the last, i = 199, is good, so
        // the run ends with good playing.
        f.player.play(2, i % 3 == 0 ? broken : good);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(f.player.currentFile(), good);
}

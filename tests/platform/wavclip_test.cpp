/*
 * Tests WavClip's parsing of bytes and files built by WavBytes. The cases check which sample
 * formats map to which QAudioFormat, how 24-bit samples are widened, how a cut-off data chunk is
 * trimmed to whole frames, which malformed or unsupported files are refused, and that fromFile
 * reads regular files only. Each parse returns a std::optional that is empty when the input is
 * refused.
 */
#include "platform/wavclip.h"

#include "platform/wavbytes.h"

#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <sys/stat.h>

TEST(WavClip, DecodesTheUncompressedFormats) {
    struct Case {
        const char *name;
        WavBytes wav;
        QAudioFormat::SampleFormat format;
        int bytesPerSample;
    };
    // 16 bytes, a whole number of frames for each case that uses them: 2-byte frames for 8-bit
    // stereo and 4-byte frames for 32-bit.
    const QByteArray fourBytes(16, '\x11');
    const Case cases[] = {
        {"16-bit mono", WavBytes(), QAudioFormat::Int16, 2},
        {"8-bit stereo", WavBytes().channels(2).sampleRate(11025).bitsPerSample(8).samples(fourBytes),
         QAudioFormat::UInt8, 1},
        {"32-bit", WavBytes().bitsPerSample(32).samples(fourBytes), QAudioFormat::Int32, 4},
        {"float", WavBytes().formatTag(3).bitsPerSample(32).samples(fourBytes), QAudioFormat::Float, 4},
        {"extensible PCM", WavBytes().formatTag(0xFFFE).subFormat(1), QAudioFormat::Int16, 2},
        {"extensible float", WavBytes().formatTag(0xFFFE).subFormat(3).bitsPerSample(32).samples(fourBytes),
         QAudioFormat::Float, 4},
        {"odd chunk before fmt", WavBytes().leadingChunk(QByteArray("abc")), QAudioFormat::Int16, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<WavClip> clip = WavClip::fromBytes(c.wav.build());
        ASSERT_TRUE(clip.has_value());
        EXPECT_EQ(clip->format().sampleFormat(), c.format);
        EXPECT_EQ(clip->format().channelCount(), c.wav.channelCount());
        EXPECT_EQ(clip->format().sampleRate(), int(c.wav.rate()));
        // Samples must come back byte for byte, so only the header is interpreted for these
        // formats.
        EXPECT_EQ(clip->samples(), c.wav.sampleBytes());
        EXPECT_EQ(clip->format().bytesPerSample(), c.bytesPerSample);
    }
}

TEST(WavClip, Widens24BitSamplesTo32) {
    // Two 3-byte little-endian samples.
    const WavBytes wav = WavBytes().bitsPerSample(24).samples(QByteArray::fromHex("563412" "FFFFFF"));
    const std::optional<WavClip> clip = WavClip::fromBytes(wav.build());
    ASSERT_TRUE(clip.has_value());
    EXPECT_EQ(clip->format().sampleFormat(), QAudioFormat::Int32);
    const QByteArray samples = clip->samples();
    ASSERT_EQ(samples.size(), 8);
    // 0x123456 moves into the top three bytes, giving 0x12345600; 0xFFFFFF is -1 in 24 bits and
    // becomes 0xFFFFFF00, which is -256, so the sign is kept.
    EXPECT_EQ(qFromLittleEndian<qint32>(samples.constData()), 0x12345600);
    EXPECT_EQ(qFromLittleEndian<qint32>(samples.constData() + 4), -256);
}

TEST(WavClip, KeepsWholeFramesOfACutOffDataChunk) {
    // Stereo 16-bit: 4 bytes a frame; the file ends 7 bytes into a data chunk that claims 800.
    WavBytes wav = WavBytes().channels(2).samples(QByteArray(800, '\x01'));
    QByteArray file = wav.build();
    // The data chunk header still claims 800 bytes, but only 7 remain: one whole 4-byte frame plus
    // 3 bytes that are dropped.
    file.chop(800 - 7);
    const std::optional<WavClip> clip = WavClip::fromBytes(file);
    ASSERT_TRUE(clip.has_value());
    EXPECT_EQ(clip->samples().size(), 4);
}

TEST(WavClip, RefusesWhatItCannotPlay) {
    // The 12-byte RIFF header and the 8-byte fmt chunk header leave 10 of the 16 fmt body bytes.
    QByteArray truncatedFmt = WavBytes().build().left(30);
    QByteArray noData = WavBytes().build();
    // The data chunk comes last, so removing its 8-byte header and the 1600 default sample bytes
    // leaves no data chunk, while the RIFF size still counts them.
    noData.chop(8 + 1600);
    // Besides broken structure, the cases refuse fields outside what can be played: format tags
    // other than PCM and float, a bit depth that is not a multiple of 8, 64-bit float, 0 or 300
    // channels, and a rate of zero or 0xFFFFFFFF.
    const struct Case {
        const char *name;
        QByteArray file;
    } cases[] = {
        {"empty", QByteArray()},
        {"not RIFF", QByteArray("RIFX") + WavBytes().build().mid(4)},
        {"not WAVE", WavBytes().build().replace(8, 4, "AVI ")},
        {"text behind a RIFF header", QByteArray("RIFF\x10\x00\x00\x00WAVEnot a wave file at all", 34)},
        {"fmt cut short", truncatedFmt},
        {"no data chunk", noData},
        {"empty data chunk", WavBytes().samples(QByteArray()).build()},
        {"ADPCM", WavBytes().formatTag(2).build()},
        {"12-bit PCM", WavBytes().bitsPerSample(12).build()},
        {"64-bit float", WavBytes().formatTag(3).bitsPerSample(64).samples(QByteArray(16, 0)).build()},
        {"no channels", WavBytes().channels(0).build()},
        {"absurd channel count", WavBytes().channels(300).build()},
        {"zero sample rate", WavBytes().sampleRate(0).build()},
        {"absurd sample rate", WavBytes().sampleRate(0xFFFFFFFF).build()},
        {"extensible ADPCM", WavBytes().formatTag(0xFFFE).subFormat(2).build()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(WavClip::fromBytes(c.file).has_value());
    }
}

TEST(WavClip, ReadsRegularFilesOnly) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString wav = folder.filePath(QStringLiteral("ok.wav"));
    ASSERT_TRUE(WavBytes().writeTo(wav));
    EXPECT_TRUE(WavClip::fromFile(wav).has_value());

    EXPECT_FALSE(WavClip::fromFile(folder.filePath(QStringLiteral("missing.wav"))).has_value());
    // The folder exists but is not a regular file.
    EXPECT_FALSE(WavClip::fromFile(folder.path()).has_value());
    // Opening a pipe for reading would wait for a writer that never comes.
    const QString fifo = folder.filePath(QStringLiteral("pipe.wav"));
    // mkfifo returns 0 on success; because the pipe never gets a writer, the next check returns
    // only if fromFile refuses it without blocking.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_FALSE(WavClip::fromFile(fifo).has_value());
}

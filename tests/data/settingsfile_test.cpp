/*
 * Tests loadSettings and IniSave, which read a Settings value from an ini file and write one back,
 * and also checks the starting state of MailCount. Most tests write file text through sjis::encode
 * into a per-test temporary directory, load it with a fixed default log folder, and compare
 * fields. Saves are checked as decoded lines or as exact bytes. The cases cover defaults when the
 * file or a key is absent, how integers and booleans are parsed, and mail values stored through
 * PassEncode. They also cover sections such as NOTIFY, RETENTION and POWER that appear only once a
 * value leaves its default, value bounds, hand-edited files kept line for line, and failed writes
 * that keep the old file.
 */
#include "data/settingsfile.h"

#include "data/inifile.h"
#include "data/mailcount.h"
#include "data/passcodec.h"
#include "data/sjiscodec.h"

#include "datatestutil.h"

#include <QDate>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace {

// Passed to every load. It comes back as logDir only when the file has no DIR key, since a present
// empty DIR reads empty.
const QString DefaultLogDir = QStringLiteral("/opt/zotowl/");

// Each test gets its own temporary directory, so files never carry over between tests.
class SettingsFileTest : public ::testing::Test {
protected:
    QString path() const { return m_dir.filePath(QStringLiteral("zotowl.Ini")); }
    // The UTF-8 literal is decoded and re-encoded with sjis::encode, so Japanese text in test
    // files reaches disk in the encoding that sjis::readLines reads back.
    void write(const char *utf8) { ASSERT_TRUE(writeBytes(path(), sjis::encode(QString::fromUtf8(utf8)))); }
    Settings load() const { return loadSettings(path(), DefaultLogDir); }
    // Decoded lines without their line ends, which is why the expected lines below carry no CRLF.
    QStringList lines() const { return sjis::readLines(path()); }

    QTemporaryDir m_dir;
};

// With no file every field keeps its default.
TEST_F(SettingsFileTest, FirstStartWithoutAFileGivesTheDefaults) {
    const Settings s = load();
    EXPECT_FALSE(s.startAuto);
    EXPECT_EQ(s.startWindow, 0);
    EXPECT_EQ(s.port, 5000);
    EXPECT_EQ(s.timeoutMinutes, 10);
    EXPECT_EQ(s.tempDevice, 0);
    EXPECT_FALSE(s.saveTestData);
    EXPECT_EQ(s.ntpPort, 37);
    EXPECT_FALSE(s.debug);
    EXPECT_TRUE(s.sysLogMode);
    EXPECT_FALSE(s.sysLogSave);
    // Four sound slots. FLG_W feeds index 0 and FLG_T index 3, as the parsing test below shows.
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(s.soundMode[i], 0);
        EXPECT_EQ(s.soundFile[i], QString());
    }
    // All seven icon masks, MASK01 to MASK07, default to pressed.
    for (const bool pressed : s.iconMask)
        EXPECT_TRUE(pressed);
    EXPECT_EQ(s.mailSubject, QStringLiteral("ZOT-OWL v3 Report"));
    // The mail limit is kept as text, with default "100".
    EXPECT_EQ(s.mailLimit, QStringLiteral("100"));
    EXPECT_EQ(s.mailPort, 25);
    EXPECT_EQ(s.mailAuth, 0);
    EXPECT_EQ(s.mailServer, QString());
    EXPECT_FALSE(s.mailOn);
    EXPECT_FALSE(s.mailLimitOn);
    EXPECT_EQ(s.logDir, DefaultLogDir);
    EXPECT_FALSE(QFileInfo::exists(path())); // reading never creates the file
}

// Integer keys that do not parse as integers, or are present but empty, keep their defaults, and a
// boolean is true for any nonzero integer. Values that do parse are taken as they are, so LTIME=0
// and TEMP=-5 stand.
TEST_F(SettingsFileTest, BooleansAndIntegersFollowTheReadingRules) {
    write("[START]\r\nAUTO=2\r\nWINDOW=x\r\n[SYSTEM]\r\nPORT=abc\r\nLTIME=0\r\nTEMP=-5\r\nSDATA=-1\r\n"
          "DEBUG=yes\r\nNTPPORT=12345\r\n[SYSLOG]\r\nMODE=0\r\nSAVE=\r\n[SOUND]\r\nFLG_W=2\r\nFLG_T=9\r\n"
          "[ICON]\r\nMASK01=0\r\nMASK03=no\r\nMASK07=00\r\n");
    const Settings s = load();
    EXPECT_TRUE(s.startAuto);    // any integer other than 0
    EXPECT_EQ(s.startWindow, 0); // not an integer: default
    EXPECT_EQ(s.port, 5000);     // letters: default
    EXPECT_EQ(s.timeoutMinutes, 0);
    EXPECT_EQ(s.tempDevice, -5);
    EXPECT_TRUE(s.saveTestData);
    EXPECT_FALSE(s.debug);       // "yes" is not an integer
    EXPECT_EQ(s.ntpPort, 12345); // kept whatever it is
    EXPECT_FALSE(s.sysLogMode);
    EXPECT_FALSE(s.sysLogSave); // present but empty: default
    EXPECT_EQ(s.soundMode[0], 2);
    // FLG_A and FLG_R are absent, so slots 1 and 2 stay 0.
    EXPECT_EQ(s.soundMode[3], 9);
    EXPECT_EQ(s.soundMode[1], 0);
    // MASK01=0 and MASK07=00 parse as zero and clear slots 0 and 6. MASK03=no is not an integer
    // and leaves slot 2 pressed.
    const std::array<bool, 7> masks{false, true, true, true, true, true, false};
    EXPECT_EQ(s.iconMask, masks);
}

// The DATA keys hold values passed through PassEncode and written as Latin-1 bytes, while DATA07
// and FLAG00 hold plain integers. Here DATA01 feeds the sender, DATA03 the password, DATA05 the
// server, DATA06 the port, DATA08 the limit, DATA09 the authentication type and DATA10 the
// subject.
TEST_F(SettingsFileTest, EncodedMailValues) {
    const QByteArray text = "[EMAIL]\r\nDATA01=" + PassEncode(QStringLiteral("station@example.com")).toLatin1() +
                            "\r\nDATA03=" + PassEncode(QStringLiteral("パス①")).toLatin1() +
                            "\r\nDATA05=smtp.example.com" // typed by hand in plain text
                            "\r\nDATA06=" +
                            PassEncode(QStringLiteral("587")).toLatin1() +
                            "\r\nDATA07=1\r\nDATA08=" + PassEncode(QStringLiteral("20")).toLatin1() +
                            "\r\nDATA09=" + PassEncode(QStringLiteral("1")).toLatin1() +
                            "\r\nDATA10=" + PassEncode(QStringLiteral("件名")).toLatin1() + "\r\nFLAG00=1\r\n";
    ASSERT_TRUE(writeBytes(path(), text));
    const Settings s = load();
    EXPECT_EQ(s.mailFrom, QStringLiteral("station@example.com"));
    // DATA02 is absent, so the user reads empty.
    EXPECT_EQ(s.mailUser, QString());
    EXPECT_EQ(s.mailPassword, QStringLiteral("パス①"));
    // The server was stored as plain text rather than encoded, and the test expects it to read
    // empty rather than as typed.
    EXPECT_EQ(s.mailServer, QString());
    EXPECT_EQ(s.mailPort, 587);
    // DATA07 is the plain flag for the limit, and FLAG00 the one for mail being on.
    EXPECT_TRUE(s.mailLimitOn);
    EXPECT_EQ(s.mailLimit, QStringLiteral("20"));
    EXPECT_EQ(s.mailAuth, 1);
    EXPECT_EQ(s.mailSubject, QStringLiteral("件名"));
    EXPECT_TRUE(s.mailOn);
}

// Present but empty encoded text keys read empty rather than as their defaults. Port and
// authentication fall back to 25 and 0, and DATA09=ZZ, which gives no integer, falls back as well.
TEST_F(SettingsFileTest, PresentButEmptyMailValuesReadEmptyAndNumbersFallBack) {
    write("[EMAIL]\r\nDATA06=\r\nDATA08=\r\nDATA09=ZZ\r\nDATA10=\r\n");
    const Settings s = load();
    EXPECT_EQ(s.mailLimit, QString()); // not "100"
    EXPECT_EQ(s.mailSubject, QString());
    EXPECT_EQ(s.mailPort, 25);
    EXPECT_EQ(s.mailAuth, 0);
}

// Encoded text that decodes to a non-number gives the defaults 25 and 0.
TEST_F(SettingsFileTest, EncodedNonNumbersGiveThePortAndTypeDefaults) {
    const QByteArray text = "[EMAIL]\r\nDATA06=" + PassEncode(QStringLiteral("smtp")).toLatin1() +
                            "\r\nDATA09=" + PassEncode(QStringLiteral("login")).toLatin1() + "\r\n";
    ASSERT_TRUE(writeBytes(path(), text));
    const Settings s = load();
    EXPECT_EQ(s.mailPort, 25);
    EXPECT_EQ(s.mailAuth, 0);
}

// DATA11 accepts only 0, 1 and 2. A missing key and any other value read as 0.
TEST_F(SettingsFileTest, ConnectionSecurityReadsZeroToTwoAndFallsBackToPlain) {
    const struct {
        const char *stored; // nullptr: no DATA11 key, as in a file from before encrypted mail
        int expected;
    } cases[] = {{nullptr, 0}, {"0", 0}, {"1", 1}, {"2", 2}, {"3", 0}, {"-1", 0}, {"tls", 0}};
    for (const auto &c : cases) {
        QByteArray text = "[EMAIL]\r\n";
        if (c.stored)
            text += "DATA11=" + PassEncode(QString::fromLatin1(c.stored)).toLatin1() + "\r\n";
        ASSERT_TRUE(writeBytes(path(), text));
        EXPECT_EQ(load().mailSecurity, c.expected) << (c.stored ? c.stored : "(absent)");
    }
}

// A 300-character address comes back after a save and reload cut to 255 characters, which for
// ASCII letters is 255 bytes.
TEST_F(SettingsFileTest, MailValuesLongerThan255BytesAreCut) {
    Settings s;
    s.mailTo = QString(300, QLatin1Char('a'));
    QString error;
    // On failure IniSave returns false and fills error, which the assertion prints.
    ASSERT_TRUE(IniSave(s, path(), &error)) << error.toStdString();
    EXPECT_EQ(load().mailTo, QString(255, QLatin1Char('a')));
}

// A present but empty DIR replaces the default with an empty folder. A filled one is taken as
// written, trailing backslash included.
TEST_F(SettingsFileTest, LogDirPresentButEmptyStaysEmpty) {
    write("[LOG]\r\nDIR=\r\n");
    EXPECT_EQ(load().logDir, QString());
    write("[LOG]\r\nDIR=D:\\ログ\\\r\n");
    EXPECT_EQ(load().logDir, QStringLiteral("D:\\ログ\\"));
}

// Saving defaults with no file writes every core section and key in this order. The port, limit,
// type, subject and security are written encoded even at their defaults, DEBUG is not written, and
// no optional section appears.
TEST_F(SettingsFileTest, FirstWriteOrder) {
    QString error;
    ASSERT_TRUE(IniSave(Settings(), path(), &error)) << error.toStdString();
    // clang-format off
    const QStringList expected = {
        "[START]", "AUTO=0", "WINDOW=0",
        "[LOG]", "DIR=",
        "[SYSTEM]", "PORT=5000", "LTIME=10", "TEMP=0", "SDATA=0", "NTPPORT=37",
        "[SYSLOG]", "SAVE=0", "MODE=1",
        "[SOUND]", "FLG_W=0", "FLG_A=0", "FLG_R=0", "FLG_T=0", "FNAME_W=", "FNAME_A=", "FNAME_R=", "FNAME_T=",
        "[EMAIL]", "DATA01=", "DATA02=", "DATA03=", "DATA04=", "DATA05=",
        "DATA06=" + PassEncode(QStringLiteral("25")), "DATA07=0", "DATA08=" + PassEncode(QStringLiteral("100")),
        "DATA09=" + PassEncode(QStringLiteral("0")), "DATA10=" + PassEncode(QStringLiteral("ZOT-OWL v3 Report")),
        "DATA11=" + PassEncode(QStringLiteral("0")),
        "FLAG00=0",
        "[ICON]", "MASK01=1", "MASK02=1", "MASK03=1", "MASK04=1", "MASK05=1", "MASK06=1", "MASK07=1",
    };
    // clang-format on
    EXPECT_EQ(lines(), expected);
    // The last line ends with CRLF like all the others.
    EXPECT_TRUE(fileBytes(path()).endsWith("MASK07=1\r\n"));
}

// Every field set away from its default must come back from a reload. Saving the reloaded settings
// over the file must then reproduce its bytes exactly.
TEST_F(SettingsFileTest, WriteThenLoadGivesTheSameSettingsAndASecondWriteTheSameBytes) {
    Settings s;
    s.startAuto = true;
    s.startWindow = 2;
    s.logDir = QStringLiteral("/var/log/zotowl/ログ/");
    s.port = 5001;
    s.timeoutMinutes = 0;
    s.tempDevice = 12;
    s.saveTestData = true;
    s.ntpPort = 123;
    s.sysLogSave = true;
    s.sysLogMode = false;
    s.soundMode = {1, 2, 0, 2};
    s.soundFile = {QStringLiteral("/a/注意.wav"), QStringLiteral("/a/b.wav"), QString(), QStringLiteral("/t.wav")};
    s.mailFrom = QStringLiteral("from@example.com");
    s.mailUser = QStringLiteral("user");
    s.mailPassword = QStringLiteral("ﾊﾟｽ");
    s.mailTo = QStringLiteral("a@example.com,b@example.com");
    s.mailServer = QStringLiteral("127.0.0.1");
    s.mailPort = 2525;
    s.mailLimitOn = true;
    // Not a number, but the limit is text and must round-trip unchanged.
    s.mailLimit = QStringLiteral("abc");
    s.mailAuth = 1;
    s.mailSubject = QStringLiteral("監視レポート");
    s.mailSecurity = 1;
    s.mailOn = true;
    s.iconMask = {true, false, true, false, true, false, true};
    QString error;
    ASSERT_TRUE(IniSave(s, path(), &error)) << error.toStdString();
    const QByteArray first = fileBytes(path());

    const Settings back = load();
    EXPECT_EQ(back.startAuto, s.startAuto);
    EXPECT_EQ(back.startWindow, s.startWindow);
    EXPECT_EQ(back.logDir, s.logDir);
    EXPECT_EQ(back.port, s.port);
    EXPECT_EQ(back.timeoutMinutes, s.timeoutMinutes);
    EXPECT_EQ(back.tempDevice, s.tempDevice);
    EXPECT_EQ(back.saveTestData, s.saveTestData);
    EXPECT_EQ(back.ntpPort, s.ntpPort);
    EXPECT_EQ(back.sysLogSave, s.sysLogSave);
    EXPECT_EQ(back.sysLogMode, s.sysLogMode);
    EXPECT_EQ(back.soundMode, s.soundMode);
    EXPECT_EQ(back.soundFile, s.soundFile);
    EXPECT_EQ(back.mailFrom, s.mailFrom);
    EXPECT_EQ(back.mailUser, s.mailUser);
    EXPECT_EQ(back.mailPassword, s.mailPassword);
    EXPECT_EQ(back.mailTo, s.mailTo);
    EXPECT_EQ(back.mailServer, s.mailServer);
    EXPECT_EQ(back.mailPort, s.mailPort);
    EXPECT_EQ(back.mailLimitOn, s.mailLimitOn);
    EXPECT_EQ(back.mailLimit, s.mailLimit);
    EXPECT_EQ(back.mailAuth, s.mailAuth);
    EXPECT_EQ(back.mailSubject, s.mailSubject);
    EXPECT_EQ(back.mailSecurity, s.mailSecurity);
    EXPECT_EQ(back.mailOn, s.mailOn);
    EXPECT_EQ(back.iconMask, s.iconMask);
    // IniSave does not write DEBUG, so it reads back false.
    EXPECT_FALSE(back.debug);

    ASSERT_TRUE(IniSave(back, path(), &error));
    EXPECT_EQ(fileBytes(path()), first);
}

// The hand-edited file has a key written as "port = ", a Debug key, unknown keys, comments and
// bytes that are not valid text. Loading must read the known keys, and saving must change only the
// lines whose values it rewrites.
TEST_F(SettingsFileTest, HandEditedFileKeepsUnknownKeysCommentsAndDebug) {
    const QByteArray original = fileBytes(dataFixture(QStringLiteral("settings_hand_edited.Ini")));
    ASSERT_FALSE(original.isEmpty());
    ASSERT_TRUE(writeBytes(path(), original));

    Settings s = load();
    EXPECT_TRUE(s.debug);
    EXPECT_TRUE(s.startAuto);
    EXPECT_EQ(s.startWindow, 1);
    EXPECT_EQ(s.port, 6000);
    EXPECT_EQ(s.ntpPort, 123);
    EXPECT_EQ(s.logDir, QStringLiteral("C:\\ログ保存\\"));
    EXPECT_EQ(s.soundFile[0], QStringLiteral("C:\\音\\注意.wav"));

    s.port = 5005;
    s.debug = false; // never written back
    QString error;
    ASSERT_TRUE(IniSave(s, path(), &error)) << error.toStdString();

    // Every original line but the two whose values were rewritten is still there, byte for
    // byte and in order.
    QList<QByteArray> before = original.split('\n');
    before.removeLast(); // what follows the final line end
    const QList<QByteArray> after = fileBytes(path()).split('\n');
    // Cursor into the saved lines. Each original line is searched for from the last match on, so a
    // line that moved before an earlier one runs the cursor off the end and fails; this checks
    // order as well as presence.
    qsizetype at = 0;
    for (const QByteArray &line : std::as_const(before)) {
        // These two lines hold the values the save rewrites: port became 5005, and AUTO=2 is a
        // true flag written back as AUTO=1.
        if (line.startsWith("port = ") || line.startsWith("AUTO=2"))
            continue;
        while (at < after.size() && after[at] != line)
            ++at;
        EXPECT_LT(at, after.size()) << "line lost or moved: " << line.toStdString();
    }
    // Debug=1 stays in the file although s.debug was false, and a reload still reads it as true.
    EXPECT_TRUE(after.contains("Debug=1\r"));
    // The rewritten key keeps the file's lower-case spelling but loses the spaces around "=".
    EXPECT_TRUE(after.contains("port=5005\r"));
    EXPECT_TRUE(after.contains("AUTO=1\r"));
    EXPECT_TRUE(after.contains("NTPPORT=123\r"));
    // The comment line with invalid bytes must survive byte for byte.
    EXPECT_TRUE(after.contains(QByteArray("; broken bytes \x82\xFF\x85 kept as they are\r")));

    // Missing SYSTEM keys join their section, before its trailing comments.
    const QStringList text = lines();
    // LTIME, TEMP and SDATA were missing from the section. They must follow its last key line,
    // EXTRA=keep me, and come before its trailing comment.
    const qsizetype extra = text.indexOf(QStringLiteral("EXTRA=keep me"));
    EXPECT_EQ(text.mid(extra + 1, 4), QStringList({QStringLiteral("LTIME=10"), QStringLiteral("TEMP=0"),
                                                   QStringLiteral("SDATA=0"), QStringLiteral("; 温度・ポート")}));
    // The missing keys join the existing section, whatever the case of its header, rather than
    // starting a second one.
    EXPECT_EQ(text.count(QStringLiteral("[SYSTEM]")) + text.count(QStringLiteral("[system]")), 1);
    EXPECT_EQ(loadSettings(path(), DefaultLogDir).debug, true);
    // ICON stays last, so the file still ends with its MASK07 line.
    EXPECT_EQ(text.last(), QStringLiteral("MASK07=1"));
    EXPECT_TRUE(text.contains(QStringLiteral("Foo=bar")));
}

// HTTP values are read as strings, trimmed around the value, with keys matched in any case and
// values not validated. IniSave never writes them.
TEST_F(SettingsFileTest, HttpSectionIsReadAsWrittenByHandAndNeverRewritten) {
    write("[HTTP]\r\nenable = 1\r\nADDRESS= 0.0.0.0 \r\nPORT=90x\r\nWEB_CONFIG= web config.yml \r\n[SYSTEM]\r\n"
          "PORT=6000\r\n");
    Settings s = load();
    EXPECT_EQ(s.httpEnable, QStringLiteral("1"));
    EXPECT_EQ(s.httpAddress, QStringLiteral("0.0.0.0"));
    EXPECT_EQ(s.httpPort, QStringLiteral("90x")); // kept for the web layer to report
    EXPECT_EQ(s.httpWebConfig, QStringLiteral("web config.yml"));
    const QStringList before = lines();

    s.httpEnable = QStringLiteral("0");
    QString error;
    ASSERT_TRUE(IniSave(s, path(), &error)) << error.toStdString();
    // The five lines of the HTTP section are unchanged although httpEnable was changed before the
    // save.
    EXPECT_EQ(lines().mid(0, 5), before.mid(0, 5));
    EXPECT_EQ(load().httpEnable, QStringLiteral("1"));

    // A file without the section does not get one.
    Settings fresh;
    fresh.httpEnable = QStringLiteral("1");
    ASSERT_TRUE(QFile::remove(path()));
    ASSERT_TRUE(IniSave(fresh, path(), &error));
    // Saving a set httpEnable into a new file writes no HTTP section in any case, so nothing reads
    // back.
    EXPECT_FALSE(lines().join(QLatin1Char('\n')).contains(QStringLiteral("HTTP"), Qt::CaseInsensitive));
    EXPECT_EQ(load().httpEnable, QString());
}

// ALERT is written only once one of its values is set, and then only with the keys that were set.
// A key once written is kept, even when emptied.
TEST_F(SettingsFileTest, AlertSectionIsAddedOnlyOnceSetAndKeepsItsTexts) {
    write("[SYSTEM]\r\nPORT=6000\r\n");
    Settings s = load();
    EXPECT_EQ(s.alertmanagerUrls, QString());
    EXPECT_EQ(s.webhookUrls, QString());
    EXPECT_EQ(s.alertStation, QString());
    EXPECT_FALSE(s.alertmanagerSilences);
    QString error;
    ASSERT_TRUE(IniSave(s, path(), &error)) << error.toStdString();
    // Saving unset values adds nothing.
    EXPECT_FALSE(lines().join(QLatin1Char('\n')).contains(QStringLiteral("ALERT")));

    s.alertmanagerUrls = QStringLiteral("http://127.0.0.1:9093,http://127.0.0.1:9094");
    s.alertStation = QStringLiteral("本社監視");
    s.alertmanagerSilences = true;
    ASSERT_TRUE(IniSave(s, path(), &error));
    EXPECT_TRUE(lines().contains(QStringLiteral("AM_SILENCE=1")));
    EXPECT_TRUE(lines().contains(QStringLiteral("[ALERT]")));
    EXPECT_TRUE(lines().contains(QStringLiteral("AM_URLS=http://127.0.0.1:9093,http://127.0.0.1:9094")));
    // The webhook list was never set, so its key is not written.
    EXPECT_FALSE(lines().join(QLatin1Char('\n')).contains(QStringLiteral("WEBHOOK_URLS")));
    Settings back = load();
    EXPECT_EQ(back.alertmanagerUrls, s.alertmanagerUrls);
    EXPECT_EQ(back.alertStation, QStringLiteral("本社監視"));
    EXPECT_TRUE(back.alertmanagerSilences);

    // Emptied again: the key stays, empty, so the file says it was turned off.
    back.alertmanagerUrls.clear();
    ASSERT_TRUE(IniSave(back, path(), &error));
    EXPECT_TRUE(lines().contains(QStringLiteral("AM_URLS=")));
    EXPECT_EQ(load().alertmanagerUrls, QString());
}

// The NOTIFY section appears only once a reminder or hold value is nonzero. Values read are
// bounded: negative, non-integer and empty give 0, while 99999 sound minutes become 1440 and 7200
// hold seconds become 3600.
TEST_F(SettingsFileTest, NotifySectionIsAddedOnlyOnceSetAndReadWithinItsBounds) {
    // Without the section: all off, and a save of the defaults does not add it.
    write("[SYSTEM]\r\nPORT=6000\r\n");
    Settings s = load();
    EXPECT_EQ(s.reminderSoundMinutes, 0);
    EXPECT_EQ(s.reminderMailMinutes, 0);
    EXPECT_EQ(s.holdSeconds, 0);
    QString error;
    ASSERT_TRUE(IniSave(s, path(), &error)) << error.toStdString();
    EXPECT_FALSE(lines().join(QLatin1Char('\n')).contains(QStringLiteral("NOTIFY")));

    s.reminderSoundMinutes = 5;
    s.holdSeconds = 30;
    ASSERT_TRUE(IniSave(s, path(), &error));
    EXPECT_TRUE(lines().contains(QStringLiteral("[NOTIFY]")));
    EXPECT_TRUE(lines().contains(QStringLiteral("REMIND_SOUND=5")));
    EXPECT_TRUE(lines().contains(QStringLiteral("HOLD=30")));
    EXPECT_FALSE(lines().join(QLatin1Char('\n')).contains(QStringLiteral("REMIND_MAIL")));
    Settings back = load();
    EXPECT_EQ(back.reminderSoundMinutes, 5);
    EXPECT_EQ(back.reminderMailMinutes, 0);
    EXPECT_EQ(back.holdSeconds, 30);

    // Turned off again, a key once written is written as 0 rather than left at its old value.
    back.reminderSoundMinutes = 0;
    ASSERT_TRUE(IniSave(back, path(), &error));
    // The key already in the file is written as 0.
    EXPECT_TRUE(lines().contains(QStringLiteral("REMIND_SOUND=0")));
    EXPECT_EQ(load().reminderSoundMinutes, 0);

    struct Case {
        const char *text;
        int sound, mail, hold;
    };
    for (const Case &c : {Case{"REMIND_SOUND=-5\r\nREMIND_MAIL=x\r\nHOLD=", 0, 0, 0},
                          Case{"REMIND_SOUND=99999\r\nREMIND_MAIL=15\r\nHOLD=7200", 1440, 15, 3600}}) {
        // write takes a C string, so the section header and case text are joined in a std::string
        // first.
        write((std::string("[NOTIFY]\r\n") + c.text + "\r\n").c_str());
        const Settings read = load();
        EXPECT_EQ(read.reminderSoundMinutes, c.sound) << c.text;
        EXPECT_EQ(read.reminderMailMinutes, c.mail) << c.text;
        EXPECT_EQ(read.holdSeconds, c.hold) << c.text;
    }
}

// Mode reads 0 to 2, and anything else as 0. Days default to 90 and are bounded to 1..3650, so 0
// and -20 give 1 and 999999 gives 3650. Section and key names match in any case.
TEST_F(SettingsFileTest, RetentionValuesReadWithTheirDefaultsAndBounds) {
    struct Case {
        const char *file;
        int mode;
        int days;
    };
    // clang-format off
    const Case cases[] = {
        {"[SYSTEM]\r\nPORT=6000\r\n",                 0, 90},   // no section: keep everything
        {"[RETENTION]\r\nMODE=1\r\nDAYS=30\r\n",      1, 30},
        {"[retention]\r\nmode=2\r\ndays=7\r\n",       2, 7},
        {"[RETENTION]\r\nMODE=3\r\nDAYS=30\r\n",      0, 30},   // unknown mode removes nothing
        {"[RETENTION]\r\nMODE=-1\r\n",                0, 90},
        {"[RETENTION]\r\nMODE=x\r\nDAYS=y\r\n",       0, 90},
        {"[RETENTION]\r\nMODE=1\r\nDAYS=0\r\n",       1, 1},    // today's files are never old enough
        {"[RETENTION]\r\nMODE=1\r\nDAYS=-20\r\n",     1, 1},
        {"[RETENTION]\r\nMODE=1\r\nDAYS=999999\r\n",  1, 3650},
    };
    // clang-format on
    for (const Case &c : cases) {
        write(c.file);
        const Settings s = load();
        EXPECT_EQ(s.retentionMode, c.mode) << c.file;
        EXPECT_EQ(s.retentionDays, c.days) << c.file;
    }
}

TEST_F(SettingsFileTest, RetentionSectionIsWrittenOnceSetAndThenKept) {
    QString error;
    // Set in the dialog: the section appears and reads back.
    Settings s;
    // RetentionMode::Compress is expected as MODE=2.
    s.retentionMode = int(RetentionMode::Compress);
    s.retentionDays = 30;
    ASSERT_TRUE(IniSave(s, path(), &error)) << error.toStdString();
    const QStringList text = lines();
    const qsizetype section = text.indexOf(QStringLiteral("[RETENTION]"));
    ASSERT_GE(section, 0);
    EXPECT_EQ(text.mid(section + 1, 2), QStringList({QStringLiteral("MODE=2"), QStringLiteral("DAYS=30")}));
    EXPECT_EQ(load().retentionMode, int(RetentionMode::Compress));
    EXPECT_EQ(load().retentionDays, 30);

    // Set back to the defaults: the section stays and says so, rather than keeping the old values.
    ASSERT_TRUE(IniSave(Settings(), path(), &error)) << error.toStdString();
    EXPECT_TRUE(lines().contains(QStringLiteral("MODE=0")));
    EXPECT_TRUE(lines().contains(QStringLiteral("DAYS=90")));
    EXPECT_EQ(load().retentionMode, int(RetentionMode::KeepAll));

    // Only the days changed is a setting too.
    ASSERT_TRUE(QFile::remove(path()));
    Settings daysOnly;
    daysOnly.retentionDays = 10;
    ASSERT_TRUE(IniSave(daysOnly, path(), &error)) << error.toStdString();
    EXPECT_EQ(load().retentionDays, 10);
    EXPECT_EQ(load().retentionMode, int(RetentionMode::KeepAll));
}

// powerConfirm defaults to true. The POWER section is written only once it is false, and after
// that CONFIRM keeps being written.
TEST_F(SettingsFileTest, PowerConfirmationIsOnUnlessSetAndItsSectionWrittenOnlyOnceSet) {
    write("[SYSTEM]\r\nPORT=6000\r\n");
    Settings s = load();
    EXPECT_TRUE(s.powerConfirm);
    QString error;
    ASSERT_TRUE(IniSave(s, path(), &error)) << error.toStdString();
    EXPECT_FALSE(lines().join(QLatin1Char('\n')).contains(QStringLiteral("POWER")));

    s.powerConfirm = false;
    ASSERT_TRUE(IniSave(s, path(), &error));
    EXPECT_TRUE(lines().contains(QStringLiteral("[POWER]")));
    EXPECT_TRUE(lines().contains(QStringLiteral("CONFIRM=0")));
    Settings back = load();
    EXPECT_FALSE(back.powerConfirm);

    // Turned on again, the key once written says so rather than keeping its old value.
    back.powerConfirm = true;
    ASSERT_TRUE(IniSave(back, path(), &error));
    EXPECT_TRUE(lines().contains(QStringLiteral("CONFIRM=1")));
    EXPECT_TRUE(load().powerConfirm);
}

// ON_DELAY defaults to 2 seconds and accepts 0. Negative, non-integer and empty values give 2, and
// values past MaxPowerOnDelaySeconds are cut to it.
TEST_F(SettingsFileTest, PowerOnDelayIsTwoSecondsUnlessSetAndWrittenOnlyOnceSet) {
    write("[SYSTEM]\r\nPORT=6000\r\n");
    Settings s = load();
    EXPECT_EQ(s.powerOnDelaySeconds, 2);
    QString error;
    ASSERT_TRUE(IniSave(s, path(), &error)) << error.toStdString();
    EXPECT_FALSE(lines().join(QLatin1Char('\n')).contains(QStringLiteral("ON_DELAY")));

    s.powerOnDelaySeconds = 5;
    ASSERT_TRUE(IniSave(s, path(), &error));
    EXPECT_TRUE(lines().contains(QStringLiteral("ON_DELAY=5")));
    Settings back = load();
    EXPECT_EQ(back.powerOnDelaySeconds, 5);
    // Back to the default, the key once written says so.
    back.powerOnDelaySeconds = 2;
    ASSERT_TRUE(IniSave(back, path(), &error));
    EXPECT_TRUE(lines().contains(QStringLiteral("ON_DELAY=2")));

    struct Case {
        const char *text;
        int seconds;
    };
    for (const Case &c : {Case{"0", 0}, Case{"30", 30}, Case{"-1", 2}, Case{"abc", 2}, Case{"", 2},
                          Case{"100000", Settings::MaxPowerOnDelaySeconds}}) {
        // Labels any failure inside the loop with the case's text.
        SCOPED_TRACE(c.text);
        write((std::string("[POWER]\r\nON_DELAY=") + c.text + "\r\n").c_str());
        EXPECT_EQ(load().powerOnDelaySeconds, c.seconds);
    }
}

// VERIFY_SEC, also read from POWER, defaults to 30. Unlike ON_DELAY, 0 is rejected and gives 30,
// while large values are cut to MaxPowerVerifySeconds.
TEST_F(SettingsFileTest, PowerVerifyTimeIsThirtySecondsUnlessSetAndWrittenOnlyOnceSet) {
    write("[SYSTEM]\r\nPORT=6000\r\n");
    Settings s = load();
    EXPECT_EQ(s.powerVerifySeconds, 30);
    QString error;
    ASSERT_TRUE(IniSave(s, path(), &error)) << error.toStdString();
    EXPECT_FALSE(lines().join(QLatin1Char('\n')).contains(QStringLiteral("VERIFY_SEC")));

    s.powerVerifySeconds = 90;
    ASSERT_TRUE(IniSave(s, path(), &error));
    EXPECT_TRUE(lines().contains(QStringLiteral("VERIFY_SEC=90")));
    EXPECT_EQ(load().powerVerifySeconds, 90);

    struct Case {
        const char *text;
        int seconds;
    };
    for (const Case &c : {Case{"5", 5}, Case{"0", 30}, Case{"-4", 30}, Case{"abc", 30}, Case{"", 30},
                          Case{"100000", Settings::MaxPowerVerifySeconds}}) {
        SCOPED_TRACE(c.text);
        write((std::string("[POWER]\r\nVERIFY_SEC=") + c.text + "\r\n").c_str());
        EXPECT_EQ(load().powerVerifySeconds, c.seconds);
    }
}

// A save must fail, with the path plus the fixed message suffix as its error, both when the folder
// does not exist and when a directory stands at the path. It must create nothing.
TEST_F(SettingsFileTest, FailedWriteNamesThePathAndKeepsTheOldFile) {
    write("[SYSTEM]\r\nPORT=6000\r\n");
    const QByteArray before = fileBytes(path());
    QTemporaryDir other;
    const QString missingFolder = other.filePath(QStringLiteral("no/such/folder/zotowl.Ini"));
    Settings s;
    QString error;
    EXPECT_FALSE(IniSave(s, missingFolder, &error));
    EXPECT_EQ(error, missingFolder + QStringLiteral(" に書き込めません"));
    EXPECT_FALSE(QFileInfo::exists(missingFolder));

    // A folder standing where the file should be.
    error.clear();
    EXPECT_FALSE(IniSave(s, m_dir.path(), &error));
    EXPECT_EQ(error, m_dir.path() + QStringLiteral(" に書き込めません"));
    // The directory saved over contains the settings file, whose bytes must be untouched.
    EXPECT_EQ(fileBytes(path()), before);
}

TEST_F(SettingsFileTest, FailedReplaceLeavesThePreviousFileIntact) {
    // No temporary file fits beside a name this long, so the write fails even for a user
    // who may write anywhere.
    const QString longPath = m_dir.filePath(QString(250, QLatin1Char('s')));
    const QByteArray previous("[SYSTEM]\r\nPORT=6000\r\nDEBUG=1\r\n");
    // A plain write works at this long path, so the failure below belongs to the save alone and
    // the previous bytes must remain.
    ASSERT_TRUE(writeBytes(longPath, previous));
    QString error;
    EXPECT_FALSE(IniSave(Settings(), longPath, &error));
    EXPECT_EQ(error, longPath + QStringLiteral(" に書き込めません"));
    EXPECT_EQ(fileBytes(longPath), previous);
}

// A new MailCount has sent nothing and carries a date string in yyyy/MM/dd form.
TEST(MailCount, StartsAtZeroForToday) {
    const MailCount count;
    EXPECT_EQ(count.MailSentToday, 0);
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"));
    // Around midnight the date may move on between the two reads.
    EXPECT_TRUE(count.MailCountDate == today ||
                count.MailCountDate == QDate::currentDate().addDays(-1).toString(QStringLiteral("yyyy/MM/dd")));
    // yyyy/MM/dd is 4 + 1 + 2 + 1 + 2 = 10 characters.
    EXPECT_EQ(count.MailCountDate.size(), 10);
}

} // namespace

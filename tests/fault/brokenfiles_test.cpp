// Broken registry and settings files: start-up reads what it can, says what it could not, and
// the first save keeps the unreadable original beside the new file.

#include "data/atomicfile.h"
#include "data/devicetables.h"
#include "data/registryfiles.h"
#include "models/grouptreemodel.h"
#include "support/stationrig.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace stationrig;

namespace {

// A file that cannot be opened reads as an empty array rather than failing, so callers comparing
// contents treat a missing file as empty.
QByteArray fileBytes(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The ASSERT macros return only from this helper on failure, so the calling test goes on; the
// write check requires every byte to be written in one call.
void writeBytes(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Each row gets a distinct MAC from its number, high byte row/256 and low byte row%256 as two
// upper-case hex digits: row 300 gives 02:A7:C4:00:01:2C. Lines are joined with CRLF, end with
// one, and are encoded by sjis::encode.
QByteArray deviceFileBytes(int rows) {
    QStringList lines;
    for (int row = 1; row <= rows; ++row) {
        DeviceConfigLines config;
        config.mac = QStringLiteral("02:A7:C4:00:%1:%2")
                         .arg(row / 256, 2, 16, QLatin1Char('0'))
                         .arg(row % 256, 2, 16, QLatin1Char('0'))
                         .toUpper();
        lines << config.lines();
    }
    return sjis::encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

// Only plain files whose names contain ".unreadable-" are counted, sorted by name, so the tests
// can check both the count and the first copy's name.
QStringList unreadableCopies(const QString &folder) {
    return QDir(folder).entryList({QStringLiteral("*.unreadable-*")}, QDir::Files, QDir::Name);
}

struct BrokenFile {
    const char *name;
    const char *file; // "zotowl.dat", "zotowl.lst" or "zotowl.Ini"
    std::function<QByteArray()> bytes;
    bool reported;       // start-up says it could not read the file whole
    // A negative value makes the test skip its count of rows in use.
    int devicesLoaded;   // rows in use after start-up, -1 when it depends on the bytes
};

class BrokenFiles : public ::testing::TestWithParam<BrokenFile> {};

// Built once and shared, so each case that cuts or edits it works on its own copy or a left()
// slice.
const QByteArray TwoDevices = deviceFileBytes(2);

// A fixed seed gives the same bytes on every run, which keeps the cases repeatable.
QByteArray randomBytes(int size, quint32 seed) {
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &b : bytes)
        b = char(random.bounded(256));
    return bytes;
}

// The last lambda names each generated test after the case's name field.
INSTANTIATE_TEST_SUITE_P(
    StartUp, BrokenFiles,
    ::testing::Values(
        // Cut in the middle of the second device's name (a double-byte character split).
        BrokenFile{"DeviceFileTruncated", "zotowl.dat",
                   [] { return TwoDevices.left(TwoDevices.indexOf("\x83\x65", 200) + 1); }, true, 2},
        BrokenFile{"DeviceFileRandomBytes", "zotowl.dat", [] { return randomBytes(50000, 7); }, true, -1},
        BrokenFile{"DeviceFileInvalidShiftJis", "zotowl.dat",
                   [] { return QByteArray(TwoDevices).replace("\x83\x65\x83\x58", "\x81\x7f\xff\xfe"); }, true, 2},
        BrokenFile{"DeviceFileTenMegabyteLine", "zotowl.dat",
                   [] { return QByteArray(TwoDevices).replace("\x83\x65\x83\x58", QByteArray(10 << 20, 'x')); },
                   true, 2},
        BrokenFile{"DeviceFileHundredThousandRows", "zotowl.dat", [] { return deviceFileBytes(100000); }, true,
                   DeviceTables::MaxDevices},
        BrokenFile{"GroupListRandomBytes", "zotowl.lst", [] { return randomBytes(4000, 11); }, true, 0},
        BrokenFile{"GroupListTenMegabyteLine", "zotowl.lst", [] { return QByteArray(10 << 20, 'G'); }, true, 0},
        BrokenFile{"GroupListEmpty", "zotowl.lst", [] { return QByteArray(); }, false, 0},
        BrokenFile{"SettingsRandomBytes", "zotowl.Ini", [] { return randomBytes(20000, 13); }, true, 0},
        BrokenFile{"SettingsTenMegabyteLine", "zotowl.Ini",
                   [] { return QByteArray("[SYSTEM]\r\nPORT=") + QByteArray(10 << 20, '7') + "\r\n"; }, true, 0},
        BrokenFile{"SettingsInvalidShiftJis", "zotowl.Ini",
                   [] { return QByteArray("[SOUND]\r\nFNAME_W=C:\\\x83\xff.wav\r\n"); }, true, 0}),
    [](const ::testing::TestParamInfo<BrokenFile> &info) { return std::string(info.param.name); });

// The test boots over one broken file, checks rows in use and notices, then saves twice to see
// exactly one copy of the original kept.
TEST_P(BrokenFiles, StartUpReadsWhatItCanAndKeepsTheOriginalBeforeSaving) {
    const BrokenFile &c = GetParam();
    Rig rig;
    rig.writeSettings();
    // Non-device cases get a fresh registry, written before the broken bytes so those bytes are
    // what start-up finds at path.
    const bool deviceCase = QByteArray(c.file) == "zotowl.dat";
    if (!deviceCase)
        rig.writeRegistry({});
    const QString path = rig.path(QString::fromLatin1(c.file));
    const QByteArray original = c.bytes();
    writeBytes(path, original);

    Station &station = rig.boot();
    station.tables().LastDataCnt();
    int inUse = 0;
    // Rows are numbered from 1 to MaxDevices inclusive.
    for (int row = 1; row <= DeviceTables::MaxDevices; ++row)
        inUse += station.tables().rowInUse(row) ? 1 : 0;
    if (c.devicesLoaded >= 0) {
        EXPECT_EQ(inUse, c.devicesLoaded);
    }

    const QString shown = rig.notices.join(QLatin1Char('\n'));
    EXPECT_TRUE(rig.errors.isEmpty()) << qPrintable(rig.errors.join(QLatin1Char('\n')));
    // A file start-up can read whole, such as an empty group list, must bring no notice at all, so
    // the test ends there.
    if (!c.reported) {
        EXPECT_TRUE(rig.notices.isEmpty()) << qPrintable(shown);
        return;
    }
    // A broken file brings exactly one notice, naming the path in native separators.
    ASSERT_EQ(rig.notices.size(), 1) << qPrintable(shown);
    EXPECT_TRUE(shown.contains(QDir::toNativeSeparators(path))) << qPrintable(shown);
    // The group tree is there whatever the files held.
    EXPECT_NE(station.tree().unregisteredGroupNode(), nullptr);

    // Because || binds tighter than ?:, the device file and the group list are saved by
    // SettingDataSave, and only the settings file by IniSave.
    ASSERT_TRUE(deviceCase || QByteArray(c.file) == "zotowl.lst" ? station.SettingDataSave() : station.IniSave());
    const QStringList copies = unreadableCopies(rig.dir.path());
    ASSERT_EQ(copies.size(), 1);
    // The copy's name is the file's own name, ".unreadable-" and the rig clock's time,
    // 20240101-120000.
    EXPECT_TRUE(copies.first().startsWith(QString::fromLatin1(c.file) + QStringLiteral(".unreadable-20240101-120000")));
    // The copy keeps the exact broken bytes, while the file itself has been rewritten.
    EXPECT_EQ(fileBytes(rig.path(copies.first())), original);
    EXPECT_NE(fileBytes(path), original);
    // A second save makes no second copy: the file is whole now.
    ASSERT_TRUE(station.SettingDataSave() && station.IniSave());
    EXPECT_EQ(unreadableCopies(rig.dir.path()).size(), 1);
}

TEST(BrokenFiles, NoCopyNoSave) {
    Rig rig;
    rig.writeSettings();
    // The edited bytes make start-up give one notice for the device file, which the save then
    // tries to copy.
    writeBytes(rig.path(QStringLiteral("zotowl.dat")), QByteArray(TwoDevices).replace("\x83\x65", "\x81\x7f"));
    Station &station = rig.boot();
    ASSERT_EQ(rig.notices.size(), 1);
    // The copy cannot be made when the folder takes no new file: the save is refused and the
    // original stays untouched.
    ASSERT_TRUE(QFile::remove(rig.path(QStringLiteral("zotowl.dat"))) &&
                QDir(rig.dir.path()).mkdir(QStringLiteral("zotowl.dat")));
    EXPECT_FALSE(station.SettingDataSave());
    // The folder is still there after the refused save, so nothing replaced it.
    EXPECT_TRUE(QFileInfo(rig.path(QStringLiteral("zotowl.dat"))).isDir());
    EXPECT_TRUE(unreadableCopies(rig.dir.path()).isEmpty());
}

TEST(GroupMismatch, ADeviceOfAGroupTheListLacksIsNamedAndTheRestStart) {
    Rig rig;
    rig.writeSettings();
    DeviceConfigLines shown;
    shown.mac = QStringLiteral("02:A7:C4:00:00:01");
    DeviceConfigLines orphan;
    orphan.mac = QStringLiteral("02:A7:C4:00:00:02");
    orphan.group = QStringLiteral("G007 消えたグループ");
    // Row 2 names a group the list written next does not hold.
    rig.writeRegistry({{1, shown}, {2, orphan}});
    // The group list also names groups no device uses.
    sjis::writeLinesAtomically(rig.path(QStringLiteral("zotowl.lst")),
                               {QStringLiteral("G001 グループ1"), QStringLiteral("G002 空"), QStringLiteral("G003 空"),
                                QStringLiteral("G000 未登録グループ")});
    Station &station = rig.boot();
    ASSERT_EQ(rig.notices.size(), 1);
    EXPECT_TRUE(rig.notices.first().contains(QStringLiteral("ID002 のグループ「G007」"))) << qPrintable(rig.notices.first());
    // All four listed groups stay in the tree, G002 and G003 even though no device uses them.
    EXPECT_EQ(station.tree().groups().size(), 4);
    EXPECT_NE(station.tree().groupNode(QStringLiteral("G003")), nullptr);
    // Nothing unreadable: saving keeps no copies and keeps the orphan's row.
    ASSERT_TRUE(station.SettingDataSave());
    EXPECT_TRUE(unreadableCopies(rig.dir.path()).isEmpty());
    // value(20) gives an empty string if the saved file is shorter, so a dropped row fails the
    // comparison.
    EXPECT_EQ(rig.fileLines(QStringLiteral("zotowl.dat")).value(20), QStringLiteral("02:A7:C4:00:00:02"));
}

} // namespace

namespace {

TEST(BrokenIncidentFile, AnUnreadableLineIsQuotedShortWithItsControlCharactersShown) {
    Rig rig;
    rig.writeSettings();
    rig.writeRegistry({});
    // The line holds escape and bell characters, then 300 y's, far past the quoting limit.
    const QString line = QStringLiteral("ACK,\x1b[2J\x1b]0;owned\x07") + QString(300, QLatin1Char('y'));
    writeBytes(rig.path(QStringLiteral("zotowl.inc")), sjis::encode(line) + "\r\n");
    rig.boot();

    QStringList logged;
    // Only lines tagged (0920) that name the incident file count; exactly one must be in the log
    // for the rig's day.
    for (const QString &fileLine : rig.fileLines(QStringLiteral("syslog240101.log")))
        if (fileLine.startsWith(QLatin1String("(0920)")) && fileLine.contains(QLatin1String("zotowl.inc")))
            logged << fileLine;
    ASSERT_EQ(logged.size(), 1);
    // Each control character appears as \x and two hex digits.
    const QString quotedStart = QStringLiteral("ACK,\\x1b[2J\\x1b]0;owned\\x07yyy");
    // The notice and the logged line must quote the line alike.
    for (const QString &shown : {rig.notices.join(QLatin1Char('\n')), logged.first()}) {
        EXPECT_TRUE(shown.contains(quotedStart)) << qPrintable(shown);
        EXPECT_FALSE(shown.contains(QLatin1Char('\x1b')) || shown.contains(QLatin1Char('\x07')));
        // 80 characters of the line at most: the escapes and 62 y's.
        EXPECT_TRUE(shown.contains(QString(62, QLatin1Char('y')) + QStringLiteral("…")));
        // The 80 are counted before escaping: 4 for "ACK,", 4 for the first sequence, 9 for the
        // second, 1 for the bell makes 18, leaving 62 y's.
        EXPECT_FALSE(shown.contains(QString(63, QLatin1Char('y'))));
    }
}

} // namespace

// Acknowledgements of abnormal outlets: what clears them, their log lines, expiry on the manual
// clock, and the file that keeps them over a restart.

#include "data/settings.h"
#include "evaluation/announcementpoint.h"
#include "evaluation/logfiles.h"
#include "evaluation/systemlog.h"
#include "models/grouptreemodel.h"
#include "models/iconlistmodel.h"
#include "station/acknowledgements.h"
#include "station/incidentfilelines.h"
#include "support/stationrig.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using namespace stationrig;

namespace {

// MAC address of the single registered device; bootWith writes it into the registry at row 1.
const QString Mac1 = QStringLiteral("02:A7:C4:00:00:01");

// The acknowledgements alone, hearing announcements published by hand.
class AcknowledgementCore : public ::testing::Test {
protected:
    // Every publish is passed to announced. The tests read the result straight after announce, so
    // they rely on it arriving before publish returns.
    AcknowledgementCore() {
        point.subscribe([this](const Announcement &a) { acknowledgements.announced(a); });
    }

    // Builds the announcement with an empty previous text and takes its kind from
    // announcementKind(previous, next), so each test gives only the picture numbers. It is stamped
    // with the manual clock, which starts at 2024/01/01 12:00:00 as the expected log lines show.
    void announce(int row, int outlet, int previous, int next, const QString &nextText = QStringLiteral("PING 正常")) {
        point.publish(Announcement{row, outlet, previous, next, QString(), nextText, announcementKind(previous, next),
                                   clock.now()});
    }

    ManualClock clock;
    Settings settings;
    // Members are built in declaration order, and each one takes references to those above it
    // (logFiles needs clock; log needs settings, clock and logFiles; acknowledgements needs clock
    // and log). Moving one above what it uses would hand it an unbuilt member.
    LogFiles logFiles{clock};
    SystemLog log{settings, clock, logFiles};
    AnnouncementPoint point;
    Acknowledgements acknowledgements{clock, log};
};

TEST_F(AcknowledgementCore, AcknowledgingLogsWhoWhatAndWhy) {
    // Arguments are row, outlet, user, comment, hours until expiry and keep. Zero hours leaves
    // expires invalid, which means it never expires.
    ASSERT_TRUE(acknowledgements.acknowledge(1, 2, QStringLiteral("taro"), QStringLiteral("交換手配済, 明朝対応"), 0, false));

    const std::optional<Acknowledgement> held = acknowledgements.find(1, 2);
    ASSERT_TRUE(held.has_value());
    EXPECT_EQ(held->user, QStringLiteral("taro"));
    EXPECT_EQ(held->when, clock.now());
    EXPECT_FALSE(held->expires.isValid());
    EXPECT_FALSE(acknowledgements.isAcknowledged(1, 3));
    // value(0) is the newest line: the line gives the code, the clock time, the row padded to
    // three digits, the outlet, the user in brackets and the comment as given.
    EXPECT_EQ(log.lines().value(0),
              QStringLiteral("(0300) 2024/01/01 12:00:00 ID001 Outlet2 確認 [taro] 交換手配済, 明朝対応"));
}

// A comment is refused when it is empty or only spaces, longer than 60 characters, holds a line
// break, or holds the emoji. Sixty characters is the longest one taken.
TEST_F(AcknowledgementCore, RefusesCommentsItCannotKeep) {
    const QString sixty(60, QLatin1Char('a'));
    const struct {
        QString comment;
        bool taken;
    } cases[] = {
        {QString(), false},
        {QStringLiteral("   "), false},
        {sixty, true},
        {sixty + QLatin1Char('a'), false},
        {QStringLiteral("対応中\n二行目"), false},
        {QStringLiteral("絵文字😀"), false},
        {QStringLiteral("対応中"), true},
    };
    for (const auto &c : cases) {
        QString problem;
        // The problem text is empty exactly when the comment is taken, and it equals the static
        // commentProblem, so the refusal and the check can't drift apart.
        EXPECT_EQ(acknowledgements.acknowledge(1, 1, QStringLiteral("taro"), c.comment, 0, false, &problem), c.taken)
            << c.comment.toStdString();
        EXPECT_EQ(problem.isEmpty(), c.taken) << c.comment.toStdString();
        EXPECT_EQ(problem, Acknowledgements::commentProblem(c.comment));
    }
    // Both accepted comments went to the same outlet, and the later one is what is held, so
    // acknowledging again replaces the earlier acknowledgement.
    EXPECT_EQ(acknowledgements.find(1, 1)->comment, QStringLiteral("対応中"));
}

// Rules shown by the table: a change that ends on a normal picture always clears, logged as
// recovery. A change to off or undetermined clears even with keep. A change between abnormal
// pictures clears only without keep. Undetermined to alarm leaves it in place.
TEST_F(AcknowledgementCore, WhatEachChangeOfStateDoes) {
    // Pictures: 0/3 normal, 1/4 caution, 2/5 alarm, 6 off, 7 on, 8 time-out, 9 undetermined.
    const struct {
        int previous;
        int next;
        bool keep;
        bool stays;
        const char *line; // the clearing line's text after the outlet, or none
    } cases[] = {
        {2, 8, false, false, "確認解除 状態変化 新状態"},
        {2, 8, true, true, nullptr},
        {1, 2, false, false, "確認解除 状態変化 新状態"},
        {4, 5, true, true, nullptr},
        {2, 0, true, false, "確認解除 回復 新状態"},
        {8, 3, false, false, "確認解除 回復 新状態"},
        {2, 6, true, false, "確認解除 状態変化 新状態"},
        {8, 9, true, false, "確認解除 状態変化 新状態"},
        {9, 2, false, true, nullptr},
    };
    for (const auto &c : cases) {
        const QString label = QStringLiteral("%1->%2 keep %3").arg(c.previous).arg(c.next).arg(c.keep);
        // Each pass acknowledges afresh, so the first line of a pass is the acknowledgement's own
        // (0300) line.
        ASSERT_TRUE(acknowledgements.acknowledge(3, 4, QStringLiteral("hanako"), QStringLiteral("確認中"), 0, c.keep));
        // Sent with the next text given, which the clearing line quotes after its cause word.
        announce(3, 4, c.previous, c.next, QStringLiteral("新状態"));
        EXPECT_EQ(acknowledgements.isAcknowledged(3, 4), c.stays) << label.toStdString();
        if (c.line)
            EXPECT_EQ(log.lines().value(0), QStringLiteral("(0301) 2024/01/01 12:00:00 ID003 Outlet4 ") +
                                                QString::fromUtf8(c.line) + QStringLiteral(" [hanako] 確認中"))
                << label.toStdString();
        else
            EXPECT_TRUE(log.lines().value(0).startsWith(QStringLiteral("(0300)"))) << label.toStdString();
        // Afterwards the outlet holds nothing, whether or not this pass cleared it; when nothing
        // is held, withdraw returns false.
        acknowledgements.withdraw(3, 4, QStringLiteral("hanako"));
    }
}

// Matching is on the exact row and outlet pair: the same row with another outlet, and the same
// outlet on another row, both leave it held.
TEST_F(AcknowledgementCore, AnOtherOutletsChangeLeavesItAlone) {
    ASSERT_TRUE(acknowledgements.acknowledge(1, 2, QStringLiteral("taro"), QStringLiteral("見ています"), 0, false));
    announce(1, 3, 2, 0);
    announce(2, 2, 2, 0);
    EXPECT_TRUE(acknowledgements.isAcknowledged(1, 2));
}

TEST_F(AcknowledgementCore, ExpiresOnTheClockAndNotBefore) {
    // With 1 hour, expires is 12:00:00 plus 3600 seconds. The second acknowledgement has 0 hours,
    // so no sweep can clear it.
    ASSERT_TRUE(acknowledgements.acknowledge(1, 2, QStringLiteral("taro"), QStringLiteral("一時間だけ"), 1, true));
    ASSERT_TRUE(acknowledgements.acknowledge(1, 3, QStringLiteral("taro"), QStringLiteral("期限なし"), 0, true));
    EXPECT_EQ(acknowledgements.find(1, 2)->expires, clock.now().addSecs(3600));

    // 3599 seconds is one short of the expiry, so the sweep must keep it. Advancing the clock
    // alone never clears anything; only sweepExpired does.
    clock.advanceSeconds(3599);
    acknowledgements.sweepExpired();
    EXPECT_TRUE(acknowledgements.isAcknowledged(1, 2));

    // At exactly 3600 seconds, when equals expires and the sweep clears it. The (0302) line
    // carries the sweep's time, 13:00:00, and the original user and comment.
    clock.advanceSeconds(1);
    acknowledgements.sweepExpired();
    EXPECT_FALSE(acknowledgements.isAcknowledged(1, 2));
    EXPECT_TRUE(acknowledgements.isAcknowledged(1, 3));
    EXPECT_EQ(log.lines().value(0), QStringLiteral("(0302) 2024/01/01 13:00:00 ID001 Outlet2 確認期限切れ [taro] 一時間だけ"));
}

TEST_F(AcknowledgementCore, WithdrawnByHandNamesWhoDidIt) {
    ASSERT_TRUE(acknowledgements.acknowledge(1, 2, QStringLiteral("taro"), QStringLiteral("見ています"), 0, false));
    // Any user may withdraw. The line puts the withdrawer in parentheses and the acknowledger in
    // brackets, and uses the same (0301) code as the clearing lines.
    EXPECT_TRUE(acknowledgements.withdraw(1, 2, QStringLiteral("jiro")));
    EXPECT_FALSE(acknowledgements.isAcknowledged(1, 2));
    EXPECT_EQ(log.lines().value(0),
              QStringLiteral("(0301) 2024/01/01 12:00:00 ID001 Outlet2 確認取消 (jiro) [taro] 見ています"));
    // Nothing is held any more, so a second withdraw reports false.
    EXPECT_FALSE(acknowledgements.withdraw(1, 2, QStringLiteral("jiro")));
}

TEST_F(AcknowledgementCore, FileLinesReadBackTheSameAndKeepUnknownLines) {
    // 24 hours from 2024/01/01 12:00:00 gives an expiry of 2024/01/02 12:00:00. The comma-laden
    // comment tests that the comment, as the last field, is read as everything after the seventh
    // comma.
    ASSERT_TRUE(acknowledgements.acknowledge(12, 8, QStringLiteral("taro"), QStringLiteral("a,b,,c"), 24, true));
    ASSERT_TRUE(acknowledgements.acknowledge(2, 1, QStringLiteral("hanako"), QStringLiteral("対応中"), 0, false));
    const QStringList written = acknowledgements.fileLines();
    // Lines come out ordered by row, compared as numbers, not in the order they were acknowledged:
    // row 2 precedes row 12. Fields are ACK, row, outlet, user, when, expiry (empty for none),
    // keep as 0 or 1, then the raw comment.
    EXPECT_EQ(written, (QStringList{
                           QStringLiteral("ACK,2,1,hanako,2024/01/01 12:00:00,,0,対応中"),
                           QStringLiteral("ACK,12,8,taro,2024/01/01 12:00:00,2024/01/02 12:00:00,1,a,b,,c"),
                       }));

    // The station sorts the file's lines by kind; a kind from a newer version comes back last, unchanged.
    Acknowledgements reread(clock, log);
    const QString newer = QStringLiteral("NOTE,2,1,後の版の行");
    const IncidentFileLines file = IncidentFileLines::split(QStringList{newer} + written);
    // readFileLines returns the lines it could not take; an empty list means every line was read.
    EXPECT_TRUE(reread.readFileLines(file.acknowledgements).isEmpty());
    EXPECT_EQ(reread.all(), acknowledgements.all());
    // joined puts the acknowledgement lines first and the unknown lines after them, so the newer
    // kind written ahead comes back at the end.
    EXPECT_EQ((IncidentFileLines{reread.fileLines(), {}, {}, file.unknown}).joined(), written + QStringList{newer});
}

TEST_F(AcknowledgementCore, BrokenLinesAreNamedAndLeftOut) {
    const QStringList broken{
        QStringLiteral("ACK,0,1,taro,2024/01/01 12:00:00,,0,row zero"),
        QStringLiteral("ACK,1,9,taro,2024/01/01 12:00:00,,0,outlet nine"),
        QStringLiteral("ACK,1,1,taro,yesterday,,0,bad time"),
        QStringLiteral("ACK,1,1,taro,2024/01/01 12:00:00,soon,0,bad expiry"),
        QStringLiteral("ACK,1,1,taro,2024/01/01 12:00:00,,2,bad keep"),
        QStringLiteral("ACK,1,1,taro,2024/01/01 12:00:00,,0,"),
        QStringLiteral("ACK,1,1,taro"),
    };
    const QString good = QStringLiteral("ACK,1,2,taro,2024/01/01 12:00:00,,1,ok");
    // One line of each fault: row 0, an outlet above the range, a bad when, a bad expiry, keep
    // other than 0 or 1, an empty comment, and too few fields. They come back in their given
    // order, and the good line is still taken.
    EXPECT_EQ(acknowledgements.readFileLines(broken + QStringList{good}), broken);
    EXPECT_TRUE(acknowledgements.isAcknowledged(1, 2));
    EXPECT_EQ(acknowledgements.fileLines(), QStringList{good});
}

// The rule: no expiry outlasts any expiry, and the later expiry wins. With equal expiry, the later
// when wins. Losers are listed in input order, and other outlets are untouched.
TEST_F(AcknowledgementCore, OfTwoLinesForOneOutletTheOneThatLastsLongerIsKeptAndTheOtherSetAside) {
    const QString noExpiry = QStringLiteral("ACK,1,2,taro,2024/01/01 09:00:00,,0,no expiry");
    const QString expiresLate = QStringLiteral("ACK,1,2,jiro,2024/01/01 08:00:00,2024/01/03 00:00:00,0,late");
    const QString expiresEarly = QStringLiteral("ACK,1,2,hanako,2024/01/01 11:00:00,2024/01/02 00:00:00,0,early");
    const QString sameExpiryEarlier = QStringLiteral("ACK,1,2,saburo,2024/01/01 10:00:00,2024/01/02 00:00:00,0,later");
    const QString otherOutlet = QStringLiteral("ACK,1,3,taro,2024/01/01 09:00:00,,0,other outlet");
    const struct {
        const char *label;
        QStringList lines;
        QString kept;
        QStringList setAside;
    } cases[] = {
        {"no expiry outlasts an expiry, either order", {expiresLate, noExpiry}, noExpiry, {expiresLate}},
        {"no expiry first", {noExpiry, expiresLate}, noExpiry, {expiresLate}},
        {"the later expiry, though acknowledged earlier", {expiresLate, expiresEarly}, expiresLate, {expiresEarly}},
        {"the later expiry second", {expiresEarly, expiresLate}, expiresLate, {expiresEarly}},
        {"equal expiry: the later acknowledgement",
         {sameExpiryEarlier, expiresEarly},
         expiresEarly,
         {sameExpiryEarlier}},
        {"three lines: the longest of all",
         {expiresEarly, noExpiry, expiresLate},
         noExpiry,
         {expiresEarly, expiresLate}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        QStringList superseded;
        // Each pass reads into the same object, and the third pass keeps expiresLate although an
        // earlier pass held noExpiry. Reading therefore replaces what was held instead of adding
        // to it.
        EXPECT_TRUE(acknowledgements.readFileLines(c.lines + QStringList{otherOutlet}, &superseded).isEmpty());
        EXPECT_EQ(superseded, c.setAside);
        EXPECT_EQ(acknowledgements.fileLines(), (QStringList{c.kept, otherOutlet}));
    }
}

TEST_F(AcknowledgementCore, ADeletedDeviceLosesTheAcknowledgementsOfEveryOutletOthersKeepTheirs) {
    for (int outlet = 1; outlet <= Acknowledgements::MaxOutlet; ++outlet)
        ASSERT_TRUE(acknowledgements.acknowledge(3, outlet, QStringLiteral("taro"), QStringLiteral("撤去"), 0, false));
    ASSERT_TRUE(acknowledgements.acknowledge(4, 8, QStringLiteral("taro"), QStringLiteral("残す"), 0, false));
    ASSERT_TRUE(acknowledgements.acknowledge(2, 8, QStringLiteral("taro"), QStringLiteral("残す"), 0, false));
    // Returns true because it removed something. The repeat call at the end removes nothing and
    // returns false.
    EXPECT_TRUE(acknowledgements.clearDeletedDevice(3));
    for (int outlet = 1; outlet <= Acknowledgements::MaxOutlet; ++outlet)
        EXPECT_FALSE(acknowledgements.isAcknowledged(3, outlet)) << "outlet " << outlet;
    EXPECT_TRUE(acknowledgements.isAcknowledged(4, 8));
    EXPECT_TRUE(acknowledgements.isAcknowledged(2, 8));
    EXPECT_FALSE(acknowledgements.clearDeletedDevice(3));
}

// The station with one registered device, fed real datagrams.
class AcknowledgedStation : public ::testing::Test {
protected:
    // A null array, the default, writes no incident file at all; a non-null empty array would
    // create an empty one.
    void bootWith(const QByteArray &incidentFile = {}) {
        DeviceConfigLines device;
        device.mac = Mac1;
        rig.writeRegistry({{1, device}});
        rig.writeSettings();
        if (!incidentFile.isNull()) {
            QFile file(rig.path(QStringLiteral("zotowl.inc")));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(incidentFile);
        }
        rig.boot();
        ASSERT_TRUE(rig.station->OwlStart());
    }

    bool sendPing(int verdict) {
        DeviceStatus status = fourOutletStatus(1);
        // Outlet index 1 is the outlet these tests call 2.
        status.ping.outlets[1].words[PingRecord::Verdict] = verdict;
        return rig.send(DatagramBuilder::notification(status));
    }

    QStringList syslogWith(const QString &code) const {
        QStringList found;
        // The day's syslog file is named for the clock's date.
        for (const QString &line : rig.fileLines(QStringLiteral("syslog240101.log")))
            if (line.startsWith(code))
                found << line;
        return found;
    }

    bool iconMarked(int row, int outlet) const {
        const IconListModel &icons = rig.station->icons();
        const int index = icons.indexOfKey(IconListModel::keyOf(row, outlet));
        // Both the role and the accessible text's suffix must agree. An outlet with no icon counts
        // as unmarked.
        return index >= 0 && icons.data(icons.index(index), IconListModel::AcknowledgedRole).toBool() &&
               icons.data(icons.index(index), Qt::AccessibleTextRole).toString().endsWith(QStringLiteral(" 確認済"));
    }

    Rig rig;
};

TEST_F(AcknowledgedStation, AlarmAcknowledgedThenRecoveryClearsItAndTheFile) {
    bootWith();
    ASSERT_TRUE(sendPing(VerdictAbnormal));
    Acknowledgements &acknowledgements = rig.station->acknowledgements();
    ASSERT_TRUE(acknowledgements.acknowledge(1, 2, QStringLiteral("taro"), QStringLiteral("見ています"), 0, false));

    EXPECT_TRUE(iconMarked(1, 2));
    EXPECT_FALSE(iconMarked(1, 1));
    // Acknowledging on the station rewrites the incident file at once.
    EXPECT_EQ(rig.fileLines(QStringLiteral("zotowl.inc")),
              QStringList{QStringLiteral("ACK,1,2,taro,2024/01/01 12:00:00,,0,見ています")});
    EXPECT_EQ(syslogWith(QStringLiteral("(0300)")).size(), 1);

    // The same alarm again changes nothing; the return to normal clears it.
    ASSERT_TRUE(sendPing(VerdictAbnormal));
    EXPECT_TRUE(acknowledgements.isAcknowledged(1, 2));
    rig.clock.advanceSeconds(30);
    ASSERT_TRUE(sendPing(0));
    EXPECT_FALSE(acknowledgements.isAcknowledged(1, 2));
    EXPECT_FALSE(iconMarked(1, 2));
    EXPECT_EQ(syslogWith(QStringLiteral("(0301)")),
              QStringList{QStringLiteral("(0301) 2024/01/01 12:00:30 ID001 Outlet2 確認解除 回復 PING 正常 [taro] 見ています")});
    EXPECT_TRUE(rig.fileLines(QStringLiteral("zotowl.inc")).isEmpty());
    // The file is emptied but not removed.
    EXPECT_TRUE(QFile::exists(rig.path(QStringLiteral("zotowl.inc"))));
}

TEST_F(AcknowledgedStation, ExpiresOnTheClockTimer) {
    bootWith();
    ASSERT_TRUE(sendPing(VerdictAbnormal));
    ASSERT_TRUE(rig.station->acknowledgements().acknowledge(1, 2, QStringLiteral("taro"), QStringLiteral("八時間"), 8, false));
    rig.clock.advanceSeconds(8 * 3600);
    // Timer5Timer runs the expiry sweep; 8 hours after acknowledging is exactly the expiry.
    rig.station->Timer5Timer();
    EXPECT_FALSE(iconMarked(1, 2));
    EXPECT_EQ(syslogWith(QStringLiteral("(0302)")).size(), 1);
    EXPECT_TRUE(rig.fileLines(QStringLiteral("zotowl.inc")).isEmpty());
}

TEST_F(AcknowledgedStation, ADeletedDeviceTakesItsAcknowledgementsAlong) {
    bootWith();
    ASSERT_TRUE(sendPing(VerdictAbnormal));
    // keep is true, yet deleting the device still clears the acknowledgement, with the
    // registration-deletion cause in the (0301) line.
    ASSERT_TRUE(rig.station->acknowledgements().acknowledge(1, 2, QStringLiteral("taro"), QStringLiteral("撤去予定"), 0, true));
    // Monitoring is stopped before the tree is edited and rebuilt.
    rig.station->stopMonitoring();

    QStandardItem *group = rig.station->tree().groupNode(QStringLiteral("G001"));
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->rowCount(), 1);
    ASSERT_TRUE(rig.station->tree().deleteDevice(group->child(0)->index()));
    ASSERT_TRUE(rig.station->rebuildAndSave());

    EXPECT_TRUE(rig.station->acknowledgements().isEmpty());
    EXPECT_EQ(syslogWith(QStringLiteral("(0301)")),
              QStringList{QStringLiteral("(0301) 2024/01/01 12:00:00 ID001 Outlet2 確認解除 登録削除 [taro] 撤去予定")});
    EXPECT_TRUE(rig.fileLines(QStringLiteral("zotowl.inc")).isEmpty());
}

TEST_F(AcknowledgedStation, SurvivesARestartWithTheLinesItDoesNotKnow) {
    // The file is Shift-JIS with CRLF line ends. It holds one known line and one line of an
    // unknown kind.
    const QByteArray file = QByteArrayLiteral("ACK,1,2,taro,2024/01/01 11:00:00,,1,") + sjis::encode(QStringLiteral("夜間対応")) +
                            QByteArrayLiteral("\r\nWATCH,1,2,later\r\n");
    bootWith(file);
    EXPECT_TRUE(rig.notices.isEmpty());
    EXPECT_TRUE(rig.station->acknowledgements().isAcknowledged(1, 2));
    // Undetermined at start, then the alarm it was acknowledged for: still acknowledged.
    ASSERT_TRUE(sendPing(VerdictAbnormal));
    EXPECT_TRUE(iconMarked(1, 2));

    ASSERT_TRUE(rig.station->acknowledgements().acknowledge(1, 3, QStringLiteral("jiro"), QStringLiteral("温度"), 0, false));
    QFile written(rig.path(QStringLiteral("zotowl.inc")));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The new acknowledgement is placed after the older one by outlet, and the unknown WATCH line
    // is written back unchanged after all ACK lines.
    EXPECT_EQ(written.readAll(), QByteArrayLiteral("ACK,1,2,taro,2024/01/01 11:00:00,,1,") +
                                     sjis::encode(QStringLiteral("夜間対応")) +
                                     QByteArrayLiteral("\r\nACK,1,3,jiro,2024/01/01 12:00:00,,0,") +
                                     sjis::encode(QStringLiteral("温度")) + QByteArrayLiteral("\r\nWATCH,1,2,later\r\n"));
    // The rewritten file has no read permission for group or others.
    EXPECT_EQ(written.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
}

TEST_F(AcknowledgedStation, AnUnreadableFileIsToldKeptAsideAndTheStartGoesOn) {
    // The second line has too few fields; the first is still read.
    const QByteArray broken = QByteArrayLiteral("ACK,1,2,taro,2024/01/01 11:00:00,,1,ok\r\nACK,1,3,broken\r\n");
    bootWith(broken);
    // The one notice names the file. A (0920) syslog line is also written, and the start still
    // goes on to monitoring.
    ASSERT_EQ(rig.notices.size(), 1);
    EXPECT_TRUE(rig.notices[0].contains(QStringLiteral("zotowl.inc"))) << rig.notices[0].toStdString();
    EXPECT_EQ(syslogWith(QStringLiteral("(0920)")).isEmpty(), false);
    EXPECT_TRUE(rig.station->monitoring());
    EXPECT_TRUE(rig.station->acknowledgements().isAcknowledged(1, 2));

    // The first save after the start (here the withdraw) copies the original bytes aside before it
    // rewrites the file. Only one copy is made.
    ASSERT_TRUE(rig.station->acknowledgements().withdraw(1, 2, QStringLiteral("taro")));
    const QStringList copies = QDir(rig.dir.path()).entryList({QStringLiteral("zotowl.inc.unreadable-*")});
    ASSERT_EQ(copies.size(), 1);
    QFile copy(rig.dir.filePath(copies[0]));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), broken);
    EXPECT_TRUE(rig.fileLines(QStringLiteral("zotowl.inc")).isEmpty());
}

TEST_F(AcknowledgedStation, TwoLinesForOneOutletAreToldTheLongerKeptAndTheOriginalKeptAside) {
    const QByteArray twice = QByteArrayLiteral("ACK,1,2,taro,2024/01/01 11:00:00,2024/01/01 18:00:00,0,short\r\n"
                                               "ACK,1,2,jiro,2024/01/01 10:00:00,,1,long\r\n");
    // The line with no expiry outlasts the one that expires at 18:00, so jiro's line is kept.
    bootWith(twice);
    ASSERT_EQ(rig.notices.size(), 1);
    // The notice quotes the line that was set aside, and a (0920) syslog line names it too.
    EXPECT_TRUE(rig.notices[0].contains(QStringLiteral("ACK,1,2,taro,2024/01/01 11:00:00,2024/01/01 18:00:00,0,short")))
        << rig.notices[0].toStdString();
    EXPECT_EQ(syslogWith(QStringLiteral("(0920)")).filter(QStringLiteral("ACK,1,2,taro")).size(), 1);
    EXPECT_TRUE(rig.station->monitoring());
    const std::optional<Acknowledgement> kept = rig.station->acknowledgements().find(1, 2);
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->user, QStringLiteral("jiro"));

    // The next save writes the kept line alone, with the original copied aside first.
    ASSERT_TRUE(
        rig.station->acknowledgements().acknowledge(1, 3, QStringLiteral("jiro"), QStringLiteral("温度"), 0, false));
    const QStringList copies = QDir(rig.dir.path()).entryList({QStringLiteral("zotowl.inc.unreadable-*")});
    ASSERT_EQ(copies.size(), 1);
    QFile copy(rig.dir.filePath(copies[0]));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), twice);
    EXPECT_EQ(rig.fileLines(QStringLiteral("zotowl.inc")),
              (QStringList{QStringLiteral("ACK,1,2,jiro,2024/01/01 10:00:00,,1,long"),
                           QStringLiteral("ACK,1,3,jiro,2024/01/01 12:00:00,,0,温度")}));
}

TEST_F(AcknowledgedStation, BytesThatAreNotShiftJisAreReported) {
    // These bytes do not decode as Shift-JIS. This gives one notice, and monitoring still starts.
    bootWith(QByteArrayLiteral("ACK,1,2,taro,2024/01/01 11:00:00,,1,\x81\x7f\x85\r\n"));
    ASSERT_EQ(rig.notices.size(), 1);
    EXPECT_TRUE(rig.station->monitoring());
}

} // namespace

// System-log lines as journal entries: priority by kind, message id per code (each explained by
// the shipped catalog), the code, device and outlet as fields; the evaluator's state changes reach
// the entry with their kind.

#include "evaluatorrig.h"

#include "evaluation/systemlogjournal.h"

#include <QFile>
#include <QMap>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <optional>

using namespace evaltest;

namespace {

// Splits each field at its first equals sign into name and value. It fails the test on a field
// with no name before the sign and on a name given twice.
QMap<QByteArray, QByteArray> fieldMap(const QList<QByteArray> &fields) {
    QMap<QByteArray, QByteArray> map;
    for (const QByteArray &field : fields) {
        const qsizetype equals = field.indexOf('=');
        EXPECT_GT(equals, 0) << field.constData();
        EXPECT_FALSE(map.contains(field.left(equals))) << "field given twice: " << field.constData();
        map.insert(field.left(equals), field.mid(equals + 1));
    }
    return map;
}

// With a kind, Alarm gives priority 3, Caution and TimeOut give 4, and Recovery and Noted give 6.
// Without one, the priority follows the code, as 920, 921, 901, 925 and 332 give 4 while 1, 330,
// 300 and 312 give 6.
TEST(SystemLogJournal, FieldsFollowTheLinesKindCodeDeviceAndOutlet) {
    const struct {
        int code;
        QString text;
        std::optional<AnnouncementKind> kind;
        int priority;
        const char *device; // empty: no field
        const char *outlet;
    } cases[] = {
        {200, QStringLiteral("ID001 Outlet2 PING 異常"), AnnouncementKind::Alarm, 3, "1", "2"},
        {200, QStringLiteral("ID012 Outlet8 タイムアウト"), AnnouncementKind::TimeOut, 4, "12", "8"},
        {200, QStringLiteral("ID003 Outlet1 PING 注意"), AnnouncementKind::Caution, 4, "3", "1"},
        {200, QStringLiteral("ID999 Outlet4 PING 正常"), AnnouncementKind::Recovery, 6, "999", "4"},
        {200, QStringLiteral("ID002 Outlet1 電源 ON"), AnnouncementKind::Noted, 6, "2", "1"},
        {1, QStringLiteral("アプリの起動"), std::nullopt, 6, "", ""},
        {920, QStringLiteral("/var/lib/zotowl/zotowl.dat を読み込めません。"), std::nullopt, 4, "", ""},
        {921, QStringLiteral("UDPポート 5000 で受信を開始できません。"), std::nullopt, 4, "", ""},
        {901, QStringLiteral("メール送信失敗 ID004 サーバが応答しません"), std::nullopt, 4, "4", ""},
        {925, QStringLiteral("ID003 途中で切れたデータを受信 12 件 (起動後 40 件) MAC [00:11]"), std::nullopt, 4, "3",
         ""},
        {332, QStringLiteral("電源操作 ID001 機器名 Outlet2 OFF [user] 状態が変わりません"), std::nullopt, 4, "1", "2"},
        {330, QStringLiteral("電源操作 ID007 ID999 Outlet3 ON [user] 機器が受け付けました"), std::nullopt, 6, "7", "3"},
        {300, QStringLiteral("ID010 Outlet5 確認 [user] Outlet9 comment"), std::nullopt, 6, "10", "5"},
        // Names that only look alike are no device or outlet.
        {312, QStringLiteral("メンテナンス予定 追加 XID001 Outlets [user] comment"), std::nullopt, 6, "", ""},
    };
    // The device is the first ID number in the text and the outlet the first Outlet number. So
    // ID007 ID999 gives 7 and Outlet5 before Outlet9 gives 5, and both must stand as whole words.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const QMap<QByteArray, QByteArray> fields = fieldMap(systemlogjournal::fields(c.code, c.text, c.kind));
        EXPECT_EQ(fields.value("MESSAGE"), c.text.toUtf8());
        EXPECT_EQ(fields.value("PRIORITY"), QByteArray::number(c.priority));
        EXPECT_EQ(fields.value("MESSAGE_ID"), systemlogjournal::messageId(c.code));
        EXPECT_EQ(fields.value("SYSLOG_IDENTIFIER"), QByteArray("zotowl"));
        EXPECT_EQ(fields.value("ZOTOWL_CODE"), QByteArray::number(c.code));
        // The default of none lets one comparison check both a present field's value and the
        // absence of the field when the case leaves it empty.
        EXPECT_EQ(fields.value("ZOTOWL_DEVICE", "none"), *c.device ? QByteArray(c.device) : QByteArray("none"));
        EXPECT_EQ(fields.value("ZOTOWL_OUTLET", "none"), *c.outlet ? QByteArray(c.outlet) : QByteArray("none"));
    }
}

TEST(SystemLogJournal, EveryCodesMessageIdIsExplainedByTheShippedCatalog) {
    // Each catalog line starting with two dashes and a blank introduces one message id; the rest
    // of that line, trimmed, is taken as the id.
    QFile catalog(QStringLiteral(ZOT_TEST_FIXTURES "/../../install/systemd/zotowl.catalog"));
    ASSERT_TRUE(catalog.open(QIODevice::ReadOnly)) << catalog.fileName().toStdString();
    QList<QByteArray> ids;
    for (const QByteArray &line : catalog.readAll().split('\n')) {
        if (line.startsWith("-- "))
            ids << line.mid(3).trimmed();
    }
    QSet<QByteArray> seen;
    for (const int code :
         {1, 2, 10, 11, 12, 13, 200, 300, 313, 332, 341, 900, 901, 910, 920, 921, 925, 930, 941, 950, 951}) {
        SCOPED_TRACE(code);
        const QByteArray id = systemlogjournal::messageId(code);
        EXPECT_EQ(id.size(), 32);
        // fromHex followed by toHex writes lowercase, so the round trip equals the id only when
        // every character is a lowercase hex digit.
        EXPECT_EQ(QByteArray::fromHex(id).toHex(), id) << "32 lowercase hex digits";
        EXPECT_TRUE(ids.contains(id));
        EXPECT_FALSE(seen.contains(id)) << "one id per code";
        seen.insert(id);
    }
}

TEST(SystemLogJournal, StateChangesReachTheEntryWithTheirKindAndAnUnloggedLineReachesNothing) {
    EvaluatorRig rig;
    rig.evaluator.setMonitoring(true);
    registerDevice(rig.tables, 5, "11111111");
    QSignalSpy entries(&rig.log, &SystemLog::entryAdded);
    // The first pass gives outlet 1 of device 5 a state; the second, with verdict 2, changes it,
    // so the last entry is that change.
    receptionPass(rig.evaluator, rig.tables, 5, 100000);
    Reception bad;
    bad.pingJudge[0] = 2;
    receptionPass(rig.evaluator, rig.tables, 5, 100005, bad);

    ASSERT_GE(entries.size(), 2);
    const QList<QVariant> last = entries.constLast();
    EXPECT_EQ(last.at(0).toInt(), 200);
    EXPECT_TRUE(last.at(1).toString().startsWith(QStringLiteral("ID005 Outlet1 ")))
        << last.at(1).toString().toStdString();
    // The third argument of entryAdded carries the optional kind that decides the journal
    // priority.
    const auto kind = last.at(2).value<std::optional<AnnouncementKind>>();
    ASSERT_TRUE(kind.has_value());
    EXPECT_EQ(*kind, AnnouncementKind::Alarm);
    EXPECT_EQ(systemlogjournal::priorityOf(200, kind), systemlogjournal::AlarmPriority);

    // A line logged directly with a code carries no kind.
    rig.log.SysLoging(920, QStringLiteral("a file"));
    EXPECT_FALSE(entries.constLast().at(2).value<std::optional<AnnouncementKind>>().has_value());

    // With SYSLOG.MODE off nothing is logged, so nothing goes to the journal either.
    rig.settings.sysLogMode = false;
    // Counted before the call, so an unchanged size shows no entryAdded was emitted.
    const qsizetype before = entries.size();
    rig.log.SysLoging(920, QStringLiteral("another file"));
    EXPECT_EQ(entries.size(), before);
}

} // namespace

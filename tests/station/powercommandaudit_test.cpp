/*
 * Checks how PowerCommandAudit turns a telnet conversation's ending, failure kind and the device's
 * answer into a PowerResult, and what label and operator text each result and action gets. It also
 * checks that record() writes one system-log line per command and counts commands by action and
 * result. The lookups are static and tested directly. The fixture builds the audit over a manual
 * clock and a real SystemLog, so the written lines can be read back.
 */
#include "station/powercommandaudit.h"

#include "data/devicetables.h"
#include "data/settings.h"
#include "evaluation/logfiles.h"
#include "evaluation/systemlog.h"
#include "support/stationrig.h"

#include <gtest/gtest.h>

using namespace stationrig;

namespace {

using Ending = TelnetConversation::Ending;
using Failure = TelnetConversation::Failure;

// A CommandDone ending gives Ok unless the answer reads as a refusal: "Command not found." gives
// Rejected, while an answer of control bytes and punctuation still gives Ok. A TimeOut ending
// takes its result from the failure kind: Refused, TimeLimit or Closed.
TEST(PowerCommandResult, EachEndingOfTheConversationHasItsResultAndWords) {
    struct Case {
        Ending ending;
        Failure failure;
        PowerResult result;
        const char *label;
        QString words;
        QString answer; // what the device answered the command line
    };
    const QList<Case> cases{
        {Ending::CommandDone, Failure::None, PowerResult::Ok, "ok", QStringLiteral("機器が受け付けました")},
        {Ending::WrongPassword, Failure::None, PowerResult::Password, "password",
         QStringLiteral("パスワードが違います")},
        {Ending::TimeOut, Failure::Refused, PowerResult::Refused, "refused", QStringLiteral("接続を拒否されました")},
        {Ending::TimeOut, Failure::TimeLimit, PowerResult::Timeout, "timeout",
         QStringLiteral("応答がなく時間切れになりました")},
        {Ending::TimeOut, Failure::Closed, PowerResult::Closed, "closed",
         QStringLiteral("機器が途中で接続を切りました")},
        {Ending::CommandDone, Failure::None, PowerResult::Rejected, "rejected",
         QStringLiteral("機器がコマンドを拒否しました"), QStringLiteral("\r\nCommand not found.")},
        {Ending::CommandDone, Failure::None, PowerResult::Ok, "ok", QStringLiteral("機器が受け付けました"),
         QStringLiteral("\x01\x7f?q.")},
    };
    QStringList allWords;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(PowerCommandAudit::resultOf(c.ending, c.failure, c.answer), c.result);
        EXPECT_EQ(PowerCommandAudit::resultLabel(c.result), QLatin1String(c.label));
        EXPECT_EQ(PowerCommandAudit::resultText(c.result), c.words);
        allWords << c.words;
    }
    // The outlet's check after an accepted command.
    EXPECT_EQ(PowerCommandAudit::resultLabel(PowerResult::Confirmed), QLatin1String("confirmed"));
    EXPECT_EQ(PowerCommandAudit::resultLabel(PowerResult::Unconfirmed), QLatin1String("unconfirmed"));
    allWords << PowerCommandAudit::resultText(PowerResult::Confirmed)
             << PowerCommandAudit::resultText(PowerResult::Unconfirmed);
    // The two Ok cases add the same words twice, and dropping duplicates leaves one entry per
    // distinct text. The size therefore equals ResultCount only when all eight results (six from
    // the cases, plus Confirmed and Unconfirmed) have different words.
    allWords.removeDuplicates();
    EXPECT_EQ(allWords.size(), PowerCommandAudit::ResultCount); // an operator can tell every result apart
}

TEST(PowerCommandResult, ActionsAreNamedAsTheButtonsAndLabelledInLowerCase) {
    struct Case {
        PowerAction action;
        const char *text;
        const char *label;
    };
    for (const Case &c : {Case{PowerAction::On, "ON", "on"}, Case{PowerAction::Off, "OFF", "off"},
                          Case{PowerAction::Reboot, "REBOOT", "reboot"}}) {
        EXPECT_EQ(PowerCommandAudit::actionText(c.action), QLatin1String(c.text));
        EXPECT_EQ(PowerCommandAudit::actionLabel(c.action), QLatin1String(c.label));
    }
}

class PowerAuditTrail : public ::testing::Test {
protected:
    ManualClock clock;
    Settings settings;
    LogFiles logFiles{clock};
    SystemLog log{settings, clock, logFiles};
    DeviceTables tables;
    PowerCommandAudit audit{tables, log, clock};
};

TEST_F(PowerAuditTrail, EveryCommandWritesOneLineAndIsCountedByActionAndResult) {
    tables.StringGrid1.setCell(DeviceColumn::DeviceName, 7, QStringLiteral("ラックB電源"));
    // Row 7 is written as ID007 and outlet 3 as Outlet3, followed by the name set in the
    // DeviceName cell above.
    audit.record(QStringLiteral("operator"), 7, 3, PowerAction::Reboot, PowerResult::Timeout);
    // An operator of only spaces is written as [unknown], yet the command is still counted under
    // Off and Ok.
    audit.record(QStringLiteral("  "), 7, 1, PowerAction::Off, PowerResult::Ok);
    audit.record(QStringLiteral("operator"), 7, 1, PowerAction::Off, PowerResult::Ok);

    const QStringList lines = log.lines(); // newest first
    // Every line opens with the audit code, zero-padded to four digits as "(0330) ".
    ASSERT_EQ(lines.size(), 3);
    for (const QString &line : lines)
        EXPECT_TRUE(line.startsWith(QStringLiteral("(0330) "))) << line.toStdString();
    // The log lists newest first, so lines[2] is the first record: its timeout result is written
    // as the Timeout text.
    EXPECT_TRUE(lines[2].endsWith(
        QStringLiteral(" 電源操作 ID007 ラックB電源 Outlet3 REBOOT [operator] 応答がなく時間切れになりました")))
        << lines[2].toStdString();
    EXPECT_TRUE(
        lines[1].endsWith(QStringLiteral(" 電源操作 ID007 ラックB電源 Outlet1 OFF [unknown] 機器が受け付けました")))
        << lines[1].toStdString();

    // The two Off/Ok records add up, and pairs never recorded count zero rather than failing.
    EXPECT_EQ(audit.count(PowerAction::Off, PowerResult::Ok), 2u);
    EXPECT_EQ(audit.count(PowerAction::Reboot, PowerResult::Timeout), 1u);
    EXPECT_EQ(audit.count(PowerAction::Reboot, PowerResult::Ok), 0u);
    EXPECT_EQ(audit.count(PowerAction::On, PowerResult::Timeout), 0u);
}

} // namespace

/*
 * Checks when NotificationMail hands a device's lines on to MailSend, and the mail body it
 * composes. The parameterised test builds Settings, MailCount and a MailSend over an SmtpClient
 * and a ManualClock. It then calls eMailSend1 for device 1 and reads back MailSentToday, which
 * moves only for a mail that got past the mail switch and the daily limit. The second test fills
 * one row of StringGrid1 and compares composeBody's output line by line.
 */
#include "evaluation/notificationmail.h"

#include "data/devicetables.h"
#include "data/mailcount.h"
#include "data/settings.h"
#include "evaluation/mailsend.h"
#include "platform/clock.h"
#include "platform/smtpclient.h"

#include <gtest/gtest.h>

namespace {

// The mail switch and the daily limit decide whether a mail goes on to MailSend; going on is
// what raises the day's count. The addresses here fail MailSend's test, so nothing is sent.
struct GateCase {
    const char *name;
    bool mailOn;
    bool limitOn;
    // Kept as the setting's text: the cases show that text with no number, or an empty text, acts
    // as a limit of 100.
    QString limit;
    int sentBefore;
    // False passes an empty list, which sends nothing even with both switches on.
    bool withLines;
    int sentAfter;
};

class NotificationMailGate : public ::testing::TestWithParam<GateCase> {};

TEST_P(NotificationMailGate, CountsOnlyMailsPastTheSwitchAndTheLimit) {
    const GateCase &c = GetParam();
    DeviceTables tables;
    Settings settings;
    settings.mailOn = c.mailOn;
    settings.mailLimitOn = c.limitOn;
    settings.mailLimit = c.limit;
    MailCount count;
    count.MailSentToday = c.sentBefore;
    ManualClock clock;
    SmtpClient client;
    MailSend mail(client, clock);
    NotificationMail notification(tables, settings, count, mail, clock);

    const QStringList lines = c.withLines ? QStringList{QStringLiteral("2: PING 異常")} : QStringList();
    // Every case expects 0 here, whether or not the mail went on, so only the count tells the
    // cases apart.
    EXPECT_EQ(notification.eMailSend1(1, lines), 0u);
    EXPECT_EQ(count.MailSentToday, c.sentAfter);
}

// With the limit switch on and a limit of 2, a count of 1 rises to 2 but a count of 2 stays at 2.
// A limit of 0 blocks even the first mail, and with the switch off a count of 5 still rises past a
// limit of 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, NotificationMailGate,
    ::testing::Values(GateCase{"MailOff", false, false, QStringLiteral("100"), 5, true, 5},
                      GateCase{"NoLines", true, false, QStringLiteral("100"), 5, false, 5},
                      GateCase{"LimitSwitchOffIgnoresLimit", true, false, QStringLiteral("2"), 5, true, 6},
                      GateCase{"BelowLimit", true, true, QStringLiteral("2"), 1, true, 2},
                      GateCase{"LimitReached", true, true, QStringLiteral("2"), 2, true, 2},
                      GateCase{"LimitZeroSendsNothing", true, true, QStringLiteral("0"), 0, true, 0},
                      GateCase{"NoNumberReadsAsHundredBelow", true, true, QStringLiteral("abc"), 99, true, 100},
                      GateCase{"NoNumberReadsAsHundredReached", true, true, QStringLiteral("abc"), 100, true, 100},
                      GateCase{"EmptyReadsAsHundred", true, true, QString(), 100, true, 100}),
    [](const ::testing::TestParamInfo<GateCase> &info) { return std::string(info.param.name); });

TEST(NotificationMail, BodyStartsWithTheDeviceHeader) {
    DeviceTables tables;
    CellTable &grid = tables.StringGrid1;
    const int base = DeviceTables::StatusBase;
    grid.setCell(base + RecordField::RxDate, 7, QStringLiteral("2024/03/04"));
    grid.setCell(base + RecordField::RxTime, 7, QStringLiteral("05:06:07"));
    grid.setCell(DeviceColumn::PrevReceived, 7, QStringLiteral("2024/03/04,05:00:00"));
    grid.setCell(DeviceColumn::DeviceName, 7, QStringLiteral("棚A"));
    grid.setCell(DeviceColumn::GroupText, 7, QStringLiteral("G002 倉庫"));
    grid.setCell(DeviceColumn::MemoText, 7, QStringLiteral("予備電源"));
    grid.setCell(DeviceColumn::NotifyFlags, 7, QStringLiteral("1"));

    // The expected body is built as follows. The reception date and time come first, then the
    // previous reception in brackets with its comma turned into a blank. Next is ID and the row in
    // three digits, with the name and the group in brackets. The memo and an empty line follow,
    // and the given lines come last. Row 7 gives ID007.
    EXPECT_EQ(NotificationMail::composeBody(tables, 7, {QStringLiteral("1: line")}),
              (QStringList{QStringLiteral("2024/03/04 05:06:07   (2024/03/04 05:00:00)"),
                           QStringLiteral("ID007 棚A (G002 倉庫)"), QStringLiteral("予備電源"), QString(),
                           QStringLiteral("1: line")}));
}

} // namespace

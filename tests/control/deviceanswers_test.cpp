// What a device answers about itself over telnet reaches the registration dialog cleaned:
// whole information queries over real TCP on 127.0.0.1 against a peer that sends raw bytes.
#include "control/telnetconversation.h"

#include "rawpeer.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

// The most time, in milliseconds, that one whole query may take.
constexpr int Deadline = 10000;

// Runs an information query against a device that answers with these raw bytes.
std::optional<TelnetAnswers> query(const QByteArray &outletNames, const QByteArray &description,
                                   const QByteArray &name) {
    // Each query gets its own peer on a fresh port, so the cases never share a connection or
    // received bytes.
    RawPeer peer;
    peer.onConnected([&peer] { peer.write("Password: "); });
    // Each new arrival is answered by the line the client sent last. The password line gets a
    // prompt, and each question gets a quoted value made from the raw bytes given to query, with
    // nothing cleaned on this side.
    peer.onReceived([&] {
        const QByteArray &got = peer.received();
        // The test is on the whole received buffer, so only its latest line decides the reply.
        if (got.endsWith("pw\r\n"))
            peer.write("SIM> ");
        else if (got.endsWith("?debOlName\r\n"))
            peer.write("debOlName=\"" + outletNames + "\"\r\n");
        else if (got.endsWith("?sysDescr\r\n"))
            peer.write("sysDescr=\"" + description + "\"\r\n");
        else if (got.endsWith("?sysName\r\n"))
            peer.write("sysName=\"" + name + "\"\r\n");
    });
    TelnetConversation conversation;
    conversation.setLoginPause(10);
    std::optional<TelnetAnswers> answers;
    // Answers are kept only for an Information ending. Any other ending leaves the optional empty,
    // and the callers' has_value assertions fail on that.
    QObject::connect(&conversation, &TelnetConversation::finished,
                     [&](TelnetConversation::Ending ending, int, const QString &, const TelnetAnswers &a) {
                         if (ending == TelnetConversation::Ending::Information)
                             answers = a;
                     });
    // An information query takes no command line, which is why the string is empty.
    conversation.tenletcnt(TelnetConversation::InformationQuery, QString(),
                           TelnetTarget{QStringLiteral("127.0.0.1"), peer.port(), QStringLiteral("pw")});
    // The answers are returned even when the wait runs out, and then they are empty.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !conversation.isRunning(); }, Deadline));
    return answers;
}

// Each case sends raw name bytes through a full conversation. A field that is kept comes back
// cleaned in AnsSysName. A field that is refused comes back empty, and its label is listed in
// refused.
TEST(DeviceAnswers, ControlCharactersAreRemovedAndInvalidShiftJisRefused) {
    const struct {
        const char *name;
        QByteArray sent;
        QString offered;
        bool refused;
    } cases[] = {
        {"valid Japanese", QByteArray("\x83\x65\x83\x58\x83\x67\x93\x64\x8c\xb9"), QStringLiteral("テスト電源"), false},
        {"half-width katakana", QByteArray("\xc3\xbd\xc4"), QStringLiteral("ﾃｽﾄ"), false},
        {"NUL", QByteArray("Dev\0ice", 7), QStringLiteral("Device"), false},
        {"colour escape", QByteArray("\x1b[31mRed\x1b[0m"), QStringLiteral("Red"), false},
        {"DEL and a bell", QByteArray("A\x7f\x07" "B"), QStringLiteral("AB"), false},
        {"invalid lead byte", QByteArray("PDU\xa0"), QString(), true},
        {"lead byte without a trail byte", QByteArray("PDU\x81 1"), QString(), true},
        {"unassigned double-byte code", QByteArray("\x85\x40"), QString(), true},
        {"byte the code page marks with a control character", QByteArray("A\x80" "B"), QString(), true},
    };
    for (const auto &c : cases) {
        const std::optional<TelnetAnswers> answers = query("A,B", "X", c.sent);
        ASSERT_TRUE(answers.has_value()) << c.name;
        EXPECT_EQ(answers->AnsSysName, c.offered) << c.name;
        // The label listed for a refused name is the one for the device name field, and nothing is
        // listed when the bytes are kept.
        EXPECT_EQ(answers->refused, c.refused ? QStringList{QStringLiteral("機器名称")} : QStringList()) << c.name;
        // The rest of the answer stays usable.
        EXPECT_EQ(answers->AnsOlName, QStringLiteral("A,B")) << c.name;
        EXPECT_EQ(answers->AnsSysDescr, QStringLiteral("X")) << c.name;
    }
}

// The outlet names are split at commas and judged one by one. The escape is removed from the first
// name, the second name is refused alone, and the third is kept. The description is refused as
// well, and its label comes before the outlet label in refused.
TEST(DeviceAnswers, OneRefusedOutletNameLeavesTheOthers) {
    const std::optional<TelnetAnswers> answers =
        query(QByteArray("\x1b[1mA,B\xfe,\x93\x64\x8c\xb9"), QByteArray("D\xfd"), QByteArray("N"));
    ASSERT_TRUE(answers.has_value());
    EXPECT_EQ(answers->outletName(1), QStringLiteral("A"));
    EXPECT_EQ(answers->outletName(2), QString());
    EXPECT_EQ(answers->outletName(3), QStringLiteral("電源"));
    EXPECT_EQ(answers->AnsSysDescr, QString());
    EXPECT_EQ(answers->AnsSysName, QStringLiteral("N"));
    EXPECT_EQ(answers->refused, (QStringList{QStringLiteral("機器情報"), QStringLiteral("アウトレット名称2")}));
    // The warning is a fixed heading, an empty line, then one refused label per line, with every
    // line ending in \r.
    EXPECT_EQ(telnetRefusalText(*answers),
              QStringLiteral("機器から受信した次の情報は正しいShift-JISの文字ではないため、空欄にします。\r\r"
                             "機器情報\rアウトレット名称2"));
}

TEST(DeviceAnswers, NothingRefusedShowsNoWarning) {
    TelnetAnswers answers;
    answers.AnsSysName = QStringLiteral("N");
    // An answer with nothing refused gives an empty warning text, so no warning is shown.
    EXPECT_EQ(telnetRefusalText(cleanedAnswers(answers)), QString());
}

} // namespace

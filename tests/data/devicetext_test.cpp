// Text a controller sends about itself, cleaned before the user is offered it or it is stored.
#include "data/devicetext.h"

#include <gtest/gtest.h>

namespace {

// Each case pairs received text with its cleaned result, or with the refused marker when
// cleanDeviceText returns no value.
TEST(DeviceText, ControlCharactersAreRemovedAndTextWithoutAShiftJisFormRefused) {
    const QString refused = QStringLiteral("(refused)");
    const struct {
        const char *name;
        QString received;
        QString expected; // `refused` when no text may be offered
    } cases[] = {
        {"plain text stays", QStringLiteral("PDU-01"), QStringLiteral("PDU-01")},
        {"Japanese stays", QStringLiteral("テスト電源"), QStringLiteral("テスト電源")},
        {"half-width katakana stays", QStringLiteral("ﾃｽﾄ"), QStringLiteral("ﾃｽﾄ")},
        {"NUL", QStringLiteral("Dev") + QChar(0) + QStringLiteral("ice"), QStringLiteral("Device")},
        {"tab, line feed, carriage return", QStringLiteral("a\tb\r\nc"), QStringLiteral("abc")},
        {"colour escape sequence whole", QStringLiteral("\x1b[31m赤\x1b[0m"), QStringLiteral("赤")},
        {"escape sequence with parameters", QStringLiteral("\x1b[1;33;40mA"), QStringLiteral("A")},
        {"unfinished escape sequence at the end", QStringLiteral("A\x1b[3"), QStringLiteral("A")},
        {"lone escape", QStringLiteral("A\x1b" "B"), QStringLiteral("AB")},
        {"DEL", QStringLiteral("A\x7f" "B"), QStringLiteral("AB")},
        {"C1 controls", QStringLiteral("A") + QChar(0x85) + QChar(0x9F) + QStringLiteral("B"), QStringLiteral("AB")},
        {"C1 control sequence introducer", QStringLiteral("A") + QChar(0x9B) + QStringLiteral("2JB"),
         QStringLiteral("AB")},
        {"only controls leave empty text", QStringLiteral("\x1b[0m\x07"), QString()},
        {"bytes that were not Shift-JIS", QStringLiteral("電") + QChar(QChar::ReplacementCharacter), refused},
        {"a character without a Shift-JIS form", QStringLiteral("電源€"), refused},
    };
    // An escape sequence is dropped whole, including an unfinished one at the end, while a lone
    // ESC drops only itself. A character with no Shift-JIS form refuses the whole text instead of
    // being removed, and this includes the replacement character left by bad bytes.
    for (const auto &c : cases) {
        const std::optional<QString> clean = cleanDeviceText(c.received);
        // value_or turns a refusal into the marker, so one comparison covers both refused and
        // cleaned text.
        EXPECT_EQ(clean.value_or(refused), c.expected) << c.name;
    }
}

} // namespace

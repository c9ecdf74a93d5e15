#include "data/devicetext.h"

#include "data/sjiscodec.h"

namespace {

constexpr char16_t kEscape = 0x1B;
constexpr char16_t kControlSequenceIntroducer = 0x9B;

bool isControl(char16_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Index just past the control sequence whose parameters start at `from`: parameter and
// intermediate characters, then one final character (or the end of an unfinished sequence).
qsizetype controlSequenceEnd(const QString &text, qsizetype from) {
    qsizetype i = from;
    while (i < text.size() && text[i].unicode() >= 0x20 && text[i].unicode() <= 0x3F)
        ++i;
    return i < text.size() && text[i].unicode() >= 0x40 && text[i].unicode() <= 0x7E ? i + 1 : i;
}

} // namespace

std::optional<QString> cleanDeviceText(const QString &text) {
    if (text.contains(QChar(QChar::ReplacementCharacter)))
        return std::nullopt;
    QString clean;
    clean.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        const char16_t c = text[i].unicode();
        if (c == kEscape && i + 1 < text.size() && text[i + 1] == QLatin1Char('['))
            i = controlSequenceEnd(text, i + 2);
        else if (c == kControlSequenceIntroducer)
            i = controlSequenceEnd(text, i + 1);
        else {
            if (!isControl(c))
                clean += text[i];
            ++i;
        }
    }
    if (!sjis::canEncode(clean))
        return std::nullopt;
    return clean;
}

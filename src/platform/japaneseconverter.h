#pragma once

#include <QByteArray>

// Japanese character-code converter for outgoing mail: tells the code of a text, turns
// Shift-JIS or EUC-JP text into ISO-2022-JP (RFC 1468) and builds RFC 2047 encoded words.
// It works on bytes; callers encode their text as Shift-JIS first.
class JapaneseConverter final {
public:
    enum class Code {
        Ascii,     // 7-bit text without escape sequences
        Iso2022Jp, // already holds ISO-2022-JP escape sequences
        ShiftJis,
        EucJp,
        Undecidable, // valid as both Shift-JIS and EUC-JP, nothing tells them apart
        Binary,      // control bytes of non-text data, or valid as neither code
    };

    JapaneseConverter() = delete;

    static Code detect(const QByteArray &text);

    // Converts Shift-JIS or EUC-JP text, as detected, to ISO-2022-JP. 7-bit, ISO-2022-JP,
    // binary and undecidable text comes back unchanged.
    static QByteArray toIso2022Jp(const QByteArray &text);

    // Same, for a caller that knows the text is Shift-JIS or EUC-JP (`source`): text that is
    // valid in that code is converted even when detection alone could not decide.
    static QByteArray toIso2022Jp(const QByteArray &text, Code source);

    // RFC 2047 header text from Shift-JIS: single-byte characters are copied, each run of
    // double-byte characters becomes "=?ISO-2022-JP?B?...?=" (the run in ISO-2022-JP, ending
    // in ASCII). A run of more than 15 characters is split into several words joined by one
    // space, which decoders drop between encoded words, so each word and a header name fit a line.
    static QByteArray encodeHeader(const QByteArray &shiftJisText);
};

#pragma once

#include "domain/receivedrecord.h"

#include <QString>
#include <QStringList>

// Text rules that turn a transcription into the lines of a receive record (one line per
// field). Nothing here reads a byte as a number except through these rules, and nothing fails:
// positions past the end of a line read as empty text.
namespace recorddecoder {

// Block 0801's address list has n x p entries; a product above this cannot come from a real
// datagram, and only then does the list stop at the end of the block.
inline constexpr int MaxPingAddresses = 16384;

// Four characters read as a decimal number ("0008" gives 8); a text holding anything but
// digits, or an empty one, gives 0.
int decimalWord(const QString &chars);

// A word of hundredths of a degree (hexadecimal, signed 16 bits) as whole degrees truncated
// toward zero: FE0C gives -5, 05DC gives 15. Empty or non-hexadecimal text counts as 0.
QString wholeDegrees(const QString &word);

// A word of hundredths of a degree as degrees with one digit of tenths: 04D2 gives 12.3,
// FDDA gives -5.5, FFCE gives -0.5.
QString temperatureText(const QString &word);

// Address entry width factor of block 0801 (1 for 4-byte entries, 2 for 8-byte ones) from
// its length L, outlet count n and addresses per outlet p: the layout whose size is exactly L,
// else the rule that averages the length over n and p. Only called with n and p above 0.
int pingWidthFactor(int length, int outlets, int addresses);

// The record of one transcription (lines 0..3 copied, then the lines of each block from line 5
// on), with the MAC text of the last identity block, if there is one.
ReceivedRecord decode(const QStringList &transcription);

} // namespace recorddecoder

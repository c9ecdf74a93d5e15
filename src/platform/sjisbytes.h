#pragma once

// The byte classes of Shift-JIS, for the platform's own converters (the mail's ISO-2022-JP and
// the telnet client's decoding).
namespace sjisbytes {

inline bool isLead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
inline bool isTrail(unsigned char b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }
inline bool isHalfWidthKana(unsigned char b) { return b >= 0xA1 && b <= 0xDF; }

} // namespace sjisbytes

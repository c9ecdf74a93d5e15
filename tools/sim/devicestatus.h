#pragma once

#include <QtGlobal>

#include <array>
#include <optional>
#include <vector>

// Plain description of one controller's status, from which DatagramBuilder makes the bytes of a
// notification. Values are kept as the controller sends them: 16-bit words, single bytes, and
// temperatures as signed hundredths of a degree Celsius. Counts sent in the blocks are the sizes
// of the vectors.

using MacAddress = std::array<quint8, 6>;

// Block 0110: the three words of one outlet.
struct OutletWords {
    quint16 power = 0; // 1 on, 0 off
    quint16 word2 = 0;
    quint16 word3 = 0;
};

// Block 0801: the record of one outlet.
struct PingRecord {
    // Index into words; word k of the record is words[k - 1].
    enum Word { Power, Verdict, SendCount, NoRespLimit, TargetCount, Action, Word7, Word8, ExecCount, WordCount };

    std::array<quint16, WordCount> words{};
    // No-response count of each watched address; missing entries are sent as 0, surplus ones dropped.
    std::vector<quint16> noResponse;
};

// Verdicts of PingRecord::Verdict.
enum PingVerdict : quint16 { VerdictNormal = 0, VerdictCaution = 1, VerdictAbnormal = 2, VerdictRecovering = 3 };

// Block 0801 as a whole.
struct PingBlock {
    quint16 addressesPerOutlet = 4; // p
    int entryWidth = 1;             // w: 1 for 4-byte address entries, 2 for 8-byte ones
    std::vector<PingRecord> outlets;
};

// Block 0300: the two words of one outlet.
struct ShortPingEntry {
    quint16 state = 0;
    quint16 executed = 0;
};

// Block 0802.
struct TemperatureStatus {
    static constexpr qint16 NoValue = 0x7FFF;

    quint8 enabled = 0; // above 0 when a sensor is fitted
    quint8 testMode = 0;
    quint8 testSimMode = 0;
    quint8 flag4 = 0;
    std::vector<quint8> actions; // one per outlet: 0 none, 1..4 switch on/off at a limit
    qint16 lowerAlarm = 0;
    qint16 lowerCaution = 0;
    qint16 lowerHys = 0;
    quint8 lowerOff = 0;
    quint8 lowerByte2 = 0;
    qint16 upperAlarm = 0;
    qint16 upperCaution = 0;
    qint16 upperHys = 0;
    quint8 upperOff = 0;
    quint8 upperByte2 = 0;
    quint8 status = 0; // 0 normal, 1 upper caution, 2 upper alarm, 3 lower caution, 4 lower alarm
    quint8 actionStatus = 0;
    qint16 temperature = NoValue;
};

// Everything one notification carries, in the order the blocks are sent.
struct DeviceStatus {
    enum class PingForm { Full, Short, None }; // block 0801, block 0300, or no PING block

    std::array<quint8, 8> header{0x01, 0x00, 0x01, 0x0E, 0x00, 0x00, 0x00, 0x00};
    MacAddress mac{};
    std::vector<OutletWords> outlets;
    PingForm pingForm = PingForm::Full;
    PingBlock ping;
    std::vector<ShortPingEntry> shortPing;
    std::optional<TemperatureStatus> temperature; // no block 0802 when absent
    bool trailerBlocks = true;                    // blocks 0811 and 0812
};

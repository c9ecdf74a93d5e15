#pragma once

#include "data/celltable.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QStringList>

// Device table columns (configuration 1..20; receive record field k lives in StatusBase + k).
namespace DeviceColumn {
enum : int {
    MacAddress = 1,
    StatusBaseText = 2,
    OutletPingCount = 4,
    ConnectSetting = 5,
    IpAddress = 6,
    LogFlags = 7,
    IconFlags = 8,
    MonitorKinds = 9,
    DeviceName = 10,
    OutletNames = 11,
    GroupText = 12,
    MemoText = 13,
    DeviceInfo = 15,
    NotifyFlags = 16,
    TempActions = 17,
    IconStates = 18,
    PrevReceived = 19,
    LastTick = 20,
};
}

// Fields of the 44-field receive record (column k of the receive table and buffer).
namespace RecordField {
enum : int {
    RxDate = 1,
    RxTime,
    RxIp,
    RxPort,
    RxMac,
    OutletCount,
    OutletPower,
    OutletWord2,
    OutletWord3,
    PingOutletCount,
    PingIpCount,
    PingPower,
    PingJudge,
    PingSendCount,
    PingNoRespLimit,
    PingTargetCount,
    PingAction,
    PingWord7,
    PingWord8,
    PingExecCount,
    IpNoResp,
    IpNoResp2,
    TempOutletCount,
    TempEnabled,
    TestMode,
    TestSimMode,
    TempByte4,
    TempActionList,
    LowerAlarm,
    LowerCaution,
    LowerHys,
    LowerOff,
    LowerByte2,
    UpperAlarm,
    UpperCaution,
    UpperHys,
    UpperOff,
    UpperByte2,
    Status,
    ActionStatus,
    Temperature,
    Count = 44,
};
}

// The data side of the hidden data window: the device table, the receive table, the
// receive buffer, the hand-off text buffers and the bookkeeping values kept beside them.
class DeviceTables final : public QObject {
    Q_OBJECT

public:
    static constexpr int StatusBase = 20;
    static constexpr int DeviceRows = 1000;     // rows 1..999 are devices
    static constexpr int MaxDevices = 999;
    static constexpr int ReceiveRowLimit = 100; // the receive table never grows past this
    static constexpr int BufferSlots = 20;

    explicit DeviceTables(QObject *parent = nullptr);

    CellTable StringGrid1{70, DeviceRows};                  // device table
    CellTable StringGrid2{RecordField::Count + 1, 2};       // receive table (candidates + spare row)
    CellTable StringGridBuff{RecordField::Count + 1, BufferSlots + 1}; // receive buffer

    QStringList Memo2;     // the last decoded receive record, one field per line (the data window shows it)
    QStringList RichEdit1; // line buffer of the registry file

    // The hex transcription of the datagram in work (Memo1). The receive road leaves the
    // datagram itself here; its hexadecimal lines are written out only when something reads them
    // (the debug window, the test-data files).
    using TranscriptionWriter = QStringList (*)(const QByteArray &datagram);
    const QStringList &Memo1() const;
    void setMemo1(const QStringList &lines);
    void setMemo1Deferred(const QStringList &receptionLines, const QByteArray &datagram, TranscriptionWriter writer);

    int RevCount = 0;
    QString LastMac;
    int LastRow = 0;
    int RegCount = 0;
    bool CandidateGate = true;
    int TestMacCount = 0;
    int BufferSlot = 0;

    // Recounts LastRow and RegCount from the device table and refreshes the debug labels.
    void LastDataCnt();

    // Device row registered under mac (rows 1..LastRow+1), 0 when none; empty never matches.
    int registeredRow(const QString &mac) const;

    // Lowest free device row among 1..999, 0 when the table is full.
    int freeRow() const;

    // Receive-table row whose column 5 equals mac (rows 1..RowCount-1), 0 when none.
    int candidateRow(const QString &mac) const;

    // Removes a candidate row; does nothing while the table has fewer than 3 rows.
    void StringGrid2ColDelete(int row);

    bool rowInUse(int row) const { return !StringGrid1.cell(DeviceColumn::MacAddress, row).isEmpty(); }

    // Texts of the debug window's two labels.
    QString label1Text() const { return m_label1; }
    QString label2Text() const { return m_label2; }

signals:
    void countsChanged();

private:
    // MAC -> first device row holding it, for registeredRow.
    mutable QHash<QString, int> m_macIndex;
    mutable bool m_macIndexValid = false;
    mutable quint64 m_macIndexRevision = 0;
    mutable int m_macIndexLastRow = 0;
    mutable QStringList m_memo1;
    mutable QByteArray m_memo1Datagram;
    mutable TranscriptionWriter m_memo1Writer = nullptr;
    QString m_label1;
    QString m_label2;
};

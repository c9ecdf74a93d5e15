#pragma once

#include <QString>
#include <QStringList>

class Clock;
class DeviceTables;
class ReceptionHandler;

// The two buttons of the data window: the row dump "吐き出し" and the datagram injector "追加",
// which decodes a sample transcription as if it had arrived, a new sender on every press.
class DebugInjector final {
    Q_DISABLE_COPY_MOVE(DebugInjector)

public:
    static const QString InitialEdit1; // "0001000C000602A7C4000000"

    DebugInjector(DeviceTables &tables, ReceptionHandler &reception, const Clock &clock);

    // BitBtn1Click: the 64 lines "NN: text" of columns 1 to 64 of device row row; no lines when
    // no device row is selected (row outside 1..999).
    QStringList BitBtn1Click(int row) const;

    // BitBtn2Click: puts the current date and time into lines 0 and 1 of memo4, edit2 (an IP
    // address) into line 2 and edit1 (an identity block) into line 5, decodes it as the
    // transcription and counts TestMacCount up. Returns the next text of Edit1, the identity
    // block of a new sender.
    QString BitBtn2Click(const QString &edit1, const QString &edit2, const QStringList &memo4);

private:
    DeviceTables &m_tables;
    ReceptionHandler &m_reception;
    const Clock &m_clock;
};

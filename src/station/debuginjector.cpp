/*
 * Backs the data window's two debug buttons. BitBtn1Click lists columns 1 to 64 of one StringGrid1
 * device row as numbered "NN: text" lines. BitBtn2Click writes a sample transcription into the
 * tables with the clock's date and time, passes it to ReceptionHandler::RevDataLoging, and counts
 * TestMacCount up to build the identity block for the next press.
 */
#include "station/debuginjector.h"

#include "data/devicetables.h"
#include "data/texthelpers.h"
#include "platform/clock.h"
#include "reception/receptionhandler.h"

const QString DebugInjector::InitialEdit1 = QStringLiteral("0001000C000602A7C4000000");

DebugInjector::DebugInjector(DeviceTables &tables, ReceptionHandler &reception, const Clock &clock)
    : m_tables(tables), m_reception(reception), m_clock(clock) {}

QStringList DebugInjector::BitBtn1Click(int row) const {
    if (row < 1 || row > DeviceTables::MaxDevices)
        return {};
    QStringList lines;
    for (int column = 1; column <= 64; ++column)
        lines << ZeroPad(column, 2) + QStringLiteral(": ") + m_tables.StringGrid1.cell(column, row);
    return lines;
}

QString DebugInjector::BitBtn2Click(const QString &edit1, const QString &edit2, const QStringList &memo4) {
    // Pads memo4 to at least six lines so that indexes 0, 1, 2 and 5 exist; lines beyond the sixth
    // are kept as given.
    QStringList transcription = memo4;
    while (transcription.size() < 6)
        transcription << QString();
    const QDateTime now = m_clock.now();
    transcription[0] = now.toString(QStringLiteral("yyyy/MM/dd"));
    transcription[1] = now.toString(QStringLiteral("hh:mm:ss"));
    transcription[2] = edit2;
    transcription[5] = edit1;
    m_tables.setMemo1(transcription);
    m_reception.RevDataLoging();
    // The count is masked to 16 bits and printed as four upper-case hex digits, e.g. 26 gives
    // "001A", so the returned block changes on each press and repeats only after 65536 presses.
    ++m_tables.TestMacCount;
    return QStringLiteral("0001000C000602A7C400") +
           QStringLiteral("%1").arg(m_tables.TestMacCount & 0xFFFF, 4, 16, QLatin1Char('0')).toUpper();
}

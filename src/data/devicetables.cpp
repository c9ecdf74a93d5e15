/*
 * Holds the device table, the receive table and the receive buffer as CellTables, together with
 * counters and text buffers. The constructor numbers the header row of each table and column 0 of
 * the device rows. Lookups are read-only scans of these tables; registeredRow caches a MAC index
 * keyed on the MAC column's revision and LastRow, and Memo1 builds the hex transcription only when
 * it is first read.
 */
#include "data/devicetables.h"

DeviceTables::DeviceTables(QObject *parent) : QObject(parent) {
    StringGrid1.fillHeader();
    StringGrid2.fillHeader();
    StringGridBuff.fillHeader();
    // Rows 1..999 get their own number in column 0.
    for (int row = 1; row < DeviceRows; ++row)
        StringGrid1.setCell(0, row, QString::number(row));
}

// Although const, the first read after setMemo1Deferred appends the writer's lines to the
// reception lines and drops the datagram; later reads return the same list without calling the
// writer again.
const QStringList &DeviceTables::Memo1() const {
    if (m_memo1Writer) {
        m_memo1 << m_memo1Writer(m_memo1Datagram);
        m_memo1Writer = nullptr;
        m_memo1Datagram.clear();
    }
    return m_memo1;
}

// Any pending transcription is discarded together with its datagram.
void DeviceTables::setMemo1(const QStringList &lines) {
    m_memo1 = lines;
    m_memo1Datagram.clear();
    m_memo1Writer = nullptr;
}

void DeviceTables::setMemo1Deferred(const QStringList &receptionLines, const QByteArray &datagram,
                                    TranscriptionWriter writer) {
    m_memo1 = receptionLines;
    m_memo1Datagram = datagram;
    m_memo1Writer = writer;
}

// With no row in use, LastRow stays 1 and RegCount 0; with rows 1, 2 and 5 in use, label 1 reads
// "5/3". Row DeviceRows lies outside the grid and reads as empty.
void DeviceTables::LastDataCnt() {
    LastRow = 1;
    RegCount = 0;
    for (int row = 1; row <= DeviceRows; ++row) {
        if (rowInUse(row)) {
            LastRow = row;
            ++RegCount;
        }
    }
    m_label1 = QString::number(LastRow) + QLatin1Char('/') + QString::number(RegCount);
    m_label2 = QStringLiteral("Max: ") + QString::number(RegCount);
    emit countsChanged();
}

int DeviceTables::registeredRow(const QString &mac) const {
    if (mac.isEmpty())
        return 0;
    // Every datagram asks; the index is rebuilt only when a MAC cell was written or LastRow moved.
    const quint64 revision = StringGrid1.columnRevision(DeviceColumn::MacAddress);
    if (!m_macIndexValid || m_macIndexRevision != revision || m_macIndexLastRow != LastRow) {
        m_macIndex.clear();
        // Scans rows 1..LastRow+1, capped at row 999; when a MAC appears twice, the lower row
        // wins.
        for (int row = 1; row <= LastRow + 1 && row < DeviceRows; ++row) {
            const QString &cell = StringGrid1.cell(DeviceColumn::MacAddress, row);
            if (!cell.isEmpty() && !m_macIndex.contains(cell))
                m_macIndex.insert(cell, row);
        }
        m_macIndexValid = true;
        m_macIndexRevision = revision;
        m_macIndexLastRow = LastRow;
    }
    return m_macIndex.value(mac, 0);
}

int DeviceTables::freeRow() const {
    for (int row = 1; row <= MaxDevices; ++row) {
        if (!rowInUse(row))
            return row;
    }
    return 0;
}

// Linear scan from row 1; an empty mac matches the first row whose MAC field is empty.
int DeviceTables::candidateRow(const QString &mac) const {
    for (int row = 1; row < StringGrid2.rowCount(); ++row) {
        if (StringGrid2.cell(RecordField::RxMac, row) == mac)
            return row;
    }
    return 0;
}

void DeviceTables::StringGrid2ColDelete(int row) {
    // The receive table is never shrunk below two rows here; row itself is not checked.
    if (StringGrid2.rowCount() < 3)
        return;
    StringGrid2.removeRow(row);
}

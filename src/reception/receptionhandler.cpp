/*
 * Takes each received datagram through to a stored record. The clock stamps four reception lines.
 * A legacy-size datagram is then rewritten into transcription lines and decoded from text; a
 * datagram whose blocks are not accepted is dropped; any other datagram is decoded from its bytes
 * while Memo1 gets a deferred transcription. storeRecord writes each record into the next
 * receive-buffer slot and Memo2 and asks the evaluator for the device row. handOn then updates the
 * candidate table or the registered device's CSV logs, reference time and temperature history, and
 * adds a reception line.
 */
#include "reception/receptionhandler.h"

#include "data/devicetables.h"
#include "data/settings.h"
#include "data/sjiscodec.h"
#include "data/texthelpers.h"
#include "evaluation/csvlog.h"
#include "evaluation/evaluator.h"
#include "evaluation/logpaths.h"
#include "evaluation/systemlog.h"
#include "models/grouptreemodel.h"
#include "platform/clock.h"
#include "reception/datagramdecoder.h"
#include "reception/recorddecoder.h"
#include "reception/transcription.h"

#include <QDir>
#include <QStringListModel>

namespace {

const QString DateFormat = QStringLiteral("yyyy/MM/dd");
const QString TimeFormat = QStringLiteral("hh:mm:ss");

// Character o of a per-outlet flag text read as a number is above 0.
bool digitAbove0(const QString &flags, int o) {
    // o is 1-based and a position outside the text counts as unset, so flags "102" select outlets
    // 1 and 3.
    if (o < 1 || o > flags.size())
        return false;
    const QChar ch = flags.at(o - 1);
    return ch >= QLatin1Char('1') && ch <= QLatin1Char('9');
}

} // namespace

ReceptionHandler::ReceptionHandler(DeviceTables &tables, const Settings &settings, const Clock &clock,
                                   Evaluator &evaluator, GroupTreeModel &tree, CsvLog &csvLog,
                                   QStringListModel &receptionList, SystemLog &systemLog, QObject *parent)
    : QObject(parent), m_tables(tables), m_settings(settings), m_clock(clock), m_evaluator(evaluator), m_tree(tree),
      m_csvLog(csvLog), m_receptionList(receptionList), m_systemLog(systemLog),
      m_cut(size_t(DeviceTables::MaxDevices) + 1) {
    // Starts as empty entries; handOn keeps the size fixed by dropping the last entry before
    // prepending.
    m_tempHistory.resize(TempHistorySize);
}

quint64 ReceptionHandler::datagramsCut(int row) const {
    // Rows outside 0 to MaxDevices report 0 instead of indexing the vector.
    return row >= 0 && row <= DeviceTables::MaxDevices ? m_cut[size_t(row)].total : 0;
}

void ReceptionHandler::NMUDP1DataReceived(const QByteArray &bytes, const QString &senderIp, quint16 senderPort) {
    ++m_datagramsReceived;
    const QDateTime now = m_clock.now();
    const QStringList reception{now.toString(DateFormat), now.toString(TimeFormat), senderIp,
                                QString::number(senderPort)};

    // Memo1 must hold the reception lines before the rewrite appends to them, and it is emptied
    // only afterwards because storeRecord and saveTestData read it.
    if (bytes.size() == transcription::LegacyDatagramSize) {
        m_tables.setMemo1(reception);
        oldZotDataCnv(bytes);
        m_tables.setMemo1({});
        return;
    }
    const transcription::Blocks blocks = transcription::acceptedBlocks(bytes);
    if (!blocks.accepted) {
        ++m_datagramsDropped;
        m_tables.setMemo1({});
        return;
    }
    // The record comes from the bytes; the transcription is written out only if something reads it.
    m_tables.setMemo1Deferred(reception, bytes, &transcription::blockLines);
    const ReceivedRecord record = datagramdecoder::decode(reception, bytes, blocks);
    // Told before the state changes it causes, so the log reads in the order of cause and effect.
    if (blocks.cut)
        countCut(record.identityMac, senderIp);
    storeRecord(record);
}

void ReceptionHandler::countCut(const std::optional<QString> &mac, const QString &senderIp) {
    // A cut datagram without an identity block is looked up with empty text.
    const QString macText = mac.value_or(QString());
    const int row = m_tables.registeredRow(macText);
    CutCount &count = m_cut[size_t(row)];
    ++count.total;
    ++count.sinceLine;
    const qint64 now = m_clock.secondsSinceBoot();
    // A row's first cut is always logged; later cuts only once 60 seconds have passed since its
    // last line. Example: cuts at 0, 20 and 70 s log at 0 (1 since, total 1) and at 70 (2 since,
    // total 3).
    if (count.logged && now - count.lineAt < CutDatagramsLogSeconds)
        return;
    const QString device = row == 0 ? QStringLiteral("未登録") : QStringLiteral("ID") + ZeroPad(row, 3);
    m_systemLog.SysLoging(CutDatagramsCode, QStringLiteral("%1 途中で切れたデータを受信 %2 件 (起動後 %3 件) %4 [%5]")
                                                .arg(device)
                                                .arg(count.sinceLine)
                                                .arg(count.total)
                                                .arg(macText, senderIp));
    count.logged = true;
    count.lineAt = now;
    // Restarting sinceLine makes the next line report only the cuts after this one.
    count.sinceLine = 0;
}

void ReceptionHandler::oldZotDataCnv(const QByteArray &data) {
    // Appends the legacy block lines to the reception lines the caller put in Memo1, then decodes
    // the whole text.
    m_tables.setMemo1(m_tables.Memo1() + transcription::legacyBlockLines(data));
    RevDataLoging();
}

void ReceptionHandler::RevDataLoging() {
    storeRecord(recorddecoder::decode(m_tables.Memo1()));
}

void ReceptionHandler::storeRecord(const ReceivedRecord &record) {
    m_tables.Memo2 = record.fields;
    if (record.identityMac)
        m_tables.LastMac = *record.identityMac;
    // Both counters wrap to 1: RevCount runs 1 to 9, and BufferSlot runs 1 to BufferSlots.
    m_tables.RevCount = m_tables.RevCount >= 9 ? 1 : m_tables.RevCount + 1;
    m_tables.BufferSlot = m_tables.BufferSlot >= DeviceTables::BufferSlots ? 1 : m_tables.BufferSlot + 1;
    const int slot = m_tables.BufferSlot;
    m_tables.StringGridBuff.setCell(0, slot, QString::number(m_tables.RevCount));
    for (int field = 1; field <= RecordField::Count; ++field)
        m_tables.StringGridBuff.setCell(field, slot, record.field(field));
    // The evaluator's returned row, with 0 for an unregistered sender, selects the branch in
    // handOn.
    handOn(m_evaluator.takeRecord(record), record);
    if (m_settings.saveTestData)
        saveTestData();
}

void ReceptionHandler::handOn(int row, const ReceivedRecord &record) {
    const auto field = [&](int k) { return record.field(k); };
    const QString sender =
        (QLatin1Char('[') + field(RecordField::RxIp) + QLatin1Char(']') + QString(7, QLatin1Char(' '))).left(17);
    QString suffix;

    if (row == 0) {
        CellTable &receive = m_tables.StringGrid2;
        const int spareRow = receive.rowCount() - 1;
        // candidateRow 0 means this MAC has no candidate row yet, so the table's last row serves
        // as the spare.
        int candidate = m_tables.candidateRow(field(RecordField::RxMac));
        if (candidate == 0)
            candidate = spareRow;
        // The gate stays false while the row is written and the tree is told, so a call reaching
        // here in that time skips the candidate update.
        if (m_tables.CandidateGate) {
            m_tables.CandidateGate = false;
            for (int k = 1; k <= RecordField::Count; ++k)
                receive.setCell(k, candidate, field(k));
            if (candidate == spareRow && receive.rowCount() < DeviceTables::ReceiveRowLimit)
                m_tree.TreeUnRegData(
                    QLatin1Char('[') + field(RecordField::RxMac) + QStringLiteral("] ") + field(RecordField::RxIp), 1);
            m_tables.CandidateGate = true;
        }
        suffix = sender + QStringLiteral("未登録");
    } else {
        const CellTable &devices = m_tables.StringGrid1;
        suffix = sender + QStringLiteral("ID") + ZeroPad(row, 3);
        emit deviceRecordTaken(row);

        // A count that is not decimal gives 0 outlets, so no CSV line is written.
        const int outlets = decimalOr(field(RecordField::OutletCount), 0);
        const QDateTime now = m_clock.now();
        const QString logFlags = devices.cell(DeviceColumn::LogFlags, row);
        for (int o = 1; o <= outlets; ++o) {
            if (digitAbove0(logFlags, o))
                m_csvLog.logdatasave(csvLogFileName(row, o, now.date()), row, o);
        }

        // The reference time comes from the handler's clock, not from the record's date and time
        // fields.
        m_refTimeText = now.toString(DateFormat + QLatin1Char(' ') + TimeFormat);
        emit refTimeChanged(m_refTimeText);

        if (row == m_settings.tempDevice) {
            // Dropping the last entry first keeps exactly TempHistorySize entries, newest first.
            m_tempHistory.removeLast();
            m_tempHistory.prepend(field(RecordField::RxDate) + QLatin1Char(',') + field(RecordField::RxTime) +
                                  QLatin1Char(',') + field(RecordField::Temperature));
            m_tempLabelText = field(RecordField::Temperature);
            emit tempLabelChanged(m_tempLabelText);
            emit tempHistoryChanged();
            emit tempReadingAdded();
        }
    }

    addReceptionLine(field(RecordField::RxDate) + QLatin1Char(' ') + field(RecordField::RxTime) +
                     QStringLiteral(" DATAを受信しました。") + suffix);
    m_tree.ListIconRef();
}

void ReceptionHandler::clearTempHistory() {
    m_tempLabelText.clear();
    emit tempLabelChanged(m_tempLabelText);
    emptyTempHistory();
}

void ReceptionHandler::emptyTempHistory() {
    m_tempHistory = QStringList();
    m_tempHistory.resize(TempHistorySize);
    emit tempHistoryChanged();
}

void ReceptionHandler::addReceptionLine(const QString &line) {
    m_receptionList.insertRows(0, 1);
    m_receptionList.setData(m_receptionList.index(0), line);
    // The newest line goes on top, and rows beyond the limit are removed from the bottom.
    const int excess = m_receptionList.rowCount() - ReceptionListLimit;
    if (excess > 0)
        m_receptionList.removeRows(ReceptionListLimit, excess);
}

void ReceptionHandler::saveTestData() {
    const QStringList &memo1 = m_tables.Memo1();
    const QString name = memo1.value(5).mid(14, 12);
    QStringList failed;
    const QDir current = QDir::current();
    const QString transcriptionFile = current.absoluteFilePath(QLatin1Char('a') + name + QStringLiteral(".txt"));
    const QString recordFile = current.absoluteFilePath(QLatin1Char('b') + name + QStringLiteral(".txt"));
    // Each file is attempted even if the other fails, and each failure raises its own error.
    if (!sjis::writeLinesAtomically(transcriptionFile, memo1))
        failed << transcriptionFile;
    if (!sjis::writeLinesAtomically(recordFile, m_tables.Memo2))
        failed << recordFile;
    for (const QString &path : std::as_const(failed))
        emit errorRaised(QDir::toNativeSeparators(path) + QStringLiteral(" に書き込めません"));
}

#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

class Clock;
class CsvLog;
class DeviceTables;
class Evaluator;
class GroupTreeModel;
class QStringListModel;
struct ReceivedRecord;
struct Settings;

// The receive road of one datagram: transcription into Memo1 (with the rewrite of the 182-byte
// legacy form), decoding into a record stored in the next receive-buffer slot, and the hand-over to the
// device table or the candidate list with evaluation, mail, CSV log, temperature history and the
// reception list. Runs entirely inside the datagram event.
class ReceptionHandler final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReceptionHandler)

public:
    static constexpr int ReceptionListLimit = 20; // lines of ListBox1
    static constexpr int TempHistorySize = 100;

    ReceptionHandler(DeviceTables &tables, const Settings &settings, const Clock &clock, Evaluator &evaluator,
                     GroupTreeModel &tree, CsvLog &csvLog, QStringListModel &receptionList, QObject *parent = nullptr);

    // The receiver's datagram event.
    void NMUDP1DataReceived(const QByteArray &bytes, const QString &senderIp, quint16 senderPort);
    // Rewrites a 182-byte legacy datagram into block form after the four reception lines and decodes it.
    void oldZotDataCnv(const QByteArray &data);
    // Decodes the transcription in Memo1 and hands the record on.
    void RevDataLoging();
    // Hands the record in receive-buffer slot `slot` to its device row or the candidate list.
    void DataInviteCheck(int slot);

    // Datagrams handed to the handler, and those of them dropped as not from a controller.
    quint64 datagramsReceived() const { return m_datagramsReceived; }
    quint64 datagramsDropped() const { return m_datagramsDropped; }

    // "yyyy/MM/dd hh:mm:ss" of the last reception of a registered device (RefTimePanel).
    QString refTimeText() const { return m_refTimeText; }
    // Temperature of the fixed temperature device (TempLabel).
    QString tempLabelText() const { return m_tempLabelText; }
    // The 100 latest readings of the fixed temperature device, newest first, "date,time,temp"
    // (unused entries empty).
    const QStringList &TempHistory() const { return m_tempHistory; }
    // Empties the history and the temperature label (monitoring start).
    void clearTempHistory();
    // Empties the history only (the chart's clear button).
    void emptyTempHistory();

signals:
    void refTimeChanged(const QString &text);
    void tempLabelChanged(const QString &text);
    void tempHistoryChanged();
    // A new reading of the fixed temperature device went into the history (after tempHistoryChanged).
    void tempReadingAdded();
    // A registered device's record has been taken into its row and evaluated (outlet states and
    // mails done, CSV lines not yet written).
    void deviceRecordTaken(int row);
    void errorRaised(const QString &message);

private:
    // Stores a decoded record in the next receive-buffer slot (and as Memo2, which the data
    // window shows) and runs the rest of the road.
    void storeRecord(const ReceivedRecord &record);
    void saveTestData();
    void addReceptionLine(const QString &line);

    DeviceTables &m_tables;
    const Settings &m_settings;
    const Clock &m_clock;
    Evaluator &m_evaluator;
    GroupTreeModel &m_tree;
    CsvLog &m_csvLog;
    QStringListModel &m_receptionList;

    quint64 m_datagramsReceived = 0;
    quint64 m_datagramsDropped = 0;
    QString m_refTimeText;
    QString m_tempLabelText;
    QStringList m_tempHistory;
};

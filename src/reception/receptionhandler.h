#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class Clock;
class CsvLog;
class DeviceTables;
class Evaluator;
class GroupTreeModel;
class QStringListModel;
struct ReceivedRecord;
struct Settings;
class SystemLog;

// The receive road of one datagram: transcription into Memo1 (with the rewrite of the 182-byte
// legacy form), decoding into a record stored in the next receive-buffer slot, and the hand-over to the
// device table or the candidate list with evaluation, mail, CSV log, temperature history and the
// reception list. Runs entirely inside the datagram event.
//
// A datagram that ends inside a block is still taken as far as its whole blocks go (what is
// missing decodes as empty, so its outlets show undetermined); it is counted per device, and a
// system-log line at most once a minute per device says so while such datagrams arrive.
class ReceptionHandler final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReceptionHandler)

public:
    static constexpr int ReceptionListLimit = 20; // lines of ListBox1
    static constexpr int TempHistorySize = 100;

    static constexpr int CutDatagramsCode = 925;
    static constexpr int CutDatagramsLogSeconds = 60;

    ReceptionHandler(DeviceTables &tables, const Settings &settings, const Clock &clock, Evaluator &evaluator,
                     GroupTreeModel &tree, CsvLog &csvLog, QStringListModel &receptionList, SystemLog &systemLog,
                     QObject *parent = nullptr);

    // The receiver's datagram event.
    void NMUDP1DataReceived(const QByteArray &bytes, const QString &senderIp, quint16 senderPort);
    // Rewrites a 182-byte legacy datagram into block form after the four reception lines and decodes it.
    void oldZotDataCnv(const QByteArray &data);
    // Decodes the transcription in Memo1 and hands the record on.
    void RevDataLoging();

    // Datagrams handed to the handler, and those of them dropped as not from a controller.
    quint64 datagramsReceived() const { return m_datagramsReceived; }
    quint64 datagramsDropped() const { return m_datagramsDropped; }
    // Datagrams taken though they end inside a block, of the device registered in `row` (by the
    // row it had when each arrived); row 0: of senders not registered.
    quint64 datagramsCut(int row) const;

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
    // window shows), hands it to the evaluator (one call) and runs the rest of the road.
    void storeRecord(const ReceivedRecord &record);
    // What follows the evaluation (`DataInviteCheck`): a sender not registered (row 0) becomes a
    // candidate; a registered device's record is told, its CSV lines written, the reception time
    // and the fixed temperature device's history kept; then the reception line and the tree.
    void handOn(int row, const ReceivedRecord &record);
    void saveTestData();
    void addReceptionLine(const QString &line);
    // Counts a cut datagram of the sender with that MAC and logs it when the device's last line is
    // a minute old.
    void countCut(const std::optional<QString> &mac, const QString &senderIp);

    DeviceTables &m_tables;
    const Settings &m_settings;
    const Clock &m_clock;
    Evaluator &m_evaluator;
    GroupTreeModel &m_tree;
    CsvLog &m_csvLog;
    QStringListModel &m_receptionList;
    SystemLog &m_systemLog;

    quint64 m_datagramsReceived = 0;
    quint64 m_datagramsDropped = 0;
    // Cut datagrams by device row, unregistered senders together in row 0.
    struct CutCount {
        quint64 total = 0;
        quint64 sinceLine = 0; // not yet in a log line
        qint64 lineAt = 0;     // the clock's seconds since boot at the last line
        bool logged = false;
    };
    std::vector<CutCount> m_cut;
    QString m_refTimeText;
    QString m_tempLabelText;
    QStringList m_tempHistory;
};

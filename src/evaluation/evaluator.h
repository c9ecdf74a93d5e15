#pragma once

#include "data/settings.h"
#include "domain/iconcounts.h"
#include "evaluation/announcementpoint.h"
#include "models/iconlistmodel.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

class Clock;
class DeviceTables;
class SoundPlayer;
class SystemLog;
struct ReceivedRecord;

// The five panels of the status bar `StatusBar1` for the selected icon.
struct StatusTexts {
    std::array<QString, 5> panels;

    bool operator==(const StatusTexts &other) const = default;
};

// State evaluation of every displayed outlet: the icon list's filtered rebuild, the icon refresh
// with its announcements, the counters, the status-bar texts and the time-out sweep.
//
// Every change of an outlet's announced state is published at `announcements()`, the chain of
// announcements. The evaluator takes two of its stages: the system-log line (code 200), and the
// notifier: the sound its kind calls for and the mail line into the device's body, when the
// device's notify flags ask for them and as far as the gate before it let them through. The end of
// a pass of the chain sends the collected mails.
//
// The filtered rebuild behaves as if every icon were removed and added again with picture 9 and
// refreshed, but it only re-evaluates device rows whose cells changed, whose time-out started,
// or all rows when the filters or the monitoring state changed; the other rows provably keep
// their icons and announce nothing.
//
// Mail lines are collected per device: an announcement adds its line to its own device's body,
// and every body with lines goes out as its own mail at the end of a pass.
class Evaluator final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Evaluator)

public:
    Evaluator(DeviceTables &tables, const Settings &settings, const Clock &clock, IconListModel &icons,
              SystemLog &systemLog, SoundPlayer &sound, QObject *parent = nullptr);
    ~Evaluator() override;

    // Announcements (column 18, system log, sounds, mail lines) happen only while monitoring runs.
    void setMonitoring(bool running);
    bool monitoring() const { return m_monitoring; }
    AnnouncementPoint &announcements() { return m_announcements; }
    // The notifier: the sound and/or mail line of an announcement, as the device's notify flags
    // allow. The mail line waits in the device's body for sendPendingMails.
    void notify(const Announcement &announcement, NotificationChannels channels);
    // Plays the sound of that kind as the settings set it, when the device row's flag for it is set
    // (an announcement's sound, or a reminder's).
    void playSoundFor(int row, AnnouncementKind kind);
    // Whether the device row's notify flag for mailing that kind is set.
    bool mailsKind(int row, AnnouncementKind kind) const;

    // The reception road's one call per datagram, once the record is in the receive buffer: the
    // pending rebuild of the icon list, then the record into its registered device row with each
    // displayed outlet evaluated and announced and the row's mail sent, the counters recounted and
    // a quiet time-out sweep carried over. Returns the device row, 0 for a sender not registered
    // (whose record goes to no device row).
    int takeRecord(const ReceivedRecord &record);

    QString OutletStateCode(int row, int o) const;
    // Whether device row `row` is silent now: every code OutletStateCode gives it is a time-out code.
    bool deviceSilent(int row) const;
    // Refreshes the icon of outlet o of device row row and announces a change of its state.
    void ListDataCheck(int row, int o);
    // Appends the outlet's icon with picture 9 and its name, then refreshes it.
    void ListDataNew(int row, int o);
    // Removes the first icon with the outlet's key.
    void ListDataDel(int row, int o);
    // The filtered rebuild of the icon list.
    void IconReStetingData();
    // Counts the listed icons by picture; also emits countsChanged.
    IconCounts IconDataCheck();
    // The same counts, without telling anyone.
    IconCounts iconCounts() const;
    QString IconStateText(int image, int row) const;
    // Status-bar texts of the focused icon's key; an empty key (nothing focused) gives empty panels.
    StatusTexts LvIconClk(const QString &key) const;
    // The time-out sweep tick.
    void Timer4Timer();
    // A datagram only moves its device's deadline (row 0: an unregistered sender, none), so a
    // sweep that found nothing to do before it still has nothing to do until the earlier of its
    // own deadline and that device's. The reception road asks before it handles a datagram and
    // carries the quiet sweep over afterwards.
    bool quietSweepHolds() const;
    void keepQuietSweep(int row);
    // Seconds since boot before which a sweep has nothing to do, 0 when it must look every tick.
    qint64 sweepQuietUntil() const;

    // Per-device mail bodies.
    void emptyMailBody(int row);
    // Emits mailReady with the row's collected lines when it has any, then empties the body.
    void eMailSend1(int row);
    // End of a pass: every device with collected lines gets its own mail, in row order.
    void sendPendingMails();
    QStringList mailBody(int row) const;

signals:
    void countsChanged(const IconCounts &counts);
    // The change lines collected for device row `row` during a pass, in announcement order. The
    // receiver puts the header (reception line, device line, memo, blank) in front, adds the
    // address lines, applies the mail switch and the daily limit, and sends.
    void mailReady(int row, const QStringList &bodyLines);
    // A sound of that SoundKind was asked for (whatever its mode).
    void soundPlayed(int kind);

private:
    // The small per-row facts the rebuild checks for every row, kept apart from the bulky cached
    // texts so a pass over 999 rows stays in cache. The codes are valid while codesRevision is the
    // row's revision. The row's view (the icons the rebuild last computed for it) is current while
    // the row, its time-out and the filter/monitoring generation are as they were: evaluating it
    // again would give the same icons and, column 18 already agreeing, announce nothing.
    struct RowKey {
        quint64 codesRevision = 0;
        quint64 viewRevision = 0;
        quint64 viewGeneration = 0;
        qint64 lastTick = 0;
        bool codesValid = false;
        bool inUse = false;
        bool rxDateEmpty = true;
        bool viewValid = false;
        bool viewTimedOut = false;
    };
    struct RowCodes;
    struct RowView;

    bool rowCached(int row) const;
    const RowKey &rowKey(int row) const;
    bool rowTimedOut(const RowKey &key, qint64 now) const;
    // The first second (since boot) in which the row counts as silent; 0 when it never does.
    qint64 rowTimeOutAt(const RowKey &key) const;
    // The icon refresh on one icon (in the list or about to be) for its current state code, with
    // its announcements and the write-back of column 18.
    void checkIcon(int row, int o, const QString &code, IconItem &icon);
    void announce(int row, int o, int prev, int next);
    // The evaluator's stages of the chain: the log line, then (the notifier) what the gate let
    // through of the sound and the mail line.
    void logAnnouncement(const Announcement &announcement);
    // The record's values into its registered device row (columns 19-64, the time-out clock, MAC,
    // address and temperature actions).
    void storeInRow(int row, const ReceivedRecord &record);
    void collectMailLine(const Announcement &announcement);
    void playSound(SoundKind kind);
    void writeIconStates(int row, const QString &text);
    // Re-evaluates one row as the rebuild would; returns the icons the row shows.
    void evaluateRow(int row, const RowCodes &codes, bool timedOut, RowView &view);
    void patchRow(int row, int firstIndex, quint8 oldShown, const RowView &view);
    // Brings the row's icons, starting at list index firstIndex, up to date.
    void refreshRowIcons(int row, int firstIndex, qint64 now);
    // The rows a pass must visit when the last full pass still holds, in ascending order; false
    // when every row must be visited.
    bool rowsSinceLastPass(qint64 now, std::vector<int> &rows) const;
    // Starts a new generation of row views when the filters or the monitoring state changed.
    bool refreshFilterContext();
    bool viewCurrent(int row, bool timedOut) const;
    bool modelInSync() const;
    void markSynced();

    DeviceTables &m_tables;
    const Settings &m_settings;
    const Clock &m_clock;
    IconListModel &m_icons;
    SystemLog &m_systemLog;
    SoundPlayer &m_sound;
    bool m_monitoring = false;
    AnnouncementPoint m_announcements;

    mutable std::vector<RowKey> m_keys;
    mutable std::vector<RowCodes> m_codes;
    std::vector<RowView> m_views;
    // What the evaluator last left in the icon list: per row the outlets shown (bit o-1).
    std::vector<quint8> m_shown;
    quint64 m_modelSeen = ~quint64(0);
    // What the last sweep that changed nothing saw: while no cell and no icon has changed since,
    // nothing can go silent before `until` (seconds since boot) and the sweep has nothing to do.
    struct QuietSweep {
        bool valid = false;
        quint64 tableRevision = 0;
        quint64 iconRevision = 0;
        int minutes = 0;
        qint64 until = 0;
    };
    QuietSweep m_quietSweep;
    // What the last pass over every row saw: until a listed device's time-out falls due, a pass
    // need visit only the rows written since and the rows whose icons were changed one by one.
    struct RowPass {
        bool valid = false;
        quint64 tableRevision = 0;
        quint64 generation = 0;
        int minutes = 0;
        qint64 nextTimeOut = 0;
    };
    RowPass m_rowPass;
    std::vector<int> m_rowsChangedByIcon;
    mutable std::vector<int> m_passRows;
    quint64 m_generation = 1;
    std::array<bool, 7> m_lastMask{};
    bool m_lastMonitoring = false;

    std::vector<QStringList> m_mailBodies;
};

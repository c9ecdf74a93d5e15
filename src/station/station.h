#pragma once

#include "data/basepath.h"
#include "data/mailcount.h"
#include "data/settings.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

class Acknowledgements;
class PowerCommandAudit;
enum class PowerResult;
class MaintenanceSchedule;
class PowerBatch;
class PowerEngine;
class PowerSchedule;
struct IconKey;
struct PowerScheduleEntry;
class NotificationGate;
class Clock;
struct IconCounts;
class CsvLog;
class DeviceDirectory;
class DeviceTables;
class Evaluator;
class GroupTreeModel;
class IconListModel;
class LogFiles;
class LogRetention;
class MailSend;
class NotificationMail;
class QIcon;
class QStringListModel;
class ReceptionHandler;
class SmtpClient;
class SoundPlayer;
class StationNotices;
class SystemLog;
class UdpReceiver;

// The UI-free core of the main window: it owns the tables, the settings, the models the windows
// show, the logs, the evaluation, the receiver and the timers, and runs start-up, monitoring
// start and stop and the end. Windows forward user actions here and show what it reports.
class Station final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Station)

public:
    static constexpr int ClockIntervalMs = 500; // Timer5
    // The time-out sweep's tick while every device's deadline is more than a second away: often
    // enough to notice any change within a second, without waking the program a hundred times a
    // second for nothing. Near a deadline it ticks at the set interval again.
    static constexpr int CalmSweepIntervalMs = 1000;
    // A busy port at the automatic start is tried again this often until it binds.
    static constexpr int BindRetryIntervalMs = 5000;
    // System-log codes of what the station tells without waiting for anyone.
    static constexpr int StartupProblemCode = 920; // a file start-up could not read whole, a device without group
    static constexpr int PortBusyCode = 921;       // the automatic start could not bind the port
    static constexpr int PortBoundCode = 922;      // the port bound on a later try
    static constexpr int LogOutageCode = 930;      // the log folder takes no lines
    static constexpr int LogResumedCode = 931;     // the log folder takes lines again
    static constexpr int ReloadedCode = 13;        // settings and registry files read again
    static const QString RunningText;              // "監視中"
    static const QString StoppedText;              // "停止"

    // clock: the time source (the station keeps a SystemClock when none is given; a given
    // clock must outlive the station).
    explicit Station(const BasePath &base, const Clock *clock = nullptr, QObject *parent = nullptr);
    ~Station() override;

    // What the main window's creation does in the core: settings load, today's system log,
    // "アプリの起動", the mail count for today, the clock timer started and the first pass of
    // log retention.
    void start();
    // Arms Timer3 (1 ms, once); its tick runs Timer3Timer. Start-up calls this when the main
    // window is shown.
    void beginStartupContinuation();
    // Start-up continuation: registry load, full rebuild, local address, START.AUTO, START.WINDOW,
    // counts and the start-up notice. It never waits for anyone: what it could not read is
    // reported (StationNotices), and START.AUTO starts monitoring whatever was reported. A busy
    // port is reported once and tried again every BindRetryIntervalMs until it binds.
    void Timer3Timer();

    // Starts monitoring by hand. False, with errorRaised naming the port and the reason, when the
    // port cannot be bound; monitoring then stays stopped. Ends a retry of the automatic start.
    bool OwlStart();
    // The start button: OwlStart, then the device node pictures.
    bool ToolButton1Click();
    // The stop button; also ends a retry of the automatic start.
    void stopMonitoring();
    // Restarts the time-out clock of every device that has one and asks the windows to close
    // the dialogs.
    void ButtonPushMode();
    // Time-out sweep tick.
    void Timer4Timer();
    // Clock panel, blinking mark, day change of the mail count and of log retention.
    void Timer5Timer();
    // Program end: timers off, receiver unbound, mails still queued given up to mailDrainWait to
    // go out (each one that did not is written to the system log), then "アプリの終了".
    void shutdown();
    void setMailDrainWait(std::chrono::milliseconds wait) { m_mailDrainWait = wait; }
    void setBindRetryInterval(std::chrono::milliseconds interval) { m_bindRetry.setInterval(interval); }

    // The settings dialog's "送信テスト" with the mail settings in memory; the outcome comes back
    // as testMailReported.
    void sendTestMail();

    // A service's reload: the settings file and the registry files read again and taken over as
    // the settings dialog's and the registration dialog's "登録" take theirs, without stopping
    // monitoring (a new port takes effect at the next start). A file that cannot be read whole
    // changes nothing: the station keeps what it has and tells it (StartupProblemCode). True when
    // the files were taken over.
    bool reloadFiles();

    // Writes the settings file; false with errorRaised on failure.
    bool IniSave();
    // Writes the registry files; false with errorRaised on failure.
    bool SettingDataSave();
    // The full rebuild of tree and icons after a registration or deletion, then SettingDataSave;
    // false with errorRaised when the save fails.
    bool rebuildAndSave();
    // Files start-up could not read whole; each is copied beside itself
    // (".unreadable-yyyyMMdd-hhmmss") before its first rewrite, and a save that cannot make
    // the copy is refused.
    QStringList unreadableFiles() const { return m_unreadableFiles; }
    // Writes the acknowledgement file (acknowledgements, maintenance windows, power schedules,
    // lines of kinds this version does not know); a failure is told as a notice. Every change of
    // an acknowledgement, of the maintenance schedule or of the power schedules writes it.
    bool saveIncidentFile();

    // --- owned parts ---
    const BasePath &basePath() const { return m_base; }
    const Clock &clock() const { return *m_clock; }
    Settings &settings() { return m_settings; }
    MailCount &mailCount() { return m_mailCount; }
    DeviceTables &tables() { return *m_tables; }
    // The registered devices as values, for everything above the core.
    const DeviceDirectory &directory() const { return *m_directory; }
    GroupTreeModel &tree() { return *m_tree; }
    IconListModel &icons() { return *m_icons; }
    QStringListModel &receptionList() { return *m_receptionList; }
    LogFiles &logFiles() { return *m_logFiles; }
    SystemLog &systemLog() { return *m_systemLog; }
    LogRetention &logRetention() { return *m_logRetention; }
    StationNotices &notices() { return *m_notices; }
    CsvLog &csvLog() { return *m_csvLog; }
    SoundPlayer &soundPlayer() { return *m_soundPlayer; }
    Evaluator &evaluator() { return *m_evaluator; }
    UdpReceiver &receiver() { return *m_receiver; }
    ReceptionHandler &reception() { return *m_reception; }
    NotificationMail &notificationMail() { return *m_notificationMail; }
    SmtpClient &smtpClient() { return *m_smtpClient; }
    MailSend &mailSend() { return *m_mailSend; }
    Acknowledgements &acknowledgements() { return *m_acknowledgements; }
    MaintenanceSchedule &maintenance() { return *m_maintenance; }
    // A run it says is `due` goes out at once through the power engine, recorded for the schedule's name.
    PowerSchedule &powerSchedule() { return *m_powerSchedule; }
    // The outlets a power schedule's run switches, in row and outlet order: the outlets of the
    // entry's scope on registered devices that allow power control.
    QList<IconKey> powerScheduleTargets(const PowerScheduleEntry &entry) const;
    // The scheduled runs still sending their commands.
    QList<PowerBatch *> scheduledPowerBatches() const;
    PowerCommandAudit &powerCommandAudit() { return *m_powerCommandAudit; }
    // Every ON, OFF and REBOOT goes through it: the windows receive it, the schedules use it.
    PowerEngine &powerEngine() { return *m_powerEngine; }
    const PowerCommandAudit &powerCommandAudit() const { return *m_powerCommandAudit; }
    NotificationGate &notificationGate() { return *m_notificationGate; }

    // --- what the main window shows ---
    bool monitoring() const { return m_monitoring; }
    QString indicatorText() const { return m_monitoring ? RunningText : StoppedText; } // Panel20
    bool blinkVisible() const { return m_blinkVisible; }                               // Label5
    QString clockText() const { return m_clockText; }                                  // TimePanel
    bool tempPanelVisible() const { return m_tempPanelVisible; }                       // Panel21
    QString localAddress() const { return m_localAddress; }
    QString noticeText() const { return m_noticeText; } // Memo3
    // Bound UDP port, 0 when not listening.
    quint16 listeningPort() const;
    // The start-up continuation (Timer3Timer) has run.
    bool startupFinished() const { return m_startupFinished; }
    bool sweepRunning() const { return m_timer4.isActive(); }
    // The automatic start is waiting for its port.
    bool bindRetrying() const { return m_bindRetry.isActive(); }
    int sweepIntervalMs() const { return m_timer4.interval(); }
    // RefTimePanel: date and time of the last reception.
    QString refTimeText() const;
    // The pictures the group tree's nodes and the icons are drawn with, by picture index.
    void setPictures(const QList<QIcon> &treePictures, const QList<QIcon> &iconPictures);

    // --- what the load figures count ---
    // Calls onDatagram (in context's thread, while context lives) for every datagram the receiver
    // hands on; nothing is added to a datagram's road unless asked for.
    void watchDatagrams(const QObject *context, std::function<void()> onDatagram);
    // Datagrams the receiver threw away for being too far behind.
    quint64 datagramsOverrun() const;

signals:
    void monitoringChanged(bool running);
    void indicatorChanged(const QString &text);
    void blinkVisibleChanged(bool visible);
    void clockTextChanged(const QString &text);
    void tempPanelVisibleChanged(bool visible);
    void refTimeChanged(const QString &text);
    // The top bar's counters of the listed icons, recounted.
    void countsChanged(const IconCounts &counts);
    // SYSTEM.DEBUG at monitoring start: show the data window.
    void debugWindowRequested();
    // START.WINDOW at the end of start-up: 1 minimised, 2 maximised.
    void windowStateRequested(int state);
    // ButtonPushMode: close the group, registration, detail, outlet, settings and folder dialogs.
    void dialogsCloseRequested();
    // No device registered at the end of start-up: show this text in an information box.
    void noticeRequested(const QString &text);
    // What the user just did by hand failed (a save, the start button); shown in a box. What the
    // station meets on its own goes to notices() instead.
    void errorRaised(const QString &message);
    // The test mail's end: ok with "送信しました。", or not ok with the error to show.
    void testMailReported(bool ok, const QString &text);

private:
    void setMonitoring(bool running);
    void setBlinkVisible(bool visible);
    void setTempPanelVisible(bool visible);
    static QString findLocalAddress();
    // Binds SYSTEM.PORT; false with the message naming the port and the reason.
    bool bindReceiver(QString *message);
    // What follows a bound port: "監視開始", the reset, the indicator and the time-out sweep.
    void beginMonitoring();
    void startAutomatically();
    void retryBind();
    // Keeps the copy of an unreadable original before path is rewritten; false (with
    // errorRaised) when the copy could not be made.
    bool keepUnreadableOriginal(const QString &path);
    // Reads the acknowledgement file at start-up; what it could not read is a start-up problem.
    void loadIncidentFile();
    // The icon's mark follows the outlet's acknowledgement.
    void showAcknowledgement(int row, int outlet);
    // The icons' maintenance marks follow the outlets the open windows cover.
    void showMaintenance();
    // The group code of a registered device row, empty when the row is not in use.
    QString groupOfRow(int row) const;
    void runScheduledPower(const PowerScheduleEntry &entry);
    // An unconfirmed power command is trouble: the alarm sound and the device's mail line, as the
    // device's notify flags for an alarm allow, and a notice (the line itself is in the log).
    void announcePowerOutcome(quint64 id, int row, int outlet, PowerResult result, const QString &line);
    // Devices whose group is missing from the group list get no node; says which.
    QStringList devicesWithoutGroup() const;

    BasePath m_base;
    bool m_startupFinished = false;
    std::unique_ptr<Clock> m_ownClock;
    const Clock *m_clock;
    Settings m_settings;
    MailCount m_mailCount;
    std::unique_ptr<DeviceTables> m_tables;
    std::unique_ptr<GroupTreeModel> m_tree;
    std::unique_ptr<IconListModel> m_icons;
    std::unique_ptr<QStringListModel> m_receptionList;
    std::unique_ptr<LogFiles> m_logFiles;
    std::unique_ptr<SystemLog> m_systemLog;
    std::unique_ptr<LogRetention> m_logRetention;
    std::unique_ptr<StationNotices> m_notices;
    std::unique_ptr<CsvLog> m_csvLog;
    std::unique_ptr<SoundPlayer> m_soundPlayer;
    std::unique_ptr<Evaluator> m_evaluator;
    std::unique_ptr<DeviceDirectory> m_directory;
    std::unique_ptr<UdpReceiver> m_receiver;
    std::unique_ptr<ReceptionHandler> m_reception;
    // In dependency order, so they are destroyed the other way: the mail sender before its client.
    std::unique_ptr<SmtpClient> m_smtpClient;
    std::unique_ptr<MailSend> m_mailSend;
    std::unique_ptr<NotificationMail> m_notificationMail;
    // On the chain of announcements right after the gate.
    std::unique_ptr<Acknowledgements> m_acknowledgements;
    std::unique_ptr<MaintenanceSchedule> m_maintenance;
    // Saves maintenance windows around its runs, so it comes after the maintenance schedule.
    std::unique_ptr<PowerSchedule> m_powerSchedule;
    // The gate stage of the chain: when announcements sound and mail (hold time, maintenance, reminders).
    std::unique_ptr<NotificationGate> m_notificationGate;
    std::unique_ptr<PowerCommandAudit> m_powerCommandAudit;
    std::unique_ptr<PowerEngine> m_powerEngine;
    // Lines of the acknowledgement file of kinds this version does not know, written back unchanged.
    QStringList m_unknownIncidentLines;
    // Keys of the icons marked as in maintenance.
    QSet<QString> m_maintenanceMarks;
    std::chrono::milliseconds m_mailDrainWait{std::chrono::seconds(5)};

    QTimer m_timer3;
    QTimer m_timer4;
    QTimer m_timer5;
    QTimer m_bindRetry;

    bool m_monitoring = false;
    bool m_blinkVisible = false;
    bool m_tempPanelVisible = false;
    QString m_clockText;
    QString m_localAddress;
    QString m_noticeText;
    QStringList m_startupProblems;
    QStringList m_unreadableFiles;
};

#pragma once

#include <QString>

#include <array>

// Every option of the station, held in memory with its natural type. The settings file
// is read once at start and written back whole by IniSave.
struct Settings {
    // START
    bool startAuto = false; // START.AUTO
    int startWindow = 0;    // START.WINDOW: 0 normal, 1 minimised (to the tray), 2 maximised
    // LOG
    QString logDir; // LOG.DIR: default the base's folder, ending in a separator
    // SYSTEM
    int port = 5000;           // SYSTEM.PORT
    int timeoutMinutes = 10;   // SYSTEM.LTIME
    int tempDevice = 0;        // SYSTEM.TEMP: device row shown in the fixed temperature panel, 0 none
    bool saveTestData = false; // SYSTEM.SDATA
    int ntpPort = 37;          // SYSTEM.NTPPORT: read and written back, nothing else
    bool debug = false;        // SYSTEM.DEBUG: set by hand, never written
    // SYSLOG
    bool sysLogSave = false; // SYSLOG.SAVE
    bool sysLogMode = true;  // SYSLOG.MODE
    // SOUND: index 0 caution (W), 1 alarm (A), 2 recovery (R), 3 time-out (T)
    std::array<int, 4> soundMode{0, 0, 0, 0}; // SOUND.FLG_W/A/R/T: 0 none, 1 beep, 2 WAV file
    std::array<QString, 4> soundFile;         // SOUND.FNAME_W/A/R/T
    // EMAIL (stored encoded, held plain)
    QString mailFrom;                                          // EMAIL.DATA01
    QString mailUser;                                          // EMAIL.DATA02
    QString mailPassword;                                      // EMAIL.DATA03
    QString mailTo;                                            // EMAIL.DATA04
    QString mailServer;                                        // EMAIL.DATA05
    int mailPort = 25;                                         // EMAIL.DATA06
    bool mailLimitOn = false;                                  // EMAIL.DATA07
    QString mailLimit = QStringLiteral("100");                 // EMAIL.DATA08, as entered
    int mailAuth = 0;                                          // EMAIL.DATA09: 0 none, 1 AUTH LOGIN
    QString mailSubject = QStringLiteral("ZOT-OWL v3 Report"); // EMAIL.DATA10
    int mailSecurity = 0; // EMAIL.DATA11: 0 none, 1 STARTTLS, 2 SSL/TLS from the first byte
    bool mailOn = false;  // EMAIL.FLAG00
    // ICON: pressed states of the seven icon-list filters
    // (outlets, PING watch, temperature watch, OK, !, NG, ?)
    std::array<bool, 7> iconMask{true, true, true, true, true, true, true}; // ICON.MASK01..07
    // HTTP: the read-only status server, set by hand and never written (so files without the
    // section stay as they were). Held as the texts in the file, empty when absent; the web
    // layer checks them and reports a broken one.
    QString httpEnable;      // HTTP.ENABLE
    QString httpAddress;     // HTTP.ADDRESS
    QString httpPort;        // HTTP.PORT
    QString httpExternalUrl; // HTTP.EXTERNAL_URL: the status page as receivers' users reach it
    QString httpWebConfig;   // HTTP.WEB_CONFIG: the status server's web configuration file
    QString httpAuthAttempts; // HTTP.AUTH_ATTEMPTS: failed logins from one address that lock it out
    QString httpAuthLockout;  // HTTP.AUTH_LOCKOUT: seconds those count within, and of the lockout
    // NOTIFY: reminders and the hold time. All 0 (off) unless set; written only once set, so a
    // file without the section stays as it was.
    int reminderSoundMinutes = 0; // NOTIFY.REMIND_SOUND: repeat an unacknowledged alarm's sound
    int reminderMailMinutes = 0;  // NOTIFY.REMIND_MAIL: mail the list of unacknowledged alarms
    int holdSeconds = 0;          // NOTIFY.HOLD: how long trouble must last before it sounds and mails
    // POWER: on unless set; written only once set, like NOTIFY.
    bool powerConfirm = true; // POWER.CONFIRM: OFF and REBOOT ask before they are sent
    // POWER.ON_DELAY: seconds between two ON commands of one batch (0 to MaxPowerOnDelaySeconds)
    int powerOnDelaySeconds = 2;
    static constexpr int MaxPowerOnDelaySeconds = 600;
    // POWER.VERIFY_SEC: how long an accepted command's outlet has to report the new state
    // (1 to MaxPowerVerifySeconds)
    int powerVerifySeconds = 30;
    static constexpr int MaxPowerVerifySeconds = 3600;
    static constexpr int MaxReminderMinutes = 1440;
    static constexpr int MaxHoldSeconds = 3600;
    // RETENTION: what becomes of log files older than retentionDays days (today is day 0).
    // Written only once it differs from the defaults or the file has the section, so the
    // settings file of a station that never set it stays as it was.
    int retentionMode = 0;  // RETENTION.MODE: see RetentionMode
    int retentionDays = 90; // RETENTION.DAYS: MinRetentionDays to MaxRetentionDays
    // ALERT: outgoing alerts. Empty (off) unless set; written only once set.
    QString alertmanagerUrls; // ALERT.AM_URLS: alert manager base URLs, comma-separated
    QString webhookUrls;      // ALERT.WEBHOOK_URLS: webhook URLs, comma-separated
    QString alertStation;     // ALERT.STATION: the station label; the host name when empty
    // ALERT.AM_SILENCE: an acknowledgement also creates a silence in each alert manager.
    bool alertmanagerSilences = false;
};

// What log retention does with a day's files once they are old enough.
enum class RetentionMode { KeepAll = 0, Delete = 1, Compress = 2 };
inline constexpr int MinRetentionDays = 1;
inline constexpr int MaxRetentionDays = 3650;

// Sound kinds, as indices into Settings::soundMode / soundFile.
enum class SoundKind { Caution = 0, Alarm = 1, Recovery = 2, TimeOut = 3 };

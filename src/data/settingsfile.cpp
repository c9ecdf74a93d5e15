/*
 * Maps Settings to and from the sections and keys of the settings file through IniFile.
 * loadSettings reads each key through Reader, falling back to a default-constructed Settings or
 * the caller's log folder, decodes the EMAIL values with PassDecode and pulls several numbers back
 * into their ranges. IniSave loads the existing file first and overwrites the keys it knows,
 * passing EMAIL values through PassEncode. It writes the newer optional sections only when set or
 * already present, then saves the whole file.
 */
#include "data/settingsfile.h"

#include "data/inifile.h"
#include "data/passcodec.h"
#include "data/texthelpers.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

const QString Start = QStringLiteral("START");
const QString Log = QStringLiteral("LOG");
const QString System = QStringLiteral("SYSTEM");
const QString SysLog = QStringLiteral("SYSLOG");
const QString Sound = QStringLiteral("SOUND");
const QString Email = QStringLiteral("EMAIL");
const QString Icon = QStringLiteral("ICON");
const QString Http = QStringLiteral("HTTP");
const QString Notify = QStringLiteral("NOTIFY");
const QString Alert = QStringLiteral("ALERT");
const QString AlertmanagerUrlsKey = QStringLiteral("AM_URLS");
const QString AlertmanagerSilenceKey = QStringLiteral("AM_SILENCE");
const QString WebhookUrlsKey = QStringLiteral("WEBHOOK_URLS");
const QString StationKey = QStringLiteral("STATION");
const QString RemindSoundKey = QStringLiteral("REMIND_SOUND");
const QString RemindMailKey = QStringLiteral("REMIND_MAIL");
const QString HoldKey = QStringLiteral("HOLD");
const QString Retention = QStringLiteral("RETENTION");
const QString Power = QStringLiteral("POWER");
const QString ConfirmKey = QStringLiteral("CONFIRM");
const QString OnDelayKey = QStringLiteral("ON_DELAY");
const QString VerifyKey = QStringLiteral("VERIFY_SEC");

// Key suffixes of the four sounds, in SoundKind order.
constexpr const char *SoundSuffix[] = {"W", "A", "R", "T"};

// For example, prefix "FLG_" and kind 1 give "FLG_A"; kind must be below four.
QString soundKey(const char *prefix, size_t kind) {
    return QLatin1String(prefix) + QLatin1String(SoundSuffix[kind]);
}

// Joins the prefix with the number as padded by ZeroPad to width 2, as used for the DATA and MASK
// keys.
QString numberedKey(const char *prefix, int n) {
    return QLatin1String(prefix) + ZeroPad(n, 2);
}

// Looks up keys in one loaded IniFile and gives the caller's fallback where a key cannot be used.
// It holds a reference, so the IniFile must outlive it.
class Reader final {
public:
    explicit Reader(const IniFile &ini) : m_ini(ini) {}

    QString string(const QString &section, const QString &key, const QString &fallback) const {
        bool found = false;
        const QString text = m_ini.value(section, key, &found);
        // The fallback is taken only when the key is absent; a key present with an empty value
        // gives the empty text.
        return found ? text : fallback;
    }

    int integer(const QString &section, const QString &key, int fallback) const {
        // Missing and present keys both reach decimalOr, which decides from the text whether the
        // fallback applies.
        return decimalOr(m_ini.value(section, key), fallback);
    }

    // Any integer other than 0 is true; anything that is not an integer is the default.
    bool boolean(const QString &section, const QString &key, bool fallback) const {
        bool ok = false;
        // Surrounding spaces are trimmed first: " 1 " reads true, "0" false, and "yes" or an empty
        // value gives the fallback.
        const int value = m_ini.value(section, key).trimmed().toInt(&ok);
        return ok ? value != 0 : fallback;
    }

private:
    const IniFile &m_ini;
};

} // namespace

Settings loadSettings(const QString &path, const QString &defaultLogDir, QString *problem) {
    IniFile ini;
    ini.load(path);
    // *problem is only written when the load reported one; the settings are still read from
    // whatever the file yielded.
    if (problem && !ini.problem().isEmpty())
        *problem =
            QStringLiteral("%1 を正しく読み込めませんでした (%2)。").arg(QDir::toNativeSeparators(path), ini.problem());
    const Reader read(ini);
    // Every fallback is a member of this default-constructed Settings, so the defaults are
    // declared once, in the struct.
    const Settings defaults;
    Settings s;

    s.startAuto = read.boolean(Start, QStringLiteral("AUTO"), defaults.startAuto);
    s.startWindow = read.integer(Start, QStringLiteral("WINDOW"), defaults.startWindow);
    s.port = read.integer(System, QStringLiteral("PORT"), defaults.port);
    s.timeoutMinutes = read.integer(System, QStringLiteral("LTIME"), defaults.timeoutMinutes);
    s.debug = read.boolean(System, QStringLiteral("DEBUG"), defaults.debug);
    s.tempDevice = read.integer(System, QStringLiteral("TEMP"), defaults.tempDevice);
    s.sysLogSave = read.boolean(SysLog, QStringLiteral("SAVE"), defaults.sysLogSave);
    s.sysLogMode = read.boolean(SysLog, QStringLiteral("MODE"), defaults.sysLogMode);
    s.saveTestData = read.boolean(System, QStringLiteral("SDATA"), defaults.saveTestData);
    s.ntpPort = read.integer(System, QStringLiteral("NTPPORT"), defaults.ntpPort);
    for (size_t kind = 0; kind < s.soundMode.size(); ++kind) {
        s.soundMode[kind] = read.integer(Sound, soundKey("FLG_", kind), defaults.soundMode[kind]);
        s.soundFile[kind] = read.string(Sound, soundKey("FNAME_", kind), QString());
    }

    const auto encoded = [&](int n, const QString &fallback) {
        // The fallback also goes through PassDecode, so it has to be in encoded form; hence
        // PassEncode around the mailLimit and mailSubject defaults.
        return PassDecode(read.string(Email, numberedKey("DATA", n), fallback));
    };
    s.mailFrom = encoded(1, QString());
    s.mailUser = encoded(2, QString());
    s.mailPassword = encoded(3, QString());
    s.mailTo = encoded(4, QString());
    s.mailServer = encoded(5, QString());
    s.mailPort = decimalOr(encoded(6, QString()), defaults.mailPort);
    s.mailLimitOn = read.boolean(Email, QStringLiteral("DATA07"), defaults.mailLimitOn);
    // Only an absent key takes the default; a key present with an empty value reads empty.
    s.mailLimit = encoded(8, PassEncode(defaults.mailLimit));
    s.mailSubject = encoded(10, PassEncode(defaults.mailSubject));
    // The plain fallback "0" does not decode (one character gives no bytes) and becomes an empty
    // text, which decimalOr meets together with the default.
    s.mailAuth = decimalOr(encoded(9, QStringLiteral("0")), defaults.mailAuth);
    // A file from before encrypted mail has no DATA11 and keeps sending in plain text.
    s.mailSecurity = decimalOr(encoded(11, QStringLiteral("0")), defaults.mailSecurity);
    // Only 0, 1 and 2 are known; any other number falls back to the default 0.
    if (s.mailSecurity < 0 || s.mailSecurity > 2)
        s.mailSecurity = defaults.mailSecurity;
    s.mailOn = read.boolean(Email, QStringLiteral("FLAG00"), defaults.mailOn);

    for (size_t i = 0; i < s.iconMask.size(); ++i)
        s.iconMask[i] = read.boolean(Icon, numberedKey("MASK", int(i) + 1), defaults.iconMask[i]);

    // The default log folder comes from the caller rather than from Settings.
    s.logDir = read.string(Log, QStringLiteral("DIR"), defaultLogDir);

    // The HTTP values are kept as trimmed text, empty when absent, and are not checked here.
    s.httpEnable = read.string(Http, QStringLiteral("ENABLE"), QString()).trimmed();
    s.httpAddress = read.string(Http, QStringLiteral("ADDRESS"), QString()).trimmed();
    s.httpPort = read.string(Http, QStringLiteral("PORT"), QString()).trimmed();
    s.httpExternalUrl = read.string(Http, QStringLiteral("EXTERNAL_URL"), QString()).trimmed();
    s.httpWebConfig = read.string(Http, QStringLiteral("WEB_CONFIG"), QString()).trimmed();
    s.httpAuthAttempts = read.string(Http, QStringLiteral("AUTH_ATTEMPTS"), QString()).trimmed();
    s.httpAuthLockout = read.string(Http, QStringLiteral("AUTH_LOCKOUT"), QString()).trimmed();
    // A negative or unreadable value is off; a larger one than the dialog offers is its maximum.
    const auto bounded = [&](const QString &key, int maximum) {
        // With a maximum of 1440, -5 reads as 0 and 2000 as 1440; an absent key is 0.
        return std::clamp(read.integer(Notify, key, 0), 0, maximum);
    };
    s.reminderSoundMinutes = bounded(RemindSoundKey, Settings::MaxReminderMinutes);
    s.reminderMailMinutes = bounded(RemindMailKey, Settings::MaxReminderMinutes);
    s.holdSeconds = bounded(HoldKey, Settings::MaxHoldSeconds);

    // An unknown mode keeps everything: nothing is ever removed on a misread value.
    s.retentionMode = read.integer(Retention, QStringLiteral("MODE"), defaults.retentionMode);
    if (s.retentionMode < int(RetentionMode::KeepAll) || s.retentionMode > int(RetentionMode::Compress))
        s.retentionMode = defaults.retentionMode;
    // Days are clamped, not reset: 0 reads as 1 and 5000 as 3650.
    s.retentionDays = std::clamp(read.integer(Retention, QStringLiteral("DAYS"), defaults.retentionDays),
                                 MinRetentionDays, MaxRetentionDays);
    s.alertmanagerUrls = read.string(Alert, AlertmanagerUrlsKey, QString()).trimmed();
    s.webhookUrls = read.string(Alert, WebhookUrlsKey, QString()).trimmed();
    s.alertStation = read.string(Alert, StationKey, QString()).trimmed();
    // Absent, this is off; the literal false matches the struct's default.
    s.alertmanagerSilences = read.boolean(Alert, AlertmanagerSilenceKey, false);
    s.powerConfirm = read.boolean(Power, ConfirmKey, defaults.powerConfirm);
    // A negative or unreadable delay is the default; a longer one than the dialog offers is its maximum.
    const int onDelay = read.integer(Power, OnDelayKey, defaults.powerOnDelaySeconds);
    // Example: -1 gives 2, 900 gives 600, and 45 stays 45.
    s.powerOnDelaySeconds =
        onDelay < 0 ? defaults.powerOnDelaySeconds : std::min(onDelay, Settings::MaxPowerOnDelaySeconds);
    // Zero, negative or unreadable is the default: a command is never left unchecked by a misread value.
    const int verify = read.integer(Power, VerifyKey, defaults.powerVerifySeconds);
    // Example: 0 gives 30, 5000 gives 3600.
    s.powerVerifySeconds = verify < 1 ? defaults.powerVerifySeconds : std::min(verify, Settings::MaxPowerVerifySeconds);
    return s;
}

// Builds on the file as it stands. Keys this code never sets, such as SYSTEM.DEBUG and the HTTP
// section, stay in the loaded IniFile and go back into the save. Returns false with "<path>
// に書き込めません" when the existing file cannot be loaded or saving fails.
bool IniSave(const Settings &s, const QString &path, QString *error) {
    const auto fail = [&] {
        if (error)
            *error = QStringLiteral("%1 に書き込めません").arg(path);
        return false;
    };
    IniFile ini;
    // A file that exists but cannot be read would otherwise be replaced without the lines
    // this program does not know.
    if (!ini.load(path) && QFileInfo::exists(path))
        return fail();

    const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    const auto number = [](int n) { return QString::number(n); };

    ini.setValue(Start, QStringLiteral("AUTO"), flag(s.startAuto));
    ini.setValue(Start, QStringLiteral("WINDOW"), number(s.startWindow));
    ini.setValue(Log, QStringLiteral("DIR"), s.logDir);
    ini.setValue(System, QStringLiteral("PORT"), number(s.port));
    ini.setValue(System, QStringLiteral("LTIME"), number(s.timeoutMinutes));
    ini.setValue(System, QStringLiteral("TEMP"), number(s.tempDevice));
    ini.setValue(System, QStringLiteral("SDATA"), flag(s.saveTestData));
    ini.setValue(SysLog, QStringLiteral("SAVE"), flag(s.sysLogSave));
    ini.setValue(SysLog, QStringLiteral("MODE"), flag(s.sysLogMode));
    ini.setValue(System, QStringLiteral("NTPPORT"), number(s.ntpPort));
    for (size_t kind = 0; kind < s.soundMode.size(); ++kind)
        ini.setValue(Sound, soundKey("FLG_", kind), number(s.soundMode[kind]));
    for (size_t kind = 0; kind < s.soundFile.size(); ++kind)
        ini.setValue(Sound, soundKey("FNAME_", kind), s.soundFile[kind]);

    const auto encoded = [&](int n, const QString &plain) {
        // Numbers are encoded as text too: mailPort 25 is stored as PassEncode("25"), the form
        // loadSettings decodes before decimalOr.
        ini.setValue(Email, numberedKey("DATA", n), PassEncode(plain));
    };
    encoded(1, s.mailFrom);
    encoded(2, s.mailUser);
    encoded(3, s.mailPassword);
    encoded(4, s.mailTo);
    encoded(5, s.mailServer);
    encoded(6, number(s.mailPort));
    // DATA07 and FLAG00 are plain flags, not encoded, matching how they are read.
    ini.setValue(Email, QStringLiteral("DATA07"), flag(s.mailLimitOn));
    encoded(8, s.mailLimit);
    encoded(9, number(s.mailAuth));
    encoded(10, s.mailSubject);
    encoded(11, number(s.mailSecurity));
    ini.setValue(Email, QStringLiteral("FLAG00"), flag(s.mailOn));

    for (size_t i = 0; i < s.iconMask.size(); ++i)
        ini.setValue(Icon, numberedKey("MASK", int(i) + 1), flag(s.iconMask[i]));

    const auto notifyValue = [&](const QString &key, int value) {
        // A value is written when it is not 0 or the key is already in the file. A hold of 0 with
        // no key writes nothing, while setting a present key back to 0 writes "0" rather than
        // leaving the old value.
        bool present = false;
        ini.value(Notify, key, &present);
        if (value != 0 || present)
            ini.setValue(Notify, key, number(value));
    };
    notifyValue(RemindSoundKey, s.reminderSoundMinutes);
    notifyValue(RemindMailKey, s.reminderMailMinutes);
    notifyValue(HoldKey, s.holdSeconds);
    const Settings defaults;
    bool retentionInFile = false;
    ini.value(Retention, QStringLiteral("MODE"), &retentionInFile);
    bool daysInFile = false;
    ini.value(Retention, QStringLiteral("DAYS"), &daysInFile);
    // Both RETENTION keys are written together as soon as either is in the file or either differs
    // from the defaults, so a changed DAYS alone still writes MODE.
    if (retentionInFile || daysInFile || s.retentionMode != defaults.retentionMode ||
        s.retentionDays != defaults.retentionDays) {
        ini.setValue(Retention, QStringLiteral("MODE"), number(s.retentionMode));
        ini.setValue(Retention, QStringLiteral("DAYS"), number(s.retentionDays));
    }
    const auto alertValue = [&](const QString &key, const QString &value) {
        // Same rule for text: an empty value is written only over a key already present, which
        // clears it.
        bool present = false;
        ini.value(Alert, key, &present);
        if (!value.isEmpty() || present)
            ini.setValue(Alert, key, value);
    };
    alertValue(AlertmanagerUrlsKey, s.alertmanagerUrls);
    alertValue(WebhookUrlsKey, s.webhookUrls);
    alertValue(StationKey, s.alertStation);
    bool silencePresent = false;
    ini.value(Alert, AlertmanagerSilenceKey, &silencePresent);
    // Written when on or already present, so switching it off writes 0 over an earlier 1.
    if (s.alertmanagerSilences || silencePresent)
        ini.setValue(Alert, AlertmanagerSilenceKey, flag(s.alertmanagerSilences));
    bool confirmPresent = false;
    ini.value(Power, ConfirmKey, &confirmPresent);
    // The default is on, so on a file without the key only off gets written.
    if (!s.powerConfirm || confirmPresent)
        ini.setValue(Power, ConfirmKey, flag(s.powerConfirm));
    bool onDelayPresent = false;
    ini.value(Power, OnDelayKey, &onDelayPresent);
    // Delay and verify time follow the same rule against their defaults of 2 and 30 seconds.
    if (s.powerOnDelaySeconds != defaults.powerOnDelaySeconds || onDelayPresent)
        ini.setValue(Power, OnDelayKey, number(s.powerOnDelaySeconds));
    bool verifyPresent = false;
    ini.value(Power, VerifyKey, &verifyPresent);
    if (s.powerVerifySeconds != defaults.powerVerifySeconds || verifyPresent)
        ini.setValue(Power, VerifyKey, number(s.powerVerifySeconds));

    // Until here only the in-memory IniFile has changed; a failed save gives the message and
    // false.
    if (!ini.save(path))
        return fail();
    return true;
}

#pragma once

#include "data/basepath.h"

#include <QObject>
#include <QStringList>

#include <memory>

class Clock;
class DebugInjector;
class DebugWindowPresenter;
class DeviceTelnet;
class Station;
class TForm1;
class TForm2;
class TForm3;
class TForm4;
class TForm5;
class TForm6;
class TForm7;
class TForm8;
class TForm9;
class TForm11;
class PowerScheduleListWindow;
class PowerSchedulePresenter;
class SystemLogSearchPresenter;
class SystemLogSearchWindow;
class OutletHistoryWindow;
class PowerBatchPresenter;
class PowerBatchWindow;
class StatusServer;
class AlertForwarder;
class TrayIcon;
class JournalWriter;

// The station's windows and their hand-overs: creates the splash Form1 with the tray icon, the
// station with the main window Form2, the group dialog Form3, the data window Form4, the
// registration dialog Form5, the detail dialog Form6, the outlet window Form7, the folder chooser
// Form9 and the settings dialog Form8 built on it, and the temperature chart Form11, in that order;
// hands over from the splash to the main window; and ends the program by the tray's exit,
// a close request answered Yes, Form1 closing or a termination signal. Whatever the road, the end
// closes every open box and dialog, and the station writes "アプリの終了" exactly once.
class StationShell final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StationShell)

public:
    static constexpr int StatusServerStartCode = 12; // system-log code of the server's start
    static constexpr int StatusServerErrorCode = 910; // a broken [HTTP] value or web file, a failed bind

    // clock: the station's time source (a system clock when none is given; a given clock must
    // outlive the shell).
    explicit StationShell(const BasePath &base, const Clock *clock = nullptr, QObject *parent = nullptr);
    ~StationShell() override;

    // Shows the splash; its timer then hands over to the main window.
    void start();
    // Starts the read-only status server when the settings or `commandLine` (the value of
    // --http, empty when not given) ask for it, with the web configuration of `webConfigFile`
    // (--web.config.file) or else [HTTP] WEB_CONFIG (relative to the base's folder). A broken
    // value or file or a failed bind is written to the system log and to stderr; the station goes
    // on without the server. The file is read again when it changes; a broken change is told and
    // the last good configuration stays.
    void startStatusServer(const QString &commandLine, const QString &webConfigFile = QString());
    // Hands the active alerts to the alert managers and webhooks of the settings ([ALERT]); a
    // URL that cannot be used is reported and left out. Again after the settings changed.
    void startAlerting();
    // A service's SIGHUP: Station::reloadFiles, then the alert managers and webhooks again when
    // [ALERT] changed, as after the settings dialog's "登録".
    void reloadFiles();
    AlertForwarder *alertForwarder() const { return m_alertForwarder.get(); }
    // Null while the status server is off.
    StatusServer *statusServer() const { return m_statusServer.get(); }

    TForm1 &form1() const { return *m_form1; }
    Station &station() const { return *m_station; }
    TForm2 &form2() const { return *m_form2; }
    TForm3 &form3() const { return *m_form3; }
    TForm4 &form4() const { return *m_form4; }
    TForm5 &form5() const { return *m_form5; }
    TForm6 &form6() const { return *m_form6; }
    TForm7 &form7() const { return *m_form7; }
    TForm8 &form8() const { return *m_form8; }
    TForm9 &form9() const { return *m_form9; }
    TForm11 &form11() const { return *m_form11; }
    SystemLogSearchWindow &logSearchWindow() const { return *m_logSearchWindow; }
    PowerScheduleListWindow &powerScheduleWindow() const { return *m_powerScheduleWindow; }
    OutletHistoryWindow &historyWindow() const { return *m_historyWindow; }
    DeviceTelnet &deviceTelnet() const { return *m_deviceTelnet; }
    PowerBatchWindow &powerBatchWindow() const { return *m_powerBatchWindow; }
    TrayIcon &trayIcon() const { return *m_tray; }
    bool hasEnded() const { return m_ended; }

public slots:
    // End of the splash: the main window is shown and the start-up continuation armed.
    void splashEnded();
    // "元のサイズに戻す(&R)": the main window comes back in its last normal or maximised state.
    void test1Click();
    // "終了(&Q)": ends at once, without writing the settings and without asking.
    void Exit1Click();

signals:
    // The program has ended: the message loop should stop now.
    void ended();

private:
    void wireMainWindow();
    void wireDataWindow();
    void wireSettingsDialog();
    void wireDeviceDialogs();
    void end();
    // Starts the alerting again when the [ALERT] values differ from those it runs with.
    void followAlertSettings();

    // Declared in creation order, so the windows go in the reverse order.
    // System-log lines also go to the journal when the station runs under a service manager.
    std::unique_ptr<JournalWriter> m_journal;
    std::unique_ptr<TForm1> m_form1;
    std::unique_ptr<TrayIcon> m_tray;
    std::unique_ptr<Station> m_station;
    std::unique_ptr<TForm2> m_form2;
    std::unique_ptr<TForm3> m_form3;
    std::unique_ptr<DebugWindowPresenter> m_form4Presenter;
    std::unique_ptr<TForm4> m_form4;
    std::unique_ptr<TForm5> m_form5;
    std::unique_ptr<TForm6> m_form6;
    std::unique_ptr<TForm7> m_form7;
    // The folder chooser first: the settings dialog is built on it.
    std::unique_ptr<TForm9> m_form9;
    std::unique_ptr<TForm8> m_form8;
    std::unique_ptr<TForm11> m_form11;
    std::unique_ptr<SystemLogSearchPresenter> m_logSearchPresenter;
    std::unique_ptr<SystemLogSearchWindow> m_logSearchWindow;
    std::unique_ptr<PowerSchedulePresenter> m_powerSchedulePresenter;
    std::unique_ptr<PowerScheduleListWindow> m_powerScheduleWindow;
    std::unique_ptr<OutletHistoryWindow> m_historyWindow;
    std::unique_ptr<DeviceTelnet> m_deviceTelnet;
    // Power commands to several outlets at once, from the tree's and the icon list's menus.
    std::unique_ptr<PowerBatchPresenter> m_powerBatchPresenter;
    std::unique_ptr<PowerBatchWindow> m_powerBatchWindow;
    std::unique_ptr<DebugInjector> m_injector;
    std::unique_ptr<StatusServer> m_statusServer; // reads the station: goes before it
    std::unique_ptr<AlertForwarder> m_alertForwarder; // reads the station: goes before it
    QStringList m_alertSettings; // the [ALERT] values the forwarder was started with
    QString m_statusPageUrl;     // what alerts link back to while the status server runs
    bool m_ended = false;
};

/*
 * StationShell owns the station and every window and wires them together. The constructor creates
 * the splash and the tray, then the station with its journal hook, starts it and sets up alerting,
 * then builds the windows in order of what they depend on and connects them. start shows the
 * splash, and splashEnded then shows the main window and continues the station's startup.
 * startStatusServer is separate and attaches the alert forwarder. end tears everything down once,
 * guarded by m_ended, and the destructor shuts the station down if end never ran.
 */
#include "shell/stationshell.h"

#include "alerting/alertforwarder.h"

#include "dialogs/debugwindow.h"
#include "dialogs/detaildialog.h"
#include "dialogs/devicetelnet.h"
#include "dialogs/outlethistorywindow.h"
#include "dialogs/outletwindow.h"
#include "dialogs/powerbatchwindow.h"
#include "dialogs/powerschedulewindow.h"
#include "dialogs/registrationdialog.h"
#include "dialogs/systemlogsearchwindow.h"
#include "dialogs/temperaturechart.h"
#include "evaluation/systemlog.h"
#include "evaluation/systemlogjournal.h"
#include "mainwindow/detailgrid.h"
#include "mainwindow/groupdialog.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/topbar.h"
#include "platform/journalwriter.h"
#include "platform/soundplayer.h"
#include "presenters/debugwindowpresenter.h"
#include "presenters/powerbatchpresenter.h"
#include "presenters/powerschedulepresenter.h"
#include "presenters/scopechoices.h"
#include "presenters/systemlogsearchpresenter.h"
#include "reception/receptionhandler.h"
#include "shell/folderdialog.h"
#include "shell/settingsdialog.h"
#include "shell/splashwindow.h"
#include "shell/trayicon.h"
#include "station/debuginjector.h"
#include "station/station.h"
#include "station/stationnotices.h"
#include "web/httpconfig.h"
#include "web/statusserver.h"
#include "web/webconfig.h"
#include "web/webconfigwatcher.h"
#include "widgetkit/messagebox.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QToolButton>

#include <cstdio>

StationShell::StationShell(const BasePath &base, const Clock *clock, QObject *parent)
    : QObject(parent), m_form1(std::make_unique<TForm1>()), m_tray(std::make_unique<TrayIcon>()) {
    connect(m_form1.get(), &TForm1::splashEnded, this, &StationShell::splashEnded);
    connect(m_form1.get(), &TForm1::closed, this, &StationShell::Exit1Click);
    connect(m_tray.get(), &TrayIcon::restoreRequested, this, &StationShell::test1Click);
    connect(m_tray.get(), &TrayIcon::exitRequested, this, &StationShell::Exit1Click);
    // The tray is shown before the station exists, so notices raised during start can appear at
    // the icon.
    m_tray->show();

    // The main window's creation: settings and today's system log are loaded, then "アプリの起動"
    // is written, before the window is built on those settings.
    m_station = std::make_unique<Station>(base, clock);
    m_journal = std::make_unique<JournalWriter>();
    // Log entries are sent to the journal only when the writer is active; otherwise no connection
    // is made.
    if (m_journal->isActive()) {
        connect(&m_station->systemLog(), &SystemLog::entryAdded, this,
                [journal = m_journal.get()](int code, const QString &text, std::optional<AnnouncementKind> kind) {
                    journal->send(systemlogjournal::fields(code, text, kind));
                });
    }
    m_station->soundPlayer().setBeepHook([] { QApplication::beep(); });
    // Before start: a log folder that refuses "アプリの起動" is told from the icon as well.
    connect(&m_station->notices(), &StationNotices::noticeAdded, m_tray.get(), &TrayIcon::showNotice);
    // Started before any window is built, so the windows are built on the loaded settings.
    m_station->start();
    // The status server does not exist yet here; startStatusServer attaches the forwarder later.
    startAlerting();
    m_form2 = std::make_unique<TForm2>(*m_station, m_station->settings(), m_station->notices());
    auto *detailGrid = new DetailGrid(*m_station);
    // The grid's selection is cleared before the main window takes the grid.
    detailGrid->StringGridSelectClear();
    m_form2->setDetailGrid(detailGrid);
    connect(m_form2.get(), &TForm2::treeNodeClicked, detailGrid, &DetailGrid::TreeView1Click);
    m_form3 = std::make_unique<TForm3>(*m_station, m_form2.get());
    m_form4Presenter = std::make_unique<DebugWindowPresenter>(
        m_station->tables(), [reception = &m_station->reception()](int row) { return reception->datagramsCut(row); });
    m_form4 = std::make_unique<TForm4>(*m_form4Presenter);
    m_form5 = std::make_unique<TForm5>(*m_station, m_form2.get());
    m_form6 = std::make_unique<TForm6>(*m_station);
    m_form7 = std::make_unique<TForm7>(*m_station, m_station->powerEngine());
    // Form9 is created before Form8 because TForm8 keeps a reference to it.
    m_form9 = std::make_unique<TForm9>();
    m_form8 = std::make_unique<TForm8>(*m_station, *m_form9);
    m_form11 = std::make_unique<TForm11>(*m_station);
    m_logSearchPresenter = std::make_unique<SystemLogSearchPresenter>(m_station->settings(), m_station->clock());
    m_logSearchWindow = std::make_unique<SystemLogSearchWindow>(*m_logSearchPresenter);
    m_powerSchedulePresenter = std::make_unique<PowerSchedulePresenter>(
        m_station->powerSchedule(), m_station->directory(), m_station->tree(), m_station->clock());
    m_powerScheduleWindow = std::make_unique<PowerScheduleListWindow>(*m_powerSchedulePresenter);
    m_historyWindow = std::make_unique<OutletHistoryWindow>(m_station->settings());
    // The history presenter names an outlet through the station's directory, for example when it
    // shows the caption of a row and outlet.
    m_historyWindow->presenter().setNamer([station = m_station.get()](int row, int outlet) {
        return scopechoices::outletCaption(station->directory(), row, outlet);
    });
    m_deviceTelnet = std::make_unique<DeviceTelnet>(*m_form5);
    m_powerBatchPresenter = std::make_unique<PowerBatchPresenter>(m_station->powerEngine());
    m_powerBatchWindow = std::make_unique<PowerBatchWindow>(*m_powerBatchPresenter, m_form2.get());
    // The injector serves the data window's dump and inject buttons, which are wired in
    // wireDataWindow.
    m_injector = std::make_unique<DebugInjector>(m_station->tables(), m_station->reception(), m_station->clock());

    wireMainWindow();
    wireDataWindow();
    wireSettingsDialog();
    wireDeviceDialogs();
}

StationShell::~StationShell() {
    // An end that did not come through end() (the loop stopped some other way) still logs it.
    if (!m_ended)
        m_station->shutdown();
}

void StationShell::start() {
    m_form1->show();
}

void StationShell::startStatusServer(const QString &commandLine, const QString &webConfigFile) {
    // A problem is both written to the system log and printed to stderr.
    const auto report = [this](int code, const QString &text) {
        m_station->systemLog().SysLoging(code, text);
        std::fprintf(stderr, "zotowl: %s\n", qPrintable(text));
    };
    const HttpEndpoint endpoint = httpEndpoint(m_station->settings(), commandLine);
    // A non-empty problem from httpEndpoint stops the start before anything is created.
    if (!endpoint.problem.isEmpty()) {
        report(StatusServerErrorCode, endpoint.problem);
        return;
    }
    // When the server is disabled, nothing is logged.
    if (!endpoint.enabled)
        return;
    QString webConfigPath = webConfigFile;
    // A file given by the caller wins over the one in settings; a relative settings name is
    // resolved against the base folder, while an absolute one stays as it is.
    if (webConfigPath.isEmpty() && !m_station->settings().httpWebConfig.isEmpty())
        webConfigPath = QDir(m_station->basePath().folder()).absoluteFilePath(m_station->settings().httpWebConfig);
    WebConfigLoad webConfig;
    if (!webConfigPath.isEmpty()) {
        webConfig = loadWebConfig(webConfigPath);
        // A broken config file keeps the server from starting at all, unlike a broken later
        // change, which keeps the old config.
        if (!webConfig.problem.isEmpty()) {
            report(StatusServerErrorCode,
                   QStringLiteral("HTTPサーバの設定ファイルが正しくありません。HTTPサーバは起動しません: ") +
                       webConfig.problem);
            return;
        }
    }
    auto server = std::make_unique<StatusServer>(*m_station, HttpLimits(), endpoint.authPolicy);
    server->setWebConfig(webConfig.config);
    const QString where = QStringLiteral("%1:%2").arg(endpoint.address.toString()).arg(endpoint.port);
    // On failure the unique_ptr still owns the server, so the return destroys it and
    // m_statusServer stays empty.
    if (!server->start(endpoint.address, endpoint.port)) {
        report(StatusServerErrorCode,
               QStringLiteral("HTTPサーバを開始できません (%1): %2").arg(where, server->errorString()));
        return;
    }
    m_station->systemLog().SysLoging(StatusServerStartCode,
                                     QStringLiteral("HTTPサーバ開始 ") + where +
                                         (webConfig.config.tls ? QStringLiteral(" (TLS)") : QString()));
    if (!webConfigPath.isEmpty()) {
        // Goes with the server.
        auto *watcher = new WebConfigWatcher(webConfigPath, webConfig.config, WebConfigWatcher::DefaultIntervalMs,
                                             server.get());
        StatusServer *running = server.get();
        // With running as the context object, the connection ends when the server is destroyed.
        connect(watcher, &WebConfigWatcher::changed, running, [this, running](const WebConfig &config) {
            running->setWebConfig(config);
            m_station->systemLog().SysLoging(StatusServerStartCode,
                                             QStringLiteral("HTTPサーバの設定ファイルを読み直しました"));
        });
        // On a broken change the server keeps the config it has; only a report is made.
        connect(watcher, &WebConfigWatcher::broken, running, [report](const QString &problem) {
            report(StatusServerErrorCode,
                   QStringLiteral("HTTPサーバの設定ファイルの変更が正しくありません。前の設定のままです: ") + problem);
        });
    }
    // When alerting has no targets the forwarder is null and is passed as such.
    server->setAlertForwarder(m_alertForwarder.get());
    m_statusServer = std::move(server);
    // The URL is kept because startAlerting gives it to every new forwarder.
    m_statusPageUrl = endpoint.externalUrl;
    if (m_alertForwarder)
        m_alertForwarder->setStatusPage(m_statusPageUrl);
}

void StationShell::startAlerting() {
    // The server lets go of the forwarder before it is destroyed, so the server never holds a
    // pointer to a deleted forwarder.
    if (m_statusServer)
        m_statusServer->setAlertForwarder(nullptr);
    m_alertForwarder.reset();
    const Settings &s = m_station->settings();
    // A snapshot of the four alert settings, which followAlertSettings compares against to decide
    // on a restart.
    m_alertSettings = {s.alertmanagerUrls, s.webhookUrls, s.alertStation, QString::number(s.alertmanagerSilences)};
    const AlertTargets targets = AlertTargets::fromSettings(s);
    // Unusable URLs are reported, but any usable targets are still used below.
    if (!targets.problems.isEmpty())
        m_station->notices().report(AlertDelivery::FailedCode,
                                    QStringList{QStringLiteral("外部通知の設定 [ALERT] に使えないURLがあります")} +
                                        targets.problems);
    // Without a target, deliveries still queued from before are kept in their file for a later start.
    if (!targets.any())
        return;
    m_alertForwarder = std::make_unique<AlertForwarder>(*m_station, targets);
    m_alertForwarder->setStatusPage(m_statusPageUrl);
    if (m_statusServer)
        m_statusServer->setAlertForwarder(m_alertForwarder.get());
}

void StationShell::wireMainWindow() {
    TForm2 *form2 = m_form2.get();
    connect(form2, &TForm2::exitRequested, this, &StationShell::end);
    // The main window's state is kept on the splash window, where the tray's restore reads it.
    connect(form2, &TForm2::lastWindowStateChanged, this, [this](int state) { m_form1->LastWindowState = state; });
    connect(form2, &TForm2::groupNewRequested, m_form3.get(), &TForm3::NewMode);
    connect(form2, &TForm2::groupRenameRequested, m_form3.get(), &TForm3::EditMode);
    connect(form2, &TForm2::deviceDetailsRequested, m_form6.get(), &TForm6::showDevice);
    connect(form2, &TForm2::temperatureChartRequested, m_form11.get(), &TForm11::showChart);
    connect(form2, &TForm2::systemLogSearchRequested, m_logSearchWindow.get(), &SystemLogSearchWindow::showSearch);
    connect(form2, &TForm2::powerScheduleRequested, m_powerScheduleWindow.get(), &PowerScheduleListWindow::showList);
}

void StationShell::wireDataWindow() {
    TForm4 *form4 = m_form4.get();
    connect(m_station.get(), &Station::debugWindowRequested, form4, [form4] {
        form4->show();
        form4->raise();
    });
    // The dump of the chosen row is shown in the data window's memo.
    connect(form4, &TForm4::dumpRequested, this, [this](int row) { m_form4->setMemo3(m_injector->BitBtn1Click(row)); });
    connect(form4, &TForm4::injectRequested, this,
            [this](const QString &edit1, const QString &edit2, const QStringList &memo4) {
                m_form4->setEdit1(m_injector->BitBtn2Click(edit1, edit2, memo4));
            });
}

void StationShell::wireSettingsDialog() {
    connect(m_form2.get(), &TForm2::settingsDialogRequested, m_form8.get(), &TForm8::EditShow);
    // finished fires for both "登録" and "キャンセル", so the main window learns of every close.
    connect(m_form8.get(), &QDialog::finished, m_form2.get(), &TForm2::settingsDialogClosed);
    // Only an accepted dialog, that is a successful "登録", can change the alert settings.
    connect(m_form8.get(), &QDialog::accepted, this, &StationShell::followAlertSettings);
}

void StationShell::followAlertSettings() {
    const Settings &s = m_station->settings();
    // Example: changing only the mail settings leaves all four values equal, so the forwarder
    // keeps running.
    if (QStringList{s.alertmanagerUrls, s.webhookUrls, s.alertStation, QString::number(s.alertmanagerSilences)} !=
        m_alertSettings)
        startAlerting();
}

void StationShell::reloadFiles() {
    if (m_ended)
        return;
    // Alert settings are re-checked only when the station reports that reloadFiles succeeded.
    if (m_station->reloadFiles())
        followAlertSettings();
}

void StationShell::wireDeviceDialogs() {
    TForm2 *form2 = m_form2.get();
    TForm5 *form5 = m_form5.get();
    TForm7 *form7 = m_form7.get();
    connect(form2, &TForm2::registrationRequested, form5, &TForm5::newRegistration);
    connect(form2, &TForm2::registrationEditRequested, form5, &TForm5::editRegistration);
    connect(form2, &TForm2::outletWindowRequested, form7, &TForm7::listicondata);
    connect(form2, &TForm2::deviceConnectRequested, form7, &TForm7::connectTo);
    connect(form7, &TForm7::editRequested, form5, &TForm5::editRegistration);
    connect(form7, &TForm7::detailRequested, m_form6.get(), &TForm6::showDevice);
    // The menus and the outlet window choose the device the detail dialog follows.
    DetailDialogPresenter *detail = &m_form6->presenter();
    connect(form2, &TForm2::detailRowChosen, detail, &DetailDialogPresenter::chooseRow);
    connect(&form7->presenter(), &OutletPresenter::detailRowChosen, detail, &DetailDialogPresenter::chooseRow);
    // Monitoring counts as stopped while the top bar's start button is enabled.
    form7->setMonitoringStoppedProbe([form2] { return form2->topBar()->startButton()->isEnabled(); });
    // The int argument is ignored; the outlet window's buttons are always returned.
    form2->setOutletButtonsSource([form7](int) { return form7->buttons(); });
    // "履歴..." of the outlet window, the detail dialog and the icon menu.
    OutletHistoryWindow *history = m_historyWindow.get();
    const auto showHistory = [history](int row, int outlet) { history->showOutlet(row, outlet); };
    connect(form7, &TForm7::historyRequested, history, showHistory);
    connect(m_form6.get(), &TForm6::historyRequested, history, showHistory);
    connect(form2, &TForm2::historyRequested, history, showHistory);
    // A state-change line of the log search opens its outlet's history at that time.
    connect(m_logSearchWindow.get(), &SystemLogSearchWindow::historyRequested, history,
            &OutletHistoryWindow::showOutlet);
    // Several outlets at once: one question, then the progress window.
    connect(form2, &TForm2::powerBatchRequested, m_powerBatchWindow.get(), &PowerBatchWindow::request);
}

void StationShell::splashEnded() {
    // The program may have ended while the splash was still showing; then the main window stays
    // hidden.
    if (m_ended)
        return;
    m_form2->show();
    m_station->beginStartupContinuation();
}

void StationShell::test1Click() {
    if (!m_ended)
        m_form2->restoreFromTray();
}

void StationShell::Exit1Click() {
    end();
}

void StationShell::end() {
    if (m_ended)
        return;
    // Set first, so calls that closing windows make back into end, such as Form1's closed through
    // Exit1Click, return at once.
    m_ended = true;
    // Boxes and dialogs may be running nested loops; dismissed, they return as if answered No.
    MessageBox::closeAll();
    const QWidgetList windows = QApplication::topLevelWidgets();
    // The list is taken before any dialog is rejected, and only visible dialogs are rejected.
    for (QWidget *window : windows) {
        if (auto *dialog = qobject_cast<QDialog *>(window); dialog && dialog->isVisible())
            dialog->reject();
    }
    m_form2->setExiting(true);
    // Stopping the timer keeps splashEnded from firing after the end; splashEnded also checks
    // m_ended.
    m_form1->Timer2.stop();
    m_tray->hide();
    m_form4->hide();
    m_form2->hide();
    m_form1->hide();
    // A batch of power commands sends nothing more once the program ends.
    m_powerBatchPresenter->cancel();
    // The server goes before the forwarder because it holds a pointer to the forwarder.
    m_statusServer.reset();
    m_statusPageUrl.clear();
    m_alertForwarder.reset();
    // The station shuts down last, after nothing is left that could send through it.
    m_station->shutdown();
    emit ended();
}

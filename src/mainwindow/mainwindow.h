#pragma once

#include "control/telnetconversation.h"
#include "models/iconlistmodel.h"
#include "presenters/outletbuttons.h"
#include "presenters/outletrequest.h"

#include <QMainWindow>
#include <QModelIndex>
#include <QStringList>

#include <array>
#include <functional>

struct StatusTexts;
class IconListPanel;
class MaintenanceListWindow;
class MaintenancePresenter;
class NoticePanel;
class QLabel;
class Station;
class StationNotices;
struct Settings;
class TopBar;
class TreePane;
class UptimeTableWindow;
struct UptimeOutlet;

// TForm2, the monitoring main window `Form2` "ZOT-OWL v3": a thin window over the station. It lays
// out the top bar, the group tree pane, the icon list pane and the status bar, forwards the user's
// commands to the station, shows what the station reports (errors of the user's own commands in
// message boxes, problems it met on its own in the notice strip above the lists, without stopping
// anything) and hands the commands of the other windows on as signals.
class TForm2 final : public QMainWindow {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TForm2)
    Q_PROPERTY(int LastWindowState READ lastWindowState NOTIFY lastWindowStateChanged)

public:
    static constexpr QSize ClientSize{640, 640};
    static constexpr int StatusPanelCount = 5;

    // The station's settings should be loaded (Station::start) before the window is built: the
    // filter buttons take their states from them.
    // settings: what the uptime windows read with; notices: what the notice strip lists.
    TForm2(Station &station, const Settings &settings, StationNotices &notices, QWidget *parent = nullptr);

    Station &station() const { return m_station; }
    TopBar *topBar() const { return m_topBar; }
    TreePane *treePane() const { return m_treePane; }
    IconListPanel *iconListPanel() const { return m_iconListPanel; }
    NoticePanel *noticePanel() const { return m_noticePanel; }

    // The menus copy the outlet window's button states from this source (see OutletButtons).
    void setOutletButtonsSource(const std::function<OutletButtons(int row)> &source);

    // Puts the detail grid `StringGrid2` under the tree.
    void setDetailGrid(QWidget *grid);

    // Last normal (0) or maximised (2) state, for the tray's restore command.
    int lastWindowState() const { return m_lastWindowState; }
    // The tray's restore command: shows the window in its last normal or maximised state.
    void restoreFromTray();
    // Once set, a close request closes at once without writing the settings or asking (the
    // program is ending by another road, such as the tray's exit).
    void setExiting(bool exiting) { m_exiting = exiting; }
    // Whether a tray exists to hide into; QSystemTrayIcon::isSystemTrayAvailable unless replaced.
    void setTrayAvailability(std::function<bool()> available) { m_trayAvailable = std::move(available); }

    // The window "メンテナンス予定", made on first use and shown in front (the icon menu's and the
    // tree menu's "メンテナンス予定...").
    MaintenanceListWindow *showMaintenanceWindow();
    // A new window "稼働率" over `outlets`, those of the group or device `name` (the tree menu's
    // "稼働率..."); several may be open side by side, each deleted when closed.
    UptimeTableWindow *showUptimeWindow(const QList<UptimeOutlet> &outlets, const QString &name);

    // The settings button: reset, start and settings disabled, temperature panel hidden, and
    // the settings dialog asked for.
    void ToolButton7Click();

public slots:
    // The settings dialog closed: start and settings come back while monitoring is stopped.
    void settingsDialogClosed();
    // START.WINDOW at the end of start-up: 1 minimised, 2 maximised.
    void applyWindowState(int state);

signals:
    // Yes to "終了してよろしいですか？": the shell ends the program.
    void exitRequested();
    void lastWindowStateChanged(int state);
    // Minimised with a tray present: the window hid itself.
    void hiddenToTray();
    void settingsDialogRequested();
    // The top bar's "ログ検索".
    void systemLogSearchRequested();
    // The top bar's "電源スケジュール".
    void powerScheduleRequested();
    void groupNewRequested();
    void groupRenameRequested(const QString &groupText);
    void registrationRequested(const QString &mac, const QStringList &groups, const QString &groupText);
    void registrationEditRequested(int row);
    void deviceDetailsRequested(int row);
    void deviceConnectRequested(int row);
    // A menu's "詳細", "接続" or "編集" chose the device row the detail dialog follows.
    void detailRowChosen(int row);
    void outletWindowRequested(const OutletRequest &request, int mode);
    void temperatureChartRequested(const QString &titleLine);
    // "履歴..." of the icon menu.
    void historyRequested(int row, int outlet);
    // ON, OFF or REBOOT of the tree's or the icon list's menu for several outlets at once.
    void powerBatchRequested(const QList<IconKey> &targets, PowerAction action);
    // A click on a tree node, for the detail grid.
    void treeNodeClicked(const QModelIndex &index);

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildStatusBar();
    void connectStation();
    void forwardPaneSignals();
    void showMonitoring(bool running);
    void setStartButtonEnabled(bool enabled);
    void showStatusTexts(const StatusTexts &texts);
    void setLastWindowState(int state);

    Station &m_station;
    const Settings &m_settings;
    StationNotices &m_notices;
    TopBar *m_topBar = nullptr;
    TreePane *m_treePane = nullptr;
    IconListPanel *m_iconListPanel = nullptr;
    NoticePanel *m_noticePanel = nullptr;
    MaintenancePresenter *m_maintenancePresenter = nullptr;
    MaintenanceListWindow *m_maintenanceWindow = nullptr;
    std::array<QLabel *, StatusPanelCount> m_statusPanels{};
    int m_lastWindowState = 0;
    bool m_exiting = false;
    std::function<bool()> m_trayAvailable;
};

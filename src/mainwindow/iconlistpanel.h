#pragma once

#include "control/telnetconversation.h"
#include "models/iconlistmodel.h"
#include "presenters/iconlistpresenter.h"
#include "presenters/outletbuttons.h"
#include "presenters/outletrequest.h"

#include <QWidget>

#include <array>
#include <functional>
#include <optional>

struct StatusTexts;
class DelayedListMirror;
class QLabel;
class QListView;
class QMenu;
class QTabWidget;
class QToolButton;
class Station;

// The right pane `Panel5`: the filter bar `Panel6` with the filter tool bar `ToolBar2` and the
// fixed temperature panel `Panel21`, and the page control `PageControl2` holding the icon list
// `ListView1` over the reception list `ListBox1`, and the system log `ListBox2`, laid out from its
// IconListPresenter. Commands of the outlet window and the chart are handed on as signals.
class IconListPanel final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(IconListPanel)

public:
    static constexpr int FilterBarHeight = 36;
    static constexpr int ReceptionListHeight = 120;
    static constexpr int FilterCount = IconListPresenter::FilterCount;

    // The panel makes its own presenter over the station.
    explicit IconListPanel(Station &station, QWidget *parent = nullptr);

    QListView *iconView() const { return m_listView1; }
    QMenu *popupMenu() const { return m_popupMenu2; }

    // "編集(&E)" of the outlet window follows the start button.
    void setMonitoringStopped(bool stopped) { m_monitoringStopped = stopped; }
    // Where the menus take the outlet window's button states from once it is loaded for a row;
    // without a source they are worked out from the row as the window would.
    void setOutletButtonsSource(std::function<OutletButtons(int row)> source) { m_outletButtons = std::move(source); }
    void setTempPanelVisible(bool visible);

    // Sets the filter buttons from the stored filter states.
    void loadFilterStates();
    // "ALL": every filter button down, then the filtered rebuild and the counters.
    void ToolButton3Click();
    // One filter button was toggled (index 0..6 for ToolButtonChk1..7).
    void filterClicked(int index);

    // Key of the focused icon, empty when none.
    QString focusedKey() const;
    // Keys of the selected icons (the focused one when none is selected), in the list's order.
    QStringList selectedKeys() const;
    // Fills the status bar for the focused icon.
    void LvIconClk();
    void ListView1DblClick();
    // Enables SN1..SN4 as the outlet window's buttons for the focused icon.
    void PopupMenu2Popup();
    // "確認..." of the icon menu: the acknowledgement dialog for the focused icon's outlet.
    void acknowledgeFocused();
    void BitBtn1Click();

    // What the outlet window is asked to show for the focused icon; nothing without one.
    std::optional<OutletRequest> focusedOutletRequest() const;

    // Brings the reception list's view up to the core's list; the window calls it just before
    // it paints.
    void catchUpReceptionList();

signals:
    void statusTextsChanged(const StatusTexts &texts);
    // The outlet window is to be loaded with request (mode 0: and shown; mode 1: load only).
    void outletWindowRequested(const OutletRequest &request, int mode);
    void deviceDetailsRequested(int row);
    void deviceConnectRequested(int row);
    void registrationEditRequested(int row);
    // "履歴..." of the icon menu for the focused icon's outlet.
    void historyRequested(int row, int outlet);
    // "詳細", "接続" or "編集" chose the device row the detail dialog follows.
    void detailRowChosen(int row);
    // The temperature chart is to be shown with this first title line.
    void temperatureChartRequested(const QString &titleLine);
    // "メンテナンス予定...": the maintenance window is to be shown, its "追加..." offering the
    // focused icon's outlet (row 0 when no icon has the focus).
    void maintenanceWindowRequested(int row, int outlet);
    // After the icon double click's reset: the start button follows the stop button again.
    void startButtonSyncRequested();
    // ON, OFF or REBOOT of the icon menu for the selected outlets with direct power control.
    void powerBatchRequested(const QList<IconKey> &targets, PowerAction action);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildFilterBar();
    QWidget *buildTempPanel();
    QWidget *buildIconPage();
    void buildPopupMenu();
    void runOutletCommand(void (IconListPanel::*signal)(int));

    Station &m_station;
    IconListPresenter *m_presenter;
    std::array<QToolButton *, FilterCount> m_filterButtons{};
    QWidget *m_panel21 = nullptr;
    QLabel *m_tempLabel = nullptr;
    QTabWidget *m_pageControl2 = nullptr;
    QListView *m_listView1 = nullptr;
    QListView *m_listBox1 = nullptr;
    DelayedListMirror *m_receptionMirror = nullptr;
    QListView *m_listBox2 = nullptr;
    QMenu *m_popupMenu2 = nullptr;
    bool m_monitoringStopped = true;
    std::function<OutletButtons(int row)> m_outletButtons;
    int m_outletRow = 0; // device the outlet window was last loaded with
};

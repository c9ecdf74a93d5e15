#pragma once

#include "control/telnetconversation.h"
#include "models/iconlistmodel.h"
#include "presenters/treepanepresenter.h"

#include <QTabWidget>

#include <functional>

class GroupTreeView;
class QAction;
class QComboBox;
class QMenu;
class QSplitter;
class QVBoxLayout;
class Station;

// The left pane `PageControl1` with its tab "機器一覧": the group drop-down, the group tree with
// its context menu `PopupMenu1` and group/device commands, and below a splitter the place of the
// detail grid. What the menus offer and what the commands do is its `TreePanePresenter`'s; the
// pane asks the user's questions, and commands that belong to other windows are handed on as
// signals.
class TreePane final : public QTabWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TreePane)

public:
    static constexpr int Width = 230;
    static constexpr int TreeHeight = 150;

    explicit TreePane(Station &station, QWidget *parent = nullptr);

    GroupTreeView *treeView() const { return m_treeView; }
    QMenu *popupMenu() const { return m_popupMenu1; }

    // Editing commands are offered only while monitoring is stopped, that is while the start
    // button is enabled.
    void setMonitoringStopped(bool stopped) { m_presenter.setMonitoringStopped(stopped); }
    // Where the menus take the outlet window's button states from once it is loaded for a row;
    // without a source they are worked out from the row as the window would.
    void setOutletButtonsSource(std::function<OutletButtons(int row)> source) {
        m_presenter.setOutletButtonsSource(std::move(source));
    }
    bool monitoringStopped() const { return m_presenter.monitoringStopped(); }

    // Puts the detail grid under the tree, in place of the empty area.
    void setDetailGrid(QWidget *grid);
    QWidget *detailGrid() const { return m_detailGrid; }

    // Shows and enables the menu items for the selected node (PopupButttnCk and the outlet
    // window's buttons for a device or page).
    // "一括確認...": the acknowledgement dialog for every abnormal outlet below the selected node.
    void acknowledgeAllBelow();
    void PopupMenu1Popup();
    // Double click on the tree, also "新規登録(&N)": opens the registration of a candidate.
    void TreeView1DblClick();
    void PopBtn3Click(); // group delete
    void PopBtn6Click(); // device delete

signals:
    void groupNewRequested();
    // The group's text without its count, for the group dialog's rename mode.
    void groupRenameRequested(const QString &groupText);
    // Registration of a candidate: its MAC address, the groups to offer (without G000) and the
    // group shown in the drop-down.
    void registrationRequested(const QString &mac, const QStringList &groups, const QString &groupText);
    void registrationEditRequested(int row);
    void deviceDetailsRequested(int row);
    void deviceConnectRequested(int row);
    // "詳細(&S)" or "接続(&C)" chose the device row the detail dialog follows.
    void detailRowChosen(int row);
    // The outlet window is to be loaded with the device part of a row (mode 1: load only).
    void outletWindowRequested(const OutletRequest &request, int mode);
    // A click on a tree node, for the detail grid.
    void nodeClicked(const QModelIndex &index);
    // "メンテナンス予定...": a new maintenance window over the device row (when row > 0) or the group code.
    void maintenanceRequested(int row, const QString &group);
    // "稼働率...": an uptime window over the outlets below the selected node, named after it.
    void uptimeRequested(const QList<UptimeOutlet> &outlets, const QString &name);
    // ON, OFF or REBOOT for every outlet with direct power control below the selected node.
    void powerBatchRequested(const QList<IconKey> &targets, PowerAction action);

private:
    QWidget *buildDeviceListTab();
    void buildPopupMenu();
    QAction *addMenuItem(const QString &name, const QString &caption);
    QAction *addSeparator(const QString &name);
    void syncGroupList();
    void groupPicked(int index);
    void PopBtn2Click();
    void PopBtn5Click();
    void showContextMenu(const QPoint &globalPos);

    TreePanePresenter m_presenter;
    GroupTreeView *m_treeView = nullptr;
    QComboBox *m_comboBoxEx1 = nullptr;
    QSplitter *m_splitter = nullptr;
    QWidget *m_detailGrid = nullptr;
    QMenu *m_popupMenu1 = nullptr;
    int m_menuRow = 0; // device loaded when the menu opened
};

/*
 * Builds the device-list tab and the tree's context menu, and wires both to the presenter, which
 * decides what the menu offers and carries out most commands. Each time the menu opens,
 * PopupMenu1Popup fetches the presenter's menu state and sets every item's visibility and
 * enablement by object name. It also records the device row that 詳細 and 接続 use, while the other
 * items read the tree's current index when triggered. Commands needing an answer ask here and hand
 * it to the presenter; those for other windows leave as signals.
 */
#include "mainwindow/treepane.h"

#include "dialogs/acknowledgedialog.h"
#include "mainwindow/grouptreeview.h"
#include "station/station.h"
#include "widgetkit/messagebox.h"

#include <QComboBox>
#include <QMenu>
#include <QSplitter>
#include <QVBoxLayout>

// m_presenter is declared first, so it exists before buildDeviceListTab hands it to the tree view.
TreePane::TreePane(Station &station, QWidget *parent) : QTabWidget(parent), m_presenter(station) {
    setObjectName(QStringLiteral("PageControl1"));
    addTab(buildDeviceListTab(), QStringLiteral("機器一覧"));
    buildPopupMenu();

    connect(&m_presenter, &TreePanePresenter::groupListChanged, this, &TreePane::syncGroupList);
    // The view is the connection's context, so selection requests stop reaching it once it is
    // destroyed.
    connect(&m_presenter, &TreePanePresenter::selectionRequested, m_treeView,
            [this](const QModelIndex &index) { m_treeView->setCurrentIndex(index); });
    connect(&m_presenter, &TreePanePresenter::outletWindowRequested, this, &TreePane::outletWindowRequested);
    syncGroupList();
}

QWidget *TreePane::buildDeviceListTab() {
    auto *tab = new QWidget(this);
    tab->setObjectName(QStringLiteral("TabSheet1"));

    m_comboBoxEx1 = new QComboBox(tab);
    m_comboBoxEx1->setObjectName(QStringLiteral("ComboBoxEx1"));
    m_comboBoxEx1->setMaxVisibleItems(8);
    m_comboBoxEx1->setAccessibleName(QStringLiteral("グループ"));
    m_comboBoxEx1->setEnabled(false);
    // activated is emitted only for user picks, not for setCurrentIndex, so syncGroupList's own
    // changes never reach pickGroup.
    connect(m_comboBoxEx1, &QComboBox::activated, this, &TreePane::groupPicked);

    m_treeView = new GroupTreeView(m_presenter, tab);
    // Named after the tab it fills; the drop-down above it after the group it shows.
    m_treeView->setAccessibleName(QStringLiteral("機器一覧"));
    connect(m_treeView, &GroupTreeView::contextMenuRequested, this, &TreePane::showContextMenu);
    connect(m_treeView, &GroupTreeView::doubleClicked, this, &TreePane::TreeView1DblClick);
    connect(m_treeView, &GroupTreeView::clicked, this, &TreePane::nodeClicked);

    auto *placeholder = new QWidget(tab);
    placeholder->setObjectName(QStringLiteral("DetailGridArea"));

    m_splitter = new QSplitter(Qt::Vertical, tab);
    m_splitter->setObjectName(QStringLiteral("Splitter1"));
    m_splitter->setChildrenCollapsible(false);
    m_splitter->addWidget(m_treeView);
    m_splitter->addWidget(placeholder);
    // On resize only the lower pane grows or shrinks; the tree keeps its height.
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    // Asks for 150 px of tree and 300 below; QSplitter scales these proportionally when the real
    // height differs.
    m_splitter->setSizes({TreeHeight, 300});

    auto *layout = new QVBoxLayout(tab);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addWidget(m_comboBoxEx1);
    layout->addWidget(m_splitter, 1);
    return tab;
}

void TreePane::setDetailGrid(QWidget *grid) {
    // replaceWidget returns null and replaces nothing when grid is already in the splitter, so
    // setting the same grid twice deletes nothing.
    QWidget *old = m_splitter->replaceWidget(1, grid);
    if (old && old != grid)
        old->deleteLater();
    m_detailGrid = grid;
    m_splitter->setSizes({TreeHeight, 300});
}

// Actions made by QMenu::addAction are children of the menu, which lets PopupMenu1Popup find them
// by this object name.
QAction *TreePane::addMenuItem(const QString &name, const QString &caption) {
    QAction *action = m_popupMenu1->addAction(caption);
    action->setObjectName(name);
    return action;
}

QAction *TreePane::addSeparator(const QString &name) {
    QAction *separator = m_popupMenu1->addSeparator();
    separator->setObjectName(name);
    return separator;
}

void TreePane::buildPopupMenu() {
    m_popupMenu1 = new QMenu(this);
    m_popupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    connect(addMenuItem(QStringLiteral("PopBtn1"), QStringLiteral("グループ新規作成(&G)")), &QAction::triggered,
            this, &TreePane::groupNewRequested);
    connect(addMenuItem(QStringLiteral("PopBtn2"), QStringLiteral("グループ名称変更(&R)")), &QAction::triggered,
            this, &TreePane::PopBtn2Click);
    connect(addMenuItem(QStringLiteral("PopBtn3"), QStringLiteral("グループ削除(&K)")), &QAction::triggered, this,
            &TreePane::PopBtn3Click);
    // Shares the double-click handler, so this item and a double click register a candidate the
    // same way.
    connect(addMenuItem(QStringLiteral("PopBtn4"), QStringLiteral("新規登録(&N)")), &QAction::triggered, this,
            &TreePane::TreeView1DblClick);
    connect(addMenuItem(QStringLiteral("PopBtn5"), QStringLiteral("編集(&E)")), &QAction::triggered, this,
            &TreePane::PopBtn5Click);
    connect(addMenuItem(QStringLiteral("PopBtn6"), QStringLiteral("削除(&D)")), &QAction::triggered, this,
            &TreePane::PopBtn6Click);
    addSeparator(QStringLiteral("N1"));
    // "詳細(&S)" and "接続(&C)" act on the device loaded when the menu opened.
    connect(addMenuItem(QStringLiteral("PopBtn8"), QStringLiteral("詳細(&S)")), &QAction::triggered, this, [this] {
        // detailRowChosen goes first so that, with direct connections, the row is set before the
        // details or connect request is handled.
        emit detailRowChosen(m_menuRow);
        emit deviceDetailsRequested(m_menuRow);
    });
    connect(addMenuItem(QStringLiteral("PopBtn9"), QStringLiteral("接続(&C)")), &QAction::triggered, this, [this] {
        emit detailRowChosen(m_menuRow);
        emit deviceConnectRequested(m_menuRow);
    });
    // Every abnormal outlet of the device or of the group's devices at once.
    connect(addMenuItem(QStringLiteral("PopBtnAck"), QStringLiteral("一括確認...")), &QAction::triggered, this,
            &TreePane::acknowledgeAllBelow);
    connect(addMenuItem(QStringLiteral("PopBtnAckClear"), QStringLiteral("一括確認取消")), &QAction::triggered, this,
            [this] { m_presenter.withdrawAllBelow(m_treeView->currentIndex()); });
    // A maintenance window over the selected device or group.
    connect(addMenuItem(QStringLiteral("PopBtnMaintenance"), QStringLiteral("メンテナンス予定...")), &QAction::triggered,
            this, [this] {
                // The row is 0 or less for a node that is not a device; the group code is the
                // first four characters of the rename text, or empty when there is none.
                const QModelIndex selected = m_treeView->currentIndex();
                emit maintenanceRequested(TreePanePresenter::editRowFor(selected),
                                          TreePanePresenter::renameTextFor(selected).value_or(QString()).left(4));
            });
    // The uptime table of the selected device or of the group's devices.
    connect(addMenuItem(QStringLiteral("PopBtnUptime"), QStringLiteral("稼働率...")), &QAction::triggered, this,
            [this] {
                const QModelIndex selected = m_treeView->currentIndex();
                emit uptimeRequested(m_presenter.uptimeOutletsBelow(selected),
                                     GroupTreeModel::withoutCount(selected.data(Qt::DisplayRole).toString()));
            });
    // The outlet window's power buttons for every outlet below the node that allows them.
    addSeparator(QStringLiteral("NPower"));
    // action is captured by value so each of the three items keeps its own; the targets are read
    // from the selection when the item is triggered.
    const auto addPower = [this](const char *name, const QString &caption, PowerAction action) {
        connect(addMenuItem(QString::fromLatin1(name), caption), &QAction::triggered, this, [this, action] {
            emit powerBatchRequested(m_presenter.powerTargetsAt(m_treeView->currentIndex()), action);
        });
    };
    addPower("PopBtnPowerOn", QStringLiteral("ON"), PowerAction::On);
    addPower("PopBtnPowerOff", QStringLiteral("OFF"), PowerAction::Off);
    addPower("PopBtnPowerReboot", QStringLiteral("REBOOT"), PowerAction::Reboot);
    addSeparator(QStringLiteral("N2"));
    // No handler: choosing it only closes the menu, as choosing any item does.
    addMenuItem(QStringLiteral("PopBtn7"), QStringLiteral("閉じる(&X)"));
}

void TreePane::PopupMenu1Popup() {
    const TreeMenu menu = m_presenter.openMenu(m_treeView->currentIndex());
    // Taken once as the menu opens, so 詳細 and 接続 keep this row even if the selection changes
    // afterwards.
    m_menuRow = m_presenter.menuRow();

    auto set = [this](const char *name, bool visible, bool enabled) {
        // Looks up by object name, so every name passed below must be one that buildPopupMenu
        // gave.
        QAction *action = m_popupMenu1->findChild<QAction *>(QString::fromLatin1(name));
        action->setVisible(visible);
        action->setEnabled(enabled);
    };
    set("PopBtn1", menu.newGroupVisible, menu.editingEnabled);
    set("PopBtn2", menu.renameGroupVisible, menu.editingEnabled);
    set("PopBtn3", menu.deleteGroupVisible, menu.editingEnabled);
    set("PopBtn4", menu.registerVisible, menu.editingEnabled);
    set("PopBtn5", menu.editVisible, menu.editingEnabled);
    set("PopBtn6", menu.deleteDeviceVisible, menu.editingEnabled);
    set("N1", true, true);
    set("PopBtn8", menu.detailsVisible, menu.detailsEnabled);
    set("PopBtn9", menu.connectVisible, menu.connectEnabled);
    const QModelIndex selected = m_treeView->currentIndex();
    const GroupTreeModel::NodeKind kind = GroupTreeModel::kindOf(selected);
    // Items beyond the presenter's menu show only on group and device nodes, and most are enabled
    // only when the presenter finds something below to act on.
    const bool groupOrDevice = kind == GroupTreeModel::NodeKind::Group || kind == GroupTreeModel::NodeKind::Device;
    set("PopBtnAck", groupOrDevice, !m_presenter.abnormalOutletsBelow(selected).isEmpty());
    set("PopBtnAckClear", groupOrDevice, !m_presenter.acknowledgedOutletsBelow(selected).isEmpty());
    set("PopBtnMaintenance", groupOrDevice, true);
    set("PopBtnUptime", groupOrDevice, !m_presenter.uptimeOutletsBelow(selected).isEmpty());
    // Only while monitoring, and only when some outlet below allows it.
    const bool powerOffered = !m_presenter.monitoringStopped() && !m_presenter.powerTargetsAt(selected).isEmpty();
    set("NPower", groupOrDevice, true);
    // The power items stay visible on groups and devices even when disabled.
    for (const char *name : {"PopBtnPowerOn", "PopBtnPowerOff", "PopBtnPowerReboot"})
        set(name, groupOrDevice, powerOffered);
    set("N2", menu.separator2Visible, true);
    set("PopBtn7", true, true);
}

void TreePane::acknowledgeAllBelow() {
    // A persistent index follows its node through row inserts and removals until the dialog calls
    // back, where a plain QModelIndex could go stale.
    const QPersistentModelIndex selected(m_treeView->currentIndex());
    // A node shown as X with three abnormal outlets gives the text "X (異常 3 件)".
    const QString target = GroupTreeModel::withoutCount(selected.data(Qt::DisplayRole).toString()) +
                           QStringLiteral(" (異常 %1 件)").arg(m_presenter.abnormalOutletsBelow(selected).size());
    AcknowledgeDialog::openOver(this, target, [this, selected](const AcknowledgementRequest &request) {
        return m_presenter.acknowledgeAllBelow(selected, request);
    });
}

void TreePane::showContextMenu(const QPoint &globalPos) {
    // The items are recomputed just before each popup, so they follow the current selection and
    // monitoring state.
    PopupMenu1Popup();
    m_popupMenu1->popup(globalPos);
}

void TreePane::TreeView1DblClick() {
    const CandidateRegistration registration = m_presenter.registrationFor(m_treeView->currentIndex());
    // Refused warns, Offered hands on the candidate with the drop-down's current group, and any
    // other kind does nothing.
    if (registration.kind == CandidateRegistration::Kind::Refused)
        MessageBox::warning(this, registration.message);
    else if (registration.kind == CandidateRegistration::Kind::Offered)
        emit registrationRequested(registration.mac, registration.groups, m_comboBoxEx1->currentText());
}

void TreePane::PopBtn2Click() {
    if (const std::optional<QString> groupText = TreePanePresenter::renameTextFor(m_treeView->currentIndex()))
        emit groupRenameRequested(*groupText);
}

void TreePane::PopBtn3Click() {
    const QModelIndex selected = m_treeView->currentIndex();
    const TreeDeletion check = m_presenter.groupDeletion(selected);
    // Refused warns and stops, Ask deletes only on Yes, and any other kind does nothing.
    if (check.kind == TreeDeletion::Kind::Refused) {
        MessageBox::warning(this, check.message);
        return;
    }
    if (check.kind == TreeDeletion::Kind::Ask && MessageBox::question(this, check.message) == MessageBox::Yes)
        m_presenter.deleteGroup(selected);
}

void TreePane::PopBtn5Click() {
    if (const int row = TreePanePresenter::editRowFor(m_treeView->currentIndex()); row > 0)
        emit registrationEditRequested(row);
}

void TreePane::PopBtn6Click() {
    const QModelIndex selected = m_treeView->currentIndex();
    const TreeDeletion check = m_presenter.deviceDeletion(selected);
    // Unlike group deletion, the presenter is told the outcome in every case: yes is false
    // whenever no question was asked or the user declined.
    const bool yes =
        check.kind == TreeDeletion::Kind::Ask && MessageBox::question(this, check.message) == MessageBox::Yes;
    m_presenter.answerDeviceDeletion(selected, yes);
}

void TreePane::syncGroupList() {
    const GroupListView list = m_presenter.groupList();
    // Keeps clear, addItems and setCurrentIndex from emitting the combo's signals.
    const QSignalBlocker blocker(m_comboBoxEx1);
    QStringList items;
    for (int i = 0; i < m_comboBoxEx1->count(); ++i)
        items << m_comboBoxEx1->itemText(i);
    // Rebuilt only when the texts differ in content or order, so an unchanged list keeps the
    // combo's items as they are.
    if (items != list.groups) {
        m_comboBoxEx1->clear();
        m_comboBoxEx1->addItems(list.groups);
    }
    // findText gives -1 when list.current is not in the list, leaving no item selected.
    m_comboBoxEx1->setCurrentIndex(m_comboBoxEx1->findText(list.current));
    m_comboBoxEx1->setEnabled(list.enabled);
}

void TreePane::groupPicked(int index) {
    if (index < 0)
        return;
    const QModelIndex target = m_presenter.pickGroup(m_comboBoxEx1->itemText(index));
    if (target.isValid())
        m_treeView->setCurrentIndex(target);
}

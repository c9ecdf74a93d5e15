#include "mainwindow/treepane.h"

#include "data/devicetables.h"
#include "data/texthelpers.h"
#include "mainwindow/grouptreeview.h"
#include "models/grouptreemodel.h"
#include "presenters/outletbuttons.h"
#include "station/station.h"
#include "widgetkit/messagebox.h"

#include <QComboBox>
#include <QMenu>
#include <QSplitter>
#include <QVBoxLayout>

TreePane::TreePane(Station &station, QWidget *parent) : QTabWidget(parent), m_station(station) {
    setObjectName(QStringLiteral("PageControl1"));
    addTab(buildDeviceListTab(), QStringLiteral("機器一覧"));
    buildPopupMenu();

    GroupTreeModel &tree = m_station.tree();
    connect(&tree, &GroupTreeModel::groupsChanged, this, &TreePane::syncGroupList);
    connect(&tree, &GroupTreeModel::groupListEnabledChanged, this, &TreePane::syncGroupList);
    connect(&tree, &GroupTreeModel::currentGroupTextChanged, this, &TreePane::syncGroupList);
    connect(&tree, &GroupTreeModel::selectionRequested, m_treeView,
            [this](const QModelIndex &index) { m_treeView->setCurrentIndex(index); });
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
    connect(m_comboBoxEx1, &QComboBox::activated, this, &TreePane::groupPicked);

    m_treeView = new GroupTreeView(m_station.tree(), tab);
    // Named after the tab it fills; the drop-down above it after the group it shows.
    m_treeView->setAccessibleName(QStringLiteral("機器一覧"));
    connect(m_treeView, &GroupTreeView::contextMenuRequested, this, &TreePane::showContextMenu);
    connect(m_treeView, &GroupTreeView::doubleClicked, this, &TreePane::TreeView1DblClick);
    connect(m_treeView, &GroupTreeView::clicked, this, &TreePane::nodeClicked);
    connect(m_treeView, &GroupTreeView::dragFinished, this, [this] { m_station.SettingDataSave(); });

    auto *placeholder = new QWidget(tab);
    placeholder->setObjectName(QStringLiteral("DetailGridArea"));

    m_splitter = new QSplitter(Qt::Vertical, tab);
    m_splitter->setObjectName(QStringLiteral("Splitter1"));
    m_splitter->setChildrenCollapsible(false);
    m_splitter->addWidget(m_treeView);
    m_splitter->addWidget(placeholder);
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({TreeHeight, 300});

    auto *layout = new QVBoxLayout(tab);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addWidget(m_comboBoxEx1);
    layout->addWidget(m_splitter, 1);
    return tab;
}

void TreePane::setDetailGrid(QWidget *grid) {
    QWidget *old = m_splitter->replaceWidget(1, grid);
    if (old && old != grid)
        old->deleteLater();
    m_detailGrid = grid;
    m_splitter->setSizes({TreeHeight, 300});
}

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
    connect(addMenuItem(QStringLiteral("PopBtn4"), QStringLiteral("新規登録(&N)")), &QAction::triggered, this,
            &TreePane::TreeView1DblClick);
    connect(addMenuItem(QStringLiteral("PopBtn5"), QStringLiteral("編集(&E)")), &QAction::triggered, this,
            &TreePane::PopBtn5Click);
    connect(addMenuItem(QStringLiteral("PopBtn6"), QStringLiteral("削除(&D)")), &QAction::triggered, this,
            &TreePane::PopBtn6Click);
    addSeparator(QStringLiteral("N1"));
    // "詳細(&S)" and "接続(&C)" act on the device loaded when the menu opened.
    connect(addMenuItem(QStringLiteral("PopBtn8"), QStringLiteral("詳細(&S)")), &QAction::triggered, this, [this] {
        emit detailRowChosen(m_menuRow);
        emit deviceDetailsRequested(m_menuRow);
    });
    connect(addMenuItem(QStringLiteral("PopBtn9"), QStringLiteral("接続(&C)")), &QAction::triggered, this, [this] {
        emit detailRowChosen(m_menuRow);
        emit deviceConnectRequested(m_menuRow);
    });
    addSeparator(QStringLiteral("N2"));
    addMenuItem(QStringLiteral("PopBtn7"), QStringLiteral("閉じる(&X)"));
}

void TreePane::PopupMenu1Popup() {
    const QModelIndex selected = m_treeView->currentIndex();
    const QString deviceText = GroupTreeModel::NodeTextAtLevel(selected, 1);
    OutletButtons outlet;
    m_menuRow = 0;
    if (deviceText.startsWith(QLatin1String("ID"))) {
        m_menuRow = GroupTreeModel::deviceRowOf(deviceText);
        emit outletWindowRequested(ZeroPad(m_menuRow, 4), 1);
        outlet = m_outletButtons ? m_outletButtons(m_menuRow)
                                 : OutletButtons::of(m_station.tables(), m_menuRow, m_monitoringStopped);
    }
    const TreeMenu menu = GroupTreeModel::treeMenuFor(selected, !m_monitoringStopped, outlet.details, outlet.connect);

    auto set = [this](const char *name, bool visible, bool enabled) {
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
    set("N2", menu.separator2Visible, true);
    set("PopBtn7", true, true);
}

void TreePane::showContextMenu(const QPoint &globalPos) {
    PopupMenu1Popup();
    m_popupMenu1->popup(globalPos);
}

void TreePane::TreeView1DblClick() {
    DeviceTables &tables = m_station.tables();
    tables.LastDataCnt();
    const QString text = m_treeView->currentIndex().data(Qt::DisplayRole).toString();
    if (!text.startsWith(QLatin1Char('[')))
        return;
    if (tables.RegCount >= DeviceTables::MaxDevices) {
        MessageBox::warning(this, QStringLiteral("これ以上、登録できません。"));
        return;
    }
    QStringList groups = m_station.tree().groups();
    if (!groups.isEmpty())
        groups.removeLast();
    emit registrationRequested(text.mid(1, 17), groups, m_comboBoxEx1->currentText());
}

void TreePane::PopBtn2Click() {
    const QModelIndex selected = m_treeView->currentIndex();
    if (GroupTreeModel::kindOf(selected) != GroupTreeModel::NodeKind::Group)
        return;
    emit groupRenameRequested(GroupTreeModel::withoutCount(selected.data(Qt::DisplayRole).toString()));
}

void TreePane::PopBtn3Click() {
    GroupTreeModel &tree = m_station.tree();
    const QModelIndex selected = m_treeView->currentIndex();
    const TreeDeletion check = tree.groupDeletionCheck(selected);
    if (check.kind == TreeDeletion::Kind::Refused) {
        MessageBox::warning(this, check.message);
        return;
    }
    if (check.kind != TreeDeletion::Kind::Ask || MessageBox::question(this, check.message) != MessageBox::Yes)
        return;
    if (tree.deleteGroup(selected))
        m_station.rebuildAndSave();
}

void TreePane::PopBtn5Click() {
    const QString deviceText = GroupTreeModel::NodeTextAtLevel(m_treeView->currentIndex(), 1);
    if (!deviceText.startsWith(QLatin1String("ID")))
        return;
    const int row = GroupTreeModel::deviceRowOf(deviceText);
    if (row > 0)
        emit registrationEditRequested(row);
}

void TreePane::PopBtn6Click() {
    GroupTreeModel &tree = m_station.tree();
    const QModelIndex selected = m_treeView->currentIndex();
    const TreeDeletion check = tree.deviceDeletionCheck(selected);
    if (check.kind == TreeDeletion::Kind::Ask && MessageBox::question(this, check.message) == MessageBox::Yes &&
        tree.deleteDevice(selected)) {
        m_station.rebuildAndSave();
    }
    if (check.kind != TreeDeletion::Kind::NotOffered)
        m_station.tables().LastDataCnt();
}

void TreePane::syncGroupList() {
    const GroupTreeModel &tree = m_station.tree();
    const QSignalBlocker blocker(m_comboBoxEx1);
    QStringList items;
    for (int i = 0; i < m_comboBoxEx1->count(); ++i)
        items << m_comboBoxEx1->itemText(i);
    if (items != tree.groups()) {
        m_comboBoxEx1->clear();
        m_comboBoxEx1->addItems(tree.groups());
    }
    m_comboBoxEx1->setCurrentIndex(m_comboBoxEx1->findText(tree.currentGroupText()));
    m_comboBoxEx1->setEnabled(tree.groupListEnabled());
}

void TreePane::groupPicked(int index) {
    GroupTreeModel &tree = m_station.tree();
    // The drop-down's enabled state guards against reacting while its items are rebuilt.
    if (!tree.groupListEnabled() || index < 0)
        return;
    const QString text = m_comboBoxEx1->itemText(index);
    tree.setCurrentGroupText(text);
    if (QStandardItem *node = tree.firstNodeContaining(text))
        m_treeView->setCurrentIndex(node->index());
}

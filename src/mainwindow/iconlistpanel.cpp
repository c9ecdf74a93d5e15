/*
 * Builds the right pane's widgets around an IconListPresenter it creates over the station, and
 * relays user actions as signals or presenter calls. The constructor assembles the filter bar, the
 * tab widget and the icon context menu, then sets the filter buttons from the presenter's stored
 * mask. The filter bar holds ALL, the filter buttons and the temperature panel. The tab widget
 * holds the icon list over the delayed reception list, and the system log. Icon selection changes
 * emit status texts. A double click anywhere in the icon viewport, or opening the menu, requests
 * the outlet window and records m_outletRow, which the details, connect and edit commands then
 * use.
 */
#include "mainwindow/iconlistpanel.h"

#include "dialogs/acknowledgedialog.h"
#include "evaluation/evaluator.h"
#include "mainwindow/delayedlistmirror.h"
#include "mainwindow/iconitemdelegate.h"
#include "mainwindow/listlinedelegate.h"
#include "models/iconlistmodel.h"
#include "reception/receptionhandler.h"
#include "station/station.h"
#include "widgetkit/pictures.h"
#include "widgetkit/valuepanel.h"
#include "widgetkit/windowfonts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSplitter>
#include <QStringListModel>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

namespace {

// Its position in FilterButtons is the filter index handed to the presenter and the slot in
// m_filterButtons.
struct FilterButton {
    const char *name;
    QString hint;
    int picture; // index into the tree's pictures
};

const std::array<FilterButton, IconListPanel::FilterCount> FilterButtons{{
    {"ToolButtonChk1", QStringLiteral("アウトレット"), 5},
    {"ToolButtonChk2", QStringLiteral("PING監視"), 7},
    {"ToolButtonChk3", QStringLiteral("温度監視"), 6},
    {"ToolButtonChk4", QStringLiteral("OK"), 14},
    {"ToolButtonChk5", QStringLiteral("!"), 15},
    {"ToolButtonChk6", QStringLiteral("NG"), 16},
    {"ToolButtonChk7", QStringLiteral("?"), 17},
}};

constexpr int AllPicture = 13;

// The list is read-only with uniform row heights and drawn by ListLineDelegate. The caller may
// replace the fixed-pitch font, as the system log does.
QListView *textList(const QString &name, QAbstractItemModel *model, QWidget *parent) {
    auto *list = new QListView(parent);
    list->setObjectName(name);
    list->setModel(model);
    list->setFont(WindowFonts::fixedPitch());
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setUniformItemSizes(true);
    list->setItemDelegate(new ListLineDelegate(list));
    return list;
}

} // namespace

IconListPanel::IconListPanel(Station &station, QWidget *parent)
    : QWidget(parent), m_station(station), m_presenter(new IconListPresenter(station, this)) {
    setObjectName(QStringLiteral("Panel5"));

    m_pageControl2 = new QTabWidget(this);
    m_pageControl2->setObjectName(QStringLiteral("PageControl2"));
    // The icon page is tab 0 and the system log tab 1, and tab 0 is shown first.
    m_pageControl2->addTab(buildIconPage(), QStringLiteral("アイコン表示"));
    m_listBox2 = textList(QStringLiteral("ListBox2"), &m_presenter->systemLogModel(), m_pageControl2);
    m_listBox2->setFont(WindowFonts::proportional());
    m_listBox2->setAccessibleName(QStringLiteral("システムログ"));
    m_pageControl2->addTab(m_listBox2, QStringLiteral("システムログ"));
    m_pageControl2->setCurrentIndex(0);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildFilterBar());
    // Stretch 1 gives the page control all spare height, while the filter bar keeps its fixed 36
    // pixels.
    layout->addWidget(m_pageControl2, 1);

    buildPopupMenu();
    // loadFilterStates needs m_filterButtons, which buildFilterBar fills above.
    loadFilterStates();

    // m_tempLabel exists only after buildFilterBar has run buildTempPanel, so this connection must
    // come after the layout is built.
    connect(m_presenter, &IconListPresenter::temperatureTextChanged, m_tempLabel, &QLabel::setText);
    connect(&m_station, &Station::tempPanelVisibleChanged, this, &IconListPanel::setTempPanelVisible);
}

QWidget *IconListPanel::buildFilterBar() {
    auto *panel6 = new QWidget(this);
    panel6->setObjectName(QStringLiteral("Panel6"));
    panel6->setFixedHeight(FilterBarHeight);

    auto *toolBar = new QToolBar(panel6);
    toolBar->setObjectName(QStringLiteral("ToolBar2"));
    toolBar->setMovable(false);
    toolBar->setFloatable(false);
    toolBar->setIconSize(QSize(Pictures::TreeImageSize, Pictures::TreeImageSize));
    const QList<QIcon> pictures = Pictures::treeImages();

    auto *all = new QToolButton(toolBar);
    all->setObjectName(QStringLiteral("ToolButton3"));
    all->setToolTip(QStringLiteral("ALL"));
    all->setAccessibleName(all->toolTip());
    // QList::value returns an empty icon if the picture index is out of range.
    all->setIcon(pictures.value(AllPicture));
    all->setAutoRaise(true);
    toolBar->addWidget(all);
    toolBar->addSeparator();
    connect(all, &QToolButton::clicked, this, &IconListPanel::ToolButton3Click);

    for (int i = 0; i < FilterCount; ++i) {
        auto *button = new QToolButton(toolBar);
        button->setObjectName(QString::fromLatin1(FilterButtons[i].name));
        button->setToolTip(FilterButtons[i].hint);
        button->setAccessibleName(FilterButtons[i].hint);
        button->setIcon(pictures.value(FilterButtons[i].picture));
        button->setCheckable(true);
        button->setAutoRaise(true);
        toolBar->addWidget(button);
        // The separator after the third button sets the first three filters apart from the rest.
        if (i == 2)
            toolBar->addSeparator();
        // i is captured by value. clicked fires only on a user click, after the checkable button
        // has already toggled, so filterClicked reads the new checked state.
        connect(button, &QToolButton::clicked, this, [this, i] { filterClicked(i); });
        m_filterButtons[i] = button;
    }

    auto *layout = new QHBoxLayout(panel6);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(0);
    layout->addWidget(toolBar);
    layout->addStretch(1);
    // The stretch pushes the temperature panel to the right end of the bar.
    layout->addWidget(buildTempPanel());
    return panel6;
}

QWidget *IconListPanel::buildTempPanel() {
    m_panel21 = new QWidget(this);
    m_panel21->setObjectName(QStringLiteral("Panel21"));
    // The children of this panel are placed by fixed geometry, not by a layout, so the fixed size
    // must hold them.
    m_panel21->setFixedSize(147, FilterBarHeight);

    auto *panel22 = new QWidget(m_panel21);
    panel22->setObjectName(QStringLiteral("Panel22"));
    panel22->setGeometry(8, 8, 64, 20);
    QPalette palette = panel22->palette();
    palette.setColor(QPalette::Window, QColor(128, 224, 0));
    palette.setColor(QPalette::WindowText, QColor(0, 96, 0));
    panel22->setPalette(palette);
    panel22->setAutoFillBackground(true);

    // This text is shown until the presenter emits temperatureTextChanged.
    m_tempLabel = new QLabel(QStringLiteral("-00.0"), panel22);
    m_tempLabel->setObjectName(QStringLiteral("TempLabel"));
    nameValuePanel(m_tempLabel, QStringLiteral("温度"));
    m_tempLabel->setFont(WindowFonts::fixedPitch(15));
    m_tempLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_tempLabel->setGeometry(0, 0, 60, 20);

    auto *degree = new QLabel(QStringLiteral("℃"), m_panel21);
    degree->setGeometry(76, 8, 20, 20);

    auto *chart = new QPushButton(m_panel21);
    chart->setObjectName(QStringLiteral("BitBtn1"));
    chart->setIcon(Pictures::chartButtonPicture());
    chart->setIconSize(QSize(18, 18));
    chart->setToolTip(QStringLiteral("温度グラフ"));
    chart->setAccessibleName(chart->toolTip());
    chart->setGeometry(110, 6, 28, 24);
    connect(chart, &QPushButton::clicked, this, &IconListPanel::BitBtn1Click);

    // The panel starts hidden and shows only when the station's tempPanelVisibleChanged calls
    // setTempPanelVisible.
    m_panel21->hide();
    return m_panel21;
}

QWidget *IconListPanel::buildIconPage() {
    m_listView1 = new QListView(this);
    m_listView1->setObjectName(QStringLiteral("ListView1"));
    m_listView1->setAccessibleName(QStringLiteral("アイコン表示"));
    m_listView1->setModel(&m_presenter->iconModel());
    m_listView1->setViewMode(QListView::IconMode);
    m_listView1->setUniformItemSizes(true);
    m_listView1->setIconSize(QSize(Pictures::IconPictureSize, Pictures::IconPictureSize));
    m_listView1->setItemDelegate(new IconItemDelegate(m_listView1));
    // The grid is 4 pixels wider and taller than the delegate's cell, which leaves a gap between
    // icons.
    m_listView1->setGridSize(IconItemDelegate::CellSize + QSize(4, 4));
    m_listView1->setMovement(QListView::Static);
    m_listView1->setResizeMode(QListView::Adjust);
    m_listView1->setFlow(QListView::LeftToRight);
    m_listView1->setWrapping(true);
    m_listView1->setWordWrap(true);
    m_listView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Several outlets may be selected for one power command; a plain click still selects one.
    m_listView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // A custom policy makes the view emit customContextMenuRequested with a viewport position
    // instead of sending a context menu event.
    m_listView1->setContextMenuPolicy(Qt::CustomContextMenu);
    // The viewport, not the view, receives mouse events, so the double-click filter sits on it.
    m_listView1->viewport()->installEventFilter(this);
    // Both focus and selection changes refresh the status texts, and LvIconClk reads only the
    // focused icon.
    connect(m_listView1->selectionModel(), &QItemSelectionModel::currentChanged, this, &IconListPanel::LvIconClk);
    connect(m_listView1->selectionModel(), &QItemSelectionModel::selectionChanged, this, &IconListPanel::LvIconClk);
    // PopupMenu2Popup runs first, so the outlet window is loaded and every action's enabled state
    // is fresh before the menu shows.
    connect(m_listView1, &QListView::customContextMenuRequested, this, [this](const QPoint &pos) {
        PopupMenu2Popup();
        m_popupMenu2->popup(m_listView1->viewport()->mapToGlobal(pos));
    });

    // The list shows the mirror, not the presenter's model. stale only repaints; the rows catch up
    // when catchUpReceptionList runs.
    m_receptionMirror = new DelayedListMirror(m_presenter->receptionListModel(), this);
    m_listBox1 = textList(QStringLiteral("ListBox1"), m_receptionMirror, this);
    connect(m_receptionMirror, &DelayedListMirror::stale, m_listBox1->viewport(), qOverload<>(&QWidget::update));
    m_listBox1->setAccessibleName(QStringLiteral("受信履歴"));

    auto *splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName(QStringLiteral("Splitter3"));
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(m_listView1);
    splitter->addWidget(m_listBox1);
    // The icon list takes any extra height, and the reception list starts at ReceptionListHeight.
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    splitter->setSizes({300, ReceptionListHeight});
    return splitter;
}

void IconListPanel::buildPopupMenu() {
    m_popupMenu2 = new QMenu(this);
    m_popupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    // Each action gets an object name because PopupMenu2Popup looks the actions up by name.
    auto add = [this](const QString &name, const QString &caption) {
        QAction *action = m_popupMenu2->addAction(caption);
        action->setObjectName(name);
        return action;
    };
    // These three commands go through runOutletCommand, which acts on m_outletRow, not on the
    // focused key.
    connect(add(QStringLiteral("SN1"), QStringLiteral("詳細(&S)")), &QAction::triggered, this,
            [this] { runOutletCommand(&IconListPanel::deviceDetailsRequested); });
    connect(add(QStringLiteral("SN2"), QStringLiteral("接続(&C)")), &QAction::triggered, this,
            [this] { runOutletCommand(&IconListPanel::deviceConnectRequested); });
    connect(add(QStringLiteral("SN3"), QStringLiteral("編集(&E)")), &QAction::triggered, this,
            [this] { runOutletCommand(&IconListPanel::registrationEditRequested); });
    connect(add(QStringLiteral("SN5"), QStringLiteral("確認...")), &QAction::triggered, this,
            &IconListPanel::acknowledgeFocused);
    // The focused key is passed as is, and is empty when no icon has the focus. SN6 is enabled
    // only when canWithdraw allows it.
    connect(add(QStringLiteral("SN6"), QStringLiteral("確認取消")), &QAction::triggered, this,
            [this] { m_presenter->withdraw(focusedKey()); });
    connect(add(QStringLiteral("SN7"), QStringLiteral("メンテナンス予定...")), &QAction::triggered, this, [this] {
        // SN7 is disabled when no icon has the focus, so this runs with the parsed key of the
        // focused icon.
        const IconKey key = IconKey::parse(focusedKey());
        emit maintenanceWindowRequested(key.row, key.outlet);
    });
    connect(add(QStringLiteral("SN8"), QStringLiteral("履歴...")), &QAction::triggered, this, [this] {
        const IconKey key = IconKey::parse(focusedKey());
        // History is requested only when both the parsed row and the parsed outlet are positive.
        if (key.row > 0 && key.outlet > 0)
            emit historyRequested(key.row, key.outlet);
    });
    // The outlet window's power buttons, for every selected outlet that allows them.
    m_popupMenu2->addSeparator()->setObjectName(QStringLiteral("NPower"));
    // The trigger works out its targets from the selection at the moment it fires, and action is
    // captured by value for each button.
    const auto addPower = [this, &add](const char *name, const QString &caption, PowerAction action) {
        connect(add(QString::fromLatin1(name), caption), &QAction::triggered, this,
                [this, action] { emit powerBatchRequested(m_presenter->powerTargets(selectedKeys()), action); });
    };
    addPower("SNPowerOn", QStringLiteral("ON"), PowerAction::On);
    addPower("SNPowerOff", QStringLiteral("OFF"), PowerAction::Off);
    addPower("SNPowerReboot", QStringLiteral("REBOOT"), PowerAction::Reboot);
    m_popupMenu2->addSeparator()->setObjectName(QStringLiteral("N3"));
    add(QStringLiteral("SN4"), QStringLiteral("閉じる(&X)"));
}

void IconListPanel::setTempPanelVisible(bool visible) {
    m_panel21->setVisible(visible);
}

void IconListPanel::loadFilterStates() {
    // setChecked does not emit clicked, so loading the mask makes no calls back into the
    // presenter.
    const IconListPresenter::FilterMask mask = m_presenter->filterMask();
    for (int i = 0; i < FilterCount; ++i)
        m_filterButtons[i]->setChecked(mask[i]);
}

void IconListPanel::ToolButton3Click() {
    // The presenter sets every filter first, and then the buttons are read back from its mask.
    m_presenter->showAllFilters();
    loadFilterStates();
}

void IconListPanel::filterClicked(int index) {
    if (index < 0 || index >= FilterCount)
        return;
    m_presenter->setFilter(index, m_filterButtons[index]->isChecked());
}

QString IconListPanel::focusedKey() const {
    const QModelIndex current = m_listView1->currentIndex();
    return current.isValid() ? current.data(IconListModel::KeyRole).toString() : QString();
}

QStringList IconListPanel::selectedKeys() const {
    // selectedIndexes comes in no set order, so it is sorted by row. With a selection of row 5
    // then row 2, the keys come out as row 2 then row 5. When nothing is selected, the focused
    // icon stands in.
    QModelIndexList selected = m_listView1->selectionModel()->selectedIndexes();
    if (selected.isEmpty() && m_listView1->currentIndex().isValid())
        selected << m_listView1->currentIndex();
    std::sort(selected.begin(), selected.end(),
              [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    QStringList keys;
    for (const QModelIndex &index : selected)
        keys << index.data(IconListModel::KeyRole).toString();
    return keys;
}

std::optional<OutletRequest> IconListPanel::focusedOutletRequest() const {
    const QModelIndex current = m_listView1->currentIndex();
    if (!current.isValid())
        return std::nullopt;
    // The request is built from the icon's key and its image role.
    return OutletRequest::ofIcon(current.data(IconListModel::KeyRole).toString(),
                                 current.data(IconListModel::ImageRole).toInt());
}

void IconListPanel::LvIconClk() {
    emit statusTextsChanged(m_presenter->statusTextsOf(focusedKey()));
}

void IconListPanel::ListView1DblClick() {
    // The station's mode switch and the start-button sync happen even when no icon has the focus.
    m_station.ButtonPushMode();
    emit startButtonSyncRequested();
    const std::optional<OutletRequest> request = focusedOutletRequest();
    if (!request)
        return;
    // m_outletRow is recorded before the window is asked for, so later menu commands target this
    // row.
    m_outletRow = request->row;
    emit outletWindowRequested(*request, 0);
}

void IconListPanel::PopupMenu2Popup() {
    // Mode 1 loads the window without showing it. Without a focused icon, m_outletRow keeps the
    // last loaded row.
    if (const std::optional<OutletRequest> request = focusedOutletRequest()) {
        m_outletRow = request->row;
        emit outletWindowRequested(*request, 1);
    }
    // The injected source is used only when it is set and a row is known. For example, with a
    // source set but m_outletRow 0, the presenter works out the states from the row and the
    // monitoring flag.
    const OutletButtons buttons = m_outletButtons && m_outletRow > 0
                                      ? m_outletButtons(m_outletRow)
                                      : m_presenter->outletButtons(m_outletRow, m_monitoringStopped);
    // These lookups rely on the object names given in buildPopupMenu.
    m_popupMenu2->findChild<QAction *>(QStringLiteral("SN1"))->setEnabled(buttons.details);
    m_popupMenu2->findChild<QAction *>(QStringLiteral("SN2"))->setEnabled(buttons.connect);
    m_popupMenu2->findChild<QAction *>(QStringLiteral("SN3"))->setEnabled(buttons.edit);
    m_popupMenu2->findChild<QAction *>(QStringLiteral("SN4"))->setEnabled(buttons.close);
    const QString focused = focusedKey();
    m_popupMenu2->findChild<QAction *>(QStringLiteral("SN5"))->setEnabled(m_presenter->canAcknowledge(focused));
    m_popupMenu2->findChild<QAction *>(QStringLiteral("SN6"))->setEnabled(m_presenter->canWithdraw(focused));
    m_popupMenu2->findChild<QAction *>(QStringLiteral("SN7"))->setEnabled(!focused.isEmpty());
    // The power actions are enabled when at least one selected outlet is a power target.
    const bool powerOffered = !m_presenter->powerTargets(selectedKeys()).isEmpty();
    for (const char *name : {"SNPowerOn", "SNPowerOff", "SNPowerReboot"})
        m_popupMenu2->findChild<QAction *>(QString::fromLatin1(name))->setEnabled(powerOffered);
}

void IconListPanel::acknowledgeFocused() {
    const QString key = focusedKey();
    // Without a focused icon, no dialog opens.
    if (key.isEmpty())
        return;
    // The callback captures the key by value, so the acknowledgement goes to the icon focused when
    // the dialog opened, even if the focus moves later.
    AcknowledgeDialog::openOver(
        this, m_presenter->acknowledgementTarget(key),
        [this, key](const AcknowledgementRequest &request) { return m_presenter->acknowledge(key, request); });
}

// signal is a pointer to one of the row signals. A row below 1 means no outlet window has been
// loaded, and nothing is emitted.
void IconListPanel::runOutletCommand(void (IconListPanel::*signal)(int)) {
    if (m_outletRow < 1)
        return;
    // detailRowChosen comes first, so the detail dialog knows its row before the command signal
    // arrives.
    emit detailRowChosen(m_outletRow);
    emit(this->*signal)(m_outletRow);
}

void IconListPanel::BitBtn1Click() {
    emit temperatureChartRequested(m_presenter->temperatureChartTitle());
}

// The base result is returned, so the viewport still receives the double click.
bool IconListPanel::eventFilter(QObject *watched, QEvent *event) {
    // A double click anywhere in the icon list counts, not only on an icon.
    if (watched == m_listView1->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        // The icon under the pointer takes the focus first, as the press of a click would give it.
        const QModelIndex under = m_listView1->indexAt(static_cast<QMouseEvent *>(event)->position().toPoint());
        // On empty space the focused icon stays as it was, and ListView1DblClick still runs.
        if (under.isValid())
            m_listView1->setCurrentIndex(under);
        ListView1DblClick();
    }
    return QWidget::eventFilter(watched, event);
}

// doItemsLayout runs only when catchUp reports a change, so an unchanged mirror skips the
// relayout.
void IconListPanel::catchUpReceptionList() {
    // Laid out now, not on the view's next turn, so this very paint shows the new lines.
    if (m_receptionMirror->catchUp())
        m_listBox1->doItemsLayout();
}

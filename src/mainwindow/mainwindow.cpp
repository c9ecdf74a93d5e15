/*
 * Builds the main window from the top bar, the notice strip, a splitter of tree pane and icon list
 * panel, and a five-panel status bar. The top bar's start and stop go straight to the station,
 * while most pane commands are re-emitted as this window's own signals for other windows to
 * handle. Station signals and the station's current values drive the top bar. Monitoring state
 * sets the enabled start, stop and settings buttons in all three parts through
 * setStartButtonEnabled. changeEvent records the last normal or maximised state for
 * restoreFromTray and hides into the tray on minimise when one exists. closeEvent lets the window
 * close only after the settings are saved and the user confirms, unless setExiting was called.
 */
#include "mainwindow/mainwindow.h"

#include "dialogs/maintenancewindow.h"
#include "dialogs/uptimetablewindow.h"
#include "evaluation/evaluator.h"
#include "mainwindow/iconlistpanel.h"
#include "mainwindow/noticepanel.h"
#include "mainwindow/repaintthrottle.h"
#include "mainwindow/topbar.h"
#include "mainwindow/treepane.h"
#include "presenters/maintenancepresenter.h"
#include "station/station.h"
#include "station/stationnotices.h"
#include "widgetkit/messagebox.h"
#include "widgetkit/pictures.h"
#include "widgetkit/valuepanel.h"
#include "widgetkit/windowfonts.h"
#include "widgetkit/windowplacement.h"

#include <QCloseEvent>
#include <QLabel>
#include <QListView>
#include <QSplitter>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QToolButton>
#include <QVBoxLayout>

TForm2::TForm2(Station &station, const Settings &settings, StationNotices &notices, QWidget *parent)
    : QMainWindow(parent), m_station(station), m_settings(settings), m_notices(notices),
      m_trayAvailable([] { return QSystemTrayIcon::isSystemTrayAvailable(); }) {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("ZOT-OWL v3"));
    setWindowIcon(Pictures::applicationIcon());
    setFont(WindowFonts::proportional());

    m_station.setPictures(Pictures::treeImages(), Pictures::iconPictures());

    auto *central = new QWidget(this);
    m_topBar = new TopBar(central);
    m_treePane = new TreePane(m_station, central);
    m_iconListPanel = new IconListPanel(m_station, central);
    m_noticePanel = new NoticePanel(central);

    auto *splitter = new QSplitter(Qt::Horizontal, central);
    splitter->setObjectName(QStringLiteral("Splitter2"));
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(m_treePane);
    splitter->addWidget(m_iconListPanel);
    // On resize the tree keeps its width and the icon list takes all the change.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    // The icon list starts with the client width minus the tree's width, for example 640 minus
    // TreePane::Width.
    splitter->setSizes({TreePane::Width, ClientSize.width() - TreePane::Width});

    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_topBar);
    layout->addWidget(m_noticePanel);
    // Only the splitter stretches; the top bar and the notice strip keep their own heights.
    layout->addWidget(splitter, 1);
    setCentralWidget(central);
    buildStatusBar();

    // Start and stop only ask the station. The buttons' states then follow its monitoringChanged
    // signal through showMonitoring.
    connect(m_topBar, &TopBar::startClicked, this, [this] { m_station.ToolButton1Click(); });
    connect(m_topBar, &TopBar::stopClicked, this, [this] { m_station.stopMonitoring(); });
    connect(m_topBar, &TopBar::settingsClicked, this, &TForm2::ToolButton7Click);
    connect(m_topBar, &TopBar::logSearchClicked, this, &TForm2::systemLogSearchRequested);
    connect(m_topBar, &TopBar::powerScheduleClicked, this, &TForm2::powerScheduleRequested);
    connect(m_iconListPanel, &IconListPanel::statusTextsChanged, this, &TForm2::showStatusTexts);
    // A stop button that is enabled means monitoring runs, so the start button gets the opposite
    // state.
    connect(m_iconListPanel, &IconListPanel::startButtonSyncRequested, this,
            [this] { setStartButtonEnabled(!m_topBar->stopButton()->isEnabled()); });
    forwardPaneSignals();
    // This runs after every pane exists, because it pushes the station's current values into them.
    connectStation();

    resize(ClientSize);
    // What the operator watches: no other window opens over it.
    windowplacement::keepClear(m_iconListPanel->iconView());
    // The throttle belongs to the window. Each aboutToPaint lets the icon list panel bring its
    // reception list up to date.
    auto *throttle = new RepaintThrottle(this);
    connect(throttle, &RepaintThrottle::aboutToPaint, m_iconListPanel, &IconListPanel::catchUpReceptionList);
}

// The presenter and window are made on the first call and kept for the window's life; later calls
// reuse them. The window is placed beside this one again on every call.
MaintenanceListWindow *TForm2::showMaintenanceWindow() {
    if (!m_maintenanceWindow) {
        m_maintenancePresenter = new MaintenancePresenter(m_station.maintenance(), m_station.directory(),
                                                          m_station.tree(), m_station.clock(), this);
        m_maintenanceWindow = new MaintenanceListWindow(*m_maintenancePresenter, this);
    }
    windowplacement::placeBeside(*m_maintenanceWindow, this);
    m_maintenanceWindow->show();
    m_maintenanceWindow->raise();
    m_maintenanceWindow->activateWindow();
    return m_maintenanceWindow;
}

// Each call makes a separate window. The returned pointer is valid only until the user closes it,
// because it is deleted then.
UptimeTableWindow *TForm2::showUptimeWindow(const QList<UptimeOutlet> &outlets, const QString &name) {
    auto *window = new UptimeTableWindow(m_settings, this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->showOutlets(outlets, name);
    return window;
}

void TForm2::buildStatusBar() {
    auto *bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setSizeGripEnabled(false);
    // A width of 0 marks the panel that stretches. Only the last entry has it.
    const std::array<int, StatusPanelCount> widths{100, 120, 120, 120, 0};
    const std::array<QString, StatusPanelCount> captions{QStringLiteral("IPアドレス"), QStringLiteral("機器名称"),
                                                         QStringLiteral("グループ"), QStringLiteral("状態"),
                                                         QStringLiteral("更新時間")};
    for (int i = 0; i < StatusPanelCount; ++i) {
        auto *panel = new QLabel(bar);
        panel->setObjectName(QStringLiteral("StatusBar1Panel%1").arg(i));
        nameValuePanel(panel, captions[i]);
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        if (widths[i] > 0) {
            panel->setFixedWidth(widths[i]);
            bar->addWidget(panel);
        } else {
            // The last panel takes what is left; its text never widens the window.
            panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            bar->addWidget(panel, 1);
        }
        m_statusPanels[i] = panel;
    }
    // Only the first panel is centred; the others keep the label's default alignment.
    m_statusPanels[0]->setAlignment(Qt::AlignCenter);
    setStatusBar(bar);
}

void TForm2::connectStation() {
    Station &station = m_station;
    connect(&station, &Station::monitoringChanged, this, &TForm2::showMonitoring);
    // The indicator text is paired with the monitoring state read when the signal arrives.
    connect(&station, &Station::indicatorChanged, m_topBar,
            [this](const QString &text) { m_topBar->setIndicator(text, m_station.monitoring()); });
    connect(&station, &Station::blinkVisibleChanged, m_topBar, &TopBar::setBlinkVisible);
    connect(&station, &Station::clockTextChanged, m_topBar, &TopBar::setClockText);
    connect(&station, &Station::refTimeChanged, m_topBar, &TopBar::setRefTimeText);
    connect(&station, &Station::countsChanged, m_topBar, &TopBar::setCounts);
    connect(&station, &Station::windowStateRequested, this, &TForm2::applyWindowState);
    connect(&station, &Station::errorRaised, this,
            [this](const QString &message) { MessageBox::error(this, message); });
    connect(&station, &Station::noticeRequested, this,
            [this](const QString &text) { MessageBox::information(this, text); });
    // What was told before the window was built is shown as well.
    for (const StationNotice &notice : m_notices.kept())
        m_noticePanel->addNotice(notice);
    // Connected only after the replay, so notices added from here on arrive through the signal.
    connect(&m_notices, &StationNotices::noticeAdded, m_noticePanel, &NoticePanel::addNotice);

    // Signals report only changes, so the present values are pulled once here.
    m_topBar->setClockText(station.clockText());
    m_topBar->setRefTimeText(station.refTimeText());
    m_topBar->setBlinkVisible(station.blinkVisible());
    m_iconListPanel->setTempPanelVisible(station.tempPanelVisible());
    showMonitoring(station.monitoring());
}

void TForm2::forwardPaneSignals() {
    connect(m_treePane, &TreePane::groupNewRequested, this, &TForm2::groupNewRequested);
    connect(m_iconListPanel, &IconListPanel::maintenanceWindowRequested, this,
            [this](int row, int outlet) { showMaintenanceWindow()->setAddTarget(row, outlet); });
    // A row above zero sends an empty group, and a row of zero or below sends the tree's group
    // text. The outlet is always 0, and a new entry form is opened for editing at once.
    connect(m_treePane, &TreePane::maintenanceRequested, this, [this](int row, const QString &group) {
        MaintenanceListWindow *window = showMaintenanceWindow();
        window->setAddTarget(row, 0, row > 0 ? QString() : group);
        window->edit(window->newForm());
    });
    // The returned window pointer is dropped by the connection; the window deletes itself on
    // close.
    connect(m_treePane, &TreePane::uptimeRequested, this, &TForm2::showUptimeWindow);
    connect(m_treePane, &TreePane::groupRenameRequested, this, &TForm2::groupRenameRequested);
    connect(m_treePane, &TreePane::registrationRequested, this, &TForm2::registrationRequested);
    connect(m_treePane, &TreePane::registrationEditRequested, this, &TForm2::registrationEditRequested);
    connect(m_treePane, &TreePane::deviceDetailsRequested, this, &TForm2::deviceDetailsRequested);
    connect(m_treePane, &TreePane::deviceConnectRequested, this, &TForm2::deviceConnectRequested);
    connect(m_treePane, &TreePane::detailRowChosen, this, &TForm2::detailRowChosen);
    connect(m_treePane, &TreePane::nodeClicked, this, &TForm2::treeNodeClicked);
    connect(m_treePane, &TreePane::outletWindowRequested, this, &TForm2::outletWindowRequested);
    connect(m_iconListPanel, &IconListPanel::registrationEditRequested, this, &TForm2::registrationEditRequested);
    connect(m_iconListPanel, &IconListPanel::deviceDetailsRequested, this, &TForm2::deviceDetailsRequested);
    connect(m_iconListPanel, &IconListPanel::deviceConnectRequested, this, &TForm2::deviceConnectRequested);
    connect(m_iconListPanel, &IconListPanel::detailRowChosen, this, &TForm2::detailRowChosen);
    connect(m_iconListPanel, &IconListPanel::outletWindowRequested, this, &TForm2::outletWindowRequested);
    connect(m_iconListPanel, &IconListPanel::temperatureChartRequested, this, &TForm2::temperatureChartRequested);
    connect(m_iconListPanel, &IconListPanel::historyRequested, this, &TForm2::historyRequested);
    connect(m_iconListPanel, &IconListPanel::powerBatchRequested, this, &TForm2::powerBatchRequested);
    connect(m_treePane, &TreePane::powerBatchRequested, this, &TForm2::powerBatchRequested);
}

void TForm2::setDetailGrid(QWidget *grid) {
    m_treePane->setDetailGrid(grid);
}

void TForm2::setOutletButtonsSource(const std::function<OutletButtons(int row)> &source) {
    m_treePane->setOutletButtonsSource(source);
    m_iconListPanel->setOutletButtonsSource(source);
}

// While running, only stop is enabled. While stopped, start and settings are enabled.
void TForm2::showMonitoring(bool running) {
    m_topBar->setIndicator(m_station.indicatorText(), running);
    m_topBar->stopButton()->setEnabled(running);
    m_topBar->settingsButton()->setEnabled(!running);
    setStartButtonEnabled(!running);
}

void TForm2::setStartButtonEnabled(bool enabled) {
    // Everywhere in the window "monitoring stopped" means the start button is enabled.
    m_topBar->startButton()->setEnabled(enabled);
    // The panes receive the same flag, so their menus match the start button.
    m_treePane->setMonitoringStopped(enabled);
    m_iconListPanel->setMonitoringStopped(enabled);
}

// Settings and start stay disabled until settingsDialogClosed is called. That must happen when the
// dialog closes, or they remain off while monitoring is stopped.
void TForm2::ToolButton7Click() {
    m_station.ButtonPushMode();
    m_topBar->settingsButton()->setEnabled(false);
    setStartButtonEnabled(false);
    m_iconListPanel->setTempPanelVisible(false);
    emit settingsDialogRequested();
}

void TForm2::settingsDialogClosed() {
    // If monitoring began meanwhile, the states set by showMonitoring stand.
    if (m_station.monitoring())
        return;
    m_topBar->settingsButton()->setEnabled(true);
    setStartButtonEnabled(true);
}

void TForm2::showStatusTexts(const StatusTexts &texts) {
    // texts.panels must hold one text for each of the StatusPanelCount panels, in panel order.
    for (int i = 0; i < StatusPanelCount; ++i)
        m_statusPanels[i]->setText(texts.panels[i]);
}

void TForm2::closeEvent(QCloseEvent *event) {
    if (m_exiting) {
        event->accept();
        return;
    }
    // The event is ignored first, so every early return below leaves the window open.
    event->ignore();
    // The settings are written whatever the answer; a failed write is shown (errorRaised) and
    // ends the request with the window open.
    if (!m_station.IniSave())
        return;
    // Any answer other than Yes keeps the window open.
    if (MessageBox::question(this, QStringLiteral("終了してよろしいですか？")) != MessageBox::Yes)
        return;
    event->accept();
    emit exitRequested();
}

void TForm2::changeEvent(QEvent *event) {
    // The base handler runs first, so the window state below is the new one.
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    if (isMinimized()) {
        // Without a tray the window would be unreachable once hidden: it stays minimised then.
        if (m_trayAvailable && m_trayAvailable()) {
            hide();
            emit hiddenToTray();
        }
        return;
    }
    // A minimised state is never recorded, so restoreFromTray returns to the state from before
    // minimising.
    setLastWindowState(isMaximized() ? 2 : 0);
}

void TForm2::setLastWindowState(int state) {
    // The signal fires only on a real change, not on repeated state events.
    if (state == m_lastWindowState)
        return;
    m_lastWindowState = state;
    emit lastWindowStateChanged(state);
}

void TForm2::restoreFromTray() {
    if (m_lastWindowState == 2)
        showMaximized();
    else
        showNormal();
    raise();
    activateWindow();
}

void TForm2::applyWindowState(int state) {
    // A minimise here passes through changeEvent and may hide the window into the tray. Values
    // other than 1 and 2, including 0, leave the window as it is.
    if (state == 1)
        showMinimized();
    else if (state == 2)
        showMaximized();
}

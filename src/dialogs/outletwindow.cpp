/*
 * Builds the single-outlet dialog TForm7 around an OutletPresenter it owns. listicondata hands a
 * request to the presenter and shows its view, and later viewChanged signals repaint it through
 * showView. ON, OFF and REBOOT go through powerCommand, which may first ask the presenter's
 * question. While a command runs, btnmask(0) masks those buttons and powerCommandEnded brings them
 * back with btnmask(2). Details, edit and history are emitted as signals for other windows to
 * handle. Connecting opens a URL or starts a terminal through two stored callables.
 */
#include "dialogs/outletwindow.h"

#include "dialogs/acknowledgedialog.h"
#include "widgetkit/messagebox.h"
#include "widgetkit/pictures.h"
#include "widgetkit/valuepanel.h"

#include <QDesktopServices>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaMethod>
#include <QProcess>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

// Started with "-e telnet" followed by the target's telnet arguments.
const QString TForm7::TerminalProgram = QStringLiteral("x-terminal-emulator");

namespace {

QPushButton *button(const QString &objectName, const QString &caption, QWidget *parent) {
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(objectName);
    return b;
}

} // namespace

TForm7::TForm7(Station &station, PowerEngine &power, QWidget *parent)
    : QDialog(parent), m_presenter(new OutletPresenter(station, power, this)),
      m_openUrl([](const QUrl &url) { return QDesktopServices::openUrl(url); }),
      m_startProgram([](const QString &program, const QStringList &arguments) {
          return QProcess::startDetached(program, arguments);
      }) {
    setObjectName(QStringLiteral("Form7"));
    setWindowTitle(QStringLiteral("個別情報"));

    m_olImage1 = new QLabel(this);
    m_olImage1->setObjectName(QStringLiteral("OlImage1"));
    m_olImage1->setFixedSize(80, 25);
    m_olImage1->setAccessibleName(QStringLiteral("電源状態"));
    m_bitBtn7 = button(QStringLiteral("BitBtn7"), QStringLiteral("ON"), this);
    m_bitBtn8 = button(QStringLiteral("BitBtn8"), QStringLiteral("OFF"), this);
    m_bitBtn9 = button(QStringLiteral("BitBtn9"), QStringLiteral("REBOOT"), this);
    connect(m_bitBtn7, &QPushButton::clicked, this, &TForm7::BitBtn7Click);
    connect(m_bitBtn8, &QPushButton::clicked, this, &TForm7::BitBtn8Click);
    connect(m_bitBtn9, &QPushButton::clicked, this, &TForm7::BitBtn9Click);
    auto *strip = new QHBoxLayout;
    strip->addWidget(m_olImage1);
    strip->addStretch(1);
    strip->addWidget(m_bitBtn7);
    strip->addWidget(m_bitBtn8);
    strip->addWidget(m_bitBtn9);

    auto *grid = new QGridLayout;
    // Puts the caption in column 0, then either one value panel spanning columns 1 and 2, or two
    // panels in columns 1 and 2 when second is given. first is a reference so the member pointer
    // gets set.
    auto addRow = [this, grid](int line, const QString &caption, QLabel *&first, const char *firstName,
                               QLabel **second = nullptr, const char *secondName = nullptr) {
        grid->addWidget(new QLabel(caption, this), line, 0);
        // Every value panel of a row is named after that row's caption.
        auto make = [this, &caption](const char *objectName) {
            auto *panel = new QLabel(this);
            panel->setObjectName(QString::fromLatin1(objectName));
            panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            panel->setMinimumWidth(60);
            nameValuePanel(panel, caption);
            panel->setTextInteractionFlags(Qt::TextSelectableByMouse);
            return panel;
        };
        first = make(firstName);
        if (second) {
            *second = make(secondName);
            grid->addWidget(first, line, 1);
            grid->addWidget(*second, line, 2);
        } else {
            grid->addWidget(first, line, 1, 1, 2);
        }
    };
    addRow(0, QStringLiteral("アウトレット名称"), m_panel1, "Panel1");
    addRow(1, QStringLiteral("機器名称"), m_panel2, "Panel2");
    // The only row with two panels: the registered ID and the outlet number.
    addRow(2, QStringLiteral("登録ID/アウトレットNo"), m_panel4, "Panel4", &m_panel6, "Panel6");
    addRow(3, QStringLiteral("更新日時"), m_panel0, "Panel0");
    addRow(4, QStringLiteral("IPアドレス"), m_panel7, "Panel7");
    addRow(5, QStringLiteral("状態"), m_panel3, "Panel3");
    addRow(6, QStringLiteral("確認"), m_acknowledgementPanel, "AcknowledgementPanel");
    // Word wrap is set after addRow because the panel is created inside it.
    m_acknowledgementPanel->setWordWrap(true);
    grid->setColumnMinimumWidth(1, 120);
    grid->setColumnMinimumWidth(2, 60);

    m_bitBtn4 = button(QStringLiteral("BitBtn4"), QStringLiteral("接続(&C)"), this);
    m_bitBtn1 = button(QStringLiteral("BitBtn1"), QStringLiteral("詳細(&S)"), this);
    m_bitBtn2 = button(QStringLiteral("BitBtn2"), QStringLiteral("編集(&E)"), this);
    auto *bitBtn3 = button(QStringLiteral("BitBtn3"), QStringLiteral("閉じる(&X)"), this);
    m_acknowledgeButton = button(QStringLiteral("AcknowledgeButton"), QStringLiteral("確認..."), this);
    m_withdrawButton = button(QStringLiteral("WithdrawButton"), QStringLiteral("確認取消"), this);
    auto *historyButton = button(QStringLiteral("HistoryButton"), QStringLiteral("履歴..."), this);
    connect(historyButton, &QPushButton::clicked, this, [this] {
        // History is requested only when both the row and the outlet are positive.
        if (m_presenter->row() > 0 && m_presenter->outlet() > 0)
            emit historyRequested(m_presenter->row(), m_presenter->outlet());
    });
    connect(m_acknowledgeButton, &QPushButton::clicked, this, &TForm7::acknowledgeClick);
    connect(m_withdrawButton, &QPushButton::clicked, this, [this] { m_presenter->withdrawAcknowledgement(); });
    connect(m_bitBtn4, &QPushButton::clicked, this, &TForm7::BitBtn4Click);
    connect(m_bitBtn1, &QPushButton::clicked, this, &TForm7::BitBtn1Click);
    connect(m_bitBtn2, &QPushButton::clicked, this, &TForm7::BitBtn2Click);
    connect(bitBtn3, &QPushButton::clicked, this, &TForm7::close);
    auto *acknowledgementButtons = new QHBoxLayout;
    acknowledgementButtons->addWidget(historyButton);
    acknowledgementButtons->addStretch(1);
    acknowledgementButtons->addWidget(m_acknowledgeButton);
    acknowledgementButtons->addWidget(m_withdrawButton);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_bitBtn4);
    buttons->addWidget(m_bitBtn1);
    buttons->addWidget(m_bitBtn2);
    buttons->addWidget(bitBtn3);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(strip);
    layout->addLayout(grid);
    layout->addLayout(acknowledgementButtons);
    layout->addLayout(buttons);
    // The dialog's size follows its layout's size hint and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_presenter, &OutletPresenter::closeRequested, this, &TForm7::close);
    connect(m_presenter, &OutletPresenter::viewChanged, this, [this] { showView(m_presenter->view()); });
    // The power buttons are masked while a command runs and given back when it ended.
    connect(m_presenter, &OutletPresenter::powerCommandRequested, this, [this] {
        // The dialog also closes as soon as a power command starts.
        close();
        btnmask(0);
    });
    connect(m_presenter, &OutletPresenter::powerCommandEnded, this, &TForm7::powerCommandEnded);
    // Power, details, edit and connect all start disabled until the first view sets them.
    btnmask(0);
    m_bitBtn1->setEnabled(false);
    m_bitBtn2->setEnabled(false);
    m_bitBtn4->setEnabled(false);
}

void TForm7::listicondata(const OutletRequest &request, int mode) {
    m_presenter->showRequest(request);
    showView(m_presenter->view());
    // Mode 0 shows, raises and focuses the dialog; any other mode only refreshes what is shown.
    if (mode == 0) {
        show();
        raise();
        activateWindow();
    }
}

void TForm7::showView(const OutletView &view) {
    m_bitBtn2->setEnabled(view.buttons.edit);
    m_bitBtn4->setEnabled(view.buttons.connect);
    // The detail dialog is offered once a window answers for it.
    m_bitBtn1->setEnabled(view.buttons.details && isSignalConnected(QMetaMethod::fromSignal(&TForm7::detailRequested)));
    m_bitBtn4->setIcon(
        style()->standardIcon(view.connectsByTelnet ? QStyle::SP_ComputerIcon : QStyle::SP_DriveNetIcon));
    // Power buttons come back only when PowerBtnEnabled() says so.
    btnmask(2);

    m_panel0->setText(view.updated);
    m_panel1->setText(view.outletName);
    m_panel2->setText(view.deviceName);
    m_panel7->setText(view.ipAddress);
    m_panel6->setText(view.outletNumber);
    m_panel3->setText(view.stateText);
    m_panel4->setText(view.id);
    m_acknowledgementPanel->setText(view.acknowledgement);
    m_acknowledgeButton->setEnabled(view.canAcknowledge);
    m_withdrawButton->setEnabled(view.canWithdraw);
    // With no picture, the image is hidden and its accessible description cleared, so no stale
    // state is reported.
    if (view.picture == PowerPicture::None) {
        m_olImage1->hide();
        m_olImage1->setAccessibleDescription(QString());
    } else {
        m_olImage1->setPixmap(Pictures::onOffPicture(view.picture == PowerPicture::On));
        m_olImage1->setAccessibleDescription(Pictures::onOffText(view.picture == PowerPicture::On));
        m_olImage1->show();
    }
}

void TForm7::acknowledgeClick() {
    AcknowledgeDialog::openOver(
        this, m_presenter->acknowledgementTarget(),
        [this](const AcknowledgementRequest &request) { return m_presenter->acknowledge(request); });
}

OutletButtons TForm7::buttons() const {
    OutletButtons states;
    states.details = m_bitBtn1->isEnabled();
    states.connect = m_bitBtn4->isEnabled();
    states.edit = m_bitBtn2->isEnabled();
    // close is always reported enabled, since the close button is never disabled in this code.
    states.close = true;
    return states;
}

void TForm7::btnmask(int type) {
    // Type 1 enables all three, type 2 follows PowerBtnEnabled(), and any other value, such as 0,
    // disables them.
    const bool enabled = type == 1 || (type == 2 && PowerBtnEnabled());
    for (QPushButton *b : {m_bitBtn7, m_bitBtn8, m_bitBtn9})
        b->setEnabled(enabled);
}

void TForm7::BitBtn7Click() {
    powerCommand(PowerAction::On);
}
void TForm7::BitBtn8Click() {
    powerCommand(PowerAction::Off);
}
void TForm7::BitBtn9Click() {
    powerCommand(PowerAction::Reboot);
}

void TForm7::powerCommand(PowerAction action) {
    // An empty question runs the command at once; a non-empty one runs it only after a Yes.
    if (const QString question = m_presenter->powerQuestion(action);
        !question.isEmpty() && MessageBox::question(this, question) != MessageBox::Yes)
        return;
    m_presenter->power(action);
}

void TForm7::powerCommandEnded(const QString &message) {
    // An empty message means the command ended without error; the buttons are restored either way.
    if (!message.isEmpty())
        MessageBox::error(this, message);
    btnmask(2);
}

void TForm7::BitBtn4Click() {
    // The dialog hides before the connection is opened.
    hide();
    connectTo(m_presenter->row());
}

void TForm7::connectTo(int row) {
    const ConnectTarget target = m_presenter->connectTarget(row);
    // An empty host does nothing; a non-empty refusal is shown as a warning and nothing is
    // started.
    if (target.host.isEmpty())
        return;
    if (const QString refusal = target.refusal(); !refusal.isEmpty()) {
        MessageBox::warning(this, refusal);
        return;
    }
    // Telnet targets open a terminal running telnet with the target's arguments; anything else is
    // opened as a URL from the target's address.
    if (target.isTelnet())
        m_startProgram(TerminalProgram,
                       QStringList{QStringLiteral("-e"), QStringLiteral("telnet")} + target.telnetArguments());
    else
        m_openUrl(QUrl(target.address()));
}

void TForm7::BitBtn1Click() {
    hide();
    // The dialog hides, and the row that selectShownRow returns goes out with the signal; the edit
    // button below does the same.
    emit detailRequested(m_presenter->selectShownRow());
}

void TForm7::BitBtn2Click() {
    hide();
    emit editRequested(m_presenter->selectShownRow());
}

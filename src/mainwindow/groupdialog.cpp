/*
 * Builds the Form3 window: a fixed-size panel holding a name edit, a read-only memo and two
 * buttons. NewMode and EditMode ask the presenter for the name to offer, set the title and OK
 * caption, and show the dialog without blocking. OK hands the typed text to the presenter, which
 * either refuses it or lets the dialog accept. The presenter's closeRequested also rejects the
 * dialog, and any hide re-enables the main window.
 */
#include "mainwindow/groupdialog.h"

#include "widgetkit/bytelengthvalidator.h"
#include "widgetkit/messagebox.h"
#include "widgetkit/windowfonts.h"
#include "widgetkit/windowplacement.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TForm3::TForm3(Station &station, QWidget *mainWindow)
    : QDialog(nullptr), m_presenter(station), m_mainWindow(mainWindow) {
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("グループ登録"));
    setFont(WindowFonts::proportional());

    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFixedSize(ClientSize);

    auto *label = new QLabel(QStringLiteral("グループ名(&G)"), panel);
    label->setObjectName(QStringLiteral("Label1"));
    m_edit1 = new QLineEdit(panel);
    m_edit1->setObjectName(QStringLiteral("Edit1"));
    m_edit1->setFixedSize(177, 20);
    m_edit1->setValidator(new ByteLengthValidator(NameMaxBytes, m_edit1));
    label->setBuddy(m_edit1);

    auto *sunken = new QFrame(panel);
    sunken->setObjectName(QStringLiteral("Panel2"));
    sunken->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    sunken->setFixedHeight(20);

    auto *memo = new QPlainTextEdit(panel);
    memo->setObjectName(QStringLiteral("Memo1"));
    memo->setReadOnly(true);
    memo->setFocusPolicy(Qt::NoFocus);
    QPalette dialogColour = memo->palette();
    // The memo's base takes the dialog's window colour, so the read-only text reads as part of the
    // panel.
    dialogColour.setColor(QPalette::Base, palette().color(QPalette::Window));
    memo->setPalette(dialogColour);

    m_bitBtn1 = new QPushButton(panel);
    m_bitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    // As the default button, OK is pressed by Enter in the name edit.
    m_bitBtn1->setDefault(true);
    auto *bitBtn2 = new QPushButton(QStringLiteral("キャンセル"), panel);
    bitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    connect(m_bitBtn1, &QPushButton::clicked, this, &TForm3::BitBtn1Click);
    connect(bitBtn2, &QPushButton::clicked, this, &TForm3::reject);

    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(label);
    nameRow->addWidget(m_edit1);
    nameRow->addWidget(sunken, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_bitBtn1);
    buttons->addWidget(bitBtn2);
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->addLayout(nameRow);
    panelLayout->addWidget(memo, 1);
    panelLayout->addLayout(buttons);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);
    // SetFixedSize sizes the dialog to the fixed panel and keeps it from being resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The presenter can close the dialog itself; reject hides it, and hideEvent then re-enables
    // the main window.
    connect(&m_presenter, &GroupDialogPresenter::closeRequested, this, &TForm3::reject);
}

bool TForm3::NewMode() {
    const GroupDialogPresenter::NewGroupOffer offer = m_presenter.beginNew();
    // The dialog is not shown yet, so the refusal is parented to the main window.
    if (!offer.refusal.isEmpty()) {
        MessageBox::warning(m_mainWindow, offer.refusal);
        return false;
    }
    setWindowTitle(QStringLiteral("グループ新規登録"));
    m_bitBtn1->setText(QStringLiteral("登録"));
    m_edit1->setText(offer.name);
    // The dialog has no parent, so disabling the main window after showing it leaves the dialog
    // usable.
    showDialog();
    if (m_mainWindow)
        m_mainWindow->setEnabled(false);
    return true;
}

void TForm3::EditMode(const QString &groupText) {
    const QString offered = m_presenter.beginRename(groupText);
    setWindowTitle(QStringLiteral("グループ名変更"));
    m_bitBtn1->setText(QStringLiteral("変更"));
    m_edit1->setText(offered);
    showDialog();
}

void TForm3::BitBtn1Click() {
    const QString refusal = m_presenter.apply(m_edit1->text());
    if (!refusal.isEmpty()) {
        // The warning is parented to the dialog, which stays open with the typed text kept.
        MessageBox::warning(this, refusal);
        return;
    }
    // accept hides the dialog, which re-enables the main window through hideEvent.
    accept();
}

void TForm3::hideEvent(QHideEvent *event) {
    // Runs on every hide, whether by accept, reject or close and in either mode; in rename mode
    // the main window was never disabled, so this has no effect there.
    if (m_mainWindow)
        m_mainWindow->setEnabled(true);
    QDialog::hideEvent(event);
}

void TForm3::showDialog() {
    // Centred on the screen, as the dialog has always opened.
    adjustSize();
    // The dialog opens on the main window's screen when there is one, and otherwise on its own.
    centreOnScreen(*this, m_mainWindow ? m_mainWindow->screen() : screen());
    show();
    activateWindow();
    m_edit1->setFocus();
    // Selecting the whole name lets typing replace the offered name at once.
    m_edit1->selectAll();
}

/*
 * Builds the settings dialog "基本設定" from six tabs, five of them pages backed by a
 * SettingsDialogPresenter. EditShow() refills every page from the presenter's current values and
 * shows the dialog. "登録" first refuses any text Shift-JIS cannot hold, then collects the pages
 * into two Settings and hands both to the presenter to store. Mail tests go through the presenter
 * and back to showTestMailResult, and alert tests go from the alert page to the presenter and back
 * to the alert page. The folder chooser is driven from the common page and closed with the dialog.
 */
#include "shell/settingsdialog.h"

#include "data/sjiscodec.h"
#include "presenters/settingsdialogpresenter.h"
#include "shell/folderdialog.h"
#include "shell/settingscommonpage.h"
#include "shell/settingsmailpage.h"
#include "shell/settingsalertpage.h"
#include "shell/settingsnotifypage.h"
#include "shell/settingspagehelpers.h"
#include "shell/settingssoundpage.h"
#include "shell/splashwindow.h"
#include "widgetkit/messagebox.h"
#include "widgetkit/pictures.h"
#include "widgetkit/registerbuttons.h"
#include "widgetkit/windowfonts.h"
#include "widgetkit/windowplacement.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

using SettingsPages::named;

// The dialog has no parent and is a top-level window; the presenter is its child and is destroyed
// with it.
TForm8::TForm8(Station &station, TForm9 &folderChooser)
    : QDialog(nullptr), m_presenter(new SettingsDialogPresenter(station, this)), m_form9(folderChooser) {
    setObjectName(QStringLiteral("Form8"));
    setWindowTitle(QStringLiteral("基本設定"));
    setFont(WindowFonts::proportional());

    // The pages are created without a parent; addTab below makes the tab widget their owner.
    m_commonPage = new SettingsCommonPage;
    m_soundPage = new SettingsSoundPage(m_presenter->soundPlayer());
    m_mailPage = new SettingsMailPage;
    m_notifyPage = new SettingsNotifyPage;
    m_alertPage = new SettingsAlertPage;
    m_pageControl = named(new QTabWidget(this), "PageControl1", windowTitle());
    m_pageControl->addTab(m_commonPage, QStringLiteral("共通"));
    m_pageControl->addTab(m_soundPage, QStringLiteral("通知音"));
    m_pageControl->addTab(m_mailPage, QStringLiteral("E-MAIL通知"));
    m_pageControl->addTab(m_notifyPage, QStringLiteral("通知"));
    m_pageControl->addTab(m_alertPage, QStringLiteral("外部通知"));
    m_pageControl->addTab(buildInfoPage(), QStringLiteral("情報"));
    // Each page's accessible name is its tab caption.
    for (int i = 0; i < m_pageControl->count(); ++i)
        m_pageControl->widget(i)->setAccessibleName(m_pageControl->tabText(i));
    m_pageControl->setCurrentIndex(0);

    const RegisterButtons buttons = makeRegisterButtons(*this);
    buttons.registerButton->setAutoDefault(false);
    buttons.cancelButton->setAutoDefault(false);
    connect(buttons.registerButton, &QPushButton::clicked, this, &TForm8::BitBtn1Click);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(m_pageControl, 1);
    layout->addLayout(buttons.row);
    setFixedSize(ClientSize);
    centreOnScreen(*this, screen());

    connect(m_commonPage, &SettingsCommonPage::BitBtn3Click, &m_form9, &TForm9::showChooser);
    // The chosen folder goes straight into the common page's log folder edit, with no check here.
    connect(&m_form9, &TForm9::folderChosen, m_commonPage->logFolderEdit(), &QLineEdit::setText);
    connect(m_mailPage, &SettingsMailPage::BitBtn10Click, this, &TForm8::BitBtn10Click);
    connect(m_presenter, &SettingsDialogPresenter::testMailReported, this, &TForm8::showTestMailResult);
    connect(m_alertPage, &SettingsAlertPage::testRequested, m_presenter, &SettingsDialogPresenter::sendTestAlert);
    connect(m_presenter, &SettingsDialogPresenter::testAlertReported, m_alertPage, &SettingsAlertPage::showTestResult);
    // The station's reset closes both; the folder chooser does not outlive its dialog.
    connect(m_presenter, &SettingsDialogPresenter::closeRequested, this, &TForm8::reject);
    connect(m_presenter, &SettingsDialogPresenter::closeRequested, &m_form9, &TForm9::reject);
    // finished follows both accept and reject, so the chooser closes however the dialog ends.
    connect(this, &QDialog::finished, &m_form9, &TForm9::reject);
}

QWidget *TForm8::buildInfoPage() {
    auto *page = new QWidget;
    auto *image1 = named(new QLabel(page), "Image1", QStringLiteral("ＺＯＴ－ＯＷＬ V3"));
    image1->setPixmap(Pictures::productPicture());
    image1->setFixedSize(320, 80);
    // Left empty here; EditShow writes the version each time the dialog is shown.
    m_label5 = named(new QLabel(page), "Label5", QString());
    m_label5->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto *infoBox = new QGroupBox(QStringLiteral("基本情報"), page);
    infoBox->setAccessibleName(infoBox->title());
    auto *addressLabel =
        named(new QLabel(QStringLiteral("PC IPアドレス"), infoBox), "Label1", QStringLiteral("PC IPアドレス"));
    m_label2 = named(new QLabel(infoBox), "Label2", addressLabel->text());
    m_label2->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *boxLayout = new QHBoxLayout(infoBox);
    boxLayout->addWidget(addressLabel);
    boxLayout->addWidget(m_label2, 1);

    auto *layout = new QVBoxLayout(page);
    layout->addWidget(image1, 0, Qt::AlignHCenter);
    layout->addWidget(m_label5);
    layout->addWidget(infoBox);
    layout->addStretch(1);
    return page;
}

// Every showing reloads all pages from the presenter, so edits not registered earlier are dropped
// and the alert test results are cleared.
void TForm8::EditShow() {
    const QString version = QStringLiteral("Version ") + TForm1::versionText();
    m_label5->setText(version);
    m_label5->setAccessibleName(version);
    const Settings settings = m_presenter->values();
    m_commonPage->fill(settings, m_presenter->temperatureDeviceItems());
    m_soundPage->fill(settings);
    m_mailPage->fill(settings, m_presenter->mailCount());
    m_notifyPage->fill(settings);
    m_alertPage->fill(settings);
    m_label2->setText(m_presenter->localAddress());
    show();
    raise();
    activateWindow();
}

QLineEdit *TForm8::unstorableText() const {
    // findChildren searches all descendants, so the line edits of every tab, including the
    // editable combo's, are checked.
    const QList<QLineEdit *> edits = findChildren<QLineEdit *>();
    for (QLineEdit *edit : edits) {
        // The spin box's own editor holds digits only.
        if (!edit->accessibleName().isEmpty() && !sjis::canEncode(edit->text()))
            return edit;
    }
    return nullptr;
}

void TForm8::BitBtn1Click() {
    // The settings file is Shift-JIS: a text it cannot hold is refused before anything changes.
    if (QLineEdit *edit = unstorableText()) {
        MessageBox::warning(this, edit->accessibleName() + QStringLiteral(" に使用できない文字が含まれています。"));
        // Switches to the tab that holds the offending edit, so the focus set below lands where
        // the user can see it.
        for (int i = 0; i < m_pageControl->count(); ++i) {
            if (m_pageControl->widget(i)->isAncestorOf(edit))
                m_pageControl->setCurrentIndex(i);
        }
        edit->setFocus();
        return;
    }

    // Current values with only the common page applied; the second copy below adds the other four
    // pages on top of it.
    Settings withCommonPage = m_presenter->values();
    m_commonPage->takeOver(withCommonPage);
    // The file gets the sound and mail values of this "登録" as well, so they are not lost when
    // the program later ends without writing the settings again.
    Settings withEveryPage = withCommonPage;
    m_soundPage->takeOver(withEveryPage);
    m_mailPage->takeOver(withEveryPage);
    m_notifyPage->takeOver(withEveryPage);
    m_alertPage->takeOver(withEveryPage);
    QString error;
    // On failure the presenter's error is shown and the dialog stays open with the user's input
    // intact.
    if (!m_presenter->store(withCommonPage, withEveryPage, &error)) {
        MessageBox::error(this, error);
        return;
    }
    accept();
}

void TForm8::BitBtn10Click() {
    // The flag lets showTestMailResult ignore reports that arrive when no test from this dialog is
    // outstanding.
    m_testMailPending = true;
    m_mailPage->setTestMailPending(true);
    m_presenter->sendTestMail();
}

void TForm8::showTestMailResult(bool ok, const QString &text) {
    // Only the first report after a click is shown; the flag is cleared before the message box
    // opens.
    if (!m_testMailPending)
        return;
    m_testMailPending = false;
    m_mailPage->setTestMailPending(false);
    if (ok)
        MessageBox::information(this, text);
    else
        MessageBox::error(this, text);
}

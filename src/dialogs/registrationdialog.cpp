/*
 * Registers or edits one device. Group and MAC fields sit above five tabs whose values move as a
 * DeviceConfig between the widgets and a RegistrationDialogPresenter. showConfig writes a config
 * into the controls and config reads them back. EditDataGet loads through the presenter, seeded
 * with the current form, and BitBtn1Click stores the form and hides the dialog when the store
 * succeeds. Row 0 stands for a new device and a positive row for an edit. newRegistration disables
 * the main window, and hideEvent enables it again however the dialog goes away.
 */
#include "dialogs/registrationdialog.h"

#include "dialogs/registrationwidgets.h"
#include "widgetkit/messagebox.h"
#include "widgetkit/registerbuttons.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

using Form5Widgets::panel;

TForm5::TForm5(Station &station, QWidget *mainWindow)
    : QDialog(nullptr), m_presenter(new RegistrationDialogPresenter(station, this)), m_mainWindow(mainWindow) {
    setObjectName(QStringLiteral("Form5"));
    setWindowTitle(QStringLiteral("機器情報　登録／編集"));

    auto *top = new QGridLayout;
    auto *groupLabel = new QLabel(QStringLiteral("登録するグループ"), this);
    m_comboBoxEx1 = new QComboBox(this);
    m_comboBoxEx1->setObjectName(QStringLiteral("ComboBoxEx1"));
    m_comboBoxEx1->setEditable(true);
    m_comboBoxEx1->setAccessibleName(groupLabel->text());
    m_comboBoxEx1->lineEdit()->setAccessibleName(groupLabel->text());
    m_comboBoxEx1->setMinimumWidth(200);
    m_panel44 = panel(QStringLiteral("Panel44"), groupLabel->text(), this);
    auto *macLabel = new QLabel(QStringLiteral("MACアドレス"), this);
    m_panel18 = panel(QStringLiteral("Panel18"), macLabel->text(), this);
    top->addWidget(groupLabel, 0, 0);
    top->addWidget(m_comboBoxEx1, 0, 1);
    top->addWidget(m_panel44, 0, 2);
    top->addWidget(macLabel, 1, 0);
    top->addWidget(m_panel18, 1, 1);
    // The empty column 3 takes the spare width so the label and field columns keep their natural
    // sizes.
    top->setColumnStretch(3, 1);

    m_pageControl = new QTabWidget(this);
    m_pageControl->setObjectName(QStringLiteral("PageControl1"));
    m_pageControl->addTab(buildNamesTab(), QStringLiteral("名称登録"));
    m_pageControl->addTab(buildConnectTab(), QStringLiteral("接続"));
    m_pageControl->addTab(buildLogTab(), QStringLiteral("ログ保存"));
    m_pageControl->addTab(buildNotifyTab(), QStringLiteral("通知機能"));
    m_pageControl->addTab(buildInfoTab(), QStringLiteral("情報"));

    const RegisterButtons buttons = makeRegisterButtons(*this);
    buttons.registerButton->setDefault(true);
    connect(buttons.registerButton, &QPushButton::clicked, this, &TForm5::BitBtn1Click);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_pageControl, 1);
    layout->addLayout(buttons.row);
    // A fixed-size constraint holds the dialog at its layout's size hint, so it resizes itself as
    // CheckFlg shows or hides outlet rows.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_presenter, &RegistrationDialogPresenter::closeRequested, this, &TForm5::reject);
    // A default config as row 0 gives every control defined contents before the first new or edit
    // call.
    showConfig(DeviceConfig{}, 0);
}

void TForm5::newRegistration(const QString &mac, const QStringList &groups, const QString &groupText) {
    m_pageControl->setCurrentIndex(0);
    m_panel18->setText(mac);
    // The group list is rebuilt for each new registration. Because the combo is editable,
    // groupText may be a name that is not in the list.
    m_comboBoxEx1->clear();
    m_comboBoxEx1->addItems(groups);
    m_comboBoxEx1->setCurrentText(groupText);
    // Only a new registration disables the main window, but hideEvent re-enables it after either
    // kind of call.
    if (m_mainWindow)
        m_mainWindow->setEnabled(false);
    m_presenter->setEditRow(0);
    EditDataGet(0);
    show();
    raise();
    activateWindow();
}

void TForm5::editRegistration(int row) {
    m_presenter->setEditRow(row);
    m_pageControl->setCurrentIndex(0);
    EditDataGet(row);
    show();
    raise();
    activateWindow();
}

void TForm5::EditDataGet(int row) {
    // load gets the row, the shown MAC and the form's current config, and showConfig writes its
    // result back. For a new device this is how the defaults reach the controls.
    showConfig(m_presenter->load(row, m_panel18->text(), config()), row);
}

void TForm5::showConfig(const DeviceConfig &config, int row) {
    // A new device picks its group in the editable combo. An edit shows the group read-only in
    // Panel44 and still sets the hidden combo, because config reads the group from the combo.
    const bool editing = row > 0;
    m_comboBoxEx1->setVisible(!editing);
    m_panel44->setVisible(editing);
    if (editing) {
        m_comboBoxEx1->setCurrentText(config.groupText);
        m_panel44->setText(config.groupText);
        m_panel18->setText(config.macAddress);
    }
    m_outletCount = config.outletCount;
    m_tempActions = config.tempActions;
    m_edit9->setText(config.deviceName);
    m_memoEdit->setText(config.memo);
    setDeviceInfo(config.deviceInfo);

    {
        // The port follows the method only when the user changes the method.
        const QSignalBlocker blocker(m_comboBox9);
        m_comboBox9->setCurrentText(config.connectMethod);
    }
    m_edit10->setText(config.connectIp);
    m_edit11->setText(config.connectPort);
    m_checkBox26->setChecked(config.connectToReceivedIp);
    m_maskEdit1->setText(config.telnetPassword);
    m_edit12->setText(config.telnetPort);
    (config.directPowerControl ? m_radioButton1 : m_radioButton2)->setChecked(true);
    // Called directly so the query button matches the password just loaded.
    MaskEdit1Change();

    // The order must match the indexes config reads: caution, alarm, recovery and time-out, with
    // the add-addresses box last for mail only.
    const std::array<bool, 5> mail{config.mailOnCaution, config.mailOnAlarm, config.mailOnRecovery,
                                   config.mailOnTimeOut, config.mailAddAddresses};
    const std::array<bool, 4> sound{config.soundOnCaution, config.soundOnAlarm, config.soundOnRecovery,
                                    config.soundOnTimeOut};
    for (size_t i = 0; i < mail.size(); ++i)
        m_mailBoxes[i]->setChecked(mail[i]);
    for (size_t i = 0; i < sound.size(); ++i)
        m_soundBoxes[i]->setChecked(sound[i]);

    // Common steps: kind lists by temperature action, rows, flags, names, log-file names.
    CheckFlg(config.outletCount);
    const std::array<QString, Outlets> logFiles = m_presenter->logFileNames(row);
    for (int k = 1; k <= Outlets; ++k) {
        const size_t i = size_t(k - 1);
        QComboBox *kind = m_kindBoxes[i];
        kind->clear();
        // Each outlet's kind list is rebuilt from the choices the config gives for that outlet
        // number, then the stored kind is picked by its text.
        kind->addItems(config.kindChoices(k));
        kind->setCurrentText(DeviceConfig::kindText(config.iconKinds[i]));
        m_iconBoxes[i]->setChecked(config.iconFlags[i]);
        m_logBoxes[i]->setChecked(config.logFlags[i]);
        m_names[i]->setText(config.outletNames[i]);
        m_logPanels[i]->setText(logFiles[i]);
    }
    m_panel20->setText(QString::number(config.outletCount));
    m_panel33->setText(config.receivedIp);
}

// With a count of 3, rows 1 to 3 are shown with their icon boxes checked, and every later row is
// hidden with its box cleared.
void TForm5::CheckFlg(int count) {
    for (int k = 1; k <= Outlets; ++k) {
        const bool shown = k <= count;
        for (QWidget *widget : m_rowWidgets[size_t(k - 1)])
            widget->setVisible(shown);
        m_iconBoxes[size_t(k - 1)]->setChecked(shown);
    }
}

DeviceConfig TForm5::config() const {
    DeviceConfig config;
    config.macAddress = m_panel18->text();
    config.groupText = m_comboBoxEx1->currentText();
    config.deviceName = m_edit9->text();
    config.memo = m_memoEdit->text();
    // The device info, outlet count and temperature actions come from the members showConfig
    // stored, not from the widgets. They pass through unchanged unless the device info is refilled
    // or cleared.
    config.deviceInfo = m_deviceInfo;
    for (size_t i = 0; i < size_t(Outlets); ++i) {
        config.outletNames[i] = m_names[i]->text();
        config.iconFlags[i] = m_iconBoxes[i]->isChecked();
        config.iconKinds[i] = DeviceConfig::kindFromText(m_kindBoxes[i]->currentText());
        config.logFlags[i] = m_logBoxes[i]->isChecked();
    }
    config.connectMethod = m_comboBox9->currentText();
    config.connectIp = m_edit10->text();
    config.connectPort = m_edit11->text();
    config.telnetPassword = m_maskEdit1->text();
    config.telnetPort = m_edit12->text();
    config.connectToReceivedIp = m_checkBox26->isChecked();
    config.directPowerControl = m_radioButton1->isChecked();
    config.mailOnCaution = m_mailBoxes[0]->isChecked();
    config.mailOnAlarm = m_mailBoxes[1]->isChecked();
    config.mailOnRecovery = m_mailBoxes[2]->isChecked();
    config.mailOnTimeOut = m_mailBoxes[3]->isChecked();
    config.mailAddAddresses = m_mailBoxes[4]->isChecked();
    config.soundOnCaution = m_soundBoxes[0]->isChecked();
    config.soundOnAlarm = m_soundBoxes[1]->isChecked();
    config.soundOnRecovery = m_soundBoxes[2]->isChecked();
    config.soundOnTimeOut = m_soundBoxes[3]->isChecked();
    config.outletCount = m_outletCount;
    config.receivedIp = m_panel33->text();
    config.tempActions = m_tempActions;
    return config;
}

void TForm5::fillFromDevice(const QString &deviceName, const QString &deviceInfo, const QStringList &outletNames) {
    m_edit9->setText(deviceName);
    setDeviceInfo(deviceInfo);
    // Names are written only up to the stored outlet count (at most Outlets) and the names given;
    // 8 outlets with 5 names fill rows 1 to 5 and leave the rest as they were.
    const int count = qMin(m_outletCount, int(Outlets));
    for (int k = 1; k <= count && k <= outletNames.size(); ++k)
        m_names[size_t(k - 1)]->setText(outletNames[k - 1]);
}

void TForm5::BitBtn1Click() {
    const DeviceRegistration::Outcome outcome = m_presenter->store(config());
    // A row of 0 in the outcome means the store failed; the dialog stays open with the presenter's
    // error shown.
    if (outcome.row == 0) {
        MessageBox::warning(this, outcome.error);
        return;
    }
    // Hiding keeps the dialog object for the next call, and hideEvent re-enables the main window.
    hide();
}

// setDeviceInfo with an empty text also disables this clear button.
void TForm5::BitBtn4Click() { setDeviceInfo(QString()); }

void TForm5::setDeviceInfo(const QString &text) {
    m_deviceInfo = text;
    m_label1->setText(text);
    m_bitBtn4->setEnabled(!text.isEmpty());
}

void TForm5::ComboBox9Change() { m_edit11->setText(DeviceConfig::portForMethod(m_comboBox9->currentText())); }

void TForm5::MaskEdit1Change() { m_bitBtn3->setEnabled(!m_maskEdit1->text().isEmpty()); }

// The query goes to the received IP shown in Panel33, not to the connect IP entered in Edit10.
QString TForm5::queryHost() const { return m_panel33->text(); }

QString TForm5::queryPortText() const { return m_edit12->text(); }

QString TForm5::queryPassword() const { return m_maskEdit1->text(); }

void TForm5::setQueryEnabled(bool enabled) { m_bitBtn3->setEnabled(enabled); }

void TForm5::hideEvent(QHideEvent *event) {
    // FormClose: however the dialog closes, the main window comes back.
    if (m_mainWindow)
        m_mainWindow->setEnabled(true);
    // The main window is enabled first, then QDialog's own hide handling runs.
    QDialog::hideEvent(event);
}

/*
 * Builds the device registration and edit dialog: a group and MAC header, five tabs, and 登録 and
 * キャンセル buttons. showConfig pushes a DeviceConfig into the widgets and config() reads one back.
 * Outlet count, temperature actions and device information travel in members rather than widgets.
 * newRegistration and editRegistration load a configuration through EditDataGet and show the
 * dialog. BitBtn1Click hands config() to DeviceRegistration and hides the dialog only on success.
 * The query accessors and setQueryEnabled serve the telnet query that reacts to queryRequested.
 */
#include "dialogs/form5.h"

#include "data/devicetables.h"
#include "dialogs/bytelengthvalidator.h"
#include "dialogs/messagebox.h"
#include "models/deviceconfigcheck.h"
#include "platform/clock.h"
#include "reception/deviceregistration.h"
#include "reception/station.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Joins a base name and a number, so "Edit" and 3 give "Edit3".
QString name(const char *base, int number) { return QString::fromLatin1(base) + QString::number(number); }

QLabel *panel(const QString &objectName, const QString &accessibleName, QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setMinimumWidth(120);
    label->setAccessibleName(accessibleName);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QLineEdit *lineEdit(const QString &objectName, const QString &accessibleName, QWidget *parent) {
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    edit->setAccessibleName(accessibleName);
    return edit;
}

QCheckBox *checkBox(int number, const QString &caption, QWidget *parent) {
    auto *box = new QCheckBox(caption, parent);
    // The check boxes are numbered across tabs: 1 to 8 for icon display, 9 to 16 for logging, 17
    // to 20 for mail, 21 to 24 for sound, 25 for address attachment and 26 for using the received
    // IP.
    box->setObjectName(name("CheckBox", number));
    return box;
}

QLabel *numberLabel(int outlet, QWidget *parent) {
    auto *label = new QLabel(QString::number(outlet), parent);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// The log-file panels are Panel34 for outlet 1 and Panel36..Panel42 for outlets 2..8.
QString logPanelName(int outlet) { return name("Panel", outlet == 1 ? 34 : 34 + outlet); }

} // namespace

// The dialog has no parent, so it is a top-level window. The main window is kept only so it can be
// disabled while a new registration is open and re-enabled in hideEvent.
TForm5::TForm5(Station &station, QWidget *mainWindow) : QDialog(nullptr), m_station(station), m_mainWindow(mainWindow) {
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
    top->setColumnStretch(3, 1);

    m_pageControl = new QTabWidget(this);
    m_pageControl->setObjectName(QStringLiteral("PageControl1"));
    m_pageControl->addTab(buildNamesTab(), QStringLiteral("名称登録"));
    m_pageControl->addTab(buildConnectTab(), QStringLiteral("接続"));
    m_pageControl->addTab(buildLogTab(), QStringLiteral("ログ保存"));
    m_pageControl->addTab(buildNotifyTab(), QStringLiteral("通知機能"));
    m_pageControl->addTab(buildInfoTab(), QStringLiteral("情報"));

    auto *bitBtn1 = new QPushButton(QStringLiteral("登録"), this);
    bitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    bitBtn1->setDefault(true);
    auto *bitBtn2 = new QPushButton(QStringLiteral("キャンセル"), this);
    bitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    connect(bitBtn1, &QPushButton::clicked, this, &TForm5::BitBtn1Click);
    connect(bitBtn2, &QPushButton::clicked, this, &TForm5::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bitBtn1);
    buttons->addWidget(bitBtn2);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_pageControl, 1);
    layout->addLayout(buttons);
    // A fixed size constraint makes the dialog shrink and grow with its layout when outlet rows
    // are hidden or shown.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The station's reset command closes the open dialogs.
    connect(&m_station, &Station::dialogsCloseRequested, this, &TForm5::reject);
    // The constructor ends by loading an empty configuration as a new registration (row 0), so
    // every widget starts in a defined state.
    showConfig(DeviceConfig{}, 0);
}

QWidget *TForm5::buildNamesTab() {
    auto *tab = new QWidget(this);
    tab->setObjectName(QStringLiteral("TabSheet1"));
    auto *grid = new QGridLayout(tab);

    auto *nameLabel = new QLabel(QStringLiteral("機器名称"), tab);
    m_edit9 = lineEdit(QStringLiteral("Edit9"), nameLabel->text(), tab);
    auto *memoLabel = new QLabel(QStringLiteral("メモ"), tab);
    m_memoEdit = lineEdit(QStringLiteral("MemoEdit"), memoLabel->text(), tab);
    for (QLineEdit *edit : {m_edit9, m_memoEdit})
        edit->setValidator(new ByteLengthValidator(DeviceConfigCheck::TextMaxBytes, edit));
    grid->addWidget(nameLabel, 0, 0);
    grid->addWidget(m_edit9, 0, 1, 1, 2);
    grid->addWidget(memoLabel, 1, 0);
    grid->addWidget(m_memoEdit, 1, 1, 1, 2);

    grid->addWidget(new QLabel(QStringLiteral("アウトレット名称"), tab), 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("アイコン表示"), tab), 2, 2, 1, 2);
    for (int k = 1; k <= Outlets; ++k) {
        const size_t i = size_t(k - 1);
        auto *number = numberLabel(k, tab);
        QLineEdit *edit = lineEdit(name("Edit", k), QStringLiteral("アウトレット名称") + QString::number(k), tab);
        edit->setValidator(new ByteLengthValidator(DeviceConfigCheck::TextMaxBytes, edit));
        QCheckBox *show = checkBox(k, QStringLiteral("表示する"), tab);
        auto *kind = new QComboBox(tab);
        kind->setObjectName(name("ComboBox", k));
        kind->setEditable(true);
        kind->setAccessibleName(QStringLiteral("アイコン表示") + QString::number(k));
        kind->lineEdit()->setAccessibleName(kind->accessibleName());
        grid->addWidget(number, k + 2, 0);
        grid->addWidget(edit, k + 2, 1);
        grid->addWidget(show, k + 2, 2);
        grid->addWidget(kind, k + 2, 3);
        m_names[i] = edit;
        m_iconBoxes[i] = show;
        m_kindBoxes[i] = kind;
        // m_rowWidgets collects each outlet's widgets from this tab and the log tab, so CheckFlg
        // can hide a whole outlet on both tabs at once.
        m_rowWidgets[i] << number << edit << show << kind;
    }

    auto *infoLabel = new QLabel(QStringLiteral("機器情報"), tab);
    m_label1 = panel(QStringLiteral("Label1"), infoLabel->text(), tab);
    m_label1->setWordWrap(true);
    m_bitBtn4 = new QPushButton(QStringLiteral("CLS"), tab);
    m_bitBtn4->setObjectName(QStringLiteral("BitBtn4"));
    connect(m_bitBtn4, &QPushButton::clicked, this, &TForm5::BitBtn4Click);
    grid->addWidget(infoLabel, Outlets + 3, 0);
    grid->addWidget(m_label1, Outlets + 3, 1, 1, 2);
    grid->addWidget(m_bitBtn4, Outlets + 3, 3);
    // Rows of outlets the device lacks are hidden; what they leave goes below the last row.
    grid->setRowStretch(Outlets + 4, 1);
    return tab;
}

QWidget *TForm5::buildConnectTab() {
    auto *tab = new QWidget(this);
    tab->setObjectName(QStringLiteral("TabSheet2"));

    auto *method = new QGroupBox(QStringLiteral("接続方法"), tab);
    m_comboBox9 = new QComboBox(method);
    m_comboBox9->setObjectName(QStringLiteral("ComboBox9"));
    m_comboBox9->setEditable(true);
    m_comboBox9->addItems({QStringLiteral("http"), QStringLiteral("telnet"), QStringLiteral("なし")});
    m_comboBox9->setAccessibleName(method->title());
    m_comboBox9->lineEdit()->setAccessibleName(method->title());
    // Choosing a method by hand overwrites the port with that method's port.
    connect(m_comboBox9, &QComboBox::currentTextChanged, this, &TForm5::ComboBox9Change);
    auto *ipLabel = new QLabel(QStringLiteral("IPアドレス"), method);
    m_edit10 = lineEdit(QStringLiteral("Edit10"), ipLabel->text(), method);
    m_checkBox26 = checkBox(26, QStringLiteral("受信したIPアドレスに対して接続を行う"), method);
    auto *portLabel = new QLabel(QStringLiteral("PORT"), method);
    m_edit11 = lineEdit(QStringLiteral("Edit11"), portLabel->text(), method);
    auto *methodGrid = new QGridLayout(method);
    methodGrid->addWidget(m_comboBox9, 0, 0, 1, 2);
    methodGrid->addWidget(ipLabel, 1, 0);
    methodGrid->addWidget(m_edit10, 1, 1);
    methodGrid->addWidget(m_checkBox26, 2, 0, 1, 2);
    methodGrid->addWidget(portLabel, 3, 0);
    methodGrid->addWidget(m_edit11, 3, 1);

    auto *telnet = new QGroupBox(QStringLiteral("機器からの情報受信 電源制御(TELNET接続)"), tab);
    auto *passwordLabel = new QLabel(QStringLiteral("パスワード"), telnet);
    m_maskEdit1 = lineEdit(QStringLiteral("MaskEdit1"), passwordLabel->text(), telnet);
    m_maskEdit1->setEchoMode(QLineEdit::Password);
    connect(m_maskEdit1, &QLineEdit::textChanged, this, &TForm5::MaskEdit1Change);
    auto *telnetPortLabel = new QLabel(QStringLiteral("PORT"), telnet);
    m_edit12 = lineEdit(QStringLiteral("Edit12"), telnetPortLabel->text(), telnet);
    auto *direct = new QGroupBox(QStringLiteral("ダイレクト電源制御"), telnet);
    m_radioButton1 = new QRadioButton(QStringLiteral("有効"), direct);
    m_radioButton1->setObjectName(QStringLiteral("RadioButton1"));
    m_radioButton2 = new QRadioButton(QStringLiteral("無効"), direct);
    m_radioButton2->setObjectName(QStringLiteral("RadioButton2"));
    auto *directRow = new QHBoxLayout(direct);
    directRow->addWidget(m_radioButton1);
    directRow->addWidget(m_radioButton2);
    m_bitBtn3 = new QPushButton(QStringLiteral("情報取得"), telnet);
    m_bitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    // The button only emits queryRequested; the telnet query itself runs in the object connected
    // to that signal.
    connect(m_bitBtn3, &QPushButton::clicked, this, &TForm5::queryRequested);
    auto *telnetGrid = new QGridLayout(telnet);
    telnetGrid->addWidget(passwordLabel, 0, 0);
    telnetGrid->addWidget(m_maskEdit1, 0, 1);
    telnetGrid->addWidget(telnetPortLabel, 1, 0);
    telnetGrid->addWidget(m_edit12, 1, 1);
    telnetGrid->addWidget(direct, 2, 0, 1, 2);
    telnetGrid->addWidget(m_bitBtn3, 3, 1);

    auto *layout = new QVBoxLayout(tab);
    layout->addWidget(method);
    layout->addWidget(telnet);
    layout->addStretch(1);

    // Form defaults, kept from one new registration to the next.
    m_maskEdit1->setText(QStringLiteral("tulip"));
    m_edit12->setText(QStringLiteral("23"));
    m_radioButton2->setChecked(true);
    return tab;
}

QWidget *TForm5::buildLogTab() {
    auto *tab = new QWidget(this);
    tab->setObjectName(QStringLiteral("TabSheet3"));
    auto *grid = new QGridLayout(tab);
    grid->addWidget(new QLabel(QStringLiteral("ファイル名"), tab), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("記録"), tab), 0, 2);
    for (int k = 1; k <= Outlets; ++k) {
        const size_t i = size_t(k - 1);
        auto *number = numberLabel(k, tab);
        QLabel *file = panel(logPanelName(k), QStringLiteral("ファイル名") + QString::number(k), tab);
        file->setMinimumWidth(160);
        // The log check boxes are numbered 8 + k, so outlet 1 gets CheckBox9 and outlet 8 gets
        // CheckBox16.
        QCheckBox *log = checkBox(8 + k, QStringLiteral("記録する"), tab);
        grid->addWidget(number, k, 0);
        grid->addWidget(file, k, 1);
        grid->addWidget(log, k, 2);
        m_logPanels[i] = file;
        m_logBoxes[i] = log;
        m_rowWidgets[i] << number << file << log;
    }
    grid->setRowStretch(Outlets + 1, 1);
    return tab;
}

QWidget *TForm5::buildNotifyTab() {
    auto *tab = new QWidget(this);
    tab->setObjectName(QStringLiteral("TabSheet4"));
    const QStringList conditions{QStringLiteral("注意時"), QStringLiteral("警報時"), QStringLiteral("回復時"),
                                 QStringLiteral("タイムアウト時")};

    auto *mail = new QGroupBox(QStringLiteral("E-MAIL 送信条件"), tab);
    auto *mailLayout = new QVBoxLayout(mail);
    for (int i = 0; i < 4; ++i) {
        m_mailBoxes[size_t(i)] = checkBox(17 + i, conditions[i], mail);
        mailLayout->addWidget(m_mailBoxes[size_t(i)]);
    }
    // The fifth mail box sits outside the four conditions and gets number 25, which leaves 21 to
    // 24 for sound.
    m_mailBoxes[4] = checkBox(25, QStringLiteral("IP/MAC アドレス情報添付"), mail);
    mailLayout->addWidget(m_mailBoxes[4]);

    auto *sound = new QGroupBox(QStringLiteral("通知音設定"), tab);
    auto *soundLayout = new QVBoxLayout(sound);
    for (int i = 0; i < 4; ++i) {
        m_soundBoxes[size_t(i)] = checkBox(21 + i, conditions[i], sound);
        soundLayout->addWidget(m_soundBoxes[size_t(i)]);
    }

    auto *layout = new QHBoxLayout(tab);
    layout->addWidget(mail, 0, Qt::AlignTop);
    layout->addWidget(sound, 0, Qt::AlignTop);
    return tab;
}

QWidget *TForm5::buildInfoTab() {
    auto *tab = new QWidget(this);
    tab->setObjectName(QStringLiteral("TabSheet5"));
    auto *countLabel = new QLabel(QStringLiteral("アウトレット数"), tab);
    m_panel20 = panel(QStringLiteral("Panel20"), countLabel->text(), tab);
    auto *ipLabel = new QLabel(QStringLiteral("IPアドレス"), tab);
    m_panel33 = panel(QStringLiteral("Panel33"), ipLabel->text(), tab);
    auto *grid = new QGridLayout(tab);
    grid->addWidget(countLabel, 0, 0);
    grid->addWidget(m_panel20, 0, 1);
    grid->addWidget(ipLabel, 1, 0);
    grid->addWidget(m_panel33, 1, 1);
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(2, 1);
    return tab;
}

void TForm5::newRegistration(const QString &mac, const QStringList &groups, const QString &groupText) {
    // The MAC is set before EditDataGet because a new registration is looked up by the text of
    // Panel18.
    m_pageControl->setCurrentIndex(0);
    m_panel18->setText(mac);
    m_comboBoxEx1->clear();
    m_comboBoxEx1->addItems(groups);
    m_comboBoxEx1->setCurrentText(groupText);
    if (m_mainWindow)
        m_mainWindow->setEnabled(false);
    m_editRow = 0;
    EditDataGet(0);
    show();
    raise();
    activateWindow();
}

void TForm5::editRegistration(int row) {
    m_editRow = row;
    m_pageControl->setCurrentIndex(0);
    EditDataGet(row);
    show();
    raise();
    activateWindow();
}

void TForm5::EditDataGet(int row) {
    // Row 0 looks the device up by MAC, starting from the form's current configuration. Any other
    // row loads that registered row.
    DeviceConfig loaded = row == 0 ? DeviceConfig::EditDataGet(m_station.tables(), m_panel18->text(), config())
                                   : DeviceConfig::EditDataGet(m_station.tables(), row);
    showConfig(loaded, row);
}

void TForm5::showConfig(const DeviceConfig &config, int row) {
    // While editing, the group is shown read-only in Panel44 and the editable combo box is hidden.
    // For a new registration, the group and MAC set by newRegistration are kept.
    const bool editing = row > 0;
    m_comboBoxEx1->setVisible(!editing);
    m_panel44->setVisible(editing);
    if (editing) {
        m_comboBoxEx1->setCurrentText(config.groupText);
        m_panel44->setText(config.groupText);
        m_panel18->setText(config.macAddress);
    }
    // The outlet count and temperature actions have no widget of their own. config() returns them
    // unchanged.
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
    // The 情報取得 button is brought in line with the loaded password directly, rather than left to
    // the edit's signal.
    MaskEdit1Change();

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
    const QDate today = m_station.clock().now().date();
    for (int k = 1; k <= Outlets; ++k) {
        const size_t i = size_t(k - 1);
        QComboBox *kind = m_kindBoxes[i];
        kind->clear();
        // Each kind list is rebuilt from the configuration's choices for that outlet before the
        // stored kind is selected in it.
        kind->addItems(config.kindChoices(k));
        kind->setCurrentText(DeviceConfig::kindText(config.iconKinds[i]));
        m_iconBoxes[i]->setChecked(config.iconFlags[i]);
        m_logBoxes[i]->setChecked(config.logFlags[i]);
        m_names[i]->setText(config.outletNames[i]);
        // The row is clamped to 0, so a new registration gets a log file name for row 0.
        m_logPanels[i]->setText(DeviceConfig::logFileName(qMax(row, 0), k, today));
    }
    m_panel20->setText(QString::number(config.outletCount));
    m_panel33->setText(config.receivedIp);
}

void TForm5::CheckFlg(int count) {
    for (int k = 1; k <= Outlets; ++k) {
        const bool shown = k <= count;
        for (QWidget *widget : m_rowWidgets[size_t(k - 1)])
            widget->setVisible(shown);
        // Showing a row also ticks its icon box, and hiding a row unticks it.
        m_iconBoxes[size_t(k - 1)]->setChecked(shown);
    }
}

DeviceConfig TForm5::config() const {
    DeviceConfig config;
    config.macAddress = m_panel18->text();
    config.groupText = m_comboBoxEx1->currentText();
    config.deviceName = m_edit9->text();
    config.memo = m_memoEdit->text();
    // The device information comes from the member that setDeviceInfo keeps, not from the label,
    // so CLS empties it here as well.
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
    // Names are written only for outlets the device has, and no further than the names received.
    const int count = qMin(m_outletCount, int(Outlets));
    for (int k = 1; k <= count && k <= outletNames.size(); ++k)
        m_names[size_t(k - 1)]->setText(outletNames[k - 1]);
}

void TForm5::BitBtn1Click() {
    const DeviceRegistration::Outcome outcome = DeviceRegistration::BitBtn1Click(m_station, m_editRow, config());
    // A row of 0 in the outcome means registration failed. The dialog then stays open with the
    // warning.
    if (outcome.row == 0) {
        MessageBox::warning(this, outcome.error);
        return;
    }
    // Hiding the dialog runs hideEvent, which enables the main window again.
    hide();
}

void TForm5::BitBtn4Click() { setDeviceInfo(QString()); }

void TForm5::setDeviceInfo(const QString &text) {
    m_deviceInfo = text;
    m_label1->setText(text);
    // CLS is offered only while there is device information to clear.
    m_bitBtn4->setEnabled(!text.isEmpty());
}

// The port box takes the port that belongs to the chosen method.
void TForm5::ComboBox9Change() { m_edit11->setText(DeviceConfig::portForMethod(m_comboBox9->currentText())); }

// 情報取得 needs a password, so an empty password disables it.
void TForm5::MaskEdit1Change() { m_bitBtn3->setEnabled(!m_maskEdit1->text().isEmpty()); }

// The query goes to the received IP shown on the 情報 tab, not to the connection IP in Edit10.
QString TForm5::queryHost() const { return m_panel33->text(); }

QString TForm5::queryPortText() const { return m_edit12->text(); }

QString TForm5::queryPassword() const { return m_maskEdit1->text(); }

void TForm5::setQueryEnabled(bool enabled) { m_bitBtn3->setEnabled(enabled); }

void TForm5::hideEvent(QHideEvent *event) {
    // FormClose: however the dialog closes, the main window comes back.
    if (m_mainWindow)
        m_mainWindow->setEnabled(true);
    QDialog::hideEvent(event);
}

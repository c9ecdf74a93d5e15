/*
 * Builds the "共通" settings page out of group boxes in two columns and moves its values between
 * Settings and the controls. fill() sets every control, then re-applies the enabling rules
 * directly, because setting a value that does not change emits no signal. takeOver() turns control
 * states back into settings, falling back for unparsable text: the port goes to DefaultPort, the
 * temperature device to 0 and an unknown window state to 0. The "参照" button goes out as the
 * BitBtn3Click signal for the dialog to handle.
 */
#include "shell/settingscommonpage.h"

#include "data/settings.h"
#include "data/texthelpers.h"
#include "shell/settingspagehelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

using SettingsPages::named;

const QString SettingsCommonPage::NoDeviceText = QStringLiteral("なし");
// Item positions are the stored retentionMode values; fill and takeOver use the combo's index
// directly.
const QStringList SettingsCommonPage::RetentionModeItems{QStringLiteral("保存期間なし(すべて残す)"),
                                                         QStringLiteral("削除"), QStringLiteral("圧縮")};

namespace {

// The index of an item is the value kept in Settings::startWindow.
const QStringList WindowStateItems{QStringLiteral("通常"), QStringLiteral("最小化"), QStringLiteral("最大化")};

// The box's accessible name is set to its title, and several controls inside reuse that title as
// their own accessible name.
QGroupBox *groupBox(const QString &title, QWidget *parent) {
    auto *box = new QGroupBox(title, parent);
    box->setAccessibleName(title);
    return box;
}

} // namespace

SettingsCommonPage::SettingsCommonPage(QWidget *parent) : QWidget(parent) {
    // ソフト起動時
    QGroupBox *startBox = groupBox(QStringLiteral("ソフト起動時"), this);
    m_checkBox1 = named(new QCheckBox(QStringLiteral("自動開始"), startBox), "CheckBox1", QStringLiteral("自動開始"));
    m_comboBox2 = named(new QComboBox(startBox), "ComboBox2", startBox->title());
    m_comboBox2->setEditable(true);
    // The editable combo's line edit gets an accessible name too, so the dialog's Shift-JIS check,
    // which only looks at line edits with an accessible name, also checks what is typed here.
    m_comboBox2->lineEdit()->setAccessibleName(startBox->title());
    m_comboBox2->addItems(WindowStateItems);
    auto *startLayout = new QHBoxLayout(startBox);
    startLayout->addWidget(m_checkBox1);
    startLayout->addWidget(m_comboBox2, 1);

    // システムログ
    QGroupBox *logBox = groupBox(QStringLiteral("システムログ"), this);
    m_checkBox3 = named(new QCheckBox(QStringLiteral("有効"), logBox), "CheckBox3", QStringLiteral("有効"));
    m_checkBox4 =
        named(new QCheckBox(QStringLiteral("ファイル保存"), logBox), "CheckBox4", QStringLiteral("ファイル保存"));
    // Saving the log to a file can only be chosen while the system log is enabled.
    connect(m_checkBox3, &QCheckBox::toggled, this, &SettingsCommonPage::CheckBox3Click);
    auto *logLayout = new QHBoxLayout(logBox);
    logLayout->addWidget(m_checkBox3);
    logLayout->addWidget(m_checkBox4);
    logLayout->addStretch(1);

    // TimeOut間隔(分): the edit and its up-down are one spin box, which refuses anything but digits.
    QGroupBox *timeoutBox = groupBox(QStringLiteral("TimeOut間隔(分)"), this);
    m_edit3 = named(new QSpinBox(timeoutBox), "Edit3", timeoutBox->title());
    // 0 to 360 minutes; the label states that 0 turns the time-out off.
    m_edit3->setRange(0, MaxTimeoutMinutes);
    m_edit3->setWrapping(false);
    // Shown only until fill() sets the stored value.
    m_edit3->setValue(10);
    auto *timeoutNote =
        named(new QLabel(QStringLiteral("0分は動作しない"), timeoutBox), "Label3", QStringLiteral("0分は動作しない"));
    auto *timeoutLayout = new QHBoxLayout(timeoutBox);
    timeoutLayout->addWidget(m_edit3);
    timeoutLayout->addWidget(timeoutNote, 1);

    // 受信ポート指定(UDP)
    QGroupBox *portBox = groupBox(QStringLiteral("受信ポート指定(UDP)"), this);
    // A free-text edit with no validator; portOf turns text that is no number into DefaultPort
    // when the page is taken over.
    m_edit2 = named(new QLineEdit(QString::number(DefaultPort), portBox), "Edit2", portBox->title());
    auto *portNote =
        named(new QLabel(QStringLiteral("デフォルト 5000"), portBox), "Label4", QStringLiteral("デフォルト 5000"));
    auto *portLayout = new QHBoxLayout(portBox);
    portLayout->addWidget(m_edit2);
    portLayout->addWidget(portNote, 1);

    // ログ記録
    QGroupBox *folderBox = groupBox(QStringLiteral("ログ記録"), this);
    auto *folderLabel =
        named(new QLabel(QStringLiteral("保存先フォルダ名"), folderBox), "Label1", QStringLiteral("保存先フォルダ名"));
    m_edit1 = named(new QLineEdit(folderBox), "Edit1", folderLabel->text());
    folderLabel->setBuddy(m_edit1);
    auto *bitBtn3 = named(new QPushButton(QStringLiteral("参照"), folderBox), "BitBtn3", QStringLiteral("参照"));
    // The page does not open a chooser itself; it re-emits the click as its BitBtn3Click signal.
    connect(bitBtn3, &QPushButton::clicked, this, &SettingsCommonPage::BitBtn3Click);
    auto *folderLayout = new QGridLayout(folderBox);
    folderLayout->addWidget(folderLabel, 0, 0, 1, 2);
    folderLayout->addWidget(m_edit1, 1, 0);
    folderLayout->addWidget(bitBtn3, 1, 1);

    // 固定温度表示
    QGroupBox *tempBox = groupBox(QStringLiteral("固定温度表示"), this);
    auto *tempLabel = named(new QLabel(QStringLiteral("表示機器"), tempBox), "Label2", QStringLiteral("表示機器"));
    m_comboBox1 = named(new QComboBox(tempBox), "ComboBox1", tempLabel->text());
    // A lone "なし" until fill() builds the real list.
    m_comboBox1->addItem(NoDeviceText);
    tempLabel->setBuddy(m_comboBox1);
    auto *tempLayout = new QHBoxLayout(tempBox);
    tempLayout->addWidget(tempLabel);
    tempLayout->addWidget(m_comboBox1, 1);

    // 受信データ 確認用
    QGroupBox *dataBox = groupBox(QStringLiteral("受信データ 確認用"), this);
    m_checkBox2 = named(new QCheckBox(QStringLiteral("テストデータ保存"), dataBox), "CheckBox2",
                        QStringLiteral("テストデータ保存"));
    auto *dataLayout = new QHBoxLayout(dataBox);
    dataLayout->addWidget(m_checkBox2);

    // ログ保存: what becomes of the log files once older than the days kept.
    QGroupBox *retentionBox = groupBox(QStringLiteral("ログ保存"), this);
    auto *modeLabel = named(new QLabel(QStringLiteral("古いログ"), retentionBox), "LabelRetentionMode",
                            QStringLiteral("古いログ"));
    m_retentionMode = named(new QComboBox(retentionBox), "ComboRetentionMode", modeLabel->text());
    m_retentionMode->addItems(RetentionModeItems);
    modeLabel->setBuddy(m_retentionMode);
    auto *daysLabel = named(new QLabel(QStringLiteral("保存日数"), retentionBox), "LabelRetentionDays",
                            QStringLiteral("保存日数"));
    m_retentionDays = named(new QSpinBox(retentionBox), "EditRetentionDays", daysLabel->text());
    m_retentionDays->setRange(MinRetentionDays, MaxRetentionDays);
    // The days start at a default-constructed Settings' value until fill() runs.
    m_retentionDays->setValue(Settings().retentionDays);
    daysLabel->setBuddy(m_retentionDays);
    // Any change of mode re-evaluates whether the days box is enabled.
    connect(m_retentionMode, &QComboBox::currentIndexChanged, this, &SettingsCommonPage::retentionModeChanged);
    auto *retentionLayout = new QGridLayout(retentionBox);
    retentionLayout->addWidget(modeLabel, 0, 0);
    retentionLayout->addWidget(m_retentionMode, 0, 1);
    retentionLayout->addWidget(daysLabel, 1, 0);
    retentionLayout->addWidget(m_retentionDays, 1, 1);

    auto *left = new QVBoxLayout;
    left->addWidget(startBox);
    left->addWidget(logBox);
    left->addWidget(timeoutBox);
    left->addWidget(portBox);
    left->addStretch(1);
    auto *right = new QVBoxLayout;
    right->addWidget(folderBox);
    right->addWidget(tempBox);
    right->addWidget(dataBox);
    right->addWidget(retentionBox);
    right->addStretch(1);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(right, 1);
}

void SettingsCommonPage::fill(const Settings &settings, const QStringList &temperatureDevices) {
    m_edit1->setText(settings.logDir);
    m_checkBox1->setChecked(settings.startAuto);
    // An out-of-range startWindow leaves the combo blank; takeOver then finds no item for the
    // empty text and stores 0.
    if (settings.startWindow >= 0 && settings.startWindow < WindowStateItems.size()) {
        m_comboBox2->setCurrentIndex(settings.startWindow);
    } else {
        m_comboBox2->setCurrentIndex(-1);
        m_comboBox2->setEditText(QString());
    }
    m_edit2->setText(QString::number(settings.port));
    // QSpinBox clamps to its range, so a stored 500 shows as 360 and is written back as 360.
    m_edit3->setValue(settings.timeoutMinutes);

    m_checkBox3->setChecked(settings.sysLogMode);
    m_checkBox4->setChecked(settings.sysLogSave);
    m_checkBox2->setChecked(settings.saveTestData);
    // setChecked emits toggled only on a change, so the file-save checkbox's enabled state is set
    // here explicitly.
    CheckBox3Click();

    fillTemperatureList(settings.tempDevice, temperatureDevices);

    // An out-of-range stored mode is shown as the nearest valid one, e.g. a value above Compress
    // shows Compress.
    m_retentionMode->setCurrentIndex(
        std::clamp(settings.retentionMode, int(RetentionMode::KeepAll), int(RetentionMode::Compress)));
    m_retentionDays->setValue(settings.retentionDays);
    // Called directly for the same reason as CheckBox3Click above: the index may not have changed.
    retentionModeChanged();
}

void SettingsCommonPage::fillTemperatureList(int tempDevice, const QStringList &temperatureDevices) {
    m_comboBox1->clear();
    m_comboBox1->addItems(temperatureDevices);
    m_comboBox1->addItem(NoDeviceText);
    // "なし" comes last and is selected unless a device item matches below.
    m_comboBox1->setCurrentIndex(m_comboBox1->count() - 1);
    for (int i = 0; i < m_comboBox1->count(); ++i) {
        // Items with no number read as 99999, so "なし" never matches an ordinary stored id; the
        // first matching item wins, and with no match "なし" stays selected.
        if (deviceIdOf(m_comboBox1->itemText(i), 99999) == tempDevice) {
            m_comboBox1->setCurrentIndex(i);
            break;
        }
    }
}

void SettingsCommonPage::takeOver(Settings &settings) const {
    settings.sysLogMode = m_checkBox3->isChecked();
    settings.sysLogSave = m_checkBox4->isChecked();
    // The fallback here is 0, so choosing "なし" stores device 0.
    settings.tempDevice = deviceIdOf(m_comboBox1->currentText(), 0);
    settings.logDir = m_edit1->text();
    settings.startAuto = m_checkBox1->isChecked();
    settings.saveTestData = m_checkBox2->isChecked();
    // The combo is editable: typed text that matches no item gives indexOf −1, which max turns
    // into 0 (通常).
    settings.startWindow = std::max<int>(0, WindowStateItems.indexOf(m_comboBox2->currentText()));
    settings.port = portOf(m_edit2->text());
    settings.timeoutMinutes = m_edit3->value();
    // The index is stored as is; it is always 0 to 2, since the combo holds only the three
    // retention items.
    settings.retentionMode = m_retentionMode->currentIndex();
    settings.retentionDays = m_retentionDays->value();
}

int SettingsCommonPage::deviceIdOf(const QString &itemText, int fallback) {
    // mid(2, 3) takes the zero-based positions 2 to 4, so an item whose characters there are "123"
    // gives 123; shorter text gives a shorter or empty string, which yields the fallback when it
    // is no number.
    return decimalOr(itemText.mid(2, 3), fallback);
}

int SettingsCommonPage::portOf(const QString &text) {
    return decimalOr(text, DefaultPort);
}

void SettingsCommonPage::retentionModeChanged() {
    // Only KeepAll disables the days box; delete and compress both use it.
    m_retentionDays->setEnabled(m_retentionMode->currentIndex() != int(RetentionMode::KeepAll));
}

void SettingsCommonPage::CheckBox3Click() {
    // Unchecking the system log only disables the file-save box; its checked state is kept and
    // still taken over.
    m_checkBox4->setEnabled(m_checkBox3->isChecked());
}

/*
 * Builds the "通知" page from three groups of controls: reminder intervals, hold time and
 * power-operation options. fill and takeOver copy the five values one to one between Settings and
 * the controls. The spin box ranges come from the Settings maxima, and QSpinBox::setValue clamps a
 * stored value to its range, so fill can never show a value the page could not save. offOrCount
 * makes the three boxes where 0 means off.
 */
#include "shell/settingsnotifypage.h"

#include "data/settings.h"
#include "shell/settingspagehelpers.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

using SettingsPages::named;

namespace {

// Shown in place of the number when a box made by offOrCount is at its minimum, 0.
const QString Off = QStringLiteral("しない");

// A spin box of whole units where 0 reads "しない", named after its label.
QSpinBox *offOrCount(QWidget *parent, const char *objectName, const QString &caption, int maximum, const QString &unit) {
    auto *box = named(new QSpinBox(parent), objectName, caption);
    // A stored value above maximum is shown, and later taken over, as maximum.
    box->setRange(0, maximum);
    // The special value text replaces the whole text, suffix included, so 0 reads only "しない".
    box->setSpecialValueText(Off);
    // With the suffix, 5 reads "5 分" or "5 秒".
    box->setSuffix(QLatin1Char(' ') + unit);
    return box;
}

} // namespace

SettingsNotifyPage::SettingsNotifyPage(QWidget *parent) : QWidget(parent) {
    auto *reminders = new QGroupBox(QStringLiteral("リマインダー"), this);
    reminders->setAccessibleName(reminders->title());
    m_reminderSound = offOrCount(reminders, "ReminderSound", QStringLiteral("通知音を繰り返す間隔"),
                                 Settings::MaxReminderMinutes, QStringLiteral("分"));
    m_reminderMail = offOrCount(reminders, "ReminderMail", QStringLiteral("リマインダーメールの間隔"),
                                Settings::MaxReminderMinutes, QStringLiteral("分"));
    auto *reminderForm = new QFormLayout(reminders);
    // The row label and the box's accessible name are the same caption, because offOrCount set
    // that caption as the accessible name.
    reminderForm->addRow(m_reminderSound->accessibleName(), m_reminderSound);
    reminderForm->addRow(m_reminderMail->accessibleName(), m_reminderMail);
    auto *reminderNote = new QLabel(
        QStringLiteral("警報・タイムアウトが確認されず、メンテナンス中でもない間、繰り返して知らせます。"), reminders);
    reminderNote->setWordWrap(true);
    reminderForm->addRow(reminderNote);

    auto *holding = new QGroupBox(QStringLiteral("保留時間"), this);
    holding->setAccessibleName(holding->title());
    m_hold = offOrCount(holding, "HoldTime", QStringLiteral("通知までの保留時間"), Settings::MaxHoldSeconds,
                        QStringLiteral("秒"));
    auto *holdForm = new QFormLayout(holding);
    holdForm->addRow(m_hold->accessibleName(), m_hold);
    auto *holdNote = new QLabel(QStringLiteral("注意・警報・タイムアウトがこの時間続いてから通知音とメールを送ります。"
                                               "それより早く回復したときはどちらも送りません。ログにはすぐ記録します。"),
                                holding);
    holdNote->setWordWrap(true);
    holdForm->addRow(holdNote);

    auto *power = new QGroupBox(QStringLiteral("電源操作"), this);
    power->setAccessibleName(power->title());
    const QString confirmCaption = QStringLiteral("電源操作の前に確認する");
    m_powerConfirm = named(new QCheckBox(confirmCaption, power), "PowerConfirm", confirmCaption);
    // Unlike the boxes above, this box has no special text, so 0 reads "0 秒".
    m_powerOnDelay = named(new QSpinBox(power), "PowerOnDelay", QStringLiteral("一括ONの間隔"));
    m_powerOnDelay->setRange(0, Settings::MaxPowerOnDelaySeconds);
    m_powerOnDelay->setSuffix(QStringLiteral(" 秒"));
    auto *powerLayout = new QFormLayout(power);
    powerLayout->addRow(m_powerConfirm);
    powerLayout->addRow(m_powerOnDelay->accessibleName(), m_powerOnDelay);
    auto *onDelayNote = new QLabel(
        QStringLiteral("複数のアウトレットをまとめてONにするとき、この間隔をあけて1つずつONにします。"), power);
    onDelayNote->setWordWrap(true);
    powerLayout->addRow(onDelayNote);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(reminders);
    layout->addWidget(holding);
    layout->addWidget(power);
    layout->addStretch(1);
}

void SettingsNotifyPage::fill(const Settings &settings) {
    // Each setValue clamps the stored value to its box's range, so an out-of-range value is shown
    // as the nearest bound.
    m_reminderSound->setValue(settings.reminderSoundMinutes);
    m_reminderMail->setValue(settings.reminderMailMinutes);
    m_hold->setValue(settings.holdSeconds);
    m_powerConfirm->setChecked(settings.powerConfirm);
    m_powerOnDelay->setValue(settings.powerOnDelaySeconds);
}

void SettingsNotifyPage::takeOver(Settings &settings) const {
    // The values read here are always within the ranges set in the constructor.
    settings.reminderSoundMinutes = m_reminderSound->value();
    settings.reminderMailMinutes = m_reminderMail->value();
    settings.holdSeconds = m_hold->value();
    settings.powerConfirm = m_powerConfirm->isChecked();
    settings.powerOnDelaySeconds = m_powerOnDelay->value();
}

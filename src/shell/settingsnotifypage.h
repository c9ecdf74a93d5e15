#pragma once

#include <QWidget>

class QCheckBox;
class QSpinBox;
struct Settings;

// The page "通知" of the settings dialog: how often an unacknowledged alarm or time-out is
// repeated (its sound, and a mail listing them all) and how long trouble must last before it
// sounds and mails. 0 is off for each, as a station without these settings behaves. Also whether
// OFF and REBOOT ask before they are sent (on unless turned off), and the pause between the ON
// commands of one batch.
class SettingsNotifyPage final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsNotifyPage)

public:
    explicit SettingsNotifyPage(QWidget *parent = nullptr);

    void fill(const Settings &settings);
    void takeOver(Settings &settings) const;

    QSpinBox *reminderSoundMinutes() const { return m_reminderSound; }
    QSpinBox *reminderMailMinutes() const { return m_reminderMail; }
    QSpinBox *holdSeconds() const { return m_hold; }
    QCheckBox *powerConfirm() const { return m_powerConfirm; }
    QSpinBox *powerOnDelay() const { return m_powerOnDelay; }

private:
    QSpinBox *m_reminderSound = nullptr;
    QSpinBox *m_reminderMail = nullptr;
    QSpinBox *m_hold = nullptr;
    QCheckBox *m_powerConfirm = nullptr;
    QSpinBox *m_powerOnDelay = nullptr;
};

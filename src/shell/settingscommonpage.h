#pragma once

#include <QStringList>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;
struct Settings;

// The page "共通" of the settings dialog: start-up, system log, time-out, UDP port, log folder,
// fixed temperature device, test data and what becomes of old logs.
class SettingsCommonPage final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsCommonPage)

public:
    static constexpr int DefaultPort = 5000;
    static constexpr int MaxTimeoutMinutes = 360;
    static const QString NoDeviceText; // "なし"
    // The choices of "古いログ", in RetentionMode order.
    static const QStringList RetentionModeItems;

    explicit SettingsCommonPage(QWidget *parent = nullptr);

    // Fills the controls from the settings; the fixed temperature list offers the device node
    // texts temperatureDevices, then "なし".
    void fill(const Settings &settings, const QStringList &temperatureDevices);
    // Takes the page's values over into the settings.
    void takeOver(Settings &settings) const;

    QLineEdit *logFolderEdit() const { return m_edit1; }

    // The registration ID in characters 3 to 5 of a fixed temperature item, fallback when they
    // are no number.
    static int deviceIdOf(const QString &itemText, int fallback);
    // The UDP port box's text as a port: the number, DefaultPort when it is no number.
    static int portOf(const QString &text);

signals:
    // "参照" of "ログ記録".
    void BitBtn3Click();

private:
    void CheckBox3Click();
    // The days count only matters when old logs are deleted or compressed.
    void retentionModeChanged();
    void fillTemperatureList(int tempDevice, const QStringList &temperatureDevices);

    QCheckBox *m_checkBox1 = nullptr;
    QComboBox *m_comboBox2 = nullptr;
    QCheckBox *m_checkBox3 = nullptr;
    QCheckBox *m_checkBox4 = nullptr;
    QSpinBox *m_edit3 = nullptr;
    QLineEdit *m_edit2 = nullptr;
    QLineEdit *m_edit1 = nullptr;
    QComboBox *m_comboBox1 = nullptr;
    QCheckBox *m_checkBox2 = nullptr;
    QComboBox *m_retentionMode = nullptr;
    QSpinBox *m_retentionDays = nullptr;
};

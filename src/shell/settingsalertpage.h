#pragma once

#include "alerting/alerttestsender.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
struct Settings;

// The page "外部通知" of the settings dialog: the alert manager and webhook URLs the station's
// alerts go to, the station name they carry, and a "テスト送信" per kind whose answer is shown
// under it. Empty URLs: nothing goes out, as a station without these settings behaves.
class SettingsAlertPage final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsAlertPage)

public:
    explicit SettingsAlertPage(QWidget *parent = nullptr);

    void fill(const Settings &settings);
    void takeOver(Settings &settings) const;
    // The answer of a test: shown beside the kind's button, which can be pressed again.
    void showTestResult(AlertTestSender::Kind kind, bool ok, const QString &text);

    QLineEdit *alertmanagerUrls() const { return m_alertmanagerUrls; }
    QCheckBox *alertmanagerSilences() const { return m_alertmanagerSilences; }
    QLineEdit *webhookUrls() const { return m_webhookUrls; }
    QLineEdit *station() const { return m_station; }
    QPushButton *testButton(AlertTestSender::Kind kind) const;
    QLabel *testResult(AlertTestSender::Kind kind) const;

signals:
    // A test button was pressed: the URLs and station as they stand in the page.
    void testRequested(AlertTestSender::Kind kind, const QString &urls, const QString &station);

private:
    QLineEdit *m_alertmanagerUrls = nullptr;
    QCheckBox *m_alertmanagerSilences = nullptr;
    QLineEdit *m_webhookUrls = nullptr;
    QLineEdit *m_station = nullptr;
    QPushButton *m_alertmanagerTest = nullptr;
    QPushButton *m_webhookTest = nullptr;
    QLabel *m_alertmanagerResult = nullptr;
    QLabel *m_webhookResult = nullptr;
};

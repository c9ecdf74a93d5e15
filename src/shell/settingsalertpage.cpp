/*
 * Builds the "外部通知" settings page and moves its values between Settings and the controls. Each
 * test button sends its kind's URL text and the station name out through testRequested, which also
 * disables the button and shows "送信中...". The button stays disabled until showTestResult arrives
 * for that kind with the answer. testButton and testResult map a kind to its widgets, and every
 * Kind other than Alertmanager maps to the webhook ones.
 */
#include "shell/settingsalertpage.h"

#include "data/settings.h"
#include "shell/settingspagehelpers.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSysInfo>

using SettingsPages::named;

namespace {

// One caption serves as both text and accessible name for both test buttons.
const QString TestCaption = QStringLiteral("テスト送信");
// Shown in a kind's result label while its test has no answer yet.
const QString Sending = QStringLiteral("送信中...");

} // namespace

SettingsAlertPage::SettingsAlertPage(QWidget *parent) : QWidget(parent) {
    m_alertmanagerUrls = named(new QLineEdit(this), "AlertmanagerUrls", QStringLiteral("Alertmanager URL"));
    m_alertmanagerUrls->setPlaceholderText(QStringLiteral("http://alertmanager:9093 (複数はカンマ区切り)"));
    m_alertmanagerSilences = named(new QCheckBox(QStringLiteral("確認時にサイレンスを作成"), this),
                                   "AlertmanagerSilences", QStringLiteral("確認時にサイレンスを作成"));
    m_webhookUrls = named(new QLineEdit(this), "WebhookUrls", QStringLiteral("Webhook URL"));
    m_webhookUrls->setPlaceholderText(QStringLiteral("https://example.jp/hook (複数はカンマ区切り)"));
    m_station = named(new QLineEdit(this), "AlertStation", QStringLiteral("局名"));
    // A placeholder only: the host name is never written into the field, so takeOver stores an
    // empty station when the field is left blank.
    m_station->setPlaceholderText(QSysInfo::machineHostName());
    m_alertmanagerTest = named(new QPushButton(TestCaption, this), "AlertmanagerTest", TestCaption);
    m_webhookTest = named(new QPushButton(TestCaption, this), "WebhookTest", TestCaption);
    m_alertmanagerResult = named(new QLabel(this), "AlertmanagerTestResult", QStringLiteral("Alertmanager テスト結果"));
    m_webhookResult = named(new QLabel(this), "WebhookTestResult", QStringLiteral("Webhook テスト結果"));
    // Both result labels wrap long answers and let the user select their text with the mouse.
    for (QLabel *result : {m_alertmanagerResult, m_webhookResult}) {
        result->setWordWrap(true);
        result->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }

    auto *form = new QFormLayout(this);
    // Row labels come from the edits' accessible names, so each label matches what named gave the
    // control.
    form->addRow(m_alertmanagerUrls->accessibleName(), m_alertmanagerUrls);
    // An empty label puts the checkbox, button or result in the field column under the URL edit.
    form->addRow(QString(), m_alertmanagerSilences);
    form->addRow(QString(), m_alertmanagerTest);
    form->addRow(QString(), m_alertmanagerResult);
    form->addRow(m_webhookUrls->accessibleName(), m_webhookUrls);
    form->addRow(QString(), m_webhookTest);
    form->addRow(QString(), m_webhookResult);
    form->addRow(m_station->accessibleName(), m_station);
    auto *note = new QLabel(QStringLiteral("通知された注意・警報・タイムアウトを、メンテナンス中を除いて送ります。"
                                           "送れなかったものは再送し、24時間を過ぎると破棄します。"),
                            this);
    note->setWordWrap(true);
    form->addRow(note);

    using Kind = AlertTestSender::Kind;
    // One handler per kind; the captured kind picks the button, result label and URL edit it acts
    // on.
    for (const Kind kind : {Kind::Alertmanager, Kind::Webhook}) {
        connect(testButton(kind), &QPushButton::clicked, this, [this, kind] {
            // Re-enabled only by showTestResult for the same kind; if no answer comes, the button
            // stays disabled.
            testButton(kind)->setEnabled(false);
            testResult(kind)->setText(Sending);
            const QLineEdit *urls = kind == Kind::Alertmanager ? m_alertmanagerUrls : m_webhookUrls;
            // The URL text is passed as typed, while the station name is trimmed; takeOver trims
            // both.
            emit testRequested(kind, urls->text(), m_station->text().trimmed());
        });
    }
}

// Old test answers are cleared, so a refilled page shows no results from an earlier opening.
void SettingsAlertPage::fill(const Settings &settings) {
    m_alertmanagerUrls->setText(settings.alertmanagerUrls);
    m_alertmanagerSilences->setChecked(settings.alertmanagerSilences);
    m_webhookUrls->setText(settings.webhookUrls);
    m_station->setText(settings.alertStation);
    m_alertmanagerResult->clear();
    m_webhookResult->clear();
}

// Surrounding whitespace is trimmed from every text before it is stored.
void SettingsAlertPage::takeOver(Settings &settings) const {
    settings.alertmanagerUrls = m_alertmanagerUrls->text().trimmed();
    settings.alertmanagerSilences = m_alertmanagerSilences->isChecked();
    settings.webhookUrls = m_webhookUrls->text().trimmed();
    settings.alertStation = m_station->text().trimmed();
}

// The ok flag is not used: success and failure texts are shown the same way.
void SettingsAlertPage::showTestResult(AlertTestSender::Kind kind, bool, const QString &text) {
    testResult(kind)->setText(text);
    testButton(kind)->setEnabled(true);
}

QPushButton *SettingsAlertPage::testButton(AlertTestSender::Kind kind) const {
    return kind == AlertTestSender::Kind::Alertmanager ? m_alertmanagerTest : m_webhookTest;
}

QLabel *SettingsAlertPage::testResult(AlertTestSender::Kind kind) const {
    return kind == AlertTestSender::Kind::Alertmanager ? m_alertmanagerResult : m_webhookResult;
}

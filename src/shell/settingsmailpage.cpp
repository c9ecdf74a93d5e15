/*
 * Builds the "E-MAIL通知" page and keeps its controls consistent with each other. fill copies the
 * Settings values and today's MailCount into the controls, and takeOver copies the control values
 * back into Settings. The private handlers tie the controls together: the authentication item
 * enables the account and password fields, the three address texts enable "E-MAIL送信を行う" and
 * "送信テスト", the limit box enables the limit field, and a user's change of security item rewrites
 * the port. m_filling stops that port rewrite while fill runs, so fill must clear it before it
 * returns.
 */
#include "shell/settingsmailpage.h"

#include "data/mailcount.h"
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
#include <QVBoxLayout>

#include <algorithm>
#include <tuple>

using SettingsPages::named;

namespace {

bool holdsAddress(const QString &text) {
    return text.contains(QLatin1Char('.')) && text.contains(QLatin1Char('@'));
}

} // namespace

SettingsMailPage::SettingsMailPage(QWidget *parent) : QWidget(parent) {
    auto *mailBox = new QGroupBox(QStringLiteral("E-MAIL設定"), this);
    mailBox->setAccessibleName(mailBox->title());
    auto *grid = new QGridLayout(mailBox);

    // Starts disabled; edtToMailChange at the end of the constructor enables it only once all
    // three address texts pass addressesComplete.
    m_checkBox7 = named(new QCheckBox(QStringLiteral("E-MAIL送信を行う"), mailBox), "CheckBox7",
                        QStringLiteral("E-MAIL送信を行う"));
    m_checkBox7->setEnabled(false);
    grid->addWidget(m_checkBox7, 0, 0, 1, 4);

    // A label and its field on one grid row; the field's accessible name is the label's text.
    const auto labelled = [mailBox, grid](const QString &text, const char *labelName, const char *fieldName, int row,
                                          int column, int fieldColumns) {
        auto *label = named(new QLabel(text, mailBox), labelName, text);
        auto *field = named(new QLineEdit(mailBox), fieldName, text);
        label->setBuddy(field);
        grid->addWidget(label, row, column);
        grid->addWidget(field, row, column + 1, 1, fieldColumns);
        // Both widgets are returned so that the account and password rows can keep their labels,
        // which cboAuthTypeChange enables and disables together with the fields.
        return std::pair{label, field};
    };
    m_edtToMail = labelled(QStringLiteral("送信先E-MAILアドレス"), "Label11", "edtToMail", 1, 0, 3).second;
    m_userEmail = labelled(QStringLiteral("送信元E-MAILアドレス"), "Label12", "UserEmail", 2, 0, 3).second;
    m_edit10 = labelled(QStringLiteral("件名"), "Label13", "Edit10", 3, 0, 3).second;
    // A default subject for a page that was never filled; fill replaces it with
    // settings.mailSubject.
    m_edit10->setText(QStringLiteral("ZOT-OWL v3 Report"));
    m_smtpServer = labelled(QStringLiteral("SMTPサーバアドレス (送信)"), "Label14", "SMTPServer", 4, 0, 3).second;
    // This field spans one column so that the security label and box can share row 5 in columns 2
    // and 3.
    m_smtpPort = labelled(QStringLiteral("SMTPポート (デフォルト 25)"), "Label15", "SMTPPort", 5, 0, 1).second;

    auto *securityLabel = named(new QLabel(QStringLiteral("暗号化"), mailBox), "Label18", QStringLiteral("暗号化"));
    m_cboSecurity = named(new QComboBox(mailBox), "cboSecurity", securityLabel->text());
    // The item order is the index stored as mailSecurity and the index into UsualPorts, so none is
    // 0, STARTTLS is 1 and SSL/TLS is 2.
    m_cboSecurity->addItems({QStringLiteral("なし"), QStringLiteral("STARTTLS"), QStringLiteral("SSL/TLS")});
    securityLabel->setBuddy(m_cboSecurity);
    grid->addWidget(securityLabel, 5, 2);
    grid->addWidget(m_cboSecurity, 5, 3);

    auto *authLabel = named(new QLabel(QStringLiteral("接続方式"), mailBox), "Label16", QStringLiteral("接続方式"));
    m_cboAuthType = named(new QComboBox(mailBox), "cboAuthType", authLabel->text());
    // Index 0, "None", turns the login fields off; any other index turns them on. The index is
    // stored as mailAuth.
    m_cboAuthType->addItems({QStringLiteral("None"), QStringLiteral("Simple Login")});
    authLabel->setBuddy(m_cboAuthType);
    grid->addWidget(authLabel, 6, 0);
    grid->addWidget(m_cboAuthType, 6, 1);

    std::tie(m_lbAccount, m_edtAccount) = labelled(QStringLiteral("ユーザーID"), "lbAccount", "edtAccount", 7, 0, 1);
    std::tie(m_lbPassword, m_edtPassword) = labelled(QStringLiteral("パスワード"), "lbPassword", "edtPassword", 7, 2, 1);
    m_edtPassword->setEchoMode(QLineEdit::Password);
    m_edtPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42")); // "*"
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    // 送信制限
    auto *limitBox = new QGroupBox(QStringLiteral("送信制限"), this);
    limitBox->setAccessibleName(limitBox->title());
    m_checkBox5 = named(new QCheckBox(QStringLiteral("1日の送信数を制限する"), limitBox), "CheckBox5",
                        QStringLiteral("1日の送信数を制限する"));
    // Disabled until "1日の送信数を制限する" is ticked, because CheckBox5Click follows the tick. The text
    // "100" is shown only until fill sets settings.mailLimit.
    m_edit9 = named(new QLineEdit(QStringLiteral("100"), limitBox), "Edit9", limitBox->title());
    m_edit9->setEnabled(false);
    // Empty until fill writes today's sent count into it.
    m_label9 = named(new QLabel(limitBox), "Label9", QString());
    auto *limitLayout = new QHBoxLayout(limitBox);
    limitLayout->addWidget(m_checkBox5);
    limitLayout->addWidget(m_edit9);
    limitLayout->addWidget(m_label9, 1);

    m_bitBtn10 = named(new QPushButton(QStringLiteral("送信テスト"), this), "BitBtn10", QStringLiteral("送信テスト"));
    // The click is forwarded as the page's own signal, and the page itself sends nothing, so
    // whoever connects to BitBtn10Click does the test.
    connect(m_bitBtn10, &QPushButton::clicked, this, &SettingsMailPage::BitBtn10Click);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(limitBox, 1);
    bottom->addWidget(m_bitBtn10, 0, Qt::AlignBottom);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(mailBox);
    layout->addLayout(bottom);
    layout->addStretch(1);

    connect(m_cboAuthType, &QComboBox::currentIndexChanged, this, &SettingsMailPage::cboAuthTypeChange);
    // Any of the three texts changing re-tests all three.
    for (QLineEdit *edit : {m_edtToMail, m_userEmail, m_smtpServer})
        connect(edit, &QLineEdit::textChanged, this, &SettingsMailPage::edtToMailChange);
    connect(m_checkBox5, &QCheckBox::toggled, this, &SettingsMailPage::CheckBox5Click);
    connect(m_cboSecurity, &QComboBox::currentIndexChanged, this, &SettingsMailPage::securityChanged);
    // These calls set the starting state: with "None" and empty addresses, the login fields, the
    // send tick and the test button all start disabled.
    cboAuthTypeChange();
    edtToMailChange();
}

void SettingsMailPage::fill(const Settings &settings, const MailCount &count) {
    // Filling is not the user choosing a security item: the stored port is shown as it is.
    m_filling = true;
    // The handler is also called explicitly because setCurrentIndex emits no change signal when
    // the index stays the same.
    m_cboAuthType->setCurrentIndex(settings.mailAuth);
    m_edit10->setText(settings.mailSubject);
    cboAuthTypeChange();
    // This covers an unchanged text; the setText calls below re-run edtToMailChange through
    // textChanged whenever they change a text.
    edtToMailChange();

    m_checkBox7->setChecked(settings.mailOn);
    m_edtToMail->setText(settings.mailTo);
    m_edtAccount->setText(settings.mailUser);
    m_edtPassword->setText(settings.mailPassword);
    m_userEmail->setText(settings.mailFrom);
    m_smtpServer->setText(settings.mailServer);
    m_smtpPort->setText(QString::number(settings.mailPort));
    // A stored index outside 0..2 is clamped: 5 shows SSL/TLS and -1 shows なし. Because m_filling
    // is set, the port just set above stays as stored.
    m_cboSecurity->setCurrentIndex(std::clamp(settings.mailSecurity, 0, int(UsualPorts.size()) - 1));
    m_checkBox5->setChecked(settings.mailLimitOn);
    // Called directly because toggled does not fire when the tick state is unchanged.
    CheckBox5Click();
    m_edit9->setText(settings.mailLimit);

    // Today's count is passed through ZeroPad with width 4.
    const QString countText = QStringLiteral("本日送信回数 ") + ZeroPad(count.MailSentToday, 4);
    m_label9->setText(countText);
    // The accessible name follows the text so the count is read out as it is shown.
    m_label9->setAccessibleName(countText);
    m_filling = false;
}

void SettingsMailPage::takeOver(Settings &settings) const {
    settings.mailOn = m_checkBox7->isChecked();
    settings.mailTo = m_edtToMail->text();
    settings.mailUser = m_edtAccount->text();
    settings.mailPassword = m_edtPassword->text();
    settings.mailFrom = m_userEmail->text();
    settings.mailServer = m_smtpServer->text();
    // A port text that decimalOr cannot read falls back to DefaultPort, 25.
    settings.mailPort = decimalOr(m_smtpPort->text(), DefaultPort);
    settings.mailLimitOn = m_checkBox5->isChecked();
    settings.mailLimit = m_edit9->text();
    settings.mailAuth = m_cboAuthType->currentIndex();
    settings.mailSubject = m_edit10->text();
    // Saved as the raw index; fill clamps it when it reads it back.
    settings.mailSecurity = m_cboSecurity->currentIndex();
}

void SettingsMailPage::setTestMailPending(bool pending) {
    m_testMailPending = pending;
    // Re-evaluates the test button at once, so it is disabled while the mail is on its way and
    // re-enabled afterwards if the addresses are still complete.
    edtToMailChange();
}

// Example: with the text " 587 " and security 2, the trimmed text matches a usual port, so "465"
// is returned. The text "2525" is returned as it is. An empty text gives the chosen item's usual
// port.
QString SettingsMailPage::suggestedPort(const QString &portText, int security) {
    // Covers -1, which QComboBox reports when it has no current item.
    if (security < 0 || security >= int(UsualPorts.size()))
        return portText;
    const QString trimmed = portText.trimmed();
    // An empty box counts as usual, so it always receives the suggested port.
    bool usual = trimmed.isEmpty();
    for (const int port : UsualPorts)
        usual = usual || trimmed == QString::number(port);
    return usual ? QString::number(UsualPorts[security]) : portText;
}

bool SettingsMailPage::addressesComplete(const QString &to, const QString &from, const QString &server) {
    // The server needs only a '.', so "localhost" fails and "smtp.example" passes.
    return holdsAddress(to) && holdsAddress(from) && server.contains(QLatin1Char('.'));
}

void SettingsMailPage::cboAuthTypeChange() {
    // Any index other than 0 enables login, including -1 when no item is current.
    const bool login = m_cboAuthType->currentIndex() != 0;
    for (QWidget *widget : {static_cast<QWidget *>(m_lbAccount), static_cast<QWidget *>(m_edtAccount),
                            static_cast<QWidget *>(m_lbPassword), static_cast<QWidget *>(m_edtPassword)})
        widget->setEnabled(login);
}

void SettingsMailPage::edtToMailChange() {
    // Disabling "E-MAIL送信を行う" leaves its tick as it is.
    const bool complete = addressesComplete(m_edtToMail->text(), m_userEmail->text(), m_smtpServer->text());
    m_checkBox7->setEnabled(complete);
    // Both the address test and the absence of a pending test mail are needed for the button.
    m_bitBtn10->setEnabled(complete && !m_testMailPending);
}

void SettingsMailPage::CheckBox5Click() {
    m_edit9->setEnabled(m_checkBox5->isChecked());
}

void SettingsMailPage::securityChanged() {
    // Only a security change made while not filling rewrites the port; the port fill set stays as
    // it was stored.
    if (!m_filling)
        m_smtpPort->setText(suggestedPort(m_smtpPort->text(), m_cboSecurity->currentIndex()));
}

#pragma once

#include <QWidget>

#include <array>

struct MailCount;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
struct Settings;

// The page "E-MAIL通知" of the settings dialog: addresses, server, port, authentication, the
// connection security, subject, the daily limit with today's count, and "送信テスト".
class SettingsMailPage final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsMailPage)

public:
    static constexpr int DefaultPort = 25;
    // The usual SMTP port of each connection security item: none, STARTTLS, SSL/TLS.
    static constexpr std::array<int, 3> UsualPorts{25, 587, 465};

    explicit SettingsMailPage(QWidget *parent = nullptr);

    void fill(const Settings &settings, const MailCount &count);
    void takeOver(Settings &settings) const;

    // While a test mail is on its way "送信テスト" stays disabled.
    void setTestMailPending(bool pending);

    // The port the port box should show after the security item changed to `security`: that
    // item's usual port while the box is empty or holds an item's usual port, else the box as is.
    static QString suggestedPort(const QString &portText, int security);
    // edtToMailChange's test on the three texts.
    static bool addressesComplete(const QString &to, const QString &from, const QString &server);

signals:
    // "送信テスト".
    void BitBtn10Click();

private:
    void cboAuthTypeChange();
    void edtToMailChange();
    void CheckBox5Click();
    void securityChanged();

    QCheckBox *m_checkBox7 = nullptr;
    QLineEdit *m_edtToMail = nullptr;
    QLineEdit *m_userEmail = nullptr;
    QComboBox *m_cboAuthType = nullptr;
    QLabel *m_lbAccount = nullptr;
    QLineEdit *m_edtAccount = nullptr;
    QLabel *m_lbPassword = nullptr;
    QLineEdit *m_edtPassword = nullptr;
    QLineEdit *m_edit10 = nullptr;
    QLineEdit *m_smtpServer = nullptr;
    QLineEdit *m_smtpPort = nullptr;
    QComboBox *m_cboSecurity = nullptr;
    QCheckBox *m_checkBox5 = nullptr;
    QLineEdit *m_edit9 = nullptr;
    QLabel *m_label9 = nullptr;
    QPushButton *m_bitBtn10 = nullptr;
    bool m_filling = false;
    bool m_testMailPending = false;
};

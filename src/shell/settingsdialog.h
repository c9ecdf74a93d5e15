#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QTabWidget;
class SettingsCommonPage;
class SettingsDialogPresenter;
class SettingsMailPage;
class SettingsNotifyPage;
class SettingsAlertPage;
class SettingsSoundPage;
class Station;
class TForm9;

// TForm8, the settings dialog `Form8` ("基本設定"): the pages "共通", "通知音", "E-MAIL通知", "通知" and "情報",
// filled from its SettingsDialogPresenter, "登録" and "キャンセル". Modeless, created once and
// refilled from memory at every opening; the station's reset closes it. `finished` is its FormClose.
class TForm8 final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TForm8)

public:
    static constexpr QSize ClientSize{540, 385};

    // folderChooser is Form9, shown by "参照" of "ログ記録"; both windows are the caller's. The
    // dialog makes its own presenter over the station.
    TForm8(Station &station, TForm9 &folderChooser);

    QTabWidget *pageControl() const { return m_pageControl; }
    SettingsCommonPage *commonPage() const { return m_commonPage; }
    SettingsSoundPage *soundPage() const { return m_soundPage; }
    SettingsMailPage *mailPage() const { return m_mailPage; }
    SettingsNotifyPage *notifyPage() const { return m_notifyPage; }
    SettingsAlertPage *alertPage() const { return m_alertPage; }

    // Fills every control from the settings in memory and shows the dialog.
    void EditShow();
    // "登録": checks the texts, takes the values over, writes the settings file and closes. A
    // failed write is shown and leaves the dialog open.
    void BitBtn1Click();

private:
    QWidget *buildInfoPage();
    // The first text box holding a character the Shift-JIS file cannot keep; its accessible name
    // is its label.
    QLineEdit *unstorableText() const;
    void BitBtn10Click();
    void showTestMailResult(bool ok, const QString &text);

    SettingsDialogPresenter *m_presenter;
    TForm9 &m_form9;
    QTabWidget *m_pageControl = nullptr;
    SettingsCommonPage *m_commonPage = nullptr;
    SettingsSoundPage *m_soundPage = nullptr;
    SettingsMailPage *m_mailPage = nullptr;
    SettingsNotifyPage *m_notifyPage = nullptr;
    SettingsAlertPage *m_alertPage = nullptr;
    QLabel *m_label5 = nullptr;
    QLabel *m_label2 = nullptr;
    bool m_testMailPending = false;
};

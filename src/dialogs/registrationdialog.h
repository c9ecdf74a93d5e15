#pragma once

#include "presenters/registrationdialogpresenter.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class Station;

// TForm5, the registration dialog `Form5` "機器情報　登録／編集": registers a candidate or edits a registered
// device. It shows the DeviceConfig its RegistrationDialogPresenter loads on five tabs and hands
// "登録" to it; a refusal is shown and the dialog stays open unchanged.
class TForm5 final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TForm5)

public:
    static constexpr int Outlets = DeviceConfig::Outlets;

    // mainWindow is disabled while a new registration is prepared. The dialog is a window of its
    // own (no parent), because disabling the main window would disable its children too. The
    // station is handed to the dialog's presenter.
    TForm5(Station &station, QWidget *mainWindow);

    int EditRow() const { return m_presenter->editRow(); }
    // The outlet count shown on the tab "情報".
    int outletCount() const { return m_outletCount; }

    // New registration of a candidate: tab "名称登録", its MAC address, the groups offered
    // (without G000) and the group shown; the main window is disabled until the dialog closes.
    void newRegistration(const QString &mac, const QStringList &groups, const QString &groupText);
    // Edit of a registered row; the main window stays enabled.
    void editRegistration(int row);

    // Loads the dialog: row 0 the candidate whose MAC address Panel18 shows, row >= 1 that row.
    void EditDataGet(int row);
    // Shows the per-outlet rows 1..count on every tab and hides the rest.
    void CheckFlg(int count);
    // What the boxes hold now.
    DeviceConfig config() const;
    // Puts names read from the device into the boxes (the telnet query's Yes).
    void fillFromDevice(const QString &deviceName, const QString &deviceInfo, const QStringList &outletNames);

    void BitBtn1Click(); // "登録"
    void BitBtn4Click(); // "CLS"
    void ComboBox9Change();
    void MaskEdit1Change();

    // The telnet query's host, port and password as the boxes hold them.
    QString queryHost() const;
    QString queryPortText() const;
    QString queryPassword() const;
    // "情報取得" enabled or not (the query disables it while it runs).
    void setQueryEnabled(bool enabled);

signals:
    // "情報取得" was pressed.
    void queryRequested();

protected:
    void hideEvent(QHideEvent *event) override;

private:
    QWidget *buildNamesTab();
    QWidget *buildConnectTab();
    QWidget *buildLogTab();
    QWidget *buildNotifyTab();
    QWidget *buildInfoTab();
    void showConfig(const DeviceConfig &config, int row);
    void setDeviceInfo(const QString &text);

    RegistrationDialogPresenter *m_presenter;
    QWidget *m_mainWindow;
    int m_outletCount = 1;
    QString m_tempActions;
    QString m_deviceInfo;

    QTabWidget *m_pageControl = nullptr;
    QComboBox *m_comboBoxEx1 = nullptr;
    QLabel *m_panel44 = nullptr;
    QLabel *m_panel18 = nullptr;
    QLineEdit *m_edit9 = nullptr;
    QLineEdit *m_memoEdit = nullptr;
    QLabel *m_label1 = nullptr;
    QPushButton *m_bitBtn4 = nullptr;
    std::array<QLineEdit *, Outlets> m_names{};
    std::array<QCheckBox *, Outlets> m_iconBoxes{};
    std::array<QComboBox *, Outlets> m_kindBoxes{};
    std::array<QLabel *, Outlets> m_logPanels{};
    std::array<QCheckBox *, Outlets> m_logBoxes{};
    // Every widget of outlet row k on every tab, for CheckFlg.
    std::array<QList<QWidget *>, Outlets> m_rowWidgets{};

    QComboBox *m_comboBox9 = nullptr;
    QLineEdit *m_edit10 = nullptr;
    QCheckBox *m_checkBox26 = nullptr;
    QLineEdit *m_edit11 = nullptr;
    QLineEdit *m_maskEdit1 = nullptr;
    QLineEdit *m_edit12 = nullptr;
    QRadioButton *m_radioButton1 = nullptr;
    QRadioButton *m_radioButton2 = nullptr;
    QPushButton *m_bitBtn3 = nullptr;

    // CheckBox17..CheckBox20, CheckBox25 (mail) and CheckBox21..CheckBox24 (sound).
    std::array<QCheckBox *, 5> m_mailBoxes{};
    std::array<QCheckBox *, 4> m_soundBoxes{};

    QLabel *m_panel20 = nullptr;
    QLabel *m_panel33 = nullptr;
};

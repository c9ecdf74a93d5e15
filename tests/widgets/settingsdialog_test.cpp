// The settings dialog Form8 and its folder chooser Form9, inside the shell that wires them to the
// main window: every page bound to the settings, "登録" into the settings file, the enabling rules,
// the test mail against a real SMTP server, and the lock of Start and Settings while it is open.

#include "data/devicetables.h"
#include "data/mailcount.h"
#include "data/settingsfile.h"
#include "data/sjiscodec.h"
#include "mainwindow/mainwindow.h"
#include "platform/soundplayer.h"
#include "shell/folderdialog.h"
#include "shell/settingsdialog.h"
#include "alerting/alertforwarder.h"
#include "shell/settingsalertpage.h"
#include "shell/settingsmailpage.h"
#include "shell/settingssoundpage.h"
#include "shell/splashwindow.h"
#include "shell/stationshell.h"
#include "support/httpreceiver.h"
#include "support/scriptedmessageboxes.h"
#include "support/smtpserverfixture.h"
#include "support/stationrig.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDataStream>
#include <QFile>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QUdpSocket>

#include <gtest/gtest.h>

using namespace stationrig;

namespace {

// A short valid RIFF WAVE file: 8 kHz, 16-bit mono, 100 samples of silence.
bool writeWav(const QString &path) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    const quint32 dataBytes = 200;
    out.writeRawData("RIFF", 4);
    // The RIFF size counts everything after this field: 4 bytes of "WAVE", 24 for the fmt chunk (8
    // header + 16 body), 8 for the data header and 200 data bytes, so 36 + 200 = 236.
    out << quint32(36 + dataBytes);
    out.writeRawData("WAVEfmt ", 8);
    // fmt body of 16 bytes: format 1 (PCM), one channel, 8000 Hz, byte rate 16000 = 8000 × 2 bytes
    // per frame, block align 2, 16 bits per sample.
    out << quint32(16) << quint16(1) << quint16(1) << quint32(8000) << quint32(16000) << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << dataBytes;
    // 100 samples of 2 bytes each give the 200 zero bytes promised in the data header.
    bytes.append(QByteArray(int(dataBytes), '\0'));
    QFile file(path);
    // Reports failure both when the file cannot be opened and when fewer bytes than built were
    // written.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Fixture for the settings dialog tests. Each test calls boot() or startShell() first, because the
// shell does not exist until then. A restart test resets the shell and calls startShell() again
// over the same rig, so the settings file written by the first shell is what the second one reads.
class Form8Test : public ::testing::Test {
protected:
    // Station files, then the shell with every window; the start-up continuation is run by hand.
    // Devices listed in withTemperature get temperature actions in their registry rows.
    void boot(const QList<std::pair<int, DeviceConfigLines>> &rows = {}, const QStringList &extraSystemLines = {},
              const QStringList &otherSections = {}, const QList<int> &withTemperature = {}) {
        rig.writeSettings(extraSystemLines, otherSections);
        rig.writeRegistry(rows);
        const QString dat = rig.path(QStringLiteral("zotowl.dat"));
        QStringList lines = sjis::readLines(dat);
        for (const int row : withTemperature)
            lines[(row - 1) * 20 + DeviceColumn::TempActions - 1] = QStringLiteral("0001 0000 0000 0000 ");
        // Written back before startShell() so the station reads the patched registry on start-up.
        sjis::writeLinesAtomically(dat, lines);
        startShell();
    }

    void startShell() {
        shell = std::make_unique<StationShell>(BasePath(rig.base()), &rig.clock);
        // Stopping Timer2 and calling Timer3Timer directly runs the start-up step synchronously,
        // so every test sees a fully started station before its first check.
        shell->form1().Timer2.stop();
        shell->station().Timer3Timer();
        MessageBox::clearShown(); // the start-up notice when no device is registered
    }

    // device(2) yields a simulated MAC for number 2 and the name 機器2, which the fixed-temperature
    // list then shows as "ID002 機器2".
    static DeviceConfigLines device(int number) {
        DeviceConfigLines lines;
        lines.mac = DatagramBuilder::macText(DatagramBuilder::simulatedMac(number));
        lines.name = QStringLiteral("機器%1").arg(number);
        return lines;
    }

    Station &station() { return shell->station(); }
    Settings &settings() { return station().settings(); }
    TForm8 &form8() { return shell->form8(); }
    TForm9 &form9() { return shell->form9(); }
    QString iniPath() const { return rig.path(QStringLiteral("zotowl.Ini")); }

    // Records a non-fatal failure and returns null when no child of Form8 has that object name, so
    // a test reports every missing control rather than stopping at the first.
    template <typename T> T *f8(const char *name) {
        T *found = form8().findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << "no control " << name;
        return found;
    }
    // Looks up buttons of the main window by object name. ToolButton1 starts monitoring,
    // ToolButton2 stops it and ToolButton7 opens the settings dialog, as the tests below use them.
    QToolButton *mainButton(const char *name) {
        return shell->form2().findChild<QToolButton *>(QString::fromLatin1(name));
    }

    // The settings button of the main window, as the user presses it.
    void openDialog() {
        mainButton("ToolButton7")->click();
        // ASSERT_TRUE inside a void helper returns only from openDialog, not from the calling
        // test, which keeps running after a failure.
        ASSERT_TRUE(form8().isVisible());
    }
    // BitBtn1 is the "登録" button: it validates, stores and closes the dialog.
    void registerDialog() { f8<QPushButton>("BitBtn1")->click(); }

    // Declared before rig and shell, so it is constructed first and destroyed last; the shell is
    // destroyed before the rig and its files.
    ScriptedMessageBoxes boxes;
    Rig rig;
    std::unique_ptr<StationShell> shell;
};

// ---- opening, "登録" and the settings file ----

TEST_F(Form8Test, IsBuiltHiddenOnTheFirstPageWithItsCaptions) {
    // The dialog is built at start-up but not shown until the settings button is pressed.
    boot();
    EXPECT_FALSE(form8().isVisible());
    EXPECT_EQ(form8().windowTitle(), QStringLiteral("基本設定"));
    EXPECT_EQ(form8().size(), TForm8::ClientSize);
    EXPECT_EQ(form9().windowTitle(), QStringLiteral("フォルダの参照"));
    EXPECT_EQ(form9().size(), TForm9::ClientSize);
    QTabWidget *pages = form8().pageControl();
    // Six pages in a fixed order. Later tests address pages by index, such as page 2 for E-MAIL.
    ASSERT_EQ(pages->count(), 6);
    EXPECT_EQ(pages->tabText(0), QStringLiteral("共通"));
    EXPECT_EQ(pages->tabText(1), QStringLiteral("通知音"));
    EXPECT_EQ(pages->tabText(2), QStringLiteral("E-MAIL通知"));
    EXPECT_EQ(pages->tabText(3), QStringLiteral("通知"));
    EXPECT_EQ(pages->tabText(4), QStringLiteral("外部通知"));
    EXPECT_EQ(pages->tabText(5), QStringLiteral("情報"));
    EXPECT_EQ(pages->currentIndex(), 0);
}

TEST_F(Form8Test, EveryControlCarriesTheNameOfItsLabelOrCaption) {
    boot();
    for (QWidget *window : {static_cast<QWidget *>(&form8()), static_cast<QWidget *>(&form9())}) {
        for (QWidget *control : window->findChildren<QWidget *>()) {
            // Line edits without an object name are left out of the check, as are Qt's internal
            // qt_ children and tab-bar parts.
            const bool isControl = qobject_cast<QAbstractButton *>(control) || qobject_cast<QComboBox *>(control) ||
                                   qobject_cast<QAbstractSpinBox *>(control) || qobject_cast<QTreeView *>(control) ||
                                   (qobject_cast<QLineEdit *>(control) && !control->objectName().isEmpty());
            if (!isControl || control->objectName().startsWith(QStringLiteral("qt_")) ||
                control->parentWidget()->inherits("QTabBar") || qobject_cast<QTabBar *>(control))
                continue;
            EXPECT_FALSE(control->accessibleName().isEmpty()) << control->objectName().toStdString();
            // A button with a caption must use exactly that caption as its accessible name;
            // captionless buttons only need some name.
            if (auto *button = qobject_cast<QAbstractButton *>(control); button && !button->text().isEmpty()) {
                EXPECT_EQ(button->accessibleName(), button->text()) << button->objectName().toStdString();
            }
        }
    }
    EXPECT_EQ(f8<QLineEdit>("Edit1")->accessibleName(), QStringLiteral("保存先フォルダ名"));
    EXPECT_EQ(f8<QLineEdit>("Edit2")->accessibleName(), QStringLiteral("受信ポート指定(UDP)"));
    EXPECT_EQ(f8<QSpinBox>("Edit3")->accessibleName(), QStringLiteral("TimeOut間隔(分)"));
    EXPECT_EQ(f8<QComboBox>("cboSecurity")->accessibleName(), QStringLiteral("暗号化"));
    EXPECT_EQ(f8<QLineEdit>("edtPassword")->accessibleName(), QStringLiteral("パスワード"));
}

TEST_F(Form8Test, SettingsMadeInTheDialogReachTheFileAndComeBackAfterARestart) {
    // Devices 1 and 2 are registered, but only device 2 gets temperature actions, so "ID002 機器2"
    // is the entry chosen below.
    boot({{1, device(1)}, {2, device(2)}}, {}, {}, {2});
    const QString logFolder = rig.path(QStringLiteral("logs"));
    ASSERT_TRUE(QDir().mkpath(logFolder));
    const QString alarmWav = rig.path(QStringLiteral("alarm.wav"));
    ASSERT_TRUE(writeWav(alarmWav));
    openDialog();

    f8<QCheckBox>("CheckBox1")->setChecked(true);
    f8<QComboBox>("ComboBox2")->setCurrentIndex(2);
    f8<QCheckBox>("CheckBox3")->setChecked(true);
    f8<QCheckBox>("CheckBox4")->setChecked(false);
    f8<QSpinBox>("Edit3")->setValue(42);
    // A currently free port, so that the automatic start after the restart can bind it.
    const quint16 port = freeUdpPort();
    f8<QLineEdit>("Edit2")->setText(QString::number(port));
    f8<QLineEdit>("Edit1")->setText(logFolder);
    f8<QComboBox>("ComboBox1")->setCurrentText(QStringLiteral("ID002 機器2"));
    f8<QCheckBox>("CheckBox2")->setChecked(true);
    f8<QRadioButton>("RadioButton6")->setChecked(true);
    f8<QLineEdit>("Edit5")->setText(alarmWav);
    f8<QRadioButton>("RadioButton8")->setChecked(true);
    f8<QLineEdit>("edtToMail")->setText(QStringLiteral("ops@example.jp"));
    f8<QLineEdit>("UserEmail")->setText(QStringLiteral("station@example.jp"));
    f8<QLineEdit>("SMTPServer")->setText(QStringLiteral("mail.example.jp"));
    f8<QCheckBox>("CheckBox7")->setChecked(true);
    f8<QComboBox>("cboAuthType")->setCurrentIndex(1);
    f8<QLineEdit>("edtAccount")->setText(QStringLiteral("owl"));
    f8<QLineEdit>("edtPassword")->setText(QStringLiteral("秘密pw"));
    f8<QLineEdit>("Edit10")->setText(QStringLiteral("監視 Report"));
    f8<QComboBox>("cboSecurity")->setCurrentIndex(2); // suggests 465 over the usual 25
    f8<QCheckBox>("CheckBox5")->setChecked(true);
    f8<QLineEdit>("Edit9")->setText(QStringLiteral("7"));
    f8<QSpinBox>("ReminderSound")->setValue(5);
    f8<QSpinBox>("ReminderMail")->setValue(30);
    f8<QSpinBox>("HoldTime")->setValue(20);
    EXPECT_TRUE(f8<QCheckBox>("PowerConfirm")->isChecked()); // asking is the default
    EXPECT_EQ(f8<QCheckBox>("PowerConfirm")->accessibleName(), f8<QCheckBox>("PowerConfirm")->text());
    f8<QCheckBox>("PowerConfirm")->setChecked(false);
    EXPECT_EQ(f8<QSpinBox>("PowerOnDelay")->value(), 2); // the default pause between ON commands
    EXPECT_EQ(f8<QSpinBox>("PowerOnDelay")->accessibleName(), QStringLiteral("一括ONの間隔"));
    f8<QSpinBox>("PowerOnDelay")->setValue(7);
    // With every field valid, 登録 shows no message box and closes the dialog.
    registerDialog();
    EXPECT_FALSE(form8().isVisible());
    EXPECT_TRUE(boxes.shown().isEmpty());

    const Settings file = loadSettings(iniPath(), QStringLiteral("/unused/"));
    // The same values must hold both in the file just read back and in the running station's
    // memory.
    for (const Settings *s : std::initializer_list<const Settings *>{&file, &settings()}) {
        EXPECT_TRUE(s->startAuto);
        EXPECT_EQ(s->startWindow, 2);
        EXPECT_TRUE(s->sysLogMode);
        EXPECT_FALSE(s->sysLogSave);
        EXPECT_EQ(s->timeoutMinutes, 42);
        EXPECT_EQ(s->port, port);
        EXPECT_EQ(s->logDir, logFolder);
        EXPECT_EQ(s->tempDevice, 2);
        EXPECT_TRUE(s->saveTestData);
        // Sound groups number their radios first + mode. RadioButton6 is 4 + 2, so soundMode[1] =
        // 2; RadioButton8 is 7 + 1, so soundMode[2] = 1; the untouched groups stay 0.
        EXPECT_EQ(s->soundMode, (std::array<int, 4>{0, 2, 1, 0}));
        EXPECT_EQ(s->soundFile[1], alarmWav);
        EXPECT_TRUE(s->mailOn);
        EXPECT_EQ(s->mailTo, QStringLiteral("ops@example.jp"));
        EXPECT_EQ(s->mailFrom, QStringLiteral("station@example.jp"));
        EXPECT_EQ(s->mailServer, QStringLiteral("mail.example.jp"));
        // 465 was never typed: choosing SSL/TLS over the default 25 put it in SMTPPort.
        EXPECT_EQ(s->mailPort, 465);
        EXPECT_EQ(s->mailSecurity, 2);
        EXPECT_EQ(s->mailAuth, 1);
        EXPECT_EQ(s->mailUser, QStringLiteral("owl"));
        EXPECT_EQ(s->mailPassword, QStringLiteral("秘密pw"));
        EXPECT_EQ(s->mailSubject, QStringLiteral("監視 Report"));
        EXPECT_TRUE(s->mailLimitOn);
        EXPECT_EQ(s->mailLimit, QStringLiteral("7"));
        EXPECT_EQ(s->reminderSoundMinutes, 5);
        EXPECT_EQ(s->reminderMailMinutes, 30);
        EXPECT_EQ(s->holdSeconds, 20);
        EXPECT_FALSE(s->powerConfirm);
        EXPECT_EQ(s->powerOnDelaySeconds, 7);
    }

    // A restart through the tray's exit (which writes nothing) still finds every value.
    shell->Exit1Click();
    shell.reset();
    startShell();
    EXPECT_TRUE(station().monitoring()); // "自動開始", on the new port
    EXPECT_EQ(station().listeningPort(), port);
    // Monitoring disables the settings button, and a click on a disabled button does nothing, so
    // monitoring is stopped before openDialog.
    station().stopMonitoring();
    openDialog();
    EXPECT_TRUE(f8<QCheckBox>("CheckBox1")->isChecked());
    EXPECT_EQ(f8<QComboBox>("ComboBox2")->currentText(), QStringLiteral("最大化"));
    EXPECT_FALSE(f8<QCheckBox>("CheckBox4")->isChecked());
    EXPECT_EQ(f8<QSpinBox>("Edit3")->value(), 42);
    EXPECT_EQ(f8<QLineEdit>("Edit2")->text(), QString::number(port));
    EXPECT_EQ(f8<QLineEdit>("Edit1")->text(), logFolder);
    EXPECT_EQ(f8<QComboBox>("ComboBox1")->currentText(), QStringLiteral("ID002 機器2"));
    EXPECT_TRUE(f8<QCheckBox>("CheckBox2")->isChecked());
    EXPECT_TRUE(f8<QRadioButton>("RadioButton6")->isChecked());
    // Edit5 is enabled because its group holds mode 2 (RadioButton6); Edit6 stays disabled because
    // its group holds mode 1.
    EXPECT_TRUE(f8<QLineEdit>("Edit5")->isEnabled());
    EXPECT_EQ(f8<QLineEdit>("Edit5")->text(), alarmWav);
    EXPECT_TRUE(f8<QRadioButton>("RadioButton8")->isChecked());
    EXPECT_FALSE(f8<QLineEdit>("Edit6")->isEnabled());
    EXPECT_TRUE(f8<QCheckBox>("CheckBox7")->isChecked());
    // CheckBox7 is enabled again because the stored to, from and server values are complete.
    EXPECT_TRUE(f8<QCheckBox>("CheckBox7")->isEnabled());
    EXPECT_EQ(f8<QComboBox>("cboAuthType")->currentText(), QStringLiteral("Simple Login"));
    EXPECT_TRUE(f8<QLineEdit>("edtAccount")->isEnabled());
    EXPECT_EQ(f8<QLineEdit>("edtPassword")->text(), QStringLiteral("秘密pw"));
    EXPECT_EQ(f8<QLineEdit>("SMTPPort")->text(), QStringLiteral("465"));
    EXPECT_EQ(f8<QComboBox>("cboSecurity")->currentText(), QStringLiteral("SSL/TLS"));
    EXPECT_EQ(f8<QLineEdit>("Edit10")->text(), QStringLiteral("監視 Report"));
    EXPECT_TRUE(f8<QLineEdit>("Edit9")->isEnabled());
    EXPECT_EQ(f8<QLineEdit>("Edit9")->text(), QStringLiteral("7"));
    EXPECT_EQ(f8<QSpinBox>("ReminderSound")->value(), 5);
    EXPECT_EQ(f8<QSpinBox>("ReminderMail")->value(), 30);
    EXPECT_EQ(f8<QSpinBox>("HoldTime")->value(), 20);
    EXPECT_FALSE(f8<QCheckBox>("PowerConfirm")->isChecked());
    EXPECT_EQ(f8<QSpinBox>("PowerOnDelay")->value(), 7);
}

TEST_F(Form8Test, LogRetentionChoiceReachesTheFileTakesEffectAndComesBack) {
    boot();
    // Today is 2024/01/01; a log of ten days ago.
    const QString oldLog = rig.path(QStringLiteral("d00101231222.csv"));
    ASSERT_TRUE(sjis::writeLinesAtomically(oldLog, {QStringLiteral("2023/12/22,10:00:00,1,1")}));
    openDialog();
    // Retention mode and days are read back both from the file and from the dialog after a
    // restart.
    auto *mode = f8<QComboBox>("ComboRetentionMode");
    auto *days = f8<QSpinBox>("EditRetentionDays");
    EXPECT_EQ(mode->accessibleName(), QStringLiteral("古いログ"));
    EXPECT_EQ(days->accessibleName(), QStringLiteral("保存日数"));
    auto *box = qobject_cast<QGroupBox *>(mode->parentWidget());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->title(), QStringLiteral("ログ保存"));
    EXPECT_EQ(box->accessibleName(), box->title());
    ASSERT_EQ(mode->count(), 3);
    EXPECT_EQ(mode->itemText(0), QStringLiteral("保存期間なし(すべて残す)"));
    EXPECT_EQ(mode->itemText(1), QStringLiteral("削除"));
    EXPECT_EQ(mode->itemText(2), QStringLiteral("圧縮"));
    EXPECT_EQ(mode->currentIndex(), 0);
    EXPECT_EQ(days->value(), 90);
    // With "keep everything" chosen, the days box has no meaning and is disabled; compress or
    // delete enables it.
    EXPECT_FALSE(days->isEnabled());

    mode->setCurrentIndex(2);
    EXPECT_TRUE(days->isEnabled());
    days->setValue(5);
    registerDialog();
    EXPECT_FALSE(form8().isVisible());

    const Settings file = loadSettings(iniPath(), QStringLiteral("/unused/"));
    EXPECT_EQ(file.retentionMode, int(RetentionMode::Compress));
    EXPECT_EQ(file.retentionDays, 5);
    EXPECT_EQ(settings().retentionMode, int(RetentionMode::Compress));
    // Stored settings take effect at once, not at the next day change.
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(oldLog); }));
    // Compression leaves the log beside the original name with ".gz" appended.
    EXPECT_TRUE(QFile::exists(oldLog + QStringLiteral(".gz")));

    shell->Exit1Click();
    shell.reset();
    startShell();
    openDialog();
    EXPECT_EQ(f8<QComboBox>("ComboRetentionMode")->currentText(), QStringLiteral("圧縮"));
    EXPECT_EQ(f8<QSpinBox>("EditRetentionDays")->value(), 5);
    // The days box cannot go below 1.
    EXPECT_EQ(f8<QSpinBox>("EditRetentionDays")->minimum(), 1);
}

TEST_F(Form8Test, CancelTakesNothingOverAndTheNextOpeningRefillsFromMemory) {
    boot();
    openDialog();
    // A changed port and a changed sound choice are both discarded by キャンセル (BitBtn2).
    f8<QLineEdit>("Edit2")->setText(QStringLiteral("7001"));
    f8<QRadioButton>("RadioButton5")->setChecked(true);
    // Page 2 is selected before cancelling to show that the page choice, unlike the values,
    // survives a cancel.
    form8().pageControl()->setCurrentIndex(2);
    f8<QPushButton>("BitBtn2")->click();
    EXPECT_FALSE(form8().isVisible());
    // rig.port is the port the fixture wrote into the settings file, and it stays in force.
    EXPECT_EQ(settings().port, rig.port);
    EXPECT_EQ(settings().soundMode[1], 0);

    openDialog();
    EXPECT_EQ(f8<QLineEdit>("Edit2")->text(), QString::number(rig.port));
    EXPECT_TRUE(f8<QRadioButton>("RadioButton4")->isChecked());
    EXPECT_EQ(form8().pageControl()->currentIndex(), 2); // the page last shown
}

TEST_F(Form8Test, OpeningShowsVersionAddressCountAndTheStoredChoices) {
    // WINDOW=7 is outside the three start-window items and FLG_W=5 outside the three sound modes;
    // FLG_A=1 selects mode 1 of the second group.
    boot({}, {},
         {QStringLiteral("[START]"), QStringLiteral("WINDOW=7"), QStringLiteral("[SOUND]"), QStringLiteral("FLG_W=5"),
          QStringLiteral("FLG_A=1")});
    // The send count is shown as four digits, so 12 appears as "0012".
    station().mailCount().MailSentToday = 12;
    openDialog();
    EXPECT_EQ(f8<QLabel>("Label5")->text(), QStringLiteral("Version 3.07"));
    EXPECT_EQ(f8<QLabel>("Label2")->text(), station().localAddress());
    EXPECT_EQ(f8<QLabel>("Label9")->text(), QStringLiteral("本日送信回数 0012"));
    EXPECT_EQ(f8<QComboBox>("ComboBox2")->currentText(), QString()); // a state outside 0..2
    EXPECT_TRUE(f8<QRadioButton>("RadioButton1")->isChecked());      // 5 leaves the selection
    // RadioButton5 is 4 + 1, the second group's mode 1, so its play button (BitBtn5) is disabled;
    // only mode 2 enables it.
    EXPECT_TRUE(f8<QRadioButton>("RadioButton5")->isChecked());
    EXPECT_FALSE(f8<QPushButton>("BitBtn5")->isEnabled());

    registerDialog();
    // Registering without touching anything turns the unmatched start window into 0 and the
    // unmatched sound mode into 0, while the valid FLG_A=1 is kept.
    EXPECT_EQ(settings().startWindow, 0);
    EXPECT_EQ(settings().soundMode[0], 0);
    EXPECT_EQ(settings().soundMode[1], 1);
}

TEST_F(Form8Test, FixedTemperatureListOffersOnlyDevicesWithTemperatureActions) {
    const struct {
        const char *name;
        int stored;
        QString shown;
        int registered;
    } cases[] = {
        {"a device with temperature actions", 3, QStringLiteral("ID003 機器3"), 3},
        {"a device that lost them", 2, QStringLiteral("なし"), 0},
        {"a row nobody uses", 9, QStringLiteral("なし"), 0},
        {"none", 0, QStringLiteral("なし"), 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        shell.reset();
        // Each case rebuilds the shell with devices 1 to 3, but only 1 and 3 have temperature
        // actions, so device 2 and the unused row 9 are not offered.
        boot({{1, device(1)}, {2, device(2)}, {3, device(3)}}, {QStringLiteral("TEMP=%1").arg(c.stored)}, {}, {1, 3});
        openDialog();
        QComboBox *list = f8<QComboBox>("ComboBox1");
        QStringList items;
        for (int i = 0; i < list->count(); ++i)
            items << list->itemText(i);
        EXPECT_EQ(items,
                  QStringList({QStringLiteral("ID001 機器1"), QStringLiteral("ID003 機器3"), QStringLiteral("なし")}));
        EXPECT_EQ(list->currentText(), c.shown);
        registerDialog();
        // A stored device that is no longer offered shows and is registered as "なし", that is, 0.
        EXPECT_EQ(settings().tempDevice, c.registered);
    }
}

TEST_F(Form8Test, PortFallsBackTo5000AndTimeOutStaysWithin0To360) {
    const struct {
        QString portText;
        int port;
    } ports[] = {
        {QStringLiteral("6001"), 6001},   {QStringLiteral("abc"), 5000},  {QString(), 5000},
        {QStringLiteral(" 6002 "), 6002}, {QStringLiteral("60x1"), 5000},
    };
    boot();
    for (const auto &c : ports) {
        openDialog();
        f8<QLineEdit>("Edit2")->setText(c.portText);
        registerDialog();
        EXPECT_EQ(settings().port, c.port) << c.portText.toStdString();
        openDialog();
        // On reopening, the field shows the number actually stored, not the text typed.
        EXPECT_EQ(f8<QLineEdit>("Edit2")->text(), QString::number(c.port));
        // Each reopening must be closed again: while the dialog is open, the settings button is
        // disabled and the next openDialog would fail.
        f8<QPushButton>("BitBtn2")->click();
    }

    const struct {
        int stored;
        QString typed;
        int shown;
    } timeouts[] = {
        {10, QString(), 10},               // as stored
        {500, QString(), 360},             // beyond the range: its upper end
        {-3, QString(), 0},                // below: its lower end
        {10, QStringLiteral("abc"), 10},   // letters are refused
        {10, QStringLiteral("3600"), 360}, // a fourth digit is refused
    };
    for (const auto &c : timeouts) {
        settings().timeoutMinutes = c.stored;
        openDialog();
        QSpinBox *spin = f8<QSpinBox>("Edit3");
        // Empty typed text means the stored value goes through the spin box untouched, so only its
        // range clamps it: 500 → 360 and −3 → 0.
        if (!c.typed.isEmpty()) {
            spin->selectAll();
            QTest::keyClicks(spin, c.typed);
        }
        registerDialog();
        EXPECT_EQ(settings().timeoutMinutes, c.shown) << c.stored << " " << c.typed.toStdString();
    }
}

TEST_F(Form8Test, APortInUseIsReportedWithItsNumberAndANewPortAndTimeOutTakeEffectAtTheNextStart) {
    boot();
    // Binding port 0 lets the system pick a free port; holder keeps it bound, so the station's own
    // bind on that number fails.
    QUdpSocket holder;
    ASSERT_TRUE(holder.bind(QHostAddress::LocalHost, 0));
    const quint16 taken = holder.localPort();
    openDialog();
    f8<QLineEdit>("Edit2")->setText(QString::number(taken));
    // 登録 itself succeeds: an occupied port is only found when monitoring starts.
    registerDialog();

    mainButton("ToolButton1")->click();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].kind, MessageBox::Error);
    EXPECT_TRUE(boxes.texts()[0].contains(QString::number(taken))) << boxes.texts()[0].toStdString();
    EXPECT_FALSE(station().monitoring());
    EXPECT_EQ(station().listeningPort(), 0);
    // After the failed start, Start and Settings are usable again and Stop is not.
    EXPECT_TRUE(mainButton("ToolButton1")->isEnabled());
    EXPECT_FALSE(mainButton("ToolButton2")->isEnabled());
    EXPECT_TRUE(mainButton("ToolButton7")->isEnabled());

    // A free port and a time-out chosen in the dialog take effect at the next start.
    for (const int minutes : {7, 0}) {
        const quint16 free = freeUdpPort();
        openDialog();
        f8<QLineEdit>("Edit2")->setText(QString::number(free));
        f8<QSpinBox>("Edit3")->setValue(minutes);
        registerDialog();
        mainButton("ToolButton1")->click();
        EXPECT_TRUE(station().monitoring());
        EXPECT_EQ(station().listeningPort(), free);
        EXPECT_EQ(station().sweepRunning(), minutes != 0) << minutes;
        if (minutes != 0) {
            EXPECT_EQ(station().sweepIntervalMs(), minutes);
        }
        // Stopping returns the buttons to their idle state, so the next iteration's openDialog can
        // press Settings.
        mainButton("ToolButton2")->click();
    }
}

TEST_F(Form8Test, AFailedWriteKeepsTheDialogOpenWithTheCommonValuesInEffect) {
    boot();
    ASSERT_TRUE(QFile::remove(iniPath()));
    // A directory at the file's path makes the write fail without touching permissions.
    ASSERT_TRUE(QDir().mkpath(iniPath())); // a folder where the file should go cannot be written
    openDialog();
    f8<QLineEdit>("Edit2")->setText(QStringLiteral("6003"));
    f8<QRadioButton>("RadioButton6")->setChecked(true);
    registerDialog();

    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].kind, MessageBox::Error);
    // The error names the full path of the settings file.
    EXPECT_EQ(boxes.texts()[0], iniPath() + QStringLiteral(" に書き込めません"));
    EXPECT_TRUE(form8().isVisible());
    // The port from the common page is already in effect in memory, while the sound choice from
    // another page is not (soundMode[1] stays 0).
    EXPECT_EQ(settings().port, 6003);
    EXPECT_EQ(settings().soundMode[1], 0);
}

TEST_F(Form8Test, TextsTheSettingsFileCannotHoldAreRefusedBeforeAnythingChanges) {
    const struct {
        const char *control;
        QString label;
    } cases[] = {
        {"Edit1", QStringLiteral("保存先フォルダ名")},
        {"Edit10", QStringLiteral("件名")},
        {"Edit7", QStringLiteral("タイムアウト時ファイル指定")},
    };
    boot();
    // A byte snapshot of the file before any attempt; each case compares against it to show
    // nothing was written.
    const QByteArray before = [&] {
        QFile file(iniPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    for (const auto &c : cases) {
        MessageBox::clearShown();
        openDialog();
        f8<QLineEdit>("Edit2")->setText(QStringLiteral("6004"));
        // A valid port is typed as well, to show that a refused text keeps even valid fields from
        // being taken over.
        f8<QLineEdit>(c.control)->setText(QStringLiteral("ログ\U0001F989"));
        registerDialog();
        ASSERT_EQ(boxes.shown().size(), 1) << c.control;
        EXPECT_EQ(boxes.shown()[0].kind, MessageBox::Warning);
        EXPECT_EQ(boxes.texts()[0], c.label + QStringLiteral(" に使用できない文字が含まれています。"));
        EXPECT_TRUE(form8().isVisible());
        // The dialog switches to the page that holds the offending field.
        EXPECT_TRUE(form8().pageControl()->currentWidget()->isAncestorOf(f8<QLineEdit>(c.control)));
        // Unlike a failed write, a refused text leaves every in-memory value as it was.
        EXPECT_EQ(settings().port, rig.port);
        QFile file(iniPath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), before);
        f8<QPushButton>("BitBtn2")->click();
    }
}

// ---- enabling rules ----

TEST_F(Form8Test, ControlsFollowTheirSwitches) {
    boot();
    openDialog();
    QCheckBox *checkBox3 = f8<QCheckBox>("CheckBox3");
    for (const bool on : {false, true}) {
        checkBox3->setChecked(on);
        // CheckBox4 follows CheckBox3, and Edit9 follows CheckBox5.
        EXPECT_EQ(f8<QCheckBox>("CheckBox4")->isEnabled(), on);
    }
    QCheckBox *checkBox5 = f8<QCheckBox>("CheckBox5");
    for (const bool on : {true, false}) {
        checkBox5->setChecked(on);
        EXPECT_EQ(f8<QLineEdit>("Edit9")->isEnabled(), on);
    }
    QComboBox *auth = f8<QComboBox>("cboAuthType");
    for (const int type : {1, 0}) {
        // Index 0 of the auth type means no login, which disables account and password with their
        // labels; any other index enables them.
        auth->setCurrentIndex(type);
        for (const char *name : {"lbAccount", "edtAccount", "lbPassword", "edtPassword"})
            EXPECT_EQ(f8<QWidget>(name)->isEnabled(), type != 0) << name;
    }

    const struct {
        const char *radio, *file, *browse, *play;
    } groups[] = {
        {"RadioButton1", "Edit8", "BitBtn15", "BitBtn17"},
        {"RadioButton4", "Edit5", "BitBtn4", "BitBtn5"},
        {"RadioButton7", "Edit6", "BitBtn6", "BitBtn7"},
        {"RadioButton10", "Edit7", "BitBtn8", "BitBtn9"},
    };
    for (const auto &g : groups) {
        // mid(11) drops the 11 letters of "RadioButton", so "RadioButton10" yields 10 and the
        // group's radios are 10, 11 and 12.
        const int first = QString::fromLatin1(g.radio).mid(11).toInt();
        for (int mode = 0; mode < 3; ++mode) {
            f8<QRadioButton>(QStringLiteral("RadioButton%1").arg(first + mode).toLatin1().constData())
                ->setChecked(true);
            for (const char *name : {g.file, g.browse, g.play})
                EXPECT_EQ(f8<QWidget>(name)->isEnabled(), mode == 2) << name << " mode " << mode;
        }
    }
}

TEST_F(Form8Test, MailSwitchAndTestButtonNeedCompleteAddresses) {
    const struct {
        QString to, from, server;
        bool enabled;
    } cases[] = {
        {QStringLiteral("ops@example.jp"), QStringLiteral("owl@example.jp"), QStringLiteral("mail.example.jp"), true},
        {QStringLiteral("ops.example.jp"), QStringLiteral("owl@example.jp"), QStringLiteral("mail.example.jp"), false},
        {QStringLiteral("ops@example"), QStringLiteral("owl@example.jp"), QStringLiteral("mail.example.jp"), false},
        {QStringLiteral("ops@example.jp"), QStringLiteral("owl.example.jp"), QStringLiteral("mail.example.jp"), false},
        {QStringLiteral("ops@example.jp"), QStringLiteral("owl@example.jp"), QStringLiteral("localhost"), false},
        {QStringLiteral("a@b.c,d@e.f"), QStringLiteral("x@y.z"), QStringLiteral("127.0.0.1"), true},
    };
    boot();
    // mailOn is set in memory before opening, so CheckBox7 starts ticked and its tick can be
    // watched while it is disabled.
    settings().mailOn = true;
    openDialog();
    for (const auto &c : cases) {
        f8<QLineEdit>("edtToMail")->setText(c.to);
        f8<QLineEdit>("UserEmail")->setText(c.from);
        f8<QLineEdit>("SMTPServer")->setText(c.server);
        EXPECT_EQ(f8<QCheckBox>("CheckBox7")->isEnabled(), c.enabled) << c.to.toStdString();
        EXPECT_EQ(f8<QPushButton>("BitBtn10")->isEnabled(), c.enabled) << c.to.toStdString();
        EXPECT_TRUE(f8<QCheckBox>("CheckBox7")->isChecked()); // disabling leaves the tick
    }
    f8<QLineEdit>("edtToMail")->setText(QStringLiteral("no-at-sign.example.jp"));
    // The address rule only enables controls. 登録 still stores an address without "@" and keeps the
    // mail switch on.
    registerDialog();
    EXPECT_TRUE(settings().mailOn);
    EXPECT_EQ(settings().mailTo, QStringLiteral("no-at-sign.example.jp"));
}

TEST_F(Form8Test, SecurityItemSuggestsItsUsualPortOnlyOverAnotherUsualPort) {
    const struct {
        int from;
        QString port;
        int to;
        QString expected;
    } cases[] = {
        {0, QStringLiteral("25"), 1, QStringLiteral("587")},
        {0, QStringLiteral("25"), 2, QStringLiteral("465")},
        {1, QStringLiteral("587"), 2, QStringLiteral("465")},
        {2, QStringLiteral("465"), 0, QStringLiteral("25")},
        {2, QStringLiteral("587"), 0, QStringLiteral("25")}, // another item's usual port
        {0, QString(), 1, QStringLiteral("587")},            // nothing typed yet
        {0, QStringLiteral("2525"), 1, QStringLiteral("2525")},
        {1, QStringLiteral("10587"), 2, QStringLiteral("10587")},
        {2, QStringLiteral("abc"), 0, QStringLiteral("abc")},
    };
    boot();
    for (const auto &c : cases) {
        settings().mailSecurity = c.from;
        // The stored port is shown as it is, even when it is another item's usual port.
        const int stored = SettingsMailPage::UsualPorts[(c.from + 1) % 3];
        settings().mailPort = stored;
        openDialog();
        EXPECT_EQ(f8<QLineEdit>("SMTPPort")->text(), QString::number(stored));
        f8<QLineEdit>("SMTPPort")->setText(c.port);
        // The new item's usual port replaces the text only when the text is empty or one of the
        // usual ports. So 587 under item 2 becomes 25 on choosing item 0, while 2525, 10587 and
        // "abc" are kept.
        f8<QComboBox>("cboSecurity")->setCurrentIndex(c.to);
        EXPECT_EQ(f8<QLineEdit>("SMTPPort")->text(), c.expected)
            << c.from << " " << c.port.toStdString() << " " << c.to;
        f8<QPushButton>("BitBtn2")->click();
    }
    EXPECT_EQ(f8<QComboBox>("cboSecurity")->count(), 3);
    EXPECT_FALSE(f8<QComboBox>("cboSecurity")->isEditable());
}

// ---- sounds ----

TEST_F(Form8Test, SoundBrowsePutsTheChosenFileInItsFieldAndPlayPlaysAnExistingOne) {
    boot();
    const QString wav = rig.path(QStringLiteral("recover.wav"));
    ASSERT_TRUE(writeWav(wav));
    QString offered = wav;
    // The file chooser is replaced by a lambda returning offered; an empty string stands for the
    // user cancelling.
    form8().soundPage()->setFileChooser([&offered](QWidget *) { return offered; });
    openDialog();
    // RadioButton9 is the third group's mode 2, which enables Edit6, BitBtn6 and BitBtn7.
    f8<QRadioButton>("RadioButton9")->setChecked(true);

    f8<QPushButton>("BitBtn6")->click();
    EXPECT_EQ(f8<QLineEdit>("Edit6")->text(), wav);
    offered.clear(); // the dialog cancelled: the field keeps its file
    f8<QPushButton>("BitBtn6")->click();
    EXPECT_EQ(f8<QLineEdit>("Edit6")->text(), wav);

    f8<QPushButton>("BitBtn7")->click();
    // Play hands the player the absolute path of the file in Edit6.
    EXPECT_EQ(station().soundPlayer().currentFile(), QFileInfo(wav).absoluteFilePath());
    station().soundPlayer().stop();
    f8<QLineEdit>("Edit6")->setText(rig.path(QStringLiteral("missing.wav")));
    f8<QPushButton>("BitBtn7")->click();
    // A file that does not exist is not played, so the player is left with no current file.
    EXPECT_TRUE(station().soundPlayer().currentFile().isEmpty());
}

// ---- test mail ----

TEST_F(Form8Test, TestMailReportsWhatTheServerDid) {
    const struct {
        const char *name;
        QString serverUser; // the server's account, empty for none
        QString password;   // what the station sends
        bool serverUp;
        MessageBox::Kind kind;
    } cases[] = {
        {"sent", QString(), QString(), true, MessageBox::Information},
        {"refused login", QStringLiteral("owl"), QStringLiteral("wrong"), true, MessageBox::Error},
        {"server down", QString(), QString(), false, MessageBox::Error},
    };
    boot();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MessageBox::clearShown();
        // The fixture's account password is "right", so the refused-login case sends "wrong". An
        // empty serverUser means the server asks for no login.
        SmtpServerFixture server(c.serverUser, QStringLiteral("right"));
        ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
        Settings &s = settings();
        s.mailFrom = QStringLiteral("station@example.jp");
        s.mailTo = QStringLiteral("ops@example.jp");
        s.mailServer = QStringLiteral("127.0.0.1");
        // The down case points at a port with nothing listening, while the fixture still runs.
        s.mailPort = c.serverUp ? server.port() : SmtpServerFixture::closedPort();
        s.mailAuth = c.serverUser.isEmpty() ? 0 : 1;
        s.mailUser = c.serverUser;
        s.mailPassword = c.password;
        openDialog();
        // Edits still open in the dialog are not what the test mail uses.
        f8<QLineEdit>("SMTPServer")->setText(QStringLiteral("elsewhere.example.jp"));
        f8<QPushButton>("BitBtn10")->click();
        // The button is disabled from the click until the message box reporting the outcome
        // appears.
        EXPECT_FALSE(f8<QPushButton>("BitBtn10")->isEnabled()); // until the outcome is in
        ASSERT_TRUE(waitUntil([&] { return !boxes.shown().isEmpty(); }));
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown()[0].kind, c.kind) << boxes.texts()[0].toStdString();
        if (c.kind == MessageBox::Information) {
            EXPECT_EQ(boxes.texts()[0], QStringLiteral("送信しました。"));
            ASSERT_EQ(server.mails().size(), 1);
            // The mail body carries the station clock's time, which the rig fixes at 2024/01/01
            // 12:00:00.
            EXPECT_TRUE(server.mails()[0].raw.contains("2024/01/01 12:00:00 Test mail"));
        } else {
            EXPECT_NE(boxes.texts()[0], QStringLiteral("送信しました。"));
            EXPECT_FALSE(boxes.texts()[0].isEmpty());
            EXPECT_TRUE(server.mails().isEmpty());
        }
        EXPECT_TRUE(f8<QPushButton>("BitBtn10")->isEnabled());
        f8<QPushButton>("BitBtn2")->click();
    }
}

TEST_F(Form8Test, AlertPageTestsTheTypedUrlAndItsStoredTargetsTakeEffect) {
    boot();
    // Without an [ALERT] section, the shell creates no forwarder.
    EXPECT_EQ(shell->alertForwarder(), nullptr); // no [ALERT]: nothing goes out
    HttpReceiver receiver;
    // The receiver answers the first request with a server error. The second click then expects
    // HTTP 200.
    receiver.plan({ReceiverAnswer::ServerError});
    openDialog();
    SettingsAlertPage *page = form8().alertPage();
    page->webhookUrls()->setText(receiver.url());
    page->station()->setText(QStringLiteral("owl-9"));
    // The test button sends to the URL typed in the page, before anything is registered.
    QPushButton *test = page->testButton(AlertTestSender::Kind::Webhook);
    const struct {
        QString answer;
    } answers[] = {{QStringLiteral("HTTP 500 が返りました")}, {QStringLiteral("送信しました (HTTP 200)")}};
    for (const auto &a : answers) {
        test->click();
        EXPECT_FALSE(test->isEnabled()); // until the answer is in
        ASSERT_TRUE(waitUntil([&] { return test->isEnabled(); }));
        EXPECT_EQ(page->testResult(AlertTestSender::Kind::Webhook)->text(), a.answer);
    }
    ASSERT_EQ(receiver.taken.size(), 1);

    // One usable URL and one unusable one. Only the first becomes a target, and the second is
    // reported.
    page->alertmanagerUrls()->setText(QStringLiteral("http://127.0.0.1:9/, not a url"));
    EXPECT_FALSE(page->alertmanagerSilences()->isChecked());
    page->alertmanagerSilences()->click();
    registerDialog();
    EXPECT_FALSE(form8().isVisible());
    const Settings stored = loadSettings(iniPath(), rig.dir.path());
    EXPECT_EQ(stored.webhookUrls, receiver.url());
    EXPECT_EQ(stored.alertStation, QStringLiteral("owl-9"));
    EXPECT_TRUE(stored.alertmanagerSilences);
    // After 登録, a forwarder exists with the stored targets, without a restart.
    ASSERT_NE(shell->alertForwarder(), nullptr);
    const AlertTargets &targets = shell->alertForwarder()->targets();
    EXPECT_TRUE(targets.silences);
    EXPECT_EQ(targets.webhookUrls, QStringList{receiver.url()});
    EXPECT_EQ(targets.alertmanagerUrls, QStringList{QStringLiteral("http://127.0.0.1:9/")});
    EXPECT_EQ(targets.station, QStringLiteral("owl-9"));
    // The URL it cannot use is told.
    ASSERT_EQ(targets.problems.size(), 1);
    // The unusable URL is reported through the station's notices, and the last one names it.
    EXPECT_TRUE(station().notices().kept().last().text.contains(QStringLiteral("not a url")));
}

// ---- folder chooser ----

TEST_F(Form8Test, FolderChooserPutsTheSelectedFolderIntoTheLogFolderBox) {
    boot();
    const QString folder = QFileInfo(rig.path(QStringLiteral("chosen"))).absoluteFilePath();
    ASSERT_TRUE(QDir().mkpath(folder));
    openDialog();
    // Recorded so the cancel path can be shown to leave the field as it was.
    const QString before = f8<QLineEdit>("Edit1")->text();

    f8<QPushButton>("BitBtn3")->click();
    ASSERT_TRUE(form9().isVisible());
    EXPECT_TRUE(form9().selectedPath().isEmpty()); // it does not start at the folder held
    form9().selectPath(folder);
    // BitBtn2 of Form9 cancels: the chooser closes and Edit1 keeps its old text.
    form9().findChild<QPushButton *>(QStringLiteral("BitBtn2"))->click();
    EXPECT_FALSE(form9().isVisible());
    EXPECT_EQ(f8<QLineEdit>("Edit1")->text(), before);

    f8<QPushButton>("BitBtn3")->click();
    form9().selectPath(folder);
    EXPECT_EQ(form9().selectedPath(), folder);
    // BitBtn1 of Form9 confirms: the selected folder replaces Edit1, and 登録 stores it as logDir.
    form9().findChild<QPushButton *>(QStringLiteral("BitBtn1"))->click();
    EXPECT_FALSE(form9().isVisible());
    EXPECT_EQ(f8<QLineEdit>("Edit1")->text(), folder);
    registerDialog();
    EXPECT_EQ(settings().logDir, folder);
}

TEST_F(Form8Test, FolderChooserListsFoldersOnlyAndARightClickSelects) {
    boot();
    const QString folder = QFileInfo(rig.path(QStringLiteral("tree"))).absoluteFilePath();
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/sub")));
    QFile file(folder + QStringLiteral("/note.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // The chooser is opened on its own, without Form8.
    form9().showChooser();
    QTreeView *tree = form9().shellTreeView();
    auto *model = qobject_cast<QFileSystemModel *>(tree->model());
    ASSERT_NE(model, nullptr);
    const QModelIndex parent = model->index(folder);
    tree->expand(parent);
    // QFileSystemModel loads directories in the background, so children are requested and then
    // waited for.
    model->fetchMore(parent);
    ASSERT_TRUE(waitUntil([&] { return model->rowCount(parent) > 0; }));
    // The folder holds "sub" and "note.txt", but the model lists only "sub": files are filtered
    // out.
    ASSERT_EQ(model->rowCount(parent), 1);
    const QModelIndex sub = model->index(0, 0, parent);
    EXPECT_EQ(model->fileName(sub), QStringLiteral("sub"));

    tree->scrollTo(sub);
    const QRect place = tree->visualRect(sub);
    ASSERT_TRUE(place.isValid());
    // A right click on a row selects that folder, just as a left click would.
    QTest::mouseClick(tree->viewport(), Qt::RightButton, Qt::NoModifier, place.center());
    EXPECT_EQ(form9().selectedPath(), folder + QStringLiteral("/sub"));
}

// ---- Start and Settings while the dialog is open ----

TEST_F(Form8Test, StartAndSettingsStayLockedUntilTheDialogClosesByAnyRoad) {
    const struct {
        const char *road;
        // Each road closes the dialog differently, and all three must release the main window's
        // buttons the same way.
        std::function<void()> close;
    } roads[] = {
        {"登録", [this] { registerDialog(); }},
        {"キャンセル", [this] { f8<QPushButton>("BitBtn2")->click(); }},
        {"title bar", [this] { form8().close(); }},
    };
    boot();
    for (const auto &r : roads) {
        SCOPED_TRACE(r.road);
        openDialog();
        // While the dialog is open, both Start and Settings are disabled.
        EXPECT_FALSE(mainButton("ToolButton1")->isEnabled());
        EXPECT_FALSE(mainButton("ToolButton7")->isEnabled());
        r.close();
        EXPECT_FALSE(form8().isVisible());
        EXPECT_TRUE(mainButton("ToolButton1")->isEnabled());
        EXPECT_TRUE(mainButton("ToolButton7")->isEnabled());
        // Stop stays disabled because monitoring was never started.
        EXPECT_FALSE(mainButton("ToolButton2")->isEnabled());
    }
}

TEST_F(Form8Test, TheStationsResetClosesBothDialogsAndMonitoringKeepsItsButtons) {
    boot();
    openDialog();
    f8<QPushButton>("BitBtn3")->click();
    ASSERT_TRUE(form9().isVisible());

    // Starting monitoring closes Form8 and Form9 even while the folder chooser is open above the
    // settings dialog.
    ASSERT_TRUE(station().OwlStart()); // its ButtonPushMode closes the dialogs
    EXPECT_FALSE(form8().isVisible());
    EXPECT_FALSE(form9().isVisible());
    EXPECT_FALSE(mainButton("ToolButton1")->isEnabled());
    EXPECT_FALSE(mainButton("ToolButton7")->isEnabled());
    // While monitoring, only Stop is enabled; Start and Settings stay disabled until it is
    // pressed.
    EXPECT_TRUE(mainButton("ToolButton2")->isEnabled());

    mainButton("ToolButton2")->click();
    EXPECT_TRUE(mainButton("ToolButton1")->isEnabled());
    EXPECT_TRUE(mainButton("ToolButton7")->isEnabled());
}

} // namespace

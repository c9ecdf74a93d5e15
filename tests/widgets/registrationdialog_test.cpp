/*
 * Tests the registration dialog TForm5 as the main window TForm2 drives it, from a candidate
 * sender received over the network to a row written into StringGrid1 and the registry files. The
 * fixture boots a station with devices 1 and 3 and wires the form's two registration signals to
 * the dialog's slots. Each test then either receives a candidate and double clicks its tree node,
 * or requests an edit of an existing row, and presses BitBtn1 to save. Rejected input must show
 * exactly one message box and leave the rows and zotowl.dat unchanged. The closing paths must
 * re-enable the main window.
 */
#include "dialogs/registrationdialog.h"

#include "data/passcodec.h"
#include "data/registryfiles.h"
#include "mainwindowfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <functional>

namespace {

// Types the text one character at a time, as key presses carrying the character.
void typeText(QWidget *widget, const QString &text) {
    // Each character goes as its own KeyPress with Key_unknown and the character as its text, so
    // any per-key handling in the widget runs, which setText would bypass.
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(widget, &press);
    }
}

// A sender with two outlets, not registered yet.
DeviceStatus twoOutletStatus(quint32 device) {
    // Starts from the four-outlet status and trims both the outlet list and the ping outlet list
    // to two, so the dialog sees a two-outlet sender.
    DeviceStatus status = stationrig::fourOutletStatus(device);
    status.outlets.resize(2);
    status.ping.outlets.resize(2);
    status.ping.addressesPerOutlet = 4;
    return status;
}

class Form5Test : public Form2Fixture {
protected:
    // Device number of the candidate; boot only fills devices 1 and 3, so it has no row in the
    // device table until a test registers it.
    static constexpr int Candidate = 7;

    void SetUp() override {
        stationrig::DeviceConfigLines first = device(1);
        // Only device 1 gets a group text, which is why the first test expects the group combo to
        // offer exactly this one group.
        first.group = QStringLiteral("G001 グループ1");
        // Rows 1 and 3 are taken, which leaves row 2 as the lowest free row, where a new
        // registration is expected to land.
        boot({{1, first}, {3, device(3)}});
        form5 = std::make_unique<TForm5>(station(), form.get());
        // The tests reach the dialog only through these two signals, one for a new registration
        // and one for an edit of an existing row.
        QObject::connect(form.get(), &TForm2::registrationRequested, form5.get(), &TForm5::newRegistration);
        QObject::connect(form.get(), &TForm2::registrationEditRequested, form5.get(), &TForm5::editRegistration);
        form->show();
    }
    void TearDown() override { form5->hide(); }

    // The candidate arrives as a real datagram on the station's port.
    void receiveCandidate() {
        // The station is started before the datagram is sent; the nonzero candidateRow check then
        // confirms that the datagram reached the receive table.
        ASSERT_TRUE(station().OwlStart());
        ASSERT_TRUE(rig.send(DatagramBuilder::notification(twoOutletStatus(Candidate))));
        ASSERT_NE(station().tables().candidateRow(macOf(Candidate)), 0);
    }

    // Double click on the candidate's node.
    void openCandidate() {
        // A candidate's node is found by its text, which is '[' followed by the MAC.
        const QModelIndex candidate = node(QLatin1Char('[') + macOf(Candidate));
        ASSERT_TRUE(candidate.isValid());
        treeView()->setCurrentIndex(candidate);
        // Calls the double-click handler directly on the selected index instead of simulating a
        // mouse.
        form->treePane()->TreeView1DblClick();
        ASSERT_TRUE(form5->isVisible());
    }

    template <typename T>
    T *box(const QString &name) {
        // findChild searches the dialog's children recursively by object name; when a name is
        // missing, the failure message carries that name.
        T *found = form5->findChild<T *>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    void press(const char *button) { box<QPushButton>(QString::fromLatin1(button))->click(); }

    QStringList rowCells(int row) {
        QStringList cells;
        // Columns run from 0 up to and including StatusBase, so two snapshots compare every stored
        // column of the row.
        for (int c = 0; c <= DeviceTables::StatusBase; ++c)
            cells << station().tables().StringGrid1.cell(c, row);
        return cells;
    }

    std::unique_ptr<TForm5> form5;
};

TEST_F(Form5Test, CandidateIsRegisteredIntoTheLowestFreeRowOfTheChosenGroupAndSaved) {
    receiveCandidate();
    openCandidate();
    // While a new registration is open, the main form stays disabled.
    EXPECT_FALSE(form->isEnabled());
    EXPECT_EQ(box<QLabel>(QStringLiteral("Panel18"))->text(), macOf(Candidate));
    auto *groups = box<QComboBox>(QStringLiteral("ComboBoxEx1"));
    QStringList offered;
    for (int i = 0; i < groups->count(); ++i)
        offered << groups->itemText(i);
    EXPECT_EQ(offered, QStringList{QStringLiteral("G001 グループ1")});
    EXPECT_EQ(box<QLineEdit>(QStringLiteral("Edit9"))->text(), QStringLiteral("リモートパワー"));
    // Panel20 shows the outlet count that twoOutletStatus sent.
    EXPECT_EQ(box<QLabel>(QStringLiteral("Panel20"))->text(), QStringLiteral("2"));
    // Two outlets: rows 1 and 2 on every tab, the rest hidden.
    for (const char *name : {"Edit2", "CheckBox2", "ComboBox2", "Panel36", "CheckBox10"})
        EXPECT_FALSE(box<QWidget>(QString::fromLatin1(name))->isHidden()) << name;
    // With two outlets, the widgets for outlet 3 on every tab are hidden.
    for (const char *name : {"Edit3", "CheckBox3", "ComboBox3", "Panel37", "CheckBox11"})
        EXPECT_TRUE(box<QWidget>(QString::fromLatin1(name))->isHidden()) << name;

    box<QLineEdit>(QStringLiteral("Edit9"))->setText(QStringLiteral("ラック2"));
    press("BitBtn1");

    // A valid save shows no message box; if one appears, its joined texts go into the failure
    // output.
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.texts().join(u'|').toStdString();
    EXPECT_FALSE(form5->isVisible());
    EXPECT_TRUE(form->isEnabled());
    const CellTable &devices = station().tables().StringGrid1;
    // Row 2, because rows 1 and 3 are already in use.
    EXPECT_EQ(devices.cell(DeviceColumn::MacAddress, 2), macOf(Candidate));
    EXPECT_EQ(devices.cell(DeviceColumn::GroupText, 2), QStringLiteral("G001 グループ1"));
    // A new registration starts with eight ones in IconFlags and eight zeros in MonitorKinds.
    EXPECT_EQ(devices.cell(DeviceColumn::IconFlags, 2), QStringLiteral("11111111"));
    EXPECT_EQ(devices.cell(DeviceColumn::MonitorKinds, 2), QStringLiteral("00000000"));
    // candidateRow returns 0 when no row holds the MAC, so the candidate has left the receive
    // table.
    EXPECT_EQ(station().tables().candidateRow(macOf(Candidate)), 0);
    const QModelIndex registered = node(QStringLiteral("ID002"));
    ASSERT_TRUE(registered.isValid());
    // The node caption is "ID", the row number in three digits, a space, then the name from Edit9;
    // row 2 and "ラック2" give "ID002 ラック2".
    EXPECT_EQ(registered.data().toString(), QStringLiteral("ID002 ラック2"));
    EXPECT_TRUE(registered.parent().data().toString().startsWith(QStringLiteral("G001")));
    EXPECT_FALSE(node(QLatin1Char('[') + macOf(Candidate)).isValid());

    // The registry files hold it: a fresh table loaded from them has the same row.
    DeviceTables reloaded;
    // Loading into a separate DeviceTables from the rig's base path shows that the row reached the
    // files, not only memory.
    SettingDataLoad(reloaded, BasePath(rig.base()));
    for (int column : {int(DeviceColumn::MacAddress), int(DeviceColumn::ConnectSetting), int(DeviceColumn::DeviceName),
                       int(DeviceColumn::OutletNames), int(DeviceColumn::GroupText), int(DeviceColumn::IconFlags)})
        EXPECT_EQ(reloaded.StringGrid1.cell(column, 2), devices.cell(column, 2)) << column;
}

TEST_F(Form5Test, EditRoundTripKeepsTheUserSettingsAndRenamesTheNode) {
    CellTable &devices = station().tables().StringGrid1;
    // ConnectSetting is one comma-separated field with the password stored through PassEncode; the
    // dialog is expected to show it decoded in MaskEdit1.
    devices.setCell(DeviceColumn::ConnectSetting, 1,
                    QStringLiteral("telnet,10.0.0.5,2323,") + PassEncode(QStringLiteral("secret")) +
                        QStringLiteral(",2300,0,1"));
    devices.setCell(DeviceColumn::MemoText, 1, QStringLiteral("二階"));
    devices.setCell(DeviceColumn::DeviceInfo, 1, QStringLiteral("model X"));
    devices.setCell(DeviceColumn::NotifyFlags, 1, QStringLiteral("10000000 01000000"));
    const QStringList before = rowCells(1);

    // Unlike a new registration, an edit leaves the main form enabled, hides the group combo and
    // shows the group in Panel44 instead.
    form->registrationEditRequested(1);
    EXPECT_TRUE(form->isEnabled());
    EXPECT_TRUE(box<QComboBox>(QStringLiteral("ComboBoxEx1"))->isHidden());
    EXPECT_EQ(box<QLabel>(QStringLiteral("Panel44"))->text(), QStringLiteral("G001 グループ1"));
    EXPECT_EQ(box<QLineEdit>(QStringLiteral("MaskEdit1"))->text(), QStringLiteral("secret"));
    EXPECT_TRUE(box<QCheckBox>(QStringLiteral("CheckBox17"))->isChecked());
    EXPECT_TRUE(box<QCheckBox>(QStringLiteral("CheckBox22"))->isChecked());
    EXPECT_FALSE(box<QCheckBox>(QStringLiteral("CheckBox21"))->isChecked());
    // Saving without changes must write back the same ConnectSetting through NotifyFlags, the
    // password included after its decode and re-encode.
    press("BitBtn1");

    const QStringList after = rowCells(1);
    // The loop relies on the columns from ConnectSetting to NotifyFlags being contiguous.
    for (int c = DeviceColumn::ConnectSetting; c <= DeviceColumn::NotifyFlags; ++c)
        EXPECT_EQ(after[c], before[c]) << "column " << c;

    form->registrationEditRequested(1);
    box<QLineEdit>(QStringLiteral("Edit9"))->setText(QStringLiteral("新しい名前"));
    press("BitBtn1");
    EXPECT_EQ(node(QStringLiteral("ID001")).data().toString(), QStringLiteral("ID001 新しい名前"));
    // value(9) gives an empty string if the file has fewer lines, so a short file fails the
    // comparison instead of crashing.
    EXPECT_EQ(rig.fileLines(QStringLiteral("zotowl.dat")).value(9), QStringLiteral("新しい名前"));
}

TEST_F(Form5Test, MethodSetsThePortAndThePasswordGatesTheQuery) {
    form->registrationEditRequested(1);
    auto *method = box<QComboBox>(QStringLiteral("ComboBox9"));
    auto *port = box<QLineEdit>(QStringLiteral("Edit11"));
    const QList<std::pair<QString, QString>> cases{{QStringLiteral("telnet"), QStringLiteral("23")},
                                                   {QStringLiteral("http"), QStringLiteral("80")},
                                                   {QStringLiteral("なし"), QStringLiteral("80")}};
    for (const auto &[text, expected] : cases) {
        // Changing the method text rewrites the port in Edit11 at once; the last two methods both
        // give 80.
        method->setCurrentText(text);
        EXPECT_EQ(port->text(), expected) << text.toStdString();
    }
    auto *password = box<QLineEdit>(QStringLiteral("MaskEdit1"));
    auto *query = box<QPushButton>(QStringLiteral("BitBtn3"));
    // BitBtn3 follows the password text: disabled when it is empty, enabled after one typed
    // character.
    password->clear();
    EXPECT_FALSE(query->isEnabled());
    typeText(password, QStringLiteral("x"));
    EXPECT_TRUE(query->isEnabled());
}

TEST_F(Form5Test, KindListsFollowTheTemperatureActions) {
    // TempActions holds four two-character values, one per outlet; the 01 for outlet 2 changes its
    // kind list from outlet 1's.
    station().tables().StringGrid1.setCell(DeviceColumn::TempActions, 1, QStringLiteral("00 01 00 00"));
    form->registrationEditRequested(1);
    const auto items = [this](const char *name) {
        QStringList texts;
        auto *kind = box<QComboBox>(QString::fromLatin1(name));
        for (int i = 0; i < kind->count(); ++i)
            texts << kind->itemText(i);
        return texts;
    };
    EXPECT_EQ(items("ComboBox1"), (QStringList{QStringLiteral("電源状態"), QStringLiteral("死活監視")}));
    EXPECT_EQ(items("ComboBox2"), (QStringList{QStringLiteral("電源状態"), QStringLiteral("温度監視")}));
    // The stored kind is shown even when the list no longer offers it (outlet 3 is stored as 2).
    EXPECT_EQ(box<QComboBox>(QStringLiteral("ComboBox3"))->currentText(), QStringLiteral("温度監視"));
}

// A "," in a box stored as a comma field would shift the row's fields on the next load.
TEST_F(Form5Test, CommaInACommaFieldIsRefusedAndNothingChanges) {
    // Each of these boxes is stored inside a comma-separated field.
    for (const char *name : {"Edit9", "Edit3", "Edit10", "Edit11", "MaskEdit1", "Edit12"}) {
        SCOPED_TRACE(name);
        // The dialog is reopened for each box, so the fields come back from row 1 and only one box
        // holds the comma.
        form->registrationEditRequested(1);
        const QStringList before = rowCells(1);
        box<QLineEdit>(QString::fromLatin1(name))->setText(QStringLiteral("a,b"));
        // Clearing the record before pressing makes the count of one message belong to this save
        // alone.
        MessageBox::clearShown();
        press("BitBtn1");
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown()[0].kind, MessageBox::Warning);
        EXPECT_TRUE(boxes.shown()[0].text.contains(QStringLiteral("「,」")));
        EXPECT_EQ(rowCells(1), before);
        // The dialog stays open after the refusal, so the input can be corrected.
        EXPECT_TRUE(form5->isVisible());
    }
}

TEST_F(Form5Test, NamesAndMemoHoldTwentyShiftJisBytes) {
    form->registrationEditRequested(1);
    struct Case {
        const char *box;
        QString typed;
        QString kept;
    };
    // Limits count Shift_JIS bytes: 'A' and half-width 'ｱ' take one byte and 'あ' takes two. So 20
    // bytes keep 20 'A', or 10 'あ', or 'A' plus 9 'あ', which is 19 bytes, since a tenth 'あ' would
    // make 21.
    const QList<Case> cases{
        {"Edit9", QStringLiteral("A").repeated(21), QStringLiteral("A").repeated(20)},
        {"MemoEdit", QStringLiteral("あ").repeated(11), QStringLiteral("あ").repeated(10)},
        {"Edit1", QStringLiteral("A") + QStringLiteral("あ").repeated(10), QStringLiteral("A") + QStringLiteral("あ").repeated(9)},
        {"Edit8", QStringLiteral("ｱ").repeated(21), QStringLiteral("ｱ").repeated(20)},
    };
    for (const Case &c : cases) {
        auto *edit = box<QLineEdit>(QString::fromLatin1(c.box));
        edit->clear();
        // Typed rather than set, so the byte limit applies per key and the character that would
        // pass 20 bytes is dropped.
        typeText(edit, c.typed);
        EXPECT_EQ(edit->text(), c.kept) << c.box;
    }
}

TEST_F(Form5Test, TextTheFilesCannotHoldIsRefusedWithAMessage) {
    const QStringList stored = rowCells(1);
    struct Case {
        const char *box;
        QString text;
        QString message;
    };
    // The emoji and 'é' have no Shift_JIS encoding, so the files could not store them.
    const QList<Case> cases{
        {"Edit9", QStringLiteral("機器\U0001F600"), QStringLiteral("使用できない文字")},
        {"MemoEdit", QStringLiteral("\u00E9t\u00E9"), QStringLiteral("使用できない文字")},
        // Filled from a device answer, past the box's own limit.
        {"Edit2", QStringLiteral("あ").repeated(11), QStringLiteral("全角10文字")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.box);
        form->registrationEditRequested(1);
        // Edit2 is filled through fillFromDevice because typing would be stopped at the box's
        // limit; eleven 'あ' exceed the ten full-width characters allowed.
        if (QString::fromLatin1(c.box) == QLatin1String("Edit2"))
            form5->fillFromDevice(QStringLiteral("名"), QString(), {QStringLiteral("a"), c.text});
        else
            box<QLineEdit>(QString::fromLatin1(c.box))->setText(c.text);
        MessageBox::clearShown();
        press("BitBtn1");
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_TRUE(boxes.shown()[0].text.contains(c.message)) << boxes.shown()[0].text.toStdString();
        EXPECT_EQ(rowCells(1), stored);
    }
}

// What the open cases do: a clear refusal, the dialog stays open, no row written, the candidate
// still where it was, the registry file untouched.
TEST_F(Form5Test, OpenCasesAreRefusedWithoutAHalfRegistration) {
    struct Case {
        const char *what;
        std::function<void()> arrange;
        QString message;
    };
    // Each case breaks one precondition after the dialog is already open, so the check happens on
    // save, not on open.
    const QList<Case> cases{
        {"group text matching no group",
         [this] { box<QComboBox>(QStringLiteral("ComboBoxEx1"))->setCurrentText(QStringLiteral("G0")); },
         QStringLiteral("登録するグループ「G0」がありません。")},
        {"candidate gone from the receive table",
         [this] {
             DeviceTables &tables = station().tables();
             // Clearing RxMac makes the candidate's MAC no longer found in the receive table.
             tables.StringGrid2.setCell(RecordField::RxMac, tables.candidateRow(macOf(Candidate)), QString());
         },
         QStringLiteral("の受信データがありません。")},
        {"nine outlets",
         [this] {
             DeviceTables &tables = station().tables();
             tables.StringGrid2.setCell(RecordField::OutletCount, tables.candidateRow(macOf(Candidate)), QStringLiteral("9"));
         },
         QStringLiteral("アウトレット数 9 の機器は登録できません。")},
        {"no outlet",
         [this] {
             DeviceTables &tables = station().tables();
             tables.StringGrid2.setCell(RecordField::OutletCount, tables.candidateRow(macOf(Candidate)), QStringLiteral("0"));
         },
         QStringLiteral("アウトレット数 0 の機器は登録できません。")},
    };
    receiveCandidate();
    // The file is read once before all cases, and every case must leave it the same.
    const QStringList file = rig.fileLines(QStringLiteral("zotowl.dat"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        openCandidate();
        // The row is taken before arrange, because once RxMac is cleared, candidateRow can no
        // longer find it.
        const int candidateRow = station().tables().candidateRow(macOf(Candidate));
        c.arrange();
        MessageBox::clearShown();
        press("BitBtn1");
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_TRUE(boxes.shown()[0].text.contains(c.message)) << boxes.shown()[0].text.toStdString();
        EXPECT_TRUE(form5->isVisible());
        // Row 2 stays unused, so no part of the registration was written.
        EXPECT_FALSE(station().tables().rowInUse(2));
        EXPECT_FALSE(node(QStringLiteral("ID002")).isValid());
        EXPECT_EQ(rig.fileLines(QStringLiteral("zotowl.dat")), file);
        // Put the candidate back as it came for the next case.
        CellTable &receive = station().tables().StringGrid2;
        receive.setCell(RecordField::RxMac, candidateRow, macOf(Candidate));
        receive.setCell(RecordField::OutletCount, candidateRow, QStringLiteral("2"));
        // Hiding the dialog lets the next openCandidate check that it opens again.
        form5->hide();
    }
}

TEST_F(Form5Test, EditOfADeviceDeletedMeanwhileIsRefused) {
    form->registrationEditRequested(3);
    // The MAC is cleared after the dialog opened, so the device is gone by the time of the save.
    station().tables().StringGrid1.setCell(DeviceColumn::MacAddress, 3, QString());
    const QStringList file = rig.fileLines(QStringLiteral("zotowl.dat"));
    press("BitBtn1");
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.texts()[0].contains(QStringLiteral("ID003 は登録されていません。")));
    EXPECT_EQ(rig.fileLines(QStringLiteral("zotowl.dat")), file);
}

TEST_F(Form5Test, FullTableRefusesANewRegistration) {
    receiveCandidate();
    DeviceTables &tables = station().tables();
    // Every row from 1 to MaxDevices gets a MAC, so no free row remains; the double click then
    // shows a message and the dialog does not open.
    for (int row = 1; row <= DeviceTables::MaxDevices; ++row)
        tables.StringGrid1.setCell(DeviceColumn::MacAddress, row, QStringLiteral("00:00:00:00:%1").arg(row));
    treeView()->setCurrentIndex(node(QLatin1Char('[') + macOf(Candidate)));
    form->treePane()->TreeView1DblClick();
    EXPECT_FALSE(form5->isVisible());
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("これ以上、登録できません。")});
}

TEST_F(Form5Test, CancelAndResetCloseAndGiveTheMainWindowBack) {
    receiveCandidate();
    for (const std::function<void()> &close :
         {std::function<void()>([this] { press("BitBtn2"); }), std::function<void()>([this] { station().ButtonPushMode(); })}) {
        openCandidate();
        EXPECT_FALSE(form->isEnabled());
        close();
        EXPECT_FALSE(form5->isVisible());
        EXPECT_TRUE(form->isEnabled());
        EXPECT_NE(station().tables().candidateRow(macOf(Candidate)), 0);
    }
}

TEST_F(Form5Test, LogFilePanelsNameTodaysCsvFiles) {
    // The clock is fixed, so the names are predictable: "d", "003" for the device, two more digits
    // per panel ("03" or "01"), then yymmdd, which is "250115" for 2025-01-15, then ".csv".
    rig.clock.setNow(QDateTime(QDate(2025, 1, 15), QTime(9, 0)));
    form->registrationEditRequested(3);
    EXPECT_EQ(box<QLabel>(QStringLiteral("Panel37"))->text(), QStringLiteral("d00303250115.csv"));
    EXPECT_EQ(box<QLabel>(QStringLiteral("Panel34"))->text(), QStringLiteral("d00301250115.csv"));
}

} // namespace

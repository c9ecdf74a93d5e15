// The registration dialog's presenter driven without a window over a booted station: what it loads
// for a registered row and for a candidate heard over 127.0.0.1, what "登録" refuses, and what a
// stored registration leaves in the tables, the tree, the icons and the registry file.

#include "presenters/registrationdialogpresenter.h"

#include "data/passcodec.h"
#include "models/grouptreemodel.h"
#include "models/iconlistmodel.h"
#include "support/stationrig.h"

#include <QSignalSpy>
#include <QStandardItem>

#include <gtest/gtest.h>

#include <functional>

using namespace stationrig;

namespace {

constexpr int EditedRow = 3;
constexpr quint32 CandidateNumber = 7;
// The group text a device is registered into; the candidate tests set it before storing.
const QString Group1 = QStringLiteral("G001 グループ1");

class RegistrationDialogPresenterTest : public ::testing::Test {
protected:
    // Rows 1 and EditedRow are registered; row 2 is the lowest free one.
    void SetUp() override {
        // Row 1 gets only a MAC, which is enough to take the row and leave row 2 as the lowest
        // free one.
        DeviceConfigLines first;
        first.mac = DatagramBuilder::macText(DatagramBuilder::simulatedMac(1));
        DeviceConfigLines edited;
        edited.mac = DatagramBuilder::macText(DatagramBuilder::simulatedMac(3));
        edited.name = QStringLiteral("ラック上段");
        edited.connect = QStringLiteral("telnet,10.0.0.5,2323,") + PassEncode(QStringLiteral("secret")) +
                         QStringLiteral(",2300,0,1");
        // load turns these flags into mail on caution and sound on alarm set, with mail on alarm
        // clear.
        edited.notifyFlags = QStringLiteral("10000000 01000000");
        rig.bootMonitoring({{1, first}, {EditedRow, edited}});
        ASSERT_TRUE(rig.station->monitoring());
        presenter = std::make_unique<RegistrationDialogPresenter>(*rig.station);
    }

    QString candidateMac() const { return DatagramBuilder::macText(DatagramBuilder::simulatedMac(CandidateNumber)); }

    // The candidate arrives as a real datagram on the station's port.
    void hearCandidate() {
        // After the datagram the candidate sits in the receive table under its MAC; candidateRow
        // is 0 when the MAC is not there.
        ASSERT_TRUE(rig.send(DatagramBuilder::notification(fourOutletStatus(CandidateNumber))));
        ASSERT_NE(rig.station->tables().candidateRow(candidateMac()), 0);
    }

    QStringList rowCells(int row) const {
        QStringList cells;
        // Columns 0 through StatusBase inclusive, so the row's status cell is compared along with
        // the stored fields.
        for (int c = 0; c <= DeviceTables::StatusBase; ++c)
            cells << rig.station->tables().StringGrid1.cell(c, row);
        return cells;
    }

    QString treeText(const QString &prefix) const {
        const QStandardItem *node = rig.station->tree().firstNodeContaining(prefix);
        // An empty string stands for no node containing the prefix, which is how the tests check
        // that no ID002 node exists.
        return node ? node->text() : QString();
    }

    Rig rig;
    std::unique_ptr<RegistrationDialogPresenter> presenter;
};

TEST_F(RegistrationDialogPresenterTest, LoadsARegisteredRowAsStored) {
    presenter->setEditRow(EditedRow);
    // For a registered row the MAC is empty and the last shown config is empty too; every value
    // comes from the row as stored.
    const DeviceConfig c = presenter->load(EditedRow, QString(), DeviceConfig{});
    EXPECT_EQ(c.macAddress, DatagramBuilder::macText(DatagramBuilder::simulatedMac(3)));
    EXPECT_EQ(c.groupText, Group1);
    EXPECT_EQ(c.deviceName, QStringLiteral("ラック上段"));
    EXPECT_EQ(c.outletCount, 4);
    EXPECT_EQ(c.outletNames[1], QStringLiteral("Outlet2"));
    EXPECT_EQ(c.connectMethod, QStringLiteral("telnet"));
    EXPECT_EQ(c.connectIp, QStringLiteral("10.0.0.5"));
    EXPECT_EQ(c.connectPort, QStringLiteral("2323"));
    EXPECT_EQ(c.telnetPassword, QStringLiteral("secret"));
    EXPECT_EQ(c.telnetPort, QStringLiteral("2300"));
    EXPECT_TRUE(c.directPowerControl);
    // Outlets 1 to 3 keep power, PING and temperature kinds, in that order.
    EXPECT_EQ(c.iconKinds[0], IconKind::Power);
    EXPECT_EQ(c.iconKinds[1], IconKind::Ping);
    EXPECT_EQ(c.iconKinds[2], IconKind::Temperature);
    EXPECT_TRUE(c.mailOnCaution);
    EXPECT_FALSE(c.mailOnAlarm);
    EXPECT_TRUE(c.soundOnAlarm);
    EXPECT_EQ(presenter->editRow(), EditedRow);

    // The CSV log names follow the station's clock, not the machine's.
    rig.clock.setNow(QDateTime(QDate(2025, 1, 15), QTime(9, 0)));
    // Names are d, the row in three digits, the outlet in two digits, yymmdd and .csv: row 3,
    // outlet 1 on 2025-01-15 gives d00301250115.csv. Index 7 is outlet 8.
    const auto names = presenter->logFileNames(EditedRow);
    EXPECT_EQ(names[0], QStringLiteral("d00301250115.csv"));
    EXPECT_EQ(names[7], QStringLiteral("d00308250115.csv"));
    // Row 0 is formatted the same way, as 000.
    EXPECT_EQ(presenter->logFileNames(0)[1], QStringLiteral("d00002250115.csv"));
}

TEST_F(RegistrationDialogPresenterTest, LoadsACandidateFromItsReceivedRecordCarryingOverTheLastValues) {
    hearCandidate();
    DeviceConfig lastShown;
    lastShown.deviceName = QStringLiteral("前の機器");
    lastShown.groupText = Group1;
    lastShown.telnetPassword = QStringLiteral("pw");
    lastShown.telnetPort = QStringLiteral("2323");
    lastShown.mailOnAlarm = true;
    lastShown.deviceInfo = QStringLiteral("前の説明");
    presenter->setEditRow(0);
    // Row 0 with a MAC loads the candidate's received record: MAC, outlet count, IP, name and
    // outlet names come from the datagram.
    const DeviceConfig c = presenter->load(0, candidateMac(), lastShown);

    EXPECT_EQ(c.macAddress, candidateMac());
    EXPECT_EQ(c.outletCount, 4);
    EXPECT_EQ(c.receivedIp, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(c.connectIp, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(c.deviceName, QStringLiteral("リモートパワー"));
    EXPECT_EQ(c.outletNames[3], QStringLiteral("Outlet4"));
    // The description is not carried over from the last shown config, while group, password,
    // telnet port and the alarm mail flag are.
    EXPECT_EQ(c.deviceInfo, QString());
    EXPECT_EQ(c.groupText, Group1);
    EXPECT_EQ(c.telnetPassword, QStringLiteral("pw"));
    EXPECT_EQ(c.telnetPort, QStringLiteral("2323"));
    EXPECT_TRUE(c.mailOnAlarm);
    // Outlet 3 of the candidate switches on a temperature limit, so it is offered temperature watch.
    EXPECT_TRUE(c.kindChoices(3).contains(QStringLiteral("温度監視")));
    EXPECT_FALSE(c.kindChoices(1).contains(QStringLiteral("温度監視")));

    // A MAC address nobody sent from loads as an empty record.
    const DeviceConfig unknown = presenter->load(0, QStringLiteral("02:A7:C4:99:99:99"), lastShown);
    // Without a record the config falls back to one outlet and no received IP.
    EXPECT_EQ(unknown.outletCount, 1);
    EXPECT_EQ(unknown.receivedIp, QString());
}

// A refusal comes back as the message and changes nothing: no row, no tree node, no file write.
TEST_F(RegistrationDialogPresenterTest, RefusalsChangeNothing) {
    hearCandidate();
    struct Case {
        const char *what;
        int editRow;
        std::function<void(DeviceConfig &)> arrange;
        QString message;
    };
    const QList<Case> cases{
        {"group that cannot be registered into", 0,
         [](DeviceConfig &c) { c.groupText = GroupTreeModel::UnregisteredGroupText; },
         QStringLiteral("がありません。")},
        {"candidate nobody sent from", 0,
         [](DeviceConfig &c) { c.macAddress = QStringLiteral("02:A7:C4:99:99:99"); },
         QStringLiteral("の受信データがありません。")},
        {"comma in the name", 0, [](DeviceConfig &c) { c.deviceName = QStringLiteral("a,b"); },
         QStringLiteral("「,」")},
        {"row that is not registered", 5, [](DeviceConfig &) {}, QStringLiteral("ID005 は登録されていません。")},
    };
    // The registry file and the edited row are captured once, before any store is tried, so every
    // case is compared against the same state.
    const QStringList file = rig.fileLines(QStringLiteral("zotowl.dat"));
    const QStringList edited = rowCells(EditedRow);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        presenter->setEditRow(c.editRow);
        // Each case reloads the candidate and gives it a valid group, so the only fault is the one
        // arrange adds.
        DeviceConfig config = presenter->load(0, candidateMac(), DeviceConfig{});
        config.groupText = Group1;
        c.arrange(config);
        const DeviceRegistration::Outcome outcome = presenter->store(config);
        EXPECT_EQ(outcome.row, 0);
        // Only part of each message is checked: the text around it names the group, MAC or row in
        // question.
        EXPECT_TRUE(outcome.error.contains(c.message)) << outcome.error.toStdString();
        EXPECT_FALSE(rig.station->tables().rowInUse(2));
        EXPECT_FALSE(rig.station->tables().rowInUse(5));
        // The candidate stays in the receive table after a refusal.
        EXPECT_NE(rig.station->tables().candidateRow(candidateMac()), 0);
        EXPECT_EQ(treeText(QStringLiteral("ID002")), QString());
        EXPECT_EQ(rowCells(EditedRow), edited);
        EXPECT_EQ(rig.fileLines(QStringLiteral("zotowl.dat")), file);
    }
}

TEST_F(RegistrationDialogPresenterTest, StoreRegistersTheCandidateThenAnEditRenamesIt) {
    hearCandidate();
    presenter->setEditRow(0);
    DeviceConfig config = presenter->load(0, candidateMac(), DeviceConfig{});
    config.groupText = Group1;
    config.deviceName = QStringLiteral("ラック2");

    const DeviceRegistration::Outcome registered = presenter->store(config);
    ASSERT_EQ(registered.error, QString());
    // A new registration takes the lowest free row, 2, with rows 1 and 3 taken.
    EXPECT_EQ(registered.row, 2) << "the lowest free row";
    const DeviceTables &tables = rig.station->tables();
    EXPECT_EQ(tables.StringGrid1.cell(DeviceColumn::MacAddress, 2), candidateMac());
    EXPECT_EQ(tables.StringGrid1.cell(DeviceColumn::GroupText, 2), Group1);
    EXPECT_EQ(tables.candidateRow(candidateMac()), 0) << "the candidate left the receive table";
    EXPECT_EQ(treeText(QStringLiteral("ID002")), QStringLiteral("ID002 ラック2"));
    // A key for outlet 4 of row 2 shows that the icons were rebuilt for all four of the new
    // device's outlets.
    EXPECT_GE(rig.station->icons().indexOfKey(IconListModel::keyOf(2, 4)), 0) << "icons rebuilt";
    EXPECT_EQ(rig.fileLines(QStringLiteral("zotowl.dat")).value(20 + 9), QStringLiteral("ラック2"));

    // With edit row 2 the store rewrites that row instead of looking for a free one, so the row
    // stays 2.
    presenter->setEditRow(2);
    DeviceConfig edit = presenter->load(2, QString(), DeviceConfig{});
    EXPECT_EQ(edit.deviceName, QStringLiteral("ラック2"));
    edit.deviceName = QStringLiteral("新しい名前");
    const DeviceRegistration::Outcome renamed = presenter->store(edit);
    ASSERT_EQ(renamed.error, QString());
    EXPECT_EQ(renamed.row, 2);
    EXPECT_EQ(treeText(QStringLiteral("ID002")), QStringLiteral("ID002 新しい名前"));
    // The rename is written to the same line of the registry file that the registration wrote.
    EXPECT_EQ(rig.fileLines(QStringLiteral("zotowl.dat")).value(20 + 9), QStringLiteral("新しい名前"));
}

TEST_F(RegistrationDialogPresenterTest, StationResetAsksTheDialogToClose) {
    QSignalSpy close(presenter.get(), &RegistrationDialogPresenter::closeRequested);
    // Resetting the station emits closeRequested exactly once for the open dialog.
    rig.station->ButtonPushMode();
    EXPECT_EQ(close.count(), 1);
}

} // namespace

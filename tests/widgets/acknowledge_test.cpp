// Acknowledging an abnormal outlet through the real windows: the icon menu, the dialog and the
// outlet window.

#include "dialogs/acknowledgedialog.h"
#include "dialogs/outletwindow.h"
#include "mainwindowfixture.h"
#include "station/acknowledgements.h"
#include "station/station.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QToolButton>

namespace {

// Device 1 reports with its PING outlet 2 in alarm; outlet 1 (power on) is not abnormal.
class Acknowledging : public Form2Fixture {
protected:
    // Monitoring starts through ToolButton1 before the datagram is sent. outlets[1] is the second
    // entry of a zero-based array, which holds outlet 2's PING record.
    void SetUp() override {
        boot({{1, device(1)}});
        child<QToolButton>(QStringLiteral("ToolButton1"))->click();
        ASSERT_TRUE(station().monitoring());
        DeviceStatus status = stationrig::fourOutletStatus(1);
        status.ping.outlets[1].words[PingRecord::Verdict] = VerdictAbnormal;
        ASSERT_TRUE(rig.send(DatagramBuilder::notification(status)));
    }

    QModelIndex iconOf(int row, int outlet) {
        // Looks the icon up by key, so the result does not depend on the model's order. An unknown
        // key gives an invalid QModelIndex, whose data() is an empty QVariant.
        const int index = station().icons().indexOfKey(IconListModel::keyOf(row, outlet));
        return index < 0 ? QModelIndex() : station().icons().index(index);
    }

    void focusIcon(int row, int outlet) {
        // Selects the icon first and then runs the popup handler, so the menu items' enabled state
        // reflects that icon.
        form->iconListPanel()->iconView()->setCurrentIndex(iconOf(row, outlet));
        form->iconListPanel()->PopupMenu2Popup();
    }

    // Fills the open dialog and presses "確認".
    static void submit(AcknowledgeDialog *dialog, const QString &comment, int expiryIndex = 0, bool keep = false) {
        dialog->findChild<QLineEdit *>(QStringLiteral("CommentEdit"))->setText(comment);
        // expiryIndex is a row of ExpiryBox, not a duration; in the first test, row 2 gives eight
        // hours.
        dialog->findChild<QComboBox *>(QStringLiteral("ExpiryBox"))->setCurrentIndex(expiryIndex);
        dialog->findChild<QCheckBox *>(QStringLiteral("KeepBox"))->setChecked(keep);
        dialog->findChild<QPushButton *>(QStringLiteral("OkButton"))->click();
    }
};

TEST_F(Acknowledging, IconMenuOffersItOnlyForAnAbnormalOutletAndTheDialogTakesIt) {
    // Outlet 1 is not abnormal, so neither item is enabled.
    focusIcon(1, 1);
    EXPECT_FALSE(iconMenuItem(QStringLiteral("SN5"))->isEnabled());
    EXPECT_FALSE(iconMenuItem(QStringLiteral("SN6"))->isEnabled());

    focusIcon(1, 2);
    // Outlet 2 is abnormal and not yet acknowledged, so only SN5 is enabled.
    ASSERT_TRUE(iconMenuItem(QStringLiteral("SN5"))->isEnabled());
    EXPECT_FALSE(iconMenuItem(QStringLiteral("SN6"))->isEnabled());
    iconMenuItem(QStringLiteral("SN5"))->trigger();
    auto *dialog = form->findChild<AcknowledgeDialog *>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("TargetLabel"))->text(), QStringLiteral("ID001 Outlet2"));

    submit(dialog, QStringLiteral("回線業者に連絡済"), 2, true);

    const std::optional<Acknowledgement> held = station().acknowledgements().find(1, 2);
    ASSERT_TRUE(held.has_value());
    EXPECT_EQ(held->comment, QStringLiteral("回線業者に連絡済"));
    // Eight hours after the rig clock's now, which holds still through the test.
    EXPECT_EQ(held->expires, rig.clock.now().addSecs(8 * 3600));
    EXPECT_TRUE(held->keep);
    EXPECT_EQ(held->user, Acknowledgements::loginName());
    EXPECT_FALSE(dialog->isVisible());
    // The suffix appears only on the acknowledged outlet's accessible text.
    EXPECT_TRUE(iconOf(1, 2).data(Qt::AccessibleTextRole).toString().endsWith(QStringLiteral(" 確認済")));
    EXPECT_FALSE(iconOf(1, 1).data(Qt::AccessibleTextRole).toString().contains(QStringLiteral("確認済")));

    focusIcon(1, 2);
    // Reopening the menu on the same icon refreshes it, and now only SN6 is enabled.
    ASSERT_TRUE(iconMenuItem(QStringLiteral("SN6"))->isEnabled());
    iconMenuItem(QStringLiteral("SN6"))->trigger();
    EXPECT_FALSE(station().acknowledgements().isAcknowledged(1, 2));
    EXPECT_FALSE(iconOf(1, 2).data(Qt::AccessibleTextRole).toString().contains(QStringLiteral("確認済")));
}

TEST_F(Acknowledging, TheDialogRefusesAnEmptyCommentAndStaysOpen) {
    focusIcon(1, 2);
    iconMenuItem(QStringLiteral("SN5"))->trigger();
    auto *dialog = form->findChild<AcknowledgeDialog *>();
    ASSERT_NE(dialog, nullptr);

    // A comment of spaces counts as empty: a warning box is recorded, the dialog stays visible,
    // and nothing is stored.
    submit(dialog, QStringLiteral("  "));

    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].kind, MessageBox::Warning);
    EXPECT_EQ(boxes.shown()[0].text, QStringLiteral("コメントを入力してください。"));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(station().acknowledgements().isAcknowledged(1, 2));
    // value(0) gives an empty string on an empty log, so that case passes as well.
    EXPECT_FALSE(station().systemLog().lines().value(0).startsWith(QStringLiteral("(0300)")));
}

TEST_F(Acknowledging, OutletWindowShowsWhoWhenAndWhyAndFollowsTheClear) {
    TForm7 outletWindow(station(), station().powerEngine());
    outletWindow.listicondata(OutletRequest{1, 2, 2}, 1);
    auto *acknowledge = outletWindow.findChild<QPushButton *>(QStringLiteral("AcknowledgeButton"));
    auto *withdraw = outletWindow.findChild<QPushButton *>(QStringLiteral("WithdrawButton"));
    auto *panel = outletWindow.findChild<QLabel *>(QStringLiteral("AcknowledgementPanel"));
    ASSERT_TRUE(acknowledge && withdraw && panel);
    EXPECT_TRUE(acknowledge->isEnabled());
    EXPECT_FALSE(withdraw->isEnabled());
    EXPECT_TRUE(panel->text().isEmpty());

    acknowledge->click();
    auto *dialog = outletWindow.findChild<AcknowledgeDialog *>();
    ASSERT_NE(dialog, nullptr);
    submit(dialog, QStringLiteral("現地確認中"));
    // The panel reads the login name, the clock's time and the comment, separated by spaces.
    EXPECT_EQ(panel->text(), Acknowledgements::loginName() + QStringLiteral(" 2024/01/01 12:00:00 現地確認中"));
    EXPECT_TRUE(withdraw->isEnabled());

    // The outlet recovers: the acknowledgement clears itself and the window follows.
    rig.clock.advanceSeconds(10);
    ASSERT_TRUE(rig.send(DatagramBuilder::notification(stationrig::fourOutletStatus(1))));
    EXPECT_TRUE(panel->text().isEmpty());
    EXPECT_FALSE(withdraw->isEnabled());
    outletWindow.hide();
}

TEST_F(Acknowledging, TreeAcknowledgesEveryAbnormalOutletOfAGroupAtOnce) {
    // Outlet 3 of device 1 in alarm too (temperature above the upper alarm limit).
    DeviceStatus status = stationrig::fourOutletStatus(1);
    status.ping.outlets[1].words[PingRecord::Verdict] = VerdictAbnormal;
    status.temperature->temperature = 4100;
    status.temperature->status = 2; // upper alarm
    ASSERT_TRUE(rig.send(DatagramBuilder::notification(status)));
    // Guards that outlet 3 really counts as abnormal before the group action relies on it.
    ASSERT_TRUE(Acknowledgements::isAbnormal(iconOf(1, 3).data(IconListModel::ImageRole).toInt()));

    auto menuItem = [this](const char *name) {
        return form->treePane()->popupMenu()->findChild<QAction *>(QString::fromLatin1(name));
    };
    // Not offered on the unregistered group.
    treeView()->setCurrentIndex(node(QStringLiteral("G000")));
    form->treePane()->PopupMenu1Popup();
    EXPECT_FALSE(menuItem("PopBtnAck")->isVisible());

    treeView()->setCurrentIndex(node(QStringLiteral("G001")));
    form->treePane()->PopupMenu1Popup();
    ASSERT_TRUE(menuItem("PopBtnAck")->isVisible());
    ASSERT_TRUE(menuItem("PopBtnAck")->isEnabled());
    // Nothing is acknowledged yet, so the clear item is disabled.
    EXPECT_FALSE(menuItem("PopBtnAckClear")->isEnabled());
    menuItem("PopBtnAck")->trigger();
    auto *dialog = form->findChild<AcknowledgeDialog *>();
    ASSERT_NE(dialog, nullptr);
    submit(dialog, QStringLiteral("一括で対応"));

    // Each abnormal outlet gets one acknowledgement, in outlet order, sharing the dialog's
    // comment; outlet 1 is normal and gets none.
    const QList<Acknowledgement> all = station().acknowledgements().all();
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].outlet, 2);
    EXPECT_EQ(all[1].outlet, 3);
    EXPECT_EQ(all[1].comment, QStringLiteral("一括で対応"));

    // The clear item is taken from the device node ID001 rather than the group, and it removes
    // every acknowledgement.
    treeView()->setCurrentIndex(node(QStringLiteral("ID001")));
    form->treePane()->PopupMenu1Popup();
    ASSERT_TRUE(menuItem("PopBtnAckClear")->isEnabled());
    menuItem("PopBtnAckClear")->trigger();
    EXPECT_TRUE(station().acknowledgements().isEmpty());
}

} // namespace

/*
 * Exercises the debug window TForm4 through its child widgets, each found by object name. A
 * DeviceTables instance and a hash of cut-datagram counts feed the window through a
 * DebugWindowPresenter. Most tests write into the tables or the hash, call form.refresh() to pull
 * the change into the views, and then read model cells, labels or spied signals. The buttons and
 * the double click are checked only by the signals the form emits, with nothing connected to act
 * on them. A last test checks the shape of the sample transcription that the injector hands over.
 */
#include "dialogs/debugwindow.h"

#include "data/devicetables.h"
#include "presenters/celltablemodel.h"
#include "presenters/debugwindowpresenter.h"

#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>

#include <gtest/gtest.h>

namespace {

class Form4Window : public ::testing::Test {
protected:
    // Members initialise in declaration order, so tables and cut must come before presenter, and
    // presenter before form.
    DeviceTables tables;
    QHash<int, quint64> cut;
    // The lambda reads cut each time it is called, so a later assignment to cut is seen at the
    // next refresh without rebuilding the presenter.
    DebugWindowPresenter presenter{tables, [this](int row) { return cut.value(row); }};
    TForm4 form{presenter};

    QTableView *view(const char *name) { return form.findChild<QTableView *>(QString::fromLatin1(name)); }
    // The QLabel pointer is dereferenced without a check, so a wrong object name crashes the test
    // instead of failing it.
    QString label(const char *name) { return form.findChild<QLabel *>(QString::fromLatin1(name))->text(); }
    QPushButton *button(const char *name) { return form.findChild<QPushButton *>(QString::fromLatin1(name)); }
    // Takes a table row and converts it with CellTableModel::modelRow, because the model's row
    // numbers are not the table's row numbers.
    QString shownCell(const char *grid, int column, int row) {
        QAbstractItemModel *model = view(grid)->model();
        return model->data(model->index(CellTableModel::modelRow(row), column)).toString();
    }
};

TEST_F(Form4Window, HasItsCaptionAndStartValues) {
    EXPECT_EQ(form.windowTitle(), QStringLiteral("通信debug"));
    EXPECT_EQ(form.edit1Text(), QStringLiteral("0001000C000602A7C4000000"));
    EXPECT_EQ(button("BitBtn1")->text(), QStringLiteral("吐き出し"));
    EXPECT_EQ(button("BitBtn2")->text(), QStringLiteral("追加"));
    // The device grid is fixed at 999 rows by 70 columns, and its horizontal headings are plain
    // column numbers, as column 21 shows.
    EXPECT_EQ(view("StringGrid1")->model()->rowCount(), 999);
    EXPECT_EQ(view("StringGrid1")->model()->columnCount(), 70);
    EXPECT_EQ(view("StringGridBuff")->model()->rowCount(), 20);
    EXPECT_EQ(view("StringGrid1")->model()->headerData(21, Qt::Horizontal).toString(), QStringLiteral("21"));
}

TEST_F(Form4Window, ShowsCellsWrittenIntoTheTables) {
    tables.StringGrid1.setCell(DeviceColumn::MacAddress, 7, QStringLiteral("02:A7:C4:00:00:07"));
    tables.StringGridBuff.setCell(0, 3, QStringLiteral("5"));

    // The spy is attached before the refresh, so it counts only the change notices that this
    // refresh sends.
    QSignalSpy changed(view("StringGrid1")->model(), &QAbstractItemModel::dataChanged);
    form.refresh();
    EXPECT_EQ(shownCell("StringGrid1", DeviceColumn::MacAddress, 7), QStringLiteral("02:A7:C4:00:00:07"));
    EXPECT_EQ(shownCell("StringGridBuff", 0, 3), QStringLiteral("5"));
    // Two cells were written, but the spy watches only StringGrid1's model, so exactly one notice
    // is expected, and its row must be the mapped table row 7.
    ASSERT_EQ(changed.count(), 1) << "only the written row is reported";
    EXPECT_EQ(changed.first().at(0).toModelIndex().row(), CellTableModel::modelRow(7));

    // A refresh with no new writes must send no further dataChanged.
    form.refresh();
    EXPECT_EQ(changed.count(), 1) << "nothing new, nothing reported";
}

TEST_F(Form4Window, FollowsTheReceiveTableGrowingAndShrinking) {
    QAbstractItemModel *model = view("StringGrid2")->model();
    EXPECT_EQ(model->rowCount(), 1) << "one spare row";

    // A receive table of 4 rows is shown as 3 model rows, in the same way as the fresh table shows
    // 1.
    tables.StringGrid2.setRowCount(4);
    tables.StringGrid2.setCell(RecordField::RxMac, 3, QStringLiteral("02:A7:C4:00:00:03"));
    form.refresh();
    EXPECT_EQ(model->rowCount(), 3);
    EXPECT_EQ(shownCell("StringGrid2", RecordField::RxMac, 3), QStringLiteral("02:A7:C4:00:00:03"));

    tables.StringGrid2.setCell(RecordField::RxMac, 1, QStringLiteral("02:A7:C4:00:00:01"));
    // The argument removes table row 1: the cell written at row 3 moves up to row 2, and the model
    // shrinks from 3 to 2 rows.
    tables.StringGrid2ColDelete(1);
    form.refresh();
    EXPECT_EQ(model->rowCount(), 2);
    EXPECT_EQ(shownCell("StringGrid2", RecordField::RxMac, 2), QStringLiteral("02:A7:C4:00:00:03"))
        << "the rows below moved up";
    EXPECT_EQ(shownCell("StringGrid2", RecordField::RxMac, 1), QString());
}

TEST_F(Form4Window, LabelsFollowLastDataCnt) {
    tables.StringGrid1.setCell(DeviceColumn::MacAddress, 2, QStringLiteral("02:A7:C4:00:00:02"));
    tables.StringGrid1.setCell(DeviceColumn::MacAddress, 5, QStringLiteral("02:A7:C4:00:00:05"));
    // No refresh is called; the labels must change from LastDataCnt alone. In both cases the
    // expected texts match the highest filled row over the count of filled rows: 5/2, then 2/1.
    tables.LastDataCnt();
    EXPECT_EQ(label("Label1"), QStringLiteral("5/2"));
    EXPECT_EQ(label("Label2"), QStringLiteral("Max: 2"));

    tables.StringGrid1.clearRow(5, 1);
    tables.LastDataCnt();
    EXPECT_EQ(label("Label1"), QStringLiteral("2/1"));
    EXPECT_EQ(label("Label2"), QStringLiteral("Max: 1"));
}

TEST_F(Form4Window, ShowsCutDatagramsByDevice) {
    form.refresh();
    EXPECT_EQ(label("CutDatagrams"), QStringLiteral("途中切れ なし"));
    // A QHash has no order of its own, so the form has to order the devices itself. Device numbers
    // are shown zero-padded to three digits, and key 0 is shown with its own word after the
    // numbered devices.
    cut = {{12, 3}, {3, 14627}, {0, 2}};
    form.refresh();
    EXPECT_EQ(label("CutDatagrams"), QStringLiteral("途中切れ ID003 14627 件, ID012 3 件, 未登録 2 件"));
}

TEST_F(Form4Window, ShowsTheTranscriptionAndRecordBuffers) {
    // Memo1 shows the given lines joined by newlines.
    tables.setMemo1({QStringLiteral("2024/01/01"), QStringLiteral("0001000C000602A7C4000000")});
    tables.Memo2 = QStringList{QStringLiteral("02:A7:C4:00:00:00")};
    form.refresh();
    EXPECT_EQ(form.findChild<QPlainTextEdit *>(QStringLiteral("Memo1"))->toPlainText(),
              QStringLiteral("2024/01/01\n0001000C000602A7C4000000"));
    EXPECT_EQ(form.findChild<QPlainTextEdit *>(QStringLiteral("Memo2"))->toPlainText(),
              QStringLiteral("02:A7:C4:00:00:00"));
}

TEST_F(Form4Window, DumpIsRequestedOnlyForASelectedDeviceRow) {
    QSignalSpy dump(&form, &TForm4::dumpRequested);
    button("BitBtn1")->click();
    // With no current index in StringGrid1, the dump button emits nothing.
    EXPECT_EQ(dump.count(), 0) << "no row selected";

    QTableView *grid = view("StringGrid1");
    // The column is arbitrary. The signal must carry the table row, 12, and not the model row.
    grid->setCurrentIndex(grid->model()->index(CellTableModel::modelRow(12), 3));
    button("BitBtn1")->click();
    ASSERT_EQ(dump.count(), 1);
    EXPECT_EQ(dump.first().at(0).toInt(), 12);

    // A double click on the current cell requests the same dump as the button.
    emit grid->doubleClicked(grid->currentIndex());
    ASSERT_EQ(dump.count(), 2);
    EXPECT_EQ(dump.last().at(0).toInt(), 12);

    // setMemo3 and memo3Lines must round-trip the lines unchanged.
    form.setMemo3({QStringLiteral("01: 02:A7:C4:00:00:0C"), QStringLiteral("02: 20")});
    EXPECT_EQ(form.memo3Lines(), (QStringList{QStringLiteral("01: 02:A7:C4:00:00:0C"), QStringLiteral("02: 20")}));
}

TEST_F(Form4Window, InjectorHandsOverEditsAndSampleAndTakesTheNextEdit1) {
    QSignalSpy inject(&form, &TForm4::injectRequested);
    form.findChild<QLineEdit *>(QStringLiteral("Edit2"))->setText(QStringLiteral("127.0.0.9"));
    // The inject signal carries three arguments: the Edit1 text (still its start value here), the
    // Edit2 text, and the sample transcription.
    button("BitBtn2")->click();
    ASSERT_EQ(inject.count(), 1);
    EXPECT_EQ(inject.first().at(0).toString(), QStringLiteral("0001000C000602A7C4000000"));
    EXPECT_EQ(inject.first().at(1).toString(), QStringLiteral("127.0.0.9"));
    const QStringList sample = inject.first().at(2).toStringList();
    EXPECT_EQ(sample, TForm4::sampleTranscription());

    // setEdit1 replaces the text that the next injection will send.
    form.setEdit1(QStringLiteral("0001000C000602A7C4000001"));
    EXPECT_EQ(form.edit1Text(), QStringLiteral("0001000C000602A7C4000001"));
}

// The injector's sample must be a transcription the decoder accepts: an identity block with the
// vendor prefix and blocks whose stated lengths match their text.
TEST(Form4Sample, IsAWellFormedTranscription) {
    const QStringList lines = TForm4::sampleTranscription();
    ASSERT_EQ(lines.size(), 11);
    EXPECT_EQ(lines[3], QStringLiteral("2100"));
    EXPECT_EQ(lines[4].size(), 16) << "8-byte header";
    // In the identity block, the vendor prefix sits at characters 12 to 17.
    EXPECT_EQ(lines[5].mid(12, 6), QStringLiteral("02A7C4"));
    const QStringList types{QStringLiteral("0001"), QStringLiteral("0110"), QStringLiteral("0801"),
                            QStringLiteral("0802"), QStringLiteral("0811"), QStringLiteral("0812")};
    for (int block = 0; block < types.size(); ++block) {
        const QString &line = lines[5 + block];
        // Each failure is tagged with the block's type and length field.
        SCOPED_TRACE(line.left(8).toStdString());
        EXPECT_EQ(line.left(4), types[block]);
        bool ok = false;
        // The length field counts bytes and each byte is two hex characters, so a field of "0010"
        // (16 bytes) requires a 32-character line.
        EXPECT_EQ(line.mid(4, 4).toInt(&ok, 16) * 2, line.size());
        EXPECT_TRUE(ok);
    }
}

} // namespace

// The uptime table of the outlets below a tree node, read off the UI thread from a real log
// folder: each outlet's figures against a hand count, their sum, a sort by value and the export.

#include "presenters/uptimetablepresenter.h"

#include "../history/historyfixture.h"
#include "data/devicetables.h"
#include "data/settings.h"
#include "station/devicedirectory.h"

#include <QSignalSpy>
#include <QSortFilterProxyModel>

#include <gtest/gtest.h>

namespace {

// Every log line and the read range fall on this one day.
const QDate Day(2026, 11, 2);

// Builds one CSV line for an outlet, stamped second seconds after midnight of Day, with the given
// power and PING values.
QByteArray lineAt(int outlet, int second, int power, int ping) {
    return csvLine(1, outlet, Day, {QTime(0, 0).addSecs(second), power, ping, 9, {}});
}

class UptimeTable : public ::testing::Test {
protected:
    void SetUp() override {
        settings.logDir = folder.path();
        // Ten minutes of silence is what makes outlet 2's forty-minute gap count as a time-out.
        settings.timeoutMinutes = 10;
        // Outlet 1: on throughout, PING normal for an hour, then abnormal for 50 minutes.
        QList<QByteArray> first;
        // Writes twelve lines, from 0 to 6600 s every 600 s; PING is 0 before 3600 s and 2 from
        // there on.
        for (int s = 0; s <= 6600; s += 600)
            first.append(lineAt(1, s, 1, s < 3600 ? 0 : 2));
        // Outlet 2: off for 50 minutes, silent for 40 (time-out after 10), then on for 20.
        QList<QByteArray> second;
        for (int s = 0; s <= 3000; s += 600)
            second.append(lineAt(2, s, 0, 0));
        // Adds lines at 5400, 6000 and 6600 s, after a gap of 2400 s from the sample at 3000 s.
        for (int s = 5400; s <= 6600; s += 600)
            second.append(lineAt(2, s, 1, 0));
        ASSERT_TRUE(folder.append(1, 1, Day, first));
        ASSERT_TRUE(folder.append(1, 2, Day, second));
    }

    bool readAndWait() {
        // The spy is attached before read is called, so a finish signalled early is not missed;
        // wait runs the event loop for up to 20 s and returns true only if readFinished arrived.
        QSignalSpy finished(&presenter, &UptimeTablePresenter::readFinished);
        presenter.read({{1, 1, QStringLiteral("rack"), QStringLiteral("web")},
                        {1, 2, QStringLiteral("rack"), QStringLiteral("db")}},
                       {at(Day, 0), at(Day, 1, 50)});
        return finished.wait(20000);
    }

    QString cell(int row, int column) { return presenter.model()->index(row, column).data().toString(); }

    HistoryFolder folder;
    Settings settings;
    // Declared after settings, which it is built from, because members are built in declaration
    // order.
    UptimeTablePresenter presenter{settings};
};

TEST_F(UptimeTable, EachOutletsFiguresAndTheirSum) {
    ASSERT_TRUE(readAndWait());
    ASSERT_EQ(presenter.model()->rowCount(), 2);
    EXPECT_EQ(cell(0, UptimeTableModel::Id), QStringLiteral("ID001"));
    EXPECT_EQ(cell(0, UptimeTableModel::Name), QStringLiteral("web"));
    EXPECT_EQ(cell(0, UptimeTableModel::PoweredOn), QStringLiteral("100.0%"));
    EXPECT_EQ(cell(0, UptimeTableModel::PingNormal), QStringLiteral("54.5%")); // 3600 of 6600 s
    EXPECT_EQ(cell(0, UptimeTableModel::AlarmCount), QStringLiteral("1"));
    // The alarm runs from 3600 s to 6600 s, which is 3000 s.
    EXPECT_EQ(cell(0, UptimeTableModel::AlarmTotal), QStringLiteral("0:50:00"));
    EXPECT_EQ(cell(0, UptimeTableModel::TimeOutCount), QStringLiteral("0"));
    EXPECT_EQ(cell(1, UptimeTableModel::PoweredOn), QStringLiteral("28.6%")); // 1200 of 4200 s
    EXPECT_EQ(cell(1, UptimeTableModel::TimeOutCount), QStringLiteral("1"));
    // The 2400 s gap less the 600 s time-out leaves 1800 s.
    EXPECT_EQ(cell(1, UptimeTableModel::TimeOutLongest), QStringLiteral("0:30:00"));

    const UptimeFigures &total = presenter.total();
    // Outlet 2's silent 2400 s are not counted as data: 3000 s off plus 1200 s on gives 4200 s.
    EXPECT_EQ(total.dataSeconds, 6600 + 4200);
    EXPECT_EQ(total.poweredOnSeconds, 6600 + 1200);
    EXPECT_EQ(total.alarmCount, 1);
    EXPECT_EQ(total.timeOutCount, 1);
    EXPECT_FALSE(presenter.cancelled());
}

TEST_F(UptimeTable, SortsByValueNotByText) {
    ASSERT_TRUE(readAndWait());
    QSortFilterProxyModel sorted;
    sorted.setSourceModel(presenter.model());
    // Sorting on the user role compares values. As text, ascending order would put 100.0% before
    // 28.6%; by value, db at 28.6% comes first.
    sorted.setSortRole(Qt::UserRole);
    sorted.sort(UptimeTableModel::PoweredOn, Qt::AscendingOrder);
    EXPECT_EQ(sorted.index(0, UptimeTableModel::Name).data().toString(), QStringLiteral("db"));
    // web's 3000 s of alarm outranks db's 0 s.
    sorted.sort(UptimeTableModel::AlarmTotal, Qt::DescendingOrder);
    EXPECT_EQ(sorted.index(0, UptimeTableModel::Name).data().toString(), QStringLiteral("web"));
}

TEST_F(UptimeTable, ExportsTheTableAsUtf8Csv) {
    ASSERT_TRUE(readAndWait());
    const QString path = folder.path() + QStringLiteral("/uptime.csv");
    QString problem;
    ASSERT_TRUE(presenter.exportCsv(path, &problem)) << problem.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Rows end in CRLF, so the final terminator leaves an empty last piece: the header, two rows
    // and that empty string make four.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("ID,機器,アウトレット,名称,通電率,PING正常率")));
    // The second row is outlet 2, db, with the 28.6% powered-on figure and the 30-minute time-out
    // worked out above.
    EXPECT_EQ(lines[2], QStringLiteral("ID001,rack,2,db,28.6%,100.0%,0,0:00:00,0:00:00,1,0:30:00,0:30:00"));
}

TEST(UptimeOutlets, EveryOutletOfEachRowWithItsNames) {
    DeviceTables tables;
    tables.StringGrid1.setCell(DeviceColumn::MacAddress, 4, QStringLiteral("00:80:87:00:00:04"));
    tables.StringGrid1.setCell(DeviceColumn::MacAddress, 7, QStringLiteral("00:80:87:00:00:07"));
    // The first number of each pair sets the outlet count, as the expected total of four shows:
    // three for row 4 and one for row 7.
    tables.StringGrid1.setCell(DeviceColumn::OutletPingCount, 4, QStringLiteral("3,1"));
    tables.StringGrid1.setCell(DeviceColumn::DeviceName, 4, QStringLiteral("ラックA"));
    // The trailing comma leaves the third outlet's name empty.
    tables.StringGrid1.setCell(DeviceColumn::OutletNames, 4, QStringLiteral("web,db,"));
    tables.StringGrid1.setCell(DeviceColumn::OutletPingCount, 7, QStringLiteral("1,1"));
    tables.StringGrid1.setCell(DeviceColumn::DeviceName, 7, QStringLiteral("ラックB"));
    const QList<UptimeOutlet> outlets = uptimeOutletsOf(DeviceDirectory(tables), {4, 7});
    ASSERT_EQ(outlets.size(), 4);
    EXPECT_EQ(outlets[1].row, 4);
    EXPECT_EQ(outlets[1].outlet, 2);
    EXPECT_EQ(outlets[1].outletName, QStringLiteral("db"));
    EXPECT_EQ(outlets[2].outletName, QString());
    EXPECT_EQ(outlets[3].row, 7);
    EXPECT_EQ(outlets[3].deviceName, QStringLiteral("ラックB"));
}

} // namespace

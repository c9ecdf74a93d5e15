#pragma once

#include "history/uptimefigures.h"
#include "presenters/outlethistorypresenter.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QObject>

#include <functional>

class DeviceDirectory;
class OffThreadRun;
struct Settings;

// One outlet of the uptime table, named as the device table names it.
struct UptimeOutlet {
    int row = 0;
    int outlet = 0;
    QString deviceName;
    QString outletName;
};

// The outlets of the devices `ids`, in that order (an id that holds no device has none).
QList<UptimeOutlet> uptimeOutletsOf(const DeviceDirectory &directory, const QList<int> &ids);

// One row per outlet: ID, device, outlet, name, the two shares and the alarm and time-out spells.
// Display texts for the eye; Qt::UserRole holds the plain number, so a sort is by value. A row of no
// device row (the sum) leaves ID and outlet blank.
class UptimeTableModel final : public QAbstractTableModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UptimeTableModel)

public:
    enum Column {
        Id,
        Device,
        Outlet,
        Name,
        PoweredOn,
        PingNormal,
        AlarmCount,
        AlarmTotal,
        AlarmLongest,
        TimeOutCount,
        TimeOutTotal,
        TimeOutLongest,
        ColumnCount
    };

    explicit UptimeTableModel(QObject *parent = nullptr) : QAbstractTableModel(parent) {}

    void setRows(QList<UptimeOutlet> outlets, QList<UptimeFigures> figures);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<UptimeOutlet> m_outlets;
    QList<UptimeFigures> m_figures;
};

// Seconds as "h:mm:ss".
QString durationText(qint64 seconds);
// A share as "98.5%", "-" without one.
QString shareText(const std::optional<double> &share);

// What the uptime window "稼働率" shows for the outlets below a tree node over a period: every
// outlet's history read off the UI thread, its figures and their sum.
class UptimeTablePresenter final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UptimeTablePresenter)

public:
    using Now = std::function<QDateTime()>;

    explicit UptimeTablePresenter(const Settings &settings, QObject *parent = nullptr);

    void setNow(Now now) { m_now = std::move(now); }
    QDateTime now() const { return m_now(); }

    // Starts reading `outlets` over `range`, cancelling a read under way.
    void read(const QList<UptimeOutlet> &outlets, const HistoryRange &range);
    void cancel();
    bool reading() const;

    UptimeTableModel *model() const { return m_model; }
    // The figures of every outlet read, summed.
    const UptimeFigures &total() const { return m_total; }
    // The sum as one row "合計" under the model's columns.
    UptimeTableModel *totalModel() const { return m_totalModel; }
    bool cancelled() const { return m_cancelled; }
    // How far the last read got, in one line for the window.
    QString summary() const;

    // The table as UTF-8 CSV with a header line and CR LF; false with the reason when it fails.
    bool exportCsv(const QString &path, QString *problem) const;

signals:
    void progressChanged(int outletsDone, int outletsTotal);
    void readStarted();
    void readFinished();

private:
    const Settings &m_settings;
    Now m_now;
    OffThreadRun *m_run = nullptr;
    UptimeTableModel *m_model = nullptr;
    UptimeTableModel *m_totalModel = nullptr;
    int m_asked = 0;
    UptimeFigures m_total;
    bool m_cancelled = false;
};

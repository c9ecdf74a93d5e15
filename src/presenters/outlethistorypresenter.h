#pragma once

#include "history/outlethistoryreader.h"
#include "history/outlettimeline.h"
#include "history/uptimefigures.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QObject>
#include <QPointF>

#include <functional>

class OffThreadRun;
struct Settings;

// The periods the history window offers.
enum class HistoryPeriod { Today, Last24Hours, Last7Days, Last30Days, Chosen };

struct HistoryRange {
    QDateTime from;
    QDateTime to;
};

// The time range of a period at `now`; `Chosen` runs from the start of `first` to the end of `last`
// (the later of them taken as the end). No range reaches past `now`.
HistoryRange historyRange(HistoryPeriod period, const QDateTime &now, const QDate &first = {}, const QDate &last = {});

// Caption of a state digit of a channel, as the icon list words it.
QString powerStateText(int state);
QString pingStateText(int state);
QString temperatureStateText(int state);

// The lines read, one row each: time, power, PING, temperature state, temperature and the line as
// written. Cells are made when asked for, from the samples the presenter keeps.
class HistoryLineModel final : public QAbstractTableModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HistoryLineModel)

public:
    enum Column { Time, Power, Ping, TemperatureState, Temperature, Line, ColumnCount };

    explicit HistoryLineModel(QObject *parent = nullptr) : QAbstractTableModel(parent) {}

    void setSamples(const QList<HistorySample> *samples);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const QList<HistorySample> *m_samples = nullptr;
};

// What the history window "履歴" shows of one outlet over a period, read off the UI thread: the
// lines, the stretches of state with their gaps, the uptime figures and the temperature line.
class OutletHistoryPresenter final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OutletHistoryPresenter)

public:
    using Now = std::function<QDateTime()>;
    // How an outlet is named for the user: "ID001 Outlet2 テスト機 「サーバ」".
    using Namer = std::function<QString(int row, int outlet)>;

    // Reads the log folder and the time-out from `settings` at every read.
    explicit OutletHistoryPresenter(const Settings &settings, QObject *parent = nullptr);

    void setNow(Now now) { m_now = std::move(now); }
    void setNamer(Namer namer) { m_namer = std::move(namer); }
    QDateTime now() const { return m_now(); }

    // Starts reading outlet `outlet` of device row `row` over `range`, cancelling a read under way.
    void read(int row, int outlet, const HistoryRange &range);
    void cancel();
    bool reading() const;

    int row() const { return m_row; }
    int outlet() const { return m_outlet; }
    const HistoryRange &range() const { return m_range; }
    // "ID001 Outlet2": the outlet in a file name.
    QString title() const;
    // The outlet as the window names it: through the namer when one is set, else as title() does.
    QString caption() const;

    const OutletHistory &history() const { return m_history; }
    const OutletTimeline &timeline() const { return m_timeline; }
    const UptimeFigures &figures() const { return m_figures; }
    HistoryLineModel *lineModel() const { return m_lineModel; }

    // What was read and what was left out, in one line for the window.
    QString summary() const;
    // The uptime figures of the period in one line: shares, then alarm and time-out spells.
    QString figuresText() const;

    // Temperature points (x: milliseconds since the epoch), split where a gap lies, at most about
    // `maxPoints` in all: evenly thinned when there are more lines.
    QList<QList<QPointF>> temperatureRuns(int maxPoints = 4000) const;

    // The table row whose line is nearest `time`, or -1 without lines.
    int rowNearest(const QDateTime &time) const;

    // The lines as UTF-8 CSV with a header line and CR LF; false with the reason when it fails.
    bool exportCsv(const QString &path, QString *problem) const;

signals:
    void progressChanged(int daysDone, int daysTotal);
    void readStarted();
    // The read ended, whole or cancelled; the results are in place.
    void readFinished();

private:
    const Settings &m_settings;
    Now m_now;
    Namer m_namer;
    OffThreadRun *m_run = nullptr;
    HistoryLineModel *m_lineModel = nullptr;
    int m_row = 0;
    int m_outlet = 0;
    HistoryRange m_range;
    OutletHistory m_history;
    OutletTimeline m_timeline;
    UptimeFigures m_figures;
};

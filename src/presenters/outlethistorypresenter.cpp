/*
 * Reads one outlet's history on a worker thread and presents it. read starts a job on OffThreadRun
 * that reads samples and builds the timeline; on completion it swaps the results in, recomputes
 * the uptime figures and points the table model at the new samples. The free functions give a
 * period's range and the state texts, and HistoryLineModel shows a sample list it does not own.
 * The remaining methods format the summary, figures, chart runs, nearest row and CSV export from
 * the last completed read.
 */
#include "presenters/outlethistorypresenter.h"

#include "data/settings.h"
#include "data/sjiscodec.h"
#include "presenters/offthreadrun.h"
#include "presenters/uptimetablepresenter.h"

#include <algorithm>
#include <memory>

HistoryRange historyRange(HistoryPeriod period, const QDateTime &now, const QDate &first, const QDate &last) {
    // Both ends start at now; every preset moves only from, so it ends at now.
    HistoryRange range{now, now};
    switch (period) {
    case HistoryPeriod::Today:
        // Today starts at local midnight: at 15:20 the range is 00:00 to 15:20.
        range.from = QDateTime(now.date(), QTime(0, 0));
        break;
    case HistoryPeriod::Last24Hours:
        range.from = now.addSecs(-24 * 3600);
        break;
    case HistoryPeriod::Last7Days:
        // addDays keeps the time of day, so at 15:20 the range starts at 15:20 seven days earlier.
        range.from = now.addDays(-7);
        break;
    case HistoryPeriod::Last30Days:
        range.from = now.addDays(-30);
        break;
    // A missing first date means today and a missing last date means the first; swapped dates are
    // put in order; the end is 23:59:59 capped at now. If first is tomorrow and last is unset, to
    // becomes now and from is clamped to now, leaving an empty range.
    case HistoryPeriod::Chosen: {
        const QDate a = first.isValid() ? first : now.date();
        const QDate b = last.isValid() ? last : a;
        range.from = QDateTime(std::min(a, b), QTime(0, 0));
        range.to = std::min(QDateTime(std::max(a, b), QTime(23, 59, 59)), now);
        range.from = std::min(range.from, range.to);
        break;
    }
    }
    return range;
}

QString powerStateText(int state) {
    switch (state) {
    case 0:
        return QStringLiteral("OFF");
    case 1:
        return QStringLiteral("ON");
    default:
        return QStringLiteral("不明");
    }
}

QString pingStateText(int state) {
    switch (state) {
    case 0:
        return QStringLiteral("正常");
    case 1:
        return QStringLiteral("注意");
    case 2:
        return QStringLiteral("異常");
    default:
        return QStringLiteral("-");
    }
}

QString temperatureStateText(int state) {
    switch (state) {
    case 0:
        return QStringLiteral("正常");
    case 1:
        return QStringLiteral("注意");
    case 2:
        return QStringLiteral("警報");
    default:
        return QStringLiteral("-");
    }
}

void HistoryLineModel::setSamples(const QList<HistorySample> *samples) {
    beginResetModel();
    // Only the pointer is kept, so the list must outlive its use here; the read handler detaches
    // the model before replacing m_history.
    m_samples = samples;
    endResetModel();
}

int HistoryLineModel::rowCount(const QModelIndex &parent) const {
    // With no list attached, the model shows no rows.
    return parent.isValid() || !m_samples ? 0 : int(m_samples->size());
}

int HistoryLineModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant HistoryLineModel::data(const QModelIndex &index, int role) const {
    if (role != Qt::DisplayRole || !m_samples || !index.isValid() || index.row() >= m_samples->size())
        return {};
    const HistorySample &s = m_samples->at(index.row());
    switch (index.column()) {
    case Time:
        // The time is held as seconds since the epoch and shown in local time.
        return QDateTime::fromSecsSinceEpoch(s.time).toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    case Power:
        return powerStateText(s.power);
    case Ping:
        return pingStateText(s.ping);
    case TemperatureState:
        return temperatureStateText(s.temperatureState);
    case Temperature:
        // A sample without a temperature shows an empty cell; otherwise one decimal is shown, so
        // 23.46 becomes "23.5".
        return s.temperature ? QString::number(*s.temperature, 'f', 1) : QString();
    case Line:
        return s.line;
    default:
        return {};
    }
}

QVariant HistoryLineModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    static const QStringList captions{QStringLiteral("日時"),     QStringLiteral("電源"), QStringLiteral("PING"),
                                      QStringLiteral("温度状態"), QStringLiteral("温度"), QStringLiteral("記録")};
    // value() gives an empty string for a section beyond the six captions.
    return captions.value(section);
}

OutletHistoryPresenter::OutletHistoryPresenter(const Settings &settings, QObject *parent)
    : QObject(parent), m_settings(settings), m_now([] { return QDateTime::currentDateTime(); }),
      m_run(new OffThreadRun(this)), m_lineModel(new HistoryLineModel(this)) {
    connect(m_run, &OffThreadRun::progressChanged, this, &OutletHistoryPresenter::progressChanged);
}

void OutletHistoryPresenter::read(int row, int outlet, const HistoryRange &range) {
    m_row = row;
    m_outlet = outlet;
    m_range = range;
    // The settings are copied before start so the worker thread works only on its own copies.
    const int timeoutMinutes = m_settings.timeoutMinutes;
    auto reader = std::make_shared<OutletHistoryReader>(m_settings.logDir, row, outlet, range.from, range.to);
    // The worker fills this shared result, and the done handler later moves it out on the
    // presenter's thread after the thread has finished.
    auto result = std::make_shared<std::pair<OutletHistory, OutletTimeline>>();
    const qint64 from = range.from.toSecsSinceEpoch();
    const qint64 to = range.to.toSecsSinceEpoch();
    m_run->start(
        [reader, result, from, to, timeoutMinutes](const std::atomic_bool &cancel,
                                                   const OffThreadRun::Progress &progress) {
            // A cancelled read still returns, and its done handler still runs, so the partial
            // samples are shown and the summary reports the cancellation.
            result->first = reader->read(&cancel, progress);
            result->second = buildOutletTimeline(result->first.samples, from, to, timeoutMinutes);
        },
        [this, result] {
            // The model is detached first so no view reads m_history while it is being moved over;
            // the final setSamples resets the model again.
            m_lineModel->setSamples(nullptr);
            m_history = std::move(result->first);
            m_timeline = std::move(result->second);
            m_figures = UptimeFigures::of(m_timeline);
            m_lineModel->setSamples(&m_history.samples);
            emit readFinished();
        });
    // readStarted follows start, so listeners already see reading() as true.
    emit readStarted();
}

void OutletHistoryPresenter::cancel() {
    m_run->cancel();
}

bool OutletHistoryPresenter::reading() const {
    return m_run->running();
}

QString OutletHistoryPresenter::title() const {
    // The row is zero-padded to three digits: row 7, outlet 2 gives "ID007 Outlet2".
    return QStringLiteral("ID%1 Outlet%2").arg(m_row, 3, 10, QLatin1Char('0')).arg(m_outlet);
}

QString OutletHistoryPresenter::caption() const {
    // Without a namer set, the caption falls back to the plain title.
    return m_namer ? m_namer(m_row, m_outlet) : title();
}

QString OutletHistoryPresenter::summary() const {
    // The summary starts with the line count and appends only the nonzero problem counts, for
    // example "120行 / 記録のない日 2".
    QString text = QStringLiteral("%1行").arg(m_history.samples.size());
    if (!m_history.missingDays.isEmpty())
        text += QStringLiteral(" / 記録のない日 %1").arg(m_history.missingDays.size());
    if (m_history.cutLines > 0)
        text += QStringLiteral(" / 途中で切れた行 %1").arg(m_history.cutLines);
    if (m_history.invalidTextLines > 0)
        text += QStringLiteral(" / 読めない文字の行 %1").arg(m_history.invalidTextLines);
    if (m_history.overlongLines > 0)
        text += QStringLiteral(" / 長すぎる行 %1").arg(m_history.overlongLines);
    if (m_history.outOfPeriodLines > 0)
        text += QStringLiteral(" / 期間外の行 %1").arg(m_history.outOfPeriodLines);
    if (!m_history.problems.isEmpty())
        text += QStringLiteral(" / 読めないファイル %1").arg(m_history.problems.size());
    if (m_history.cancelled)
        text += QStringLiteral(" / 中止しました");
    return text;
}

QString OutletHistoryPresenter::figuresText() const {
    const UptimeFigures &f = m_figures;
    const auto spells = [](const QString &kind, int count, qint64 total, qint64 longest) {
        return QStringLiteral("%1 %2回 計%3 最長%4")
            .arg(kind)
            .arg(count)
            .arg(durationText(total), durationText(longest));
    };
    return QStringList{
        QStringLiteral("通電率 ") + shareText(f.poweredOnShare()),
        QStringLiteral("PING正常率 ") + shareText(f.pingNormalShare()),
        spells(QStringLiteral("警報"), f.alarmCount, f.alarmSeconds, f.longestAlarmSeconds),
        spells(QStringLiteral("タイムアウト"), f.timeOutCount, f.timeOutSeconds, f.longestTimeOutSeconds)}
        .join(QStringLiteral(" / "));
}

QList<QList<QPointF>> OutletHistoryPresenter::temperatureRuns(int maxPoints) const {
    QList<QList<QPointF>> runs;
    const QList<HistorySample> &samples = m_history.samples;
    // The step thins the points: 10000 samples with maxPoints 500 give a step of 20. A maxPoints
    // of 0 or less counts as 1, so only the first point and the points after gaps remain.
    const qsizetype step = std::max<qsizetype>(1, samples.size() / std::max(1, maxPoints));
    qsizetype gap = 0;
    QList<QPointF> run;
    for (qsizetype i = 0; i < samples.size(); ++i) {
        const HistorySample &s = samples[i];
        bool afterGap = false;
        // Gaps and samples are walked together, both in time order. A gap that ends at or before
        // this sample is passed, and if it also began before the sample, the sample follows a gap
        // and the chart line breaks there.
        while (gap < m_timeline.gaps.size() && m_timeline.gaps[gap].to <= s.time) {
            afterGap = afterGap || m_timeline.gaps[gap].from < s.time;
            ++gap;
        }
        if (afterGap && !run.isEmpty())
            runs.append(std::exchange(run, {}));
        // The first sample after a gap is kept even off the step. A sample without a temperature
        // adds no point but does not break the run. x is in milliseconds since the epoch.
        if (s.temperature && (i % step == 0 || afterGap))
            run.append(QPointF(double(s.time) * 1000.0, *s.temperature));
    }
    if (!run.isEmpty())
        runs.append(run);
    return runs;
}

int OutletHistoryPresenter::rowNearest(const QDateTime &time) const {
    const QList<HistorySample> &samples = m_history.samples;
    if (samples.isEmpty())
        return -1;
    const qint64 t = time.toSecsSinceEpoch();
    // lower_bound needs samples sorted by time; it finds the first sample at or after t.
    const auto it = std::lower_bound(samples.cbegin(), samples.cend(), t,
                                     [](const HistorySample &s, qint64 value) { return s.time < value; });
    // A time after the last sample selects the last row.
    if (it == samples.cend())
        return int(samples.size() - 1);
    // Ties go to the earlier sample: with samples at 10 and 20 and t 15, the row of 10 is chosen.
    if (it != samples.cbegin() && t - std::prev(it)->time <= it->time - t)
        return int(std::prev(it) - samples.cbegin());
    return int(it - samples.cbegin());
}

bool OutletHistoryPresenter::exportCsv(const QString &path, QString *problem) const {
    QByteArray bytes = QStringLiteral("日付,時刻,ID,アウトレット,種別,状態,PING状態,温度状態,電源,値,PING判定,"
                                      "PING実行回数,温度,動作状態\r\n")
                           .toUtf8();
    // Each sample's stored line is written as it is, one per CRLF line, under the fixed header.
    for (const HistorySample &s : m_history.samples)
        bytes += s.line.toUtf8() + "\r\n";
    if (sjis::writeFileAtomically(path, bytes))
        return true;
    // problem is optional and is set only when the write fails.
    if (problem)
        *problem = QStringLiteral("ファイルに書き込めません: ") + path;
    return false;
}

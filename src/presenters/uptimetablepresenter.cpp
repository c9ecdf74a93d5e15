/*
 * Feeds the uptime window: the outlet list for a set of device ids, a table model of per-outlet
 * figures, and a presenter that reads every outlet's history on a worker through OffThreadRun.
 * read copies the outlets into a shared result, and the worker appends figures in order, stopping
 * early on a cancel. The finishing callback then sums the figures into m_total and loads the
 * per-outlet model and the one-row total model. summary, cancelled and exportCsv read what that
 * callback left.
 */
#include "presenters/uptimetablepresenter.h"

#include "data/settings.h"
#include "data/sjiscodec.h"
#include "data/texthelpers.h"
#include "history/outlethistoryreader.h"
#include "history/outlettimeline.h"
#include "presenters/offthreadrun.h"
#include "station/devicedirectory.h"

#include <memory>

// Ids unknown to the directory are skipped silently; each known device adds all its outlets in the
// directory's order.
QList<UptimeOutlet> uptimeOutletsOf(const DeviceDirectory &directory, const QList<int> &ids) {
    QList<UptimeOutlet> outlets;
    for (int id : ids) {
        const std::optional<DeviceInfo> device = directory.device(id);
        if (!device)
            continue;
        for (const OutletInfo &outlet : device->outlets)
            outlets.append({id, outlet.id.outlet, device->name, outlet.name});
    }
    return outlets;
}

// Hours are not wrapped at 24: 90061 seconds gives 90061/3600 = 25, 1501 % 60 = 1 and 90061 % 60 =
// 1, so "25:01:01".
QString durationText(qint64 seconds) {
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString shareText(const std::optional<double> &share) {
    // A share of 0.985 becomes "98.5%", rounded to one decimal.
    return share ? QString::number(*share * 100.0, 'f', 1) + QLatin1Char('%') : QStringLiteral("-");
}

void UptimeTableModel::setRows(QList<UptimeOutlet> outlets, QList<UptimeFigures> figures) {
    beginResetModel();
    m_outlets = std::move(outlets);
    m_figures = std::move(figures);
    endResetModel();
}

int UptimeTableModel::rowCount(const QModelIndex &parent) const {
    // The shorter of the two lists bounds the rows, so data() never indexes past either list.
    return parent.isValid() ? 0 : int(std::min(m_outlets.size(), m_figures.size()));
}

int UptimeTableModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant UptimeTableModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    // Figures line up on their last digit.
    if (role == Qt::TextAlignmentRole)
        return index.column() == Outlet || index.column() >= PoweredOn
                   ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter))
                   : QVariant(int(Qt::AlignLeft | Qt::AlignVCenter));
    // Only display text and the plain UserRole value are served; any other role is empty.
    if (role != Qt::DisplayRole && role != Qt::UserRole)
        return {};
    const UptimeOutlet &o = m_outlets[index.row()];
    const UptimeFigures &f = m_figures[index.row()];
    const bool display = role == Qt::DisplayRole;
    const auto share = [display](const std::optional<double> &s) -> QVariant {
        // A missing share sorts as -1, below any share of 0 or more.
        return display ? QVariant(shareText(s)) : QVariant(s.value_or(-1.0));
    };
    const auto duration = [display](qint64 s) -> QVariant { return display ? QVariant(durationText(s)) : QVariant(s); };
    switch (index.column()) {
    case Id:
        // The total row is built with row 0, so its ID is blank on display but keeps its number
        // for sorting.
        if (o.row <= 0)
            return display ? QVariant(QString()) : QVariant(o.row);
        return display ? QVariant(QStringLiteral("ID") + ZeroPad(o.row, 3)) : QVariant(o.row);
    case Device:
        return o.deviceName;
    case Outlet:
        // Outlet 0 is blank only on display; UserRole still gives 0.
        return display && o.outlet <= 0 ? QVariant(QString()) : QVariant(o.outlet);
    case Name:
        return o.outletName;
    case PoweredOn:
        return share(f.poweredOnShare());
    case PingNormal:
        return share(f.pingNormalShare());
    case AlarmCount:
        return f.alarmCount;
    case AlarmTotal:
        return duration(f.alarmSeconds);
    case AlarmLongest:
        return duration(f.longestAlarmSeconds);
    case TimeOutCount:
        return f.timeOutCount;
    case TimeOutTotal:
        return duration(f.timeOutSeconds);
    case TimeOutLongest:
        return duration(f.longestTimeOutSeconds);
    default:
        return {};
    }
}

QVariant UptimeTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return {};
    static const QStringList captions{QStringLiteral("ID"),
                                      QStringLiteral("機器"),
                                      QStringLiteral("アウトレット"),
                                      QStringLiteral("名称"),
                                      QStringLiteral("通電率"),
                                      QStringLiteral("PING正常率"),
                                      QStringLiteral("警報回数"),
                                      QStringLiteral("警報合計"),
                                      QStringLiteral("警報最長"),
                                      QStringLiteral("タイムアウト回数"),
                                      QStringLiteral("タイムアウト合計"),
                                      QStringLiteral("タイムアウト最長")};
    // value() gives an empty string for a section beyond the twelve captions.
    return captions.value(section);
}

UptimeTablePresenter::UptimeTablePresenter(const Settings &settings, QObject *parent)
    : QObject(parent), m_settings(settings), m_now([] { return QDateTime::currentDateTime(); }),
      m_run(new OffThreadRun(this)), m_model(new UptimeTableModel(this)), m_totalModel(new UptimeTableModel(this)) {
    connect(m_run, &OffThreadRun::progressChanged, this, &UptimeTablePresenter::progressChanged);
}

void UptimeTablePresenter::read(const QList<UptimeOutlet> &outlets, const HistoryRange &range) {
    struct Result {
        QList<UptimeOutlet> outlets;
        QList<UptimeFigures> figures;
        bool cancelled = false;
    };
    auto result = std::make_shared<Result>();
    result->outlets = outlets;
    // The number asked for is kept, so summary can report how far a cancelled read got.
    m_asked = int(outlets.size());
    // Copied now, so the worker reads only its own copies and never m_settings.
    const QString logDir = m_settings.logDir;
    const int timeoutMinutes = m_settings.timeoutMinutes;
    m_run->start(
        [result, logDir, timeoutMinutes, range](const std::atomic_bool &cancel,
                                                const OffThreadRun::Progress &progress) {
            const int total = int(result->outlets.size());
            for (const UptimeOutlet &o : std::as_const(result->outlets)) {
                const OutletHistory history =
                    OutletHistoryReader(logDir, o.row, o.outlet, range.from, range.to).read(&cancel);
                // Checked after each outlet as well as by the reader, so a cancelled outlet's
                // partial history adds no figures and no further outlet is read.
                if (history.cancelled || cancel.load()) {
                    result->cancelled = true;
                    break;
                }
                result->figures.append(UptimeFigures::of(buildOutletTimeline(
                    history.samples, range.from.toSecsSinceEpoch(), range.to.toSecsSinceEpoch(), timeoutMinutes)));
                progress(int(result->figures.size()), total);
            }
            // Only the outlets read whole are shown.
            result->outlets.resize(result->figures.size());
        },
        [this, result] {
            // The total is rebuilt from zero each time, so it never carries over from an earlier
            // read.
            m_cancelled = result->cancelled;
            m_total = {};
            for (const UptimeFigures &f : std::as_const(result->figures))
                m_total += f;
            m_model->setRows(std::move(result->outlets), std::move(result->figures));
            // Row 0 and outlet 0 make the total row's ID and outlet cells blank.
            m_totalModel->setRows({{0, 0, QStringLiteral("合計"), {}}}, {m_total});
            emit readFinished();
        });
    emit readStarted();
}

void UptimeTablePresenter::cancel() {
    m_run->cancel();
}

QString UptimeTablePresenter::summary() const {
    if (m_cancelled)
        return QStringLiteral("中止しました (%1 / %2 アウトレット)").arg(m_model->rowCount()).arg(m_asked);
    return QStringLiteral("%1 アウトレット").arg(m_model->rowCount());
}

bool UptimeTablePresenter::reading() const {
    return m_run->running();
}

bool UptimeTablePresenter::exportCsv(const QString &path, QString *problem) const {
    QStringList header;
    for (int c = 0; c < UptimeTableModel::ColumnCount; ++c)
        header.append(m_model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
    // The header and rows use the display texts, so shares and durations are written as shown,
    // such as 98.5% and 1:02:03.
    QByteArray bytes = header.join(QLatin1Char(',')).toUtf8() + "\r\n";
    for (int r = 0; r < m_model->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < UptimeTableModel::ColumnCount; ++c) {
            QString cell = m_model->index(r, c).data().toString();
            // A cell holding a comma or quote is quoted with its quotes doubled: a"b becomes
            // "a""b".
            if (cell.contains(QLatin1Char(',')) || cell.contains(QLatin1Char('"')))
                cell = QLatin1Char('"') + cell.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
            cells.append(cell);
        }
        bytes += cells.join(QLatin1Char(',')).toUtf8() + "\r\n";
    }
    if (sjis::writeFileAtomically(path, bytes))
        return true;
    // problem may be null; then only the false return reports the failure.
    if (problem)
        *problem = QStringLiteral("ファイルに書き込めません: ") + path;
    return false;
}

/*
 * Checks and converts the log-search fields, runs SystemLogSearch over the settings' log folder,
 * and presents its hits in a table model. search validates the dates first and then the code, ID
 * and outlet. On success it clears the old hits, starts the search and sets the status to
 * "検索中...". Progress is forwarded as it comes in. When the search finishes, the hits fill the
 * model, a status line is built, and runningChanged(false) is emitted. Activating a state-change
 * hit asks for that outlet's history at the hit's time.
 */
#include "presenters/systemlogsearchpresenter.h"

#include "data/settings.h"
#include "data/texthelpers.h"
#include "platform/clock.h"

#include <QRegularExpression>

namespace {

// The order here matches the Column enum used by data().
const QStringList Headers{QStringLiteral("日時"), QStringLiteral("コード"), QStringLiteral("内容")};

// A whole number within [min, max] from the text; -1 for empty text, -2 for anything else.
int fieldNumber(const QString &text, int min, int max) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return -1;
    // Allowing at most six digits keeps toInt from overflowing and rejects signs, inner spaces and
    // decimals. For example, "0042" gives 42, while "10000" against a maximum of 9999 gives -2.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,6}$"));
    if (!digits.match(trimmed).hasMatch())
        return -2;
    const int value = trimmed.toInt();
    return value >= min && value <= max ? value : -2;
}

} // namespace

SystemLogHitsModel::SystemLogHitsModel(QObject *parent) : QAbstractTableModel(parent) {}

void SystemLogHitsModel::setHits(const QList<SystemLogHit> &hits) {
    beginResetModel();
    m_hits = hits;
    endResetModel();
}

int SystemLogHitsModel::rowCount(const QModelIndex &parent) const {
    // The table is flat, so any valid parent has no rows and no columns.
    return parent.isValid() ? 0 : int(m_hits.size());
}

int SystemLogHitsModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant SystemLogHitsModel::data(const QModelIndex &index, int role) const {
    // The row is checked against the current hits, because setHits can replace them at any time.
    if (!index.isValid() || index.row() >= m_hits.size() || role != Qt::DisplayRole)
        return {};
    const SystemLogHit &hit = m_hits.at(index.row());
    switch (index.column()) {
    case AtColumn:
        return hit.at.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
    case CodeColumn:
        return ZeroPad(hit.code, 4);
    case TextColumn:
        return hit.text;
    default:
        return {};
    }
}

QVariant SystemLogHitsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only horizontal display headers come from Headers; everything else falls back to the base
    // class.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < Headers.size())
        return Headers.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

SystemLogSearchPresenter::SystemLogSearchPresenter(const Settings &settings, const Clock &clock, QObject *parent)
    : QObject(parent), m_settings(settings), m_clock(clock) {
    connect(&m_search, &SystemLogSearch::progress, this, &SystemLogSearchPresenter::progressChanged);
    connect(&m_search, &SystemLogSearch::finished, this, &SystemLogSearchPresenter::finished);
}

QDate SystemLogSearchPresenter::today() const {
    return m_clock.now().date();
}

bool SystemLogSearchPresenter::search(const QDate &from, const QDate &to, const QString &code, const QString &id,
                                      const QString &outlet, const QString &text, QString *error) {
    // The message is written only when the caller passed an error pointer; the function returns
    // false either way.
    const auto refuse = [error](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    if (!from.isValid() || !to.isValid())
        return refuse(QStringLiteral("日付を入力してください。"));
    if (from > to)
        return refuse(QStringLiteral("開始日が終了日より後です。"));
    const int codeNumber = fieldNumber(code, 0, 9999);
    if (codeNumber == -2)
        return refuse(QStringLiteral("コードは 0〜9999 の数字で入力してください。"));
    QString idText = id.trimmed();
    // "ID012" and "id12" both reduce to a number, 12. "ID" alone becomes empty, which gives -1,
    // meaning any device.
    if (idText.startsWith(QLatin1String("ID"), Qt::CaseInsensitive))
        idText = idText.mid(2);
    const int row = fieldNumber(idText, 1, 999);
    if (row == -2)
        return refuse(QStringLiteral("ID は ID001 または 1〜999 の数字で入力してください。"));
    const int outletNumber = fieldNumber(outlet, 1, 99);
    if (outletNumber == -2)
        return refuse(QStringLiteral("Outlet は 1〜99 の数字で入力してください。"));

    SystemLogQuery query;
    query.from = from;
    query.to = to;
    query.code = codeNumber;
    // Empty ID and outlet fields (-1) become 0, since their real ranges start at 1. The code keeps
    // -1 because 0 is a valid code.
    query.deviceRow = std::max(row, 0);
    query.outlet = std::max(outletNumber, 0);
    query.text = text;
    // The running state is read before start. That way runningChanged(true) is sent only on the
    // change from idle, not when a new search replaces a running one.
    const bool wasRunning = m_search.running();
    m_model.setHits({});
    m_search.start(m_settings.logDir, query);
    setStatus(QStringLiteral("検索中..."));
    if (!wasRunning)
        emit runningChanged(true);
    return true;
}

void SystemLogSearchPresenter::cancel() {
    m_search.cancel();
}

bool SystemLogSearchPresenter::opensHistory(int resultRow) const {
    // The range is checked first because hit() uses at(), which must not be given a row outside
    // the list.
    return resultRow >= 0 && resultRow < m_model.rowCount() && m_model.hit(resultRow).isStateChange();
}

void SystemLogSearchPresenter::activate(int resultRow) {
    if (!opensHistory(resultRow))
        return;
    const SystemLogHit &hit = m_model.hit(resultRow);
    emit historyRequested(hit.row, hit.outlet, hit.at);
}

void SystemLogSearchPresenter::finished(const SystemLogSearchResult &result) {
    m_model.setHits(result.hits);
    QString status = QStringLiteral("%1 件").arg(result.hits.size());
    // result.more means the hit limit was reached, so the status names the limit and says that
    // older lines are not shown.
    if (result.more)
        status += QStringLiteral(" (上限 %1 件に達したため、これより古い行は表示していません)")
                      .arg(SystemLogSearch::DefaultMaxHits);
    status += QStringLiteral("  読めなかった行 %1").arg(result.unreadableLines);
    if (!result.unreadableFiles.isEmpty())
        status += QStringLiteral("  読めなかったファイル: ") + result.unreadableFiles.join(QStringLiteral(", "));
    if (result.cancelled)
        status += QStringLiteral("  (中止しました)");
    setStatus(status);
    // runningChanged(false) is sent on every finish, whether the search was cancelled or not.
    emit runningChanged(false);
}

void SystemLogSearchPresenter::setStatus(const QString &text) {
    m_status = text;
    emit statusChanged(text);
}

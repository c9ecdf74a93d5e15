/*
 * Keeps operator acknowledgements of outlets in a hash keyed by row and outlet. Every
 * acknowledgement, withdrawal or clearing writes a system-log line and emits changed(row, outlet),
 * which also bumps that row's revision counter; reloading the file bumps every row's counter. An
 * entry is cleared by a withdrawal, by the announcement of a state change, by the expiry sweep or
 * by deleting its device. The entries are saved as comma-separated ACK lines by fileLines and read
 * back by readFileLines, which keeps one entry per outlet.
 */
#include "station/acknowledgements.h"

#include "data/devicetables.h"
#include "data/sjiscodec.h"
#include "data/texthelpers.h"
#include "domain/announcement.h"
#include "evaluation/systemlog.h"
#include "platform/clock.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>

// Stands in for a user when none is given or can be found.
const QString Acknowledgements::UnknownUser = QStringLiteral("unknown");
const QString Acknowledgements::LineTag = QStringLiteral("ACK");

namespace {

// One format for log lines, file lines and parsing, so times round-trip at whole seconds.
const QString TimeFormat = QStringLiteral("yyyy/MM/dd hh:mm:ss");
// Fields 0 to 6 are fixed; everything from field 7 on is the comment, which may itself contain
// commas.
constexpr int FieldsBeforeComment = 7;

// Does `a` keep its outlet acknowledged longer than `b`? No expiry outlasts any expiry; between
// equal expiries the later acknowledgement counts.
bool lastsLonger(const Acknowledgement &a, const Acknowledgement &b) {
    // No expiry beats any expiry, and a later expiry beats an earlier one; with equal expiries,
    // the later acknowledgement time wins.
    if (a.expires != b.expires)
        return !a.expires.isValid() || (b.expires.isValid() && a.expires > b.expires);
    return a.when > b.when;
}

// A name that fits in a comma-separated field on one line.
QString fieldSafe(const QString &text) {
    // Commas and control characters become '_', so "a,b" is stored as "a_b" and cannot split the
    // line into extra fields.
    QString safe;
    for (const QChar c : text)
        safe += c == QLatin1Char(',') || c.category() == QChar::Other_Control ? QLatin1Char('_') : c;
    return safe;
}

} // namespace

Acknowledgements::Acknowledgements(const Clock &clock, SystemLog &systemLog, QObject *parent)
    : QObject(parent), m_clock(clock), m_systemLog(systemLog), m_rowRevisions(size_t(DeviceTables::MaxDevices + 1)) {
    // Connected in the constructor, so the counter is bumped before any receiver connected later
    // sees the change.
    connect(this, &Acknowledgements::changed, this, [this](int row, int) { ++m_rowRevisions[size_t(row)]; });
    connect(this, &Acknowledgements::reloaded, this, [this] {
        for (quint64 &revision : m_rowRevisions)
            ++revision;
    });
}

// Only picture values 1, 2, 4, 5 and 8 count as abnormal for the clearing rules in announced().
bool Acknowledgements::isAbnormal(int picture) {
    switch (picture) {
    case 1:
    case 2:
    case 4:
    case 5:
    case 8:
        return true;
    default:
        return false;
    }
}

// Returns the first problem found, or an empty string. The checks run in this order: blank after
// trimming, length of the untrimmed text in UTF-16 units, control characters, then characters that
// Shift-JIS cannot encode.
QString Acknowledgements::commentProblem(const QString &comment) {
    if (comment.trimmed().isEmpty())
        return QStringLiteral("コメントを入力してください。");
    if (comment.size() > MaxCommentLength)
        return QStringLiteral("コメントは %1 文字以内で入力してください。").arg(MaxCommentLength);
    for (const QChar c : comment) {
        if (c.category() == QChar::Other_Control)
            return QStringLiteral("コメントに改行や制御文字は使えません。");
    }
    const QChar unencodable = sjis::firstUnencodable(comment);
    if (!unencodable.isNull())
        return QStringLiteral("コメントの「%1」はファイルに保存できない文字です。").arg(unencodable);
    return {};
}

// Tries USER, then LOGNAME, then the password entry of the effective user, and passes the first
// non-empty name through fieldSafe.
QString Acknowledgements::loginName() {
    for (const char *variable : {"USER", "LOGNAME"}) {
        const QString name = qEnvironmentVariable(variable).trimmed();
        if (!name.isEmpty())
            return fieldSafe(name);
    }
    if (const passwd *entry = getpwuid(geteuid()); entry && entry->pw_name && *entry->pw_name)
        return fieldSafe(QString::fromLocal8Bit(entry->pw_name));
    return UnknownUser;
}

QString Acknowledgements::userField(const QString &user) {
    const QString trimmed = user.trimmed();
    return trimmed.isEmpty() ? UnknownUser : fieldSafe(trimmed);
}

QString Acknowledgements::outletText(int row, int outlet) {
    return QStringLiteral("ID") + ZeroPad(row, 3) + QStringLiteral(" Outlet") + QString::number(outlet);
}

QString Acknowledgements::describe(const Acknowledgement &acknowledgement) {
    return QLatin1Char('[') + acknowledgement.user + QStringLiteral("] ") + acknowledgement.comment;
}

bool Acknowledgements::acknowledge(int row, int outlet, const QString &user, const QString &comment, int expiryHours,
                                   bool keep, QString *problem) {
    // The comment is checked before the range, so a bad comment's message wins over an invalid
    // outlet.
    QString refusal = commentProblem(comment);
    if (refusal.isEmpty() && (row < 1 || row > DeviceTables::MaxDevices || outlet < 1 || outlet > MaxOutlet))
        refusal = QStringLiteral("確認できる出力ではありません。");
    if (!refusal.isEmpty()) {
        if (problem)
            *problem = refusal;
        return false;
    }
    Acknowledgement acknowledgement;
    acknowledgement.row = row;
    acknowledgement.outlet = outlet;
    acknowledgement.user = userField(user);
    acknowledgement.when = m_clock.now();
    // Zero or negative hours mean no expiry. The hours are multiplied in 64 bits, so 24 hours
    // becomes 86400 seconds without any risk of int overflow.
    if (expiryHours > 0)
        acknowledgement.expires = acknowledgement.when.addSecs(qint64(expiryHours) * 3600);
    acknowledgement.keep = keep;
    acknowledgement.comment = comment.trimmed();
    // Replaces any earlier acknowledgement of the same outlet, without a separate log line for the
    // one replaced.
    m_items.insert(keyOf(row, outlet), acknowledgement);
    QString line = outletText(row, outlet) + QStringLiteral(" 確認 ") + describe(acknowledgement);
    if (acknowledgement.expires.isValid())
        line += QStringLiteral(" (期限 ") + acknowledgement.expires.toString(TimeFormat) + QLatin1Char(')');
    m_systemLog.SysLoging(AcknowledgedCode, line);
    emit changed(row, outlet);
    return true;
}

// Returns false, with no log line and no signal, when the outlet has no acknowledgement. The name
// here is logged as given, not through userField.
bool Acknowledgements::withdraw(int row, int outlet, const QString &user) {
    const quint32 key = keyOf(row, outlet);
    if (!m_items.contains(key))
        return false;
    clear(key, ClearedCode, QStringLiteral("確認取消 (") + (user.trimmed().isEmpty() ? UnknownUser : user) +
                                QLatin1Char(')'));
    return true;
}

// Clears outlets 1..MaxOutlet of the row, one log line and one changed signal for each outlet that
// was acknowledged.
bool Acknowledgements::clearDeletedDevice(int row) {
    bool cleared = false;
    for (int outlet = 1; outlet <= MaxOutlet; ++outlet) {
        const quint32 key = keyOf(row, outlet);
        if (m_items.contains(key)) {
            clear(key, ClearedCode, QStringLiteral("確認解除 登録削除"));
            cleared = true;
        }
    }
    return cleared;
}

bool Acknowledgements::isAcknowledged(int row, int outlet) const { return m_items.contains(keyOf(row, outlet)); }

std::optional<Acknowledgement> Acknowledgements::find(int row, int outlet) const {
    const auto it = m_items.constFind(keyOf(row, outlet));
    if (it == m_items.cend())
        return std::nullopt;
    return *it;
}

void Acknowledgements::announced(const Announcement &announcement) {
    if (m_items.isEmpty())
        return;
    const quint32 key = keyOf(announcement.row, announcement.outlet);
    const auto it = m_items.constFind(key);
    if (it == m_items.cend())
        return;
    // A non-abnormal next state ends the trouble; the logged reason is 回復 for a recovery
    // announcement and 状態変化 otherwise.
    if (!isAbnormal(announcement.next)) {
        const QString reason = announcement.kind == AnnouncementKind::Recovery ? QStringLiteral("回復")
                                                                               : QStringLiteral("状態変化");
        clear(key, ClearedCode, QStringLiteral("確認解除 ") + reason + QLatin1Char(' ') + announcement.nextText);
        return;
    }
    // From a state that was not abnormal (undetermined after a restart) the outlet is still in
    // the trouble it was acknowledged for.
    if (!it->keep && isAbnormal(announcement.previous))
        clear(key, ClearedCode, QStringLiteral("確認解除 状態変化 ") + announcement.nextText);
}

// Keys are collected first and cleared afterwards, because clear removes entries from the hash
// being walked. An expiry exactly equal to now is already due. Sorting logs the clearings in key
// order.
void Acknowledgements::sweepExpired() {
    if (m_items.isEmpty())
        return;
    const QDateTime now = m_clock.now();
    QList<quint32> due;
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it) {
        if (it->expires.isValid() && it->expires <= now)
            due.append(it.key());
    }
    std::sort(due.begin(), due.end());
    for (quint32 key : due)
        clear(key, ExpiredCode, QStringLiteral("確認期限切れ"));
}

// The key must be present: take would otherwise return a default entry and log a row and outlet
// that were never acknowledged.
void Acknowledgements::clear(quint32 key, int code, const QString &reason) {
    const Acknowledgement gone = m_items.take(key);
    m_systemLog.SysLoging(code, outletText(gone.row, gone.outlet) + QLatin1Char(' ') + reason + QLatin1Char(' ') +
                                    describe(gone));
    emit changed(gone.row, gone.outlet);
}

QList<Acknowledgement> Acknowledgements::all() const {
    // The hash has no order, so the entries are sorted by key to give a stable list and file.
    QList<Acknowledgement> ordered = m_items.values();
    std::sort(ordered.begin(), ordered.end(), [](const Acknowledgement &a, const Acknowledgement &b) {
        return keyOf(a.row, a.outlet) < keyOf(b.row, b.outlet);
    });
    return ordered;
}

// One line per entry: ACK, row, outlet, user, time, expiry (empty for none), keep as 1 or 0, then
// the comment.
QStringList Acknowledgements::fileLines() const {
    QStringList lines;
    for (const Acknowledgement &a : all()) {
        lines << QStringList{LineTag,
                             QString::number(a.row),
                             QString::number(a.outlet),
                             a.user,
                             a.when.toString(TimeFormat),
                             a.expires.isValid() ? a.expires.toString(TimeFormat) : QString(),
                             a.keep ? QStringLiteral("1") : QStringLiteral("0"),
                             a.comment}
                     .join(QLatin1Char(','));
    }
    return lines;
}

// Replaces every entry with those read from the lines and returns the lines that could not be
// read. For duplicate outlets, the longer-lasting entry stays and the other line goes to
// superseded. This emits only reloaded: there are no changed signals and no log lines.
QStringList Acknowledgements::readFileLines(const QStringList &lines, QStringList *superseded) {
    m_items.clear();
    QHash<quint32, QString> lineOf;
    QStringList unreadable;
    for (const QString &line : lines) {
        if (line.isEmpty())
            continue;
        const QStringList fields = line.split(QLatin1Char(','));
        Acknowledgement a;
        // Needs more than seven fields, so an empty comment field still counts but a missing one
        // does not.
        bool valid = fields.size() > FieldsBeforeComment && fields[0] == LineTag;
        if (valid) {
            bool rowOk = false;
            bool outletOk = false;
            a.row = fields[1].toInt(&rowOk);
            a.outlet = fields[2].toInt(&outletOk);
            a.user = fields[3];
            a.when = QDateTime::fromString(fields[4], TimeFormat);
            a.expires = QDateTime::fromString(fields[5], TimeFormat);
            a.keep = fields[6] == QLatin1String("1");
            a.comment = fields.mid(FieldsBeforeComment).join(QLatin1Char(','));
            valid = rowOk && outletOk && a.row >= 1 && a.row <= DeviceTables::MaxDevices && a.outlet >= 1 &&
                    a.outlet <= MaxOutlet && !a.user.isEmpty() && a.when.isValid() &&
                    (fields[5].isEmpty() || a.expires.isValid()) &&
                    (fields[6] == QLatin1String("0") || fields[6] == QLatin1String("1")) &&
                    commentProblem(a.comment).isEmpty();
        }
        if (!valid) {
            unreadable << line;
            continue;
        }
        const quint32 key = keyOf(a.row, a.outlet);
        if (const auto held = m_items.constFind(key); held != m_items.cend()) {
            // keepHeld holds unless the new line lasts longer, so on a full tie the line read
            // first stays. lineOf supplies the held line's text when that line is the one
            // replaced.
            const bool keepHeld = !lastsLonger(a, *held);
            if (superseded)
                *superseded << (keepHeld ? line : lineOf.value(key));
            if (keepHeld)
                continue;
        }
        m_items.insert(key, a);
        lineOf.insert(key, line);
    }
    emit reloaded();
    return unreadable;
}

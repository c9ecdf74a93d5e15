/*
 * Keeps the icon list in step with each device row's outlet states, announces every change of an
 * outlet's picture through the announcement chain, and collects per-device mail lines that are
 * emitted at the end of a pass. Each row's parsed cells and base state codes are cached, keyed on
 * the table's row revision, and each row's last computed icons are kept too, keyed on row
 * revision, time-out state and a filter generation, so the rebuild patches only rows whose view
 * went stale. takeRecord drives one reception (rebuild, store, refresh, mail, recount, end of
 * pass), and Timer4Timer drives the time-out sweep the same way. Column 18 holds each outlet's
 * last announced picture; a difference from it is what announces.
 */
#include "evaluation/evaluator.h"

#include "data/devicetables.h"
#include "data/settings.h"
#include "data/sjiscodec.h"
#include "data/texthelpers.h"
#include "domain/receivedrecord.h"
#include "evaluation/notifyflags.h"
#include "evaluation/statecode.h"
#include "evaluation/systemlog.h"
#include "platform/clock.h"
#include "platform/soundplayer.h"

#include <algorithm>
#include <limits>
#include <optional>


namespace {

constexpr int Outlets = 8; // outlets beyond 8 have no column-18 entry and are never listed

// The first second (since boot) in which a device last heard at `reported` counts as silent.
qint64 silentFrom(qint64 reported, int minutes) { return reported + qint64(minutes) * 60 + 1; }

// Clears the lowest set bit each round, so the loop runs once per shown outlet: 0b1011 takes three
// rounds and gives 3.
int shownCount(quint8 shown) {
    int count = 0;
    for (; shown; shown &= quint8(shown - 1))
        ++count;
    return count;
}

const QString &recordField(const CellTable &grid, int row, int field) {
    return grid.cell(DeviceTables::StatusBase + field, row);
}

// The value of four decimal digits at position `at`, -1 when they are not four digits.
int fourDigits(const QString &text, int at) {
    // Example: in "0123 0456" position 5 gives 456, while position 6 gives -1 because only three
    // characters remain.
    if (text.size() < at + 4)
        return -1;
    int value = 0;
    for (int i = at; i < at + 4; ++i) {
        const char16_t ch = text[i].unicode();
        if (ch < u'0' || ch > u'9')
            return -1;
        value = value * 10 + (ch - u'0');
    }
    return value;
}

} // namespace

// The state codes and names of a device row, valid while RowKey::codesRevision holds.
struct Evaluator::RowCodes {
    int outletLimit = 0; // outlets the rebuild considers: min(outlet count, 8)
    quint8 iconFlags = 0;
    std::array<QString, Outlets> codes; // state codes without the time-out override
    std::array<QString, Outlets> names;
};

// The icons a row showed after the rebuild last evaluated it.
struct Evaluator::RowView {
    quint8 shown = 0;
    std::array<int, Outlets> images{};
    std::array<QString, Outlets> captions;
};

Evaluator::Evaluator(DeviceTables &tables, const Settings &settings, const Clock &clock, IconListModel &icons,
                     SystemLog &systemLog, SoundPlayer &sound, QObject *parent)
    : QObject(parent), m_tables(tables), m_settings(settings), m_clock(clock), m_icons(icons),
      m_systemLog(systemLog), m_sound(sound) {
    // The per-row caches are sized once to the table's row count; rowCached also excludes row 0,
    // and rows outside that range are computed from the grid each time.
    const size_t rows = size_t(m_tables.StringGrid1.rowCount());
    m_keys.resize(rows);
    m_codes.resize(rows);
    m_views.resize(rows);
    m_shown.resize(rows, 0);
    m_mailBodies.resize(rows);
    // Temperatures are left out: a temperature icon's caption already carries its reading.
    QStringList stateTexts;
    for (int image = 0; image < IconListModel::PictureCount; ++image)
        stateTexts << statecode::iconStateText(image, QString());
    m_icons.setStateTexts(stateTexts);
    // The evaluator subscribes first, so within these stages its log line and its notifier run
    // before any consumer added later; the notifier's pass end sends whatever mail bodies the pass
    // filled.
    m_announcements.subscribe(AnnouncementStage::SystemLog,
                              [this](AnnouncementPassage &passage) { logAnnouncement(passage.announcement); });
    m_announcements.subscribe(AnnouncementStage::Notifier,
                              [this](AnnouncementPassage &passage) { notify(passage.announcement, passage.channels); });
    m_announcements.onPassEnd(AnnouncementStage::Notifier, [this] { sendPendingMails(); });
}

Evaluator::~Evaluator() = default;

void Evaluator::setMonitoring(bool running) {
    m_monitoring = running;
    // A change of monitoring changes what checkIcon announces and writes, so a quiet sweep
    // recorded under the old state proves nothing anymore.
    m_quietSweep.valid = false;
}

const Evaluator::RowKey &Evaluator::rowKey(int row) const {
    const CellTable &grid = m_tables.StringGrid1;
    RowKey &key = m_keys[size_t(row)];
    const quint64 revision = grid.rowRevision(row);
    // The cached facts are reused while the grid's revision for this row is unchanged; a write to
    // the row moves it and forces the reparse below.
    if (key.codesValid && key.codesRevision == revision)
        return key;
    key.codesValid = true;
    key.codesRevision = revision;
    // A short or empty MAC cell marks a row with no device; the rebuild lists no icons for it and
    // removes any it had.
    key.inUse = grid.cell(DeviceColumn::MacAddress, row).size() > 8;
    bool ok = false;
    key.lastTick = grid.cell(DeviceColumn::LastTick, row).trimmed().toLongLong(&ok);
    // An unreadable tick becomes 0, which rowTimeOutAt treats as a row that never times out.
    if (!ok)
        key.lastTick = 0;
    key.rxDateEmpty = recordField(grid, row, RecordField::RxDate).isEmpty();

    RowCodes &c = m_codes[size_t(row)];
    // Outlets above 8 never get icons from the rebuild, whatever count the row reports.
    c.outletLimit = qMin(statecode::outletCount(grid, row), Outlets);
    const QString &flags = grid.cell(DeviceColumn::IconFlags, row);
    c.iconFlags = 0;
    for (int o = 1; o <= Outlets; ++o) {
        if (flagAt(flags, o))
            c.iconFlags |= quint8(1u << (o - 1));
        // The base code is cached without the time-out override, because whether the row is silent
        // depends on the current second, not on the row's cells.
        c.codes[size_t(o - 1)] = statecode::baseStateCode(grid, row, o);
        c.names[size_t(o - 1)] = CsvField(grid.cell(DeviceColumn::OutletNames, row), o);
    }
    return key;
}

bool Evaluator::rowTimedOut(const RowKey &key, qint64 now) const {
    const qint64 at = rowTimeOutAt(key);
    return at != 0 && now >= at;
}

qint64 Evaluator::rowTimeOutAt(const RowKey &key) const {
    const int minutes = m_settings.timeoutMinutes;
    // Time-out is off when the minutes setting is 0, when no reception date is stored, or when no
    // tick was recorded. Example: lastTick 1000 with 5 minutes gives 1301, so the row counts as
    // silent from second 1301 on.
    if (minutes == 0 || key.rxDateEmpty || key.lastTick <= 0)
        return 0;
    return silentFrom(key.lastTick, minutes);
}

bool Evaluator::rowCached(int row) const { return row >= 1 && row < int(m_codes.size()); }

QString Evaluator::OutletStateCode(int row, int o) const {
    const qint64 now = m_clock.secondsSinceBoot();
    if (!rowCached(row) || o < 1 || o > Outlets)
        return statecode::OutletStateCode(m_tables.StringGrid1, row, o, m_settings.timeoutMinutes, now);
    const RowKey &key = rowKey(row);
    const QString &code = m_codes[size_t(row)].codes[size_t(o - 1)];
    // The override is applied on top of the cached base code only while the row is silent, so the
    // cache stays valid as time passes.
    return rowTimedOut(key, now) ? statecode::timeOutCode(code) : code;
}

bool Evaluator::deviceSilent(int row) const {
    const qint64 now = m_clock.secondsSinceBoot();
    // Uncached rows are judged straight from the grid with the statecode helpers.
    if (!rowCached(row)) {
        const int minutes = m_settings.timeoutMinutes;
        return statecode::timedOut(statecode::timeOutBase(m_tables.StringGrid1, row, minutes), minutes, now);
    }
    return rowTimedOut(rowKey(row), now);
}

QString Evaluator::IconStateText(int image, int row) const {
    return statecode::iconStateText(image, recordField(m_tables.StringGrid1, row, RecordField::Temperature));
}

void Evaluator::writeIconStates(int row, const QString &text) {
    CellTable &grid = m_tables.StringGrid1;
    RowKey &key = m_keys[size_t(row)];
    // Column 18 feeds none of the cached values, so our own write keeps them valid.
    const bool codesValid = key.codesValid && key.codesRevision == grid.rowRevision(row);
    grid.setCell(DeviceColumn::IconStates, row, text);
    if (codesValid)
        key.codesRevision = grid.rowRevision(row);
}

void Evaluator::checkIcon(int row, int o, const QString &code, IconItem &icon) {
    const CellTable &grid = m_tables.StringGrid1;
    // The first digit selects the kind of state and the second its level; for kind 2 (temperature)
    // with a level below 8 the caption is rebuilt from the current reading.
    const int k = statecode::codeDigit(code, 0);
    const int s = statecode::codeDigit(code, 1);
    const int prev = icon.image;
    if (k == 2 && s < 8)
        icon.caption =
            statecode::temperatureCaption(icon.caption, recordField(grid, row, RecordField::Temperature));
    // imageFor is given the picture the icon had, so the new picture may depend on it.
    icon.image = statecode::imageFor(code, prev);

    const QString &states = grid.cell(DeviceColumn::IconStates, row);
    std::array<int, Outlets> entries{};
    // Column 18 as written back ("dddd " eight times) needs no rewrite unless an entry changes.
    bool normalised = states.size() == Outlets * 5;
    for (int i = 0; i < Outlets; ++i) {
        const int fast = fourDigits(states, i * 5);
        // The fast path accepts four digits followed by a space; otherwise the entry is parsed
        // leniently with 8 as the fallback, and the whole column is written back in the normal
        // form.
        if (fast >= 0 && (!normalised || states[i * 5 + 4] == QLatin1Char(' '))) {
            entries[size_t(i)] = fast;
        } else {
            entries[size_t(i)] = decimalOr(states.mid(i * 5, 4), 8);
            normalised = false;
        }
    }
    // Only a difference between column 18 and the new picture announces, and only while
    // monitoring; when not monitoring the old entry stays, so a later refresh while monitoring
    // still sees the difference.
    if (entries[size_t(o - 1)] != icon.image && m_monitoring) {
        entries[size_t(o - 1)] = icon.image;
        announce(row, o, prev, icon.image);
        normalised = false;
    }
    if (normalised)
        return;
    QString text;
    text.reserve(Outlets * 5);
    // All eight entries are rewritten zero-padded to four digits, each followed by a space, which
    // is the form the fast path above accepts.
    for (int entry : entries)
        text += ZeroPad(entry, 4) + QLatin1Char(' ');
    writeIconStates(row, text);
}

void Evaluator::playSound(SoundKind kind) {
    const int index = int(kind);
    // The signal goes out before playing and regardless of the sound mode the settings choose for
    // this kind.
    emit soundPlayed(index);
    m_sound.play(m_settings.soundMode[size_t(index)], m_settings.soundFile[size_t(index)]);
}

void Evaluator::announce(int row, int o, int prev, int next) {
    // Both texts are built for this row, so a temperature reading is the row's current one for the
    // previous and the next picture alike.
    m_announcements.publish(Announcement{row, o, prev, next, IconStateText(prev, row), IconStateText(next, row),
                                         announcementKind(prev, next), m_clock.now()});
}

void Evaluator::logAnnouncement(const Announcement &announcement) {
    m_systemLog.SysLoging(200,
                          QStringLiteral("ID") + ZeroPad(announcement.row, 3) + QStringLiteral(" Outlet") +
                              QString::number(announcement.outlet) + QLatin1Char(' ') + announcement.nextText,
                          announcement.kind);
}

void Evaluator::notify(const Announcement &announcement, NotificationChannels channels) {
    if (channels.sound)
        playSoundFor(announcement.row, announcement.kind);
    if (channels.mail)
        collectMailLine(announcement);
}

void Evaluator::playSoundFor(int row, AnnouncementKind kind) {
    // The row's notify flags decide whether this kind sounds; notifySwitches supplies which sound
    // kind to play.
    if (soundsKind(m_tables, row, kind))
        playSound(notifySwitches(kind)->sound);
}

bool Evaluator::mailsKind(int row, AnnouncementKind kind) const {
    return ::mailsKind(m_tables, row, kind);
}

void Evaluator::collectMailLine(const Announcement &announcement) {
    const int row = announcement.row;
    // Lines for rows outside the caches are dropped, since no body exists to hold them.
    if (!::mailsKind(m_tables, row, announcement.kind) || !rowCached(row))
        return;
    // Columns of the mail line are counted in Shift-JIS byte positions.
    QString prevText = announcement.previousText;
    const qsizetype bracket = prevText.indexOf(QLatin1Char('('));
    if (bracket >= 0)
        prevText.truncate(bracket);
    // Appending 20 blanks before padding makes short texts reach their widths: the next state is
    // padded to 20 bytes, the previous one to 12, then the outlet's name follows.
    const QString blanks(20, QLatin1Char(' '));
    m_mailBodies[size_t(row)].append(
        QString::number(announcement.outlet) + QStringLiteral(": ") +
        sjis::padToBytes(announcement.nextText + blanks, 20) + QStringLiteral("<- ") +
        sjis::padToBytes(prevText + blanks, 12) +
        CsvField(m_tables.StringGrid1.cell(DeviceColumn::OutletNames, row), announcement.outlet));
}

int Evaluator::takeRecord(const ReceivedRecord &record) {
    // Read before anything is written, because the writes below move the revisions quietSweepHolds
    // compares.
    const bool sweepWasQuiet = quietSweepHolds();
    // The pending rebuild runs first, so the list matches the filters before the record's outlets
    // are refreshed against it.
    IconReStetingData();
    const int row = m_tables.registeredRow(record.field(RecordField::RxMac));
    if (row != 0) {
        storeInRow(row, record);
        // The loop follows the record's own outlet count; ListDataCheck ignores outlets above 8
        // and outlets that have no listed icon.
        const int outlets = decimalOr(record.field(RecordField::OutletCount), 0);
        // The body is emptied before refreshing, so the mail sent below holds only this record's
        // changes.
        emptyMailBody(row);
        const QString iconFlags = m_tables.StringGrid1.cell(DeviceColumn::IconFlags, row);
        for (int o = 1; o <= outlets; ++o) {
            if (flagAt(iconFlags, o))
                ListDataCheck(row, o);
        }
        sendPendingMails();
    }
    IconDataCheck();
    // Only a sweep that was quiet before the record is carried over, its deadline lowered to this
    // device's.
    if (sweepWasQuiet)
        keepQuietSweep(row);
    // Ends the pass for every stage, so per-pass work of later subscribers goes out once the whole
    // record has been evaluated.
    m_announcements.endPass();
    return row;
}

void Evaluator::storeInRow(int row, const ReceivedRecord &record) {
    CellTable &devices = m_tables.StringGrid1;
    const int base = DeviceTables::StatusBase;
    // The previous reception's date and time are saved as "date,time" before the record overwrites
    // them.
    devices.setCell(DeviceColumn::PrevReceived, row,
                    devices.cell(base + RecordField::RxDate, row) + QLatin1Char(',') +
                        devices.cell(base + RecordField::RxTime, row));
    // Seconds since boot at reception; this is the tick the time-out is measured from.
    devices.setCell(DeviceColumn::LastTick, row, QString::number(m_clock.secondsSinceBoot()));
    // Record field k lands in column StatusBase + k, for every field from 1 to Count.
    for (int k = 1; k <= RecordField::Count; ++k)
        devices.setCell(base + k, row, record.field(k));
    devices.setCell(DeviceColumn::MacAddress, row, record.field(RecordField::RxMac));
    devices.setCell(DeviceColumn::StatusBaseText, row, QString::number(DeviceTables::StatusBase));
    devices.setCell(DeviceColumn::IpAddress, row, record.field(RecordField::RxIp));
    devices.setCell(DeviceColumn::TempActions, row, record.field(RecordField::TempActionList));
}

bool Evaluator::modelInSync() const { return m_icons.revision() == m_modelSeen; }

void Evaluator::markSynced() { m_modelSeen = m_icons.revision(); }

void Evaluator::ListDataCheck(int row, int o) {
    if (row <= 0 || o <= 0 || o > Outlets)
        return;
    const int index = m_icons.indexOfKey(IconListModel::keyOf(row, o));
    if (index < 0)
        return;
    // Read before the edits below move the model's revision; if the list was in sync, marking it
    // again keeps the next rebuild from taking these edits for someone else's.
    const bool synced = modelInSync();
    IconItem icon = m_icons.at(index);
    // The icon is edited as a copy and its picture and caption are written back to the model
    // afterwards.
    checkIcon(row, o, OutletStateCode(row, o), icon);
    m_icons.setImage(index, icon.image);
    m_icons.setCaption(index, icon.caption);
    if (synced)
        markSynced();
    // The icon no longer shows what the last rebuild computed for its row.
    if (rowCached(row)) {
        m_keys[size_t(row)].viewValid = false;
        m_rowsChangedByIcon.push_back(row);
        // Changed one by one far more often than passes come: the next pass visits every row.
        if (m_rowsChangedByIcon.size() > CellTable::TrackedRowWrites) {
            m_rowsChangedByIcon.clear();
            m_rowPass.valid = false;
        }
    }
}

void Evaluator::ListDataNew(int row, int o) {
    if (row <= 0 || o <= 0 || o > Outlets)
        return;
    const QString caption = CsvField(m_tables.StringGrid1.cell(DeviceColumn::OutletNames, row), o);
    // Starting from picture 9 means the refresh below compares against column 18 and may announce,
    // as for any other refresh.
    m_icons.append(IconItem::fromKey(IconListModel::keyOf(row, o), caption, 9));
    ListDataCheck(row, o);
}

void Evaluator::ListDataDel(int row, int o) {
    const int index = m_icons.indexOfKey(IconListModel::keyOf(row, o));
    if (index >= 0)
        m_icons.remove(index);
}

void Evaluator::evaluateRow(int row, const RowCodes &codes, bool timedOut, RowView &view) {
    view.shown = 0;
    for (int o = 1; o <= codes.outletLimit; ++o) {
        // Outlets whose icon flag is clear are never listed.
        if (!(codes.iconFlags & (1u << (o - 1))))
            continue;
        const QString &base = codes.codes[size_t(o - 1)];
        const QString code = timedOut ? statecode::timeOutCode(base) : base;
        // The settings' icon mask hides whole kinds or levels; a hidden outlet does not reach
        // checkIcon, so it neither announces nor writes column 18.
        if (!statecode::passesFilter(m_settings.iconMask, statecode::codeDigit(code, 0),
                                     statecode::codeDigit(code, 1)))
            continue;
        // As if the icon were added afresh: picture 9, the outlet's name, then refreshed.
        IconItem icon;
        icon.caption = codes.names[size_t(o - 1)];
        // May announce and write column 18 exactly as a live refresh would, which keeps the
        // rebuild's announcements those of removing and re-adding the icon.
        checkIcon(row, o, code, icon);
        view.images[size_t(o - 1)] = icon.image;
        view.captions[size_t(o - 1)] = icon.caption;
        view.shown |= quint8(1u << (o - 1));
    }
    RowKey &key = m_keys[size_t(row)];
    key.viewValid = true;
    // Taken after the checkIcon calls above, so their own writes to column 18 do not make the view
    // stale.
    key.viewRevision = m_tables.StringGrid1.rowRevision(row);
    key.viewTimedOut = timedOut;
    key.viewGeneration = m_generation;
}

// Walks the eight outlets in order with index at the list position of this row's next icon; rows
// precede one another in row order, outlets in outlet order. Example: old bits 0b101, new 0b110,
// firstIndex 4: outlet 1 is removed at 4, outlet 2 inserted at 4, outlet 3 updated at 5.
void Evaluator::patchRow(int row, int firstIndex, quint8 oldShown, const RowView &view) {
    int index = firstIndex;
    for (int o = 1; o <= Outlets; ++o) {
        const quint8 bit = quint8(1u << (o - 1));
        const bool had = oldShown & bit;
        const bool has = view.shown & bit;
        if (had && has) {
            m_icons.setImage(index, view.images[size_t(o - 1)]);
            m_icons.setCaption(index, view.captions[size_t(o - 1)]);
            ++index;
        } else if (had) {
            m_icons.remove(index);
        } else if (has) {
            IconItem icon;
            icon.key = IconListModel::keyOf(row, o);
            icon.row = row;
            icon.outlet = o;
            icon.image = view.images[size_t(o - 1)];
            icon.caption = view.captions[size_t(o - 1)];
            m_icons.insert(index, icon);
            ++index;
        }
    }
}

bool Evaluator::refreshFilterContext() {
    if (m_settings.iconMask == m_lastMask && m_monitoring == m_lastMonitoring)
        return false;
    m_lastMask = m_settings.iconMask;
    m_lastMonitoring = m_monitoring;
    // A new generation makes every row view stale, so the next rebuild evaluates all rows again.
    ++m_generation;
    return true;
}

bool Evaluator::viewCurrent(int row, bool timedOut) const {
    const RowKey &key = m_keys[size_t(row)];
    // A view counts as current only if the row is unchanged, its time-out state is the same and it
    // was computed in the current generation.
    return key.viewValid && key.viewRevision == m_tables.StringGrid1.rowRevision(row) &&
           key.viewTimedOut == timedOut && key.viewGeneration == m_generation;
}

void Evaluator::IconReStetingData() {
    const qint64 now = m_clock.secondsSinceBoot();
    const bool filtersChanged = refreshFilterContext();
    const int rows = int(m_codes.size());
    // A model revision the evaluator did not record means the list was changed elsewhere, so it is
    // rebuilt whole from the row views.
    if (!modelInSync()) {
        // Someone else changed the list (the full rebuild): evaluate what changed, then bring the
        // list to the filtered form in one pass of minimal changes.
        QList<IconItem> all;
        all.reserve(m_icons.count());
        for (int row = 1; row < rows; ++row) {
            const RowKey &key = rowKey(row);
            // Cleared first so that unused rows show nothing in the record of what the list holds.
            m_shown[size_t(row)] = 0;
            if (!key.inUse)
                continue;
            const bool timedOut = rowTimedOut(key, now);
            RowView &view = m_views[size_t(row)];
            if (!viewCurrent(row, timedOut))
                evaluateRow(row, m_codes[size_t(row)], timedOut, view);
            for (int o = 1; o <= Outlets; ++o) {
                if (!(view.shown & (1u << (o - 1))))
                    continue;
                IconItem icon;
                icon.key = IconListModel::keyOf(row, o);
                icon.row = row;
                icon.outlet = o;
                icon.image = view.images[size_t(o - 1)];
                icon.caption = view.captions[size_t(o - 1)];
                all.append(icon);
            }
            m_shown[size_t(row)] = view.shown;
        }
        m_icons.replaceAll(all);
        markSynced();
        // The list was replaced wholesale, so the next rebuild must start with a full pass.
        m_rowPass.valid = false;
        m_rowsChangedByIcon.clear();
        return;
    }
    // The fast path visits only rows written since the last full pass and rows changed by single
    // refreshes.
    if (!filtersChanged && rowsSinceLastPass(now, m_passRows)) {
        for (const int row : m_passRows) {
            int firstIndex = 0;
            // Rows arrive in ascending order, so a patch of an earlier row has already updated
            // m_shown before a later row's start index is summed.
            for (int before = 1; before < row; ++before)
                firstIndex += shownCount(m_shown[size_t(before)]);
            refreshRowIcons(row, firstIndex, now);
            // The old minimum is kept alongside the new deadline, which may end the fast path
            // earlier than needed but never later.
            const qint64 at = rowTimeOutAt(rowKey(row));
            if (at > now)
                m_rowPass.nextTimeOut = std::min(m_rowPass.nextTimeOut, at);
        }
    } else {
        qint64 nextTimeOut = std::numeric_limits<qint64>::max();
        int firstIndex = 0;
        for (int row = 1; row < rows; ++row) {
            refreshRowIcons(row, firstIndex, now);
            firstIndex += shownCount(m_shown[size_t(row)]);
            const qint64 at = rowTimeOutAt(rowKey(row));
            if (at > now)
                nextTimeOut = std::min(nextTimeOut, at);
        }
        // The full pass records its generation, minutes and earliest coming time-out as the basis
        // for later fast passes.
        m_rowPass = {true, 0, m_generation, m_settings.timeoutMinutes, nextTimeOut};
    }
    // Taken after the pass, so this pass's own column 18 writes do not count as rows to visit next
    // time.
    m_rowPass.tableRevision = m_tables.StringGrid1.revision();
    m_rowsChangedByIcon.clear();
    markSynced();
}

void Evaluator::refreshRowIcons(int row, int firstIndex, qint64 now) {
    const RowKey &key = rowKey(row);
    const quint8 oldShown = m_shown[size_t(row)];
    // A row that lost its device has its icons removed, if it had any.
    if (!key.inUse) {
        if (oldShown) {
            patchRow(row, firstIndex, oldShown, RowView{});
            m_shown[size_t(row)] = 0;
        }
        return;
    }
    const bool timedOut = rowTimedOut(key, now);
    // A current view is left as it is: its icons in the list are already right.
    if (!viewCurrent(row, timedOut)) {
        RowView &view = m_views[size_t(row)];
        evaluateRow(row, m_codes[size_t(row)], timedOut, view);
        patchRow(row, firstIndex, oldShown, view);
        m_shown[size_t(row)] = view.shown;
    }
}

bool Evaluator::rowsSinceLastPass(qint64 now, std::vector<int> &rows) const {
    const RowPass &pass = m_rowPass;
    // Every later fast pass is refused once a time-out falls due, the generation or minutes
    // change, or the grid cannot list the rows written since.
    if (!pass.valid || pass.generation != m_generation || pass.minutes != m_settings.timeoutMinutes ||
        now >= pass.nextTimeOut || !m_tables.StringGrid1.rowsWrittenSince(pass.tableRevision, rows))
        return false;
    const int tableRows = int(m_codes.size());
    rows.insert(rows.end(), m_rowsChangedByIcon.begin(), m_rowsChangedByIcon.end());
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // Rows outside the caches are dropped after merging, sorting and removing duplicates.
    rows.erase(std::remove_if(rows.begin(), rows.end(), [tableRows](int row) { return row < 1 || row >= tableRows; }),
               rows.end());
    return true;
}

IconCounts Evaluator::IconDataCheck() {
    const IconCounts counts = iconCounts();
    emit countsChanged(counts);
    return counts;
}

IconCounts Evaluator::iconCounts() const {
    return IconCounts::ofPictures(m_icons.imageCounts());
}

StatusTexts Evaluator::LvIconClk(const QString &key) const {
    StatusTexts texts;
    // An empty key means no icon has focus; all five panels stay empty.
    if (key.isEmpty())
        return texts;
    const CellTable &grid = m_tables.StringGrid1;
    const IconKey iconKey = IconKey::parse(key);
    const int row = iconKey.row;
    const int o = iconKey.outlet;
    const QString code = OutletStateCode(row, o);
    // A digit read as 99 is shown as 9, so an unreadable level leaves the state panel empty.
    const auto digit = [](int value) { return value == 99 ? 9 : value; };
    const int k = digit(statecode::codeDigit(code, 0));
    const int s = digit(statecode::codeDigit(code, 1));
    const QString &temperature = recordField(grid, row, RecordField::Temperature);

    texts.panels[0] = QLatin1Char(' ') + grid.cell(DeviceColumn::IpAddress, row);
    texts.panels[1] = QStringLiteral(" ID") + ZeroPad(row, 3) + QLatin1Char(' ') + grid.cell(DeviceColumn::DeviceName, row);
    texts.panels[2] = QLatin1Char(' ') + grid.cell(DeviceColumn::GroupText, row);
    if (s != 9) {
        static const std::array<QString, 3> power{QStringLiteral(" 電源OFF"), QStringLiteral(" 電源ON"), QString()};
        static const std::array<QString, 3> ping{QStringLiteral(" PING 正常"), QStringLiteral(" PING 注意"),
                                                 QStringLiteral(" PING 異常")};
        static const std::array<QString, 3> temp{QStringLiteral(" 温度 正常"), QStringLiteral(" 温度 注意"),
                                                 QStringLiteral(" 温度 警報")};
        switch (k) {
        case 0:
            // A level past the named ones falls back to a bare label for the kind.
            texts.panels[3] = s <= 1 ? power[size_t(s)] : QStringLiteral("電源");
            break;
        case 1:
            texts.panels[3] = s <= 2 ? ping[size_t(s)] : QStringLiteral("PING");
            break;
        case 2:
            texts.panels[3] = s <= 2 ? temp[size_t(s)] : QStringLiteral("温度");
            if (!temperature.isEmpty())
                texts.panels[3] += QStringLiteral(" (") + temperature + QStringLiteral("℃)");
            break;
        default:
            break;
        }
    }
    // The update time is shown only when the row has received a record.
    const QString &rxDate = recordField(grid, row, RecordField::RxDate);
    if (!rxDate.isEmpty())
        texts.panels[4] =
            QStringLiteral("更新時間 ") + rxDate + QLatin1Char(' ') + recordField(grid, row, RecordField::RxTime);
    return texts;
}

void Evaluator::Timer4Timer() {
    const qint64 now = m_clock.secondsSinceBoot();
    const int minutes = m_settings.timeoutMinutes;
    // The keys as the list holds them when the tick starts; the list is rebuilt during the tick.
    if (quietSweepHolds() && m_quietSweep.minutes == minutes && now < m_quietSweep.until)
        return;
    // A copy, because the refreshes and rebuilds below change the list during the loop.
    const QList<IconItem> keys = m_icons.items();
    int pending = 0;
    bool acted = false;
    int staleRow = -1;
    bool stale = false;
    qint64 firstDeadline = std::numeric_limits<qint64>::max();
    for (const IconItem &item : keys) {
        const int row = item.row;
        const int o = item.outlet;
        // One row's icons sit together in the list, so a change of row means that row's mail is
        // complete.
        if (pending != 0 && row != pending) {
            eMailSend1(pending);
            pending = 0;
        }
        if (row != staleRow) {
            staleRow = row;
            // Computed once per run of a row's icons. Example: tick 1000, 5 minutes: stale once
            // now exceeds 1300, in step with silentFrom's 1301.
            const qint64 b = (minutes == 0 || !rowCached(row)) ? 0 : rowKey(row).lastTick;
            stale = b > 0 && b < now - qint64(minutes) * 60;
            if (b > 0 && !stale)
                firstDeadline = std::min(firstDeadline, silentFrom(b, minutes));
        }
        if (!stale)
            continue;
        // An outlet already in time-out or undetermined (or no longer listed) is left alone.
        const int index = m_icons.indexOfKey(item.key);
        // Pictures above 7 are skipped, as is an icon already gone from the list.
        if (index < 0 || m_icons.at(index).image > 7)
            continue;
        // The body is emptied only at the first acted outlet of a row, so the row's later outlets
        // add to the same mail.
        if (pending == 0)
            emptyMailBody(row);
        ListDataCheck(row, o);
        // The rebuild runs after each single refresh, so the list matches the filters before the
        // next outlet is looked at.
        IconReStetingData();
        IconDataCheck();
        pending = row;
        acted = true;
    }
    if (pending != 0)
        eMailSend1(pending);
    m_announcements.endPass();
    // A device that reports later only moves its own deadline further out.
    m_quietSweep = {!acted, m_tables.StringGrid1.revision(), m_icons.revision(), minutes, firstDeadline};
}

bool Evaluator::quietSweepHolds() const {
    return m_quietSweep.valid && m_quietSweep.tableRevision == m_tables.StringGrid1.revision() &&
           m_quietSweep.iconRevision == m_icons.revision();
}

qint64 Evaluator::sweepQuietUntil() const {
    // Gives 0 whenever the quiet sweep no longer holds or was taken under other minutes, telling
    // the caller to run every tick.
    return quietSweepHolds() && m_quietSweep.minutes == m_settings.timeoutMinutes ? m_quietSweep.until : 0;
}

void Evaluator::keepQuietSweep(int row) {
    m_quietSweep.tableRevision = m_tables.StringGrid1.revision();
    m_quietSweep.iconRevision = m_icons.revision();
    // Row 0 or a row without a tick leaves the deadline alone; otherwise it can only move earlier.
    const qint64 reported = rowCached(row) ? rowKey(row).lastTick : 0;
    if (reported > 0)
        m_quietSweep.until = std::min(m_quietSweep.until, silentFrom(reported, m_quietSweep.minutes));
}

void Evaluator::emptyMailBody(int row) {
    if (rowCached(row))
        m_mailBodies[size_t(row)].clear();
}

void Evaluator::eMailSend1(int row) {
    if (!rowCached(row) || m_mailBodies[size_t(row)].isEmpty())
        return;
    // Taking the lines out empties the body, so a second call in the same pass sends nothing.
    const QStringList lines = std::exchange(m_mailBodies[size_t(row)], QStringList());
    emit mailReady(row, lines);
}

void Evaluator::sendPendingMails() {
    // Row order, starting at 1; bodies with no lines emit nothing.
    for (int row = 1; row < int(m_mailBodies.size()); ++row)
        eMailSend1(row);
}

// Rows outside the caches have no body and give an empty list.
QStringList Evaluator::mailBody(int row) const { return rowCached(row) ? m_mailBodies[size_t(row)] : QStringList(); }

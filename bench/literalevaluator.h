/*
 * Owns its icon list, its sound and mail queues and one pending mail body per row, and reads and
 * writes device state only through the shared StringGrid1 table. IconReStetingData clears the list
 * and calls ListDataNew for each displayed, unfiltered outlet of each registered row; ListDataNew
 * appends a placeholder icon and calls ListDataCheck, which sets the real picture and, when the
 * outlet's stored state entry differs, logs the change and queues a sound and a mail line. The
 * caller brackets a device's checks with emptyMailBody and eMailSend1. Timer4Timer re-checks
 * outlets whose device has gone silent.
 */
#pragma once

// The icon list evaluation done literally, as the station was first described: the filtered
// rebuild removes every icon and adds every displayed outlet again with picture 9, refreshing
// each through a key search over the whole list. It is the baseline the fast Evaluator is
// measured against (bench) and compared with (tests); it shares only the state rules.

#include "data/devicetables.h"
#include "data/settings.h"
#include "data/sjiscodec.h"
#include "data/texthelpers.h"
#include "evaluation/evaluator.h"
#include "evaluation/statecode.h"
#include "evaluation/systemlog.h"
#include "models/iconlistmodel.h"
#include "platform/clock.h"

#include <utility>
#include <vector>

class LiteralEvaluator final {
public:
    LiteralEvaluator(DeviceTables &tables, const Settings &settings, const Clock &clock, SystemLog &log)
        : m_tables(tables), m_settings(settings), m_clock(clock), m_log(log), m_bodies(1000) {}

    // Only the announcement in ListDataCheck depends on this flag; pictures and captions are set
    // either way.
    bool monitoring = false;
    QList<IconItem> icons;
    std::vector<int> sounds;
    // Each entry pairs a row with the mail lines moved out of its body by eMailSend1.
    std::vector<std::pair<int, QStringList>> mails;

    QString OutletStateCode(int row, int o) const {
        return statecode::OutletStateCode(m_tables.StringGrid1, row, o, m_settings.timeoutMinutes,
                                          m_clock.secondsSinceBoot());
    }

    // A linear search over the whole list; keys are always written by keyOf, so comparing the
    // key text finds the same icon as reading its row and outlet back.
    int findIcon(int row, int o) const {
        const QString key = IconListModel::keyOf(row, o);
        for (int i = 0; i < icons.size(); ++i)
            if (icons.at(i).key == key)
                return i;
        return -1;
    }

    // Returns without effect for out-of-range arguments and for an outlet with no icon, which is
    // the case for outlets the filter left out.
    void ListDataCheck(int row, int o) {
        if (row <= 0 || o <= 0 || o > 8)
            return;
        const int index = findIcon(row, o);
        if (index < 0)
            return;
        CellTable &grid = m_tables.StringGrid1;
        IconItem &icon = icons[index];
        const QString code = OutletStateCode(row, o);
        const int k = statecode::codeDigit(code, 0);
        const int s = statecode::codeDigit(code, 1);
        const int prev = icon.image;
        // Picture from kind k and state s: any s of 8 or more is kept as is; kind 0 maps s to s +
        // 6 (s = 0 gives 6 and s = 1 gives 7, counted as off and on); kind 1 keeps s; kind 2 maps
        // s to s + 3 (s = 1 gives 4, counted as caution).
        if (s >= 8) {
            icon.image = s;
        } else if (k == 0) {
            icon.image = s + 6;
        } else if (k == 1) {
            icon.image = s;
        } else if (k == 2) {
            icon.image = s + 3;
            icon.caption = statecode::temperatureCaption(icon.caption, field(row, RecordField::Temperature));
        }
        const int next = icon.image;
        // The cell holds 8 entries of 4 digits, each followed by a space, so outlet o starts at
        // offset (o - 1) * 5. An entry that cannot be read counts as 8.
        const QString states = grid.cell(DeviceColumn::IconStates, row);
        int entries[8];
        for (int i = 0; i < 8; ++i)
            entries[i] = decimalOr(states.mid(i * 5, 4), 8);
        // The stored entry is updated only inside this branch. A change that happens while
        // monitoring is off therefore stays unrecorded and is announced once monitoring is on.
        if (entries[o - 1] != next && monitoring) {
            entries[o - 1] = next;
            const QString nextText = statecode::iconStateText(next, field(row, RecordField::Temperature));
            m_log.SysLoging(200, "ID" + ZeroPad(row, 3) + " Outlet" + QString::number(o) + " " + nextText);
            // The old picture's text is cut at '(' so any reading in parentheses is left out of
            // the mail line.
            QString b = statecode::iconStateText(prev, field(row, RecordField::Temperature));
            if (b.contains('('))
                b = b.left(b.indexOf('('));
            // Widths are measured in Shift-JIS bytes: 20 for the new state and 12 for the old one,
            // followed by the outlet's name.
            const QString line = QString::number(o) + ": " + sjis::leftBytes(nextText + QString(20, ' '), 20) + "<- " +
                                 sjis::leftBytes(b + QString(20, ' '), 12) +
                                 CsvField(grid.cell(DeviceColumn::OutletNames, row), o);
            // Padding with 19 zeros makes each flag position up to 19 readable, and missing flags
            // count as off. For "11110000 11110000", on(1) to on(4) and on(10) to on(13) are all
            // true.
            const QString f = grid.cell(DeviceColumn::NotifyFlags, row) + QString(19, '0');
            auto on = [&](int c) { return f[c - 1] == '1'; };
            // An outlet that comes back OK is announced only if its previous picture was 8 or
            // less. A freshly added icon still holds placeholder 9, so it gets a log line but no
            // sound or mail. Pictures 6, 7 and 9 reach no branch.
            if ((next == 0 || next == 3) && prev <= 8) {
                if (on(12))
                    sounds.push_back(2);
                if (on(3))
                    m_bodies[size_t(row)].append(line);
            } else if (next == 1 || next == 4) {
                if (on(10))
                    sounds.push_back(0);
                if (on(1))
                    m_bodies[size_t(row)].append(line);
            } else if (next == 2 || next == 5) {
                if (on(11))
                    sounds.push_back(1);
                if (on(2))
                    m_bodies[size_t(row)].append(line);
            } else if (next == 8) {
                if (on(13))
                    sounds.push_back(3);
                if (on(4))
                    m_bodies[size_t(row)].append(line);
            }
        }
        QString text;
        for (int i = 0; i < 8; ++i)
            text += ZeroPad(entries[i], 4) + " ";
        grid.setCell(DeviceColumn::IconStates, row, text);
    }

    // A duplicate key is not checked for; findIcon and ListDataDel both act on the first icon that
    // matches.
    void ListDataNew(int row, int o) {
        if (row <= 0 || o <= 0 || o > 8)
            return;
        icons.append(IconItem::fromKey(IconListModel::keyOf(row, o),
                                       CsvField(m_tables.StringGrid1.cell(DeviceColumn::OutletNames, row), o), 9));
        ListDataCheck(row, o);
    }

    void ListDataDel(int row, int o) {
        const QString key = IconListModel::keyOf(row, o);
        for (int i = 0; i < icons.size(); ++i) {
            if (icons.at(i).key == key) {
                icons.removeAt(i);
                return;
            }
        }
    }

    void IconReStetingData() {
        const CellTable &grid = m_tables.StringGrid1;
        icons.clear();
        // Row 0 is skipped, and rows whose MAC cell has 8 characters or fewer count as
        // unregistered. The outlet count is the first CSV field, defaulting to 1 and capped at 8;
        // "8,4" gives 8.
        for (int row = 1; row < grid.rowCount(); ++row) {
            if (grid.cell(DeviceColumn::MacAddress, row).size() <= 8)
                continue;
            const int n = qMin(decimalOr(CsvField(grid.cell(DeviceColumn::OutletPingCount, row), 1), 1), 8);
            for (int o = 1; o <= n; ++o) {
                if (!flagAt(grid.cell(DeviceColumn::IconFlags, row), o))
                    continue;
                const QString code = OutletStateCode(row, o);
                if (statecode::passesFilter(m_settings.iconMask, statecode::codeDigit(code, 0),
                                            statecode::codeDigit(code, 1)))
                    ListDataNew(row, o);
            }
        }
    }

    // Counts are taken fresh from the list on each call. Pictures outside 0 to 9 are not counted.
    IconCounts IconDataCheck() const {
        IconCounts counts;
        for (const IconItem &icon : icons) {
            switch (icon.image) {
            case 0: case 3: ++counts.ok; break;
            case 1: case 4: ++counts.caution; break;
            case 2: case 5: ++counts.ng; break;
            case 8: case 9: ++counts.unknown; break;
            case 7: ++counts.on; break;
            case 6: ++counts.off; break;
            default: break;
            }
        }
        return counts;
    }

    void Timer4Timer() {
        // The keys are copied first because a stale outlet calls IconReStetingData, which rebuilds
        // icons. Each key is then looked up again, and the row is read from characters 0 to 3 and
        // the outlet from 5 to 8.
        QStringList keys;
        for (const IconItem &icon : icons)
            keys.append(icon.key);
        int pending = 0;
        for (const QString &key : keys) {
            const int row = decimalOr(key.mid(0, 4), 0);
            const int o = decimalOr(key.mid(5, 4), 0);
            // Keys of one row lie together, so a row's mail is sent when the loop moves to another
            // row. All stale outlets of that row then share one body, emptied only at the first of
            // them.
            if (row != pending && pending != 0) {
                eMailSend1(pending);
                pending = 0;
            }
            bool ok = false;
            qint64 b = m_tables.StringGrid1.cell(DeviceColumn::LastTick, row).trimmed().toLongLong(&ok);
            if (!ok)
                b = 0;
            const int index = findIcon(row, o);
            // A timeout of 0 turns the sweep off, and pictures 8 and 9 are never re-checked.
            if (m_settings.timeoutMinutes == 0 || index < 0 || icons.at(index).image > 7)
                b = 0;
            // Example: with a 10-minute timeout and 5000 s since boot, a device is stale when its
            // last tick b satisfies 0 < b < 4400.
            if (b > 0 && b < m_clock.secondsSinceBoot() - qint64(m_settings.timeoutMinutes) * 60) {
                if (pending == 0)
                    emptyMailBody(row);
                ListDataCheck(row, o);
                IconReStetingData();
                IconDataCheck();
                pending = row;
            }
        }
        if (pending != 0)
            eMailSend1(pending);
        sendPendingMails();
    }

    void emptyMailBody(int row) { m_bodies[size_t(row)].clear(); }
    // The body is moved into mails and replaced by an empty list, so a second call sends nothing.
    // An empty body never produces a mail.
    void eMailSend1(int row) {
        if (!m_bodies[size_t(row)].isEmpty())
            mails.emplace_back(row, std::exchange(m_bodies[size_t(row)], QStringList()));
    }
    void sendPendingMails() {
        for (int row = 1; row < int(m_bodies.size()); ++row)
            eMailSend1(row);
    }
    QStringList mailBody(int row) const { return m_bodies[size_t(row)]; }

private:
    const QString &field(int row, int recordField) const {
        return m_tables.StringGrid1.cell(DeviceTables::StatusBase + recordField, row);
    }

    DeviceTables &m_tables;
    const Settings &m_settings;
    const Clock &m_clock;
    SystemLog &m_log;
    std::vector<QStringList> m_bodies;
};

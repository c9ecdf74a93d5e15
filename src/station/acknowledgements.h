#pragma once

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class Clock;
class SystemLog;
struct Announcement;

// An operator's "I have seen it, I am on it" on an abnormal outlet.
struct Acknowledgement {
    int row = 0;
    int outlet = 0;
    QString user;
    QDateTime when;
    QDateTime expires; // invalid: until cleared otherwise
    bool keep = false; // kept through changes between abnormal states
    QString comment;

    bool operator==(const Acknowledgement &other) const = default;
};

// The acknowledged outlets. An acknowledgement never changes what an outlet shows or announces;
// it clears itself when the outlet leaves the abnormal states (a recovery, or any change to a state
// that is not caution, alarm or time-out), at its expiry, and, unless kept, when the outlet changes
// to another abnormal state. Every acknowledgement, clear and expiry is a system-log line.
//
// The file: one line per acknowledgement,
//   ACK,<row>,<outlet>,<user>,<yyyy/MM/dd hh:mm:ss>,<expiry or empty>,<keep 0/1>,<comment>
// the comment last, so it may hold commas. The file holds other kinds of lines too; the station
// sorts them out (IncidentFileLines) and gives this class only the ACK lines.
class Acknowledgements final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Acknowledgements)

public:
    static constexpr int AcknowledgedCode = 300;
    static constexpr int ClearedCode = 301;
    static constexpr int ExpiredCode = 302;
    static constexpr int MaxCommentLength = 60;
    static constexpr int MaxOutlet = 8;
    // Who acknowledged when no login name can be found.
    static const QString UnknownUser;
    // The first field of the file's acknowledgement lines.
    static const QString LineTag;

    Acknowledgements(const Clock &clock, SystemLog &systemLog, QObject *parent = nullptr);

    // Caution, alarm and time-out pictures (1, 2, 4, 5, 8).
    static bool isAbnormal(int picture);
    // Why the comment cannot be taken, or an empty text when it can.
    static QString commentProblem(const QString &comment);
    // The login name of whoever runs the station: USER, LOGNAME, the password entry, else UnknownUser.
    static QString loginName();
    // The user as a file field keeps it: trimmed, commas and control characters replaced, UnknownUser when empty.
    static QString userField(const QString &user);
    // "ID001 Outlet2", as the state-change lines name an outlet.
    static QString outletText(int row, int outlet);

    // Acknowledges (or acknowledges again, replacing the earlier one). expiryHours 0: no expiry.
    // False, with the reason in *problem, when the comment is refused.
    bool acknowledge(int row, int outlet, const QString &user, const QString &comment, int expiryHours, bool keep,
                     QString *problem = nullptr);
    // Removes an acknowledgement by hand; false when there was none.
    bool withdraw(int row, int outlet, const QString &user);
    // Clears every acknowledgement of a device row whose registration is gone; false when there was none.
    bool clearDeletedDevice(int row);
    bool isAcknowledged(int row, int outlet) const;
    std::optional<Acknowledgement> find(int row, int outlet) const;
    bool isEmpty() const { return m_items.isEmpty(); }
    // Moves with every change of an acknowledgement of that device row, so a cache of the row's
    // view can tell it is stale.
    quint64 rowRevision(int row) const { return row >= 0 && row < int(m_rowRevisions.size()) ? m_rowRevisions[size_t(row)] : 0; }
    // Every acknowledgement, in row and outlet order.
    QList<Acknowledgement> all() const;

    // What a published change of an outlet's announced state does to its acknowledgement.
    void announced(const Announcement &announcement);
    // Clears every acknowledgement whose expiry has come.
    void sweepExpired();

    // The file's ACK lines: the acknowledgements in row and outlet order.
    QStringList fileLines() const;
    // Takes the file's ACK lines in place of what is held (without log lines or change signals for
    // the windows beyond `reloaded`). Returns the lines that could not be read; those are left out.
    // Of two lines for the same outlet the one that lasts longer is kept (no expiry, else the later
    // expiry, else the later acknowledgement); the other goes to *superseded.
    QStringList readFileLines(const QStringList &lines, QStringList *superseded = nullptr);

signals:
    // The outlet's acknowledgement came, went or was replaced.
    void changed(int row, int outlet);
    // readFileLines replaced everything.
    void reloaded();

private:
    static quint32 keyOf(int row, int outlet) { return quint32(row) << 8 | quint32(outlet); }
    void clear(quint32 key, int code, const QString &reason);
    static QString describe(const Acknowledgement &acknowledgement);

    const Clock &m_clock;
    SystemLog &m_systemLog;
    QHash<quint32, Acknowledgement> m_items;
    std::vector<quint64> m_rowRevisions;
};

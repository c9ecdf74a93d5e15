#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

class Clock;
class DeviceTables;
class MailSend;
struct MailCount;
struct Settings;
struct SmtpMessage;

// The notification mail of one device and pass (`eMailSend1`): the mail switch, the daily limit,
// the header in front of the collected change lines and the optional address lines, handed to
// MailSend. Also the settings dialog's test mail. Sending is asynchronous: a failure comes back
// later as mailFailed and cancels nothing else of the pass that queued it.
class NotificationMail final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NotificationMail)

public:
    static const QString TestMailSentText; // "送信しました。"
    static constexpr int LostMailLogCode = 900;
    static constexpr int FailedMailLogCode = 901;

    NotificationMail(const DeviceTables &tables, const Settings &settings, MailCount &count, MailSend &mail,
                     const Clock &clock, QObject *parent = nullptr);

    // Sends the collected lines of device row `row` as one mail, unless the lines are empty, mail
    // is off (EMAIL.FLAG00) or, with the limit switch EMAIL.DATA07 on, today's count has reached
    // EMAIL.DATA08. Returns the mail's id, 0 when nothing was queued.
    quint64 eMailSend1(int row, const QStringList &lines);
    // A reminder: one mail listing the outlets still in trouble, under the same switch and daily
    // limit. Returns the mail's id, 0 when nothing was queued.
    quint64 sendReminder(const QStringList &outletLines);
    static const QString ReminderHeading;

    // The whole text of the mail: reception line, device line, memo, an empty line, the change
    // lines and, when character 5 of the device's NotifyFlags is "1", the address lines.
    static QStringList composeBody(const DeviceTables &tables, int row, const QStringList &lines);
    // EMAIL.DATA08 as a number; a text that is no number counts as 100.
    static int dailyLimit(const Settings &settings);

    // The settings dialog's "送信テスト": one line "yyyy/MM/dd hh:mm:ss Test mail" with the settings
    // in memory. Its end comes back as testMailFinished: "送信しました。" when the server took it or
    // when the addresses failed the test and nothing was sent; the error otherwise.
    void sendTestMail();

    // Program end: from now on a failure is kept for the system log instead of being reported.
    void beginShutdown() { m_closing = true; }
    // The system-log texts of every mail that did not go out: the failures since beginShutdown,
    // then the mails the SMTP client gave back unsent, in queue order.
    QStringList unsentMailLines(const QList<SmtpMessage> &unsent);

signals:
    // A notification mail failed; `reason` is the error with the server's reply when it gave one.
    void mailFailed(const QString &reason);
    void testMailFinished(bool ok, const QString &text);
    // Any mail that failed while the program runs, worded for the system log on one line: what
    // the mail was, its subject and destination, and the reason with the server's reply.
    void failureForLog(const QString &line);

private:
    // Counts one notification mail against today's limit; false when mail is off or the limit is reached.
    bool takeFromDailyLimit();
    void finished(quint64 id, bool ok, const QString &reason);
    void remember(quint64 id, const QString &source);

    const DeviceTables &m_tables;
    const Settings &m_settings;
    MailCount &m_count;
    MailSend &m_mail;
    const Clock &m_clock;
    bool m_closing = false;
    QSet<quint64> m_testMails;
    // What each queued mail is, for the system-log line should it never go out.
    QHash<quint64, QString> m_queued;
    // Failures that arrived after beginShutdown, already worded for the system log.
    QStringList m_lateFailures;
};

/*
 * Decides whether a notification, reminder or test mail goes out and with what text, sends it
 * through MailSend and turns its end into signals. eMailSend1 and sendReminder must first pass
 * takeFromDailyLimit, which reads the mail switch and limit from the settings and counts today's
 * mails in MailCount; the test mail skips both checks. Each queued id is remembered with a line
 * naming its source, subject and destination, so finished can word a failure for the system log.
 * After beginShutdown, failures are only collected, and unsentMailLines later returns them
 * together with the mails the client never sent.
 */
#include "evaluation/notificationmail.h"

#include "data/devicetables.h"
#include "data/mailcount.h"
#include "data/settings.h"
#include "data/texthelpers.h"
#include "evaluation/mailsend.h"
#include "platform/clock.h"
#include "platform/smtpclient.h"

#include <QMetaObject>

const QString NotificationMail::TestMailSentText = QStringLiteral("送信しました。");
const QString NotificationMail::ReminderHeading = QStringLiteral("確認されていない警報・タイムアウトが続いています");

namespace {

constexpr int DefaultDailyLimit = 100;
const QString LostMailText = QStringLiteral("メール未送信 ");
const QString FailedMailText = QStringLiteral("メール送信失敗 ");

} // namespace

NotificationMail::NotificationMail(const DeviceTables &tables, const Settings &settings, MailCount &count,
                                   MailSend &mail, const Clock &clock, QObject *parent)
    : QObject(parent), m_tables(tables), m_settings(settings), m_count(count), m_mail(mail), m_clock(clock) {
    connect(&m_mail, &MailSend::finished, this, &NotificationMail::finished);
}

int NotificationMail::dailyLimit(const Settings &settings) {
    // A mail limit text that is not a number falls back to DefaultDailyLimit.
    return decimalOr(settings.mailLimit, DefaultDailyLimit);
}

bool NotificationMail::takeFromDailyLimit() {
    if (!m_settings.mailOn)
        return false;
    // With a limit of 100 and a count of 99, 99 + 1 is not above 100, so the mail goes and the
    // count becomes 100; the next one is refused. With the limit switch off the count still rises.
    if (m_settings.mailLimitOn && m_count.MailSentToday + 1 > dailyLimit(m_settings))
        return false;
    // Counted before the address test, so a mail stopped by incomplete addresses counts too.
    ++m_count.MailSentToday;
    return true;
}

quint64 NotificationMail::eMailSend1(int row, const QStringList &lines) {
    if (lines.isEmpty() || !takeFromDailyLimit())
        return 0;
    const quint64 id = m_mail.send(m_settings, composeBody(m_tables, row, lines));
    // The source label is "ID" and the row padded to three digits, so row 7 gives "ID007".
    remember(id, QStringLiteral("ID") + ZeroPad(row, 3));
    return id;
}

quint64 NotificationMail::sendReminder(const QStringList &outletLines) {
    if (outletLines.isEmpty() || !takeFromDailyLimit())
        return 0;
    // The body is a timestamped heading line, an empty line, then the outlet lines.
    const QStringList body =
        QStringList{m_clock.now().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")) + QLatin1Char(' ') + ReminderHeading,
                    QString()} +
        outletLines;
    const quint64 id = m_mail.send(m_settings, body);
    remember(id, QStringLiteral("リマインダー"));
    return id;
}

QStringList NotificationMail::composeBody(const DeviceTables &tables, int row, const QStringList &lines) {
    const CellTable &grid = tables.StringGrid1;
    const auto cell = [&](int column) { return grid.cell(column, row); };
    const int base = DeviceTables::StatusBase;

    QString reception = cell(base + RecordField::RxDate) + QLatin1Char(' ') + cell(base + RecordField::RxTime);
    const QString previous = cell(DeviceColumn::PrevReceived);
    // The previous reception is added in brackets only when its field 1 is non-empty, showing
    // fields 1 and 2.
    if (!CsvField(previous, 1).isEmpty())
        reception += QStringLiteral("   (") + CsvField(previous, 1) + QLatin1Char(' ') + CsvField(previous, 2) +
                     QLatin1Char(')');

    QStringList body{
        reception,
        QStringLiteral("ID") + ZeroPad(row, 3) + QLatin1Char(' ') + cell(DeviceColumn::DeviceName) +
            QStringLiteral(" (") + cell(DeviceColumn::GroupText) + QLatin1Char(')'),
        cell(DeviceColumn::MemoText),
        QString(),
    };
    body << lines;
    // The IP and MAC lines follow an empty line, and only when flag position 5 is set.
    if (flagAt(cell(DeviceColumn::NotifyFlags), 5)) {
        body << QString() << QStringLiteral("IP Addr  : ") + cell(DeviceColumn::IpAddress)
             << QStringLiteral("MAC Addr : ") + cell(DeviceColumn::MacAddress);
    }
    return body;
}

void NotificationMail::sendTestMail() {
    // The test mail bypasses takeFromDailyLimit, so it is sent even when mail is off or the limit
    // is reached, and it is not counted.
    const quint64 id = m_mail.send(
        m_settings, {m_clock.now().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")) + QStringLiteral(" Test mail")});
    remember(id, QStringLiteral("送信テスト"));
    if (id != 0) {
        m_testMails.insert(id);
    } else {
        // Addresses that fail the test send nothing and are still reported as sent.
        QMetaObject::invokeMethod(
            this, [this] { emit testMailFinished(true, TestMailSentText); }, Qt::QueuedConnection);
    }
}

QStringList NotificationMail::unsentMailLines(const QList<SmtpMessage> &unsent) {
    // exchange empties the list, so each late failure is handed over only once.
    QStringList lines = std::exchange(m_lateFailures, QStringList());
    for (const SmtpMessage &message : unsent) {
        // take removes the entry; a message with no remembered text adds no line.
        const QString text = m_queued.take(message.id);
        if (!text.isEmpty())
            lines << LostMailText + text;
    }
    return lines;
}

void NotificationMail::remember(quint64 id, const QString &source) {
    if (id != 0)
        m_queued.insert(id, source + QStringLiteral(" [") + m_settings.mailSubject + QStringLiteral("] ") +
                                m_settings.mailTo.trimmed());
}

void NotificationMail::finished(quint64 id, bool ok, const QString &reason) {
    // The entry is taken and the test mark removed even while closing, so no id stays behind.
    const QString what = m_queued.take(id);
    const bool test = m_testMails.remove(id);
    const QString because = QStringLiteral(" (") + reason.simplified() + QLatin1Char(')');
    // While closing nothing is emitted: successes are dropped and failures are kept for
    // unsentMailLines.
    if (m_closing) {
        if (!ok)
            m_lateFailures << LostMailText + what + because;
        return;
    }
    if (!ok)
        emit failureForLog(FailedMailText + what + because);
    // A failed test mail reaches failureForLog and testMailFinished, but never mailFailed.
    if (test)
        emit testMailFinished(ok, ok ? TestMailSentText : reason);
    else if (!ok)
        emit mailFailed(reason);
}

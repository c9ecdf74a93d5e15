#pragma once

#include <QDate>
#include <QString>

// Notification mails sent on the day MailCountDate ("yyyy/MM/dd"); never stored, so a
// start begins at 0 for today.
struct MailCount {
    int MailSentToday = 0;
    QString MailCountDate = QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"));
};

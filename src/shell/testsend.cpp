/*
 * Runs the settings dialog's alert and mail tests from the command line. The settings are loaded
 * once, a sender is built, and a local QEventLoop runs until that sender reports. The report is
 * printed and folded into the exit code. Alert tests run one kind after another, each waiting for
 * the previous kind's report.
 */
#include "shell/testsend.h"

#include "alerting/alerttestsender.h"
#include "data/basepath.h"
#include "data/devicetables.h"
#include "data/mailcount.h"
#include "data/settings.h"
#include "data/settingsfile.h"
#include "evaluation/mailsend.h"
#include "evaluation/notificationmail.h"
#include "platform/clock.h"
#include "platform/smtpclient.h"

#include <QEventLoop>

#include <cstdio>

namespace {

// A reported problem is only printed as a warning; the settings that were returned are used
// anyway.
Settings settingsOf(const BasePath &base) {
    QString problem;
    const Settings settings = loadSettings(base.settingsFile(), base.defaultLogFolder(), &problem);
    if (!problem.isEmpty())
        std::fprintf(stderr, "zotowl: %s\n", qPrintable(problem));
    return settings;
}

// Successes go to stdout and failures to stderr, encoded in the local 8-bit encoding.
void printAnswer(bool ok, const QString &text) {
    std::fputs((text + QLatin1Char('\n')).toLocal8Bit().constData(), ok ? stdout : stderr);
}

} // namespace

namespace testsend {

int sendTestAlert(const BasePath &base) {
    const Settings settings = settingsOf(base);
    struct Test {
        AlertTestSender::Kind kind;
        QString caption;
        QString urls;
    };
    // One test per configured kind, Alertmanager before Webhook; with neither configured,
    // NoUrlText goes to stderr and the exit code is 1.
    QList<Test> tests;
    if (!settings.alertmanagerUrls.isEmpty())
        tests.append({AlertTestSender::Kind::Alertmanager, QStringLiteral("Alertmanager"), settings.alertmanagerUrls});
    if (!settings.webhookUrls.isEmpty())
        tests.append({AlertTestSender::Kind::Webhook, QStringLiteral("Webhook"), settings.webhookUrls});
    if (tests.isEmpty()) {
        printAnswer(false, AlertTestSender::NoUrlText);
        return 1;
    }
    // ANDed over every report: Alertmanager ok but Webhook failing still gives exit code 1.
    bool allTaken = true;
    for (const Test &test : std::as_const(tests)) {
        // A fresh sender and loop each iteration, so the connection and the lambda's captures end
        // with that test; the connection is made before send so the report is not missed.
        AlertTestSender sender;
        QEventLoop loop;
        QObject::connect(&sender, &AlertTestSender::reported, &loop,
                         [&](AlertTestSender::Kind, bool ok, const QString &text) {
                             // Several URLs answer a line each, below the kind.
                             const QString separator =
                                 text.contains(QLatin1Char('\n')) ? QStringLiteral(":\n") : QStringLiteral(": ");
                             printAnswer(ok, test.caption + separator + text);
                             allTaken = allTaken && ok;
                             loop.quit();
                         });
        sender.send(test.kind, test.urls, settings.alertStation);
        loop.exec();
    }
    return allTaken ? 0 : 1;
}

int sendTestMail(const BasePath &base) {
    const Settings settings = settingsOf(base);
    // The dialog calls a test that fails the address check sent; here nothing would arrive and
    // the exit code would still say it went out.
    if (!MailSend::addressTestPasses(settings)) {
        printAnswer(false,
                    QStringLiteral("送信しませんでした: 送信元・送信先のアドレスかメールサーバの設定が足りません"));
        return 1;
    }
    // NotificationMail gets locally built parts here: a system clock, its own device tables and a
    // mail count that starts fresh for this run.
    const SystemClock clock;
    const DeviceTables tables;
    MailCount count;
    SmtpClient client;
    MailSend mail(client, clock);
    NotificationMail notification(tables, settings, count, mail, clock);
    QEventLoop loop;
    bool taken = false;
    QObject::connect(&notification, &NotificationMail::testMailFinished, &loop, [&](bool ok, const QString &text) {
        printAnswer(ok, text);
        // The exit code follows only the reported result of this one test mail.
        taken = ok;
        loop.quit();
    });
    notification.sendTestMail();
    loop.exec();
    return taken ? 0 : 1;
}

} // namespace testsend

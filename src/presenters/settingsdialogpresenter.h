#pragma once

#include "alerting/alerttestsender.h"
#include "data/mailcount.h"
#include "data/settings.h"

#include <QObject>
#include <QString>
#include <QStringList>

class SoundPlayer;
class Station;

// What the settings dialog "基本設定" is filled with and what its "登録" stores, without widgets:
// the settings in memory, the devices offered as the fixed temperature device, today's mail
// count, the local address, the settings file and the test mail. The dialog lays the values out
// on its pages and hands their values back here.
class SettingsDialogPresenter final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsDialogPresenter)

public:
    explicit SettingsDialogPresenter(Station &station, QObject *parent = nullptr);

    // The settings in memory, which every opening shows.
    Settings values() const;
    // The device nodes of the group tree, in tree order, whose devices have temperature actions:
    // the choices for the fixed temperature device, each as the tree shows it ("... IDnnn ...").
    QStringList temperatureDeviceItems() const;
    MailCount mailCount() const;
    QString localAddress() const;
    // The player of the sound page's play buttons.
    SoundPlayer &soundPlayer();

    // "登録": `withCommonPage` is the settings in memory with the common page's values taken over,
    // `withEveryPage` that with the sound and mail pages' values as well. The common values take
    // effect at once; the settings file is written with every page's values, and only once it is
    // written do the sound and mail values take effect (so the file never lacks what the running
    // station uses). Once written, log retention runs with the new values. False, with the
    // message, when the file could not be written.
    bool store(const Settings &withCommonPage, const Settings &withEveryPage, QString *error);

    // "送信テスト" with the mail settings in memory; the outcome comes back as testMailReported.
    void sendTestMail();
    // "テスト送信" of the page "外部通知": one test alert to the URLs as typed (not yet stored),
    // reported as testAlertReported.
    void sendTestAlert(AlertTestSender::Kind kind, const QString &urls, const QString &station);

signals:
    void testAlertReported(AlertTestSender::Kind kind, bool ok, const QString &text);
    // The test mail's end: ok with the text to show, or not ok with the error.
    void testMailReported(bool ok, const QString &text);
    // The station's reset closes the dialog.
    void closeRequested();

private:
    Station &m_station;
    AlertTestSender m_alertTest;
};

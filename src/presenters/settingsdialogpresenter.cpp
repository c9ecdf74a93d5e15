/*
 * Fills the settings dialog from the station and stores what it hands back. Values, the mail count
 * and the local address are read fresh from the station on each call. store replaces the in-memory
 * settings in two steps on either side of writing the file. The test mail goes through the station
 * and the test alert through this presenter's own AlertTestSender. Their outcomes, and the
 * station's close request, are re-emitted as this presenter's signals.
 */
#include "presenters/settingsdialogpresenter.h"

#include "data/devicetables.h"
#include "data/settingsfile.h"
#include "evaluation/logretention.h"
#include "models/grouptreemodel.h"
#include "station/station.h"

SettingsDialogPresenter::SettingsDialogPresenter(Station &station, QObject *parent)
    : QObject(parent), m_station(station) {
    connect(&m_station, &Station::testMailReported, this, &SettingsDialogPresenter::testMailReported);
    connect(&m_station, &Station::dialogsCloseRequested, this, &SettingsDialogPresenter::closeRequested);
    connect(&m_alertTest, &AlertTestSender::reported, this, &SettingsDialogPresenter::testAlertReported);
}

Settings SettingsDialogPresenter::values() const {
    return m_station.settings();
}

QStringList SettingsDialogPresenter::temperatureDeviceItems() const {
    const GroupTreeModel &tree = m_station.tree();
    const CellTable &devices = m_station.tables().StringGrid1;
    QStringList items;
    const QModelIndex root;
    // Only two levels are walked: groups under the invisible root, then the device nodes under
    // each group; deeper nodes are never visited.
    for (int g = 0; g < tree.rowCount(root); ++g) {
        const QModelIndex group = tree.index(g, 0, root);
        for (int d = 0; d < tree.rowCount(group); ++d) {
            const QString text = tree.index(d, 0, group).data().toString();
            // The three characters after the first "ID" give the row, so "... ID012 ..." yields
            // "012", which is 12. Text without "ID" is skipped.
            const int at = text.indexOf(QStringLiteral("ID"));
            if (at < 0)
                continue;
            bool ok = false;
            const int row = text.mid(at + 2, 3).toInt(&ok);
            // A row outside 1..MaxDevices is skipped before any table cell is read.
            if (!ok || row < 1 || row > DeviceTables::MaxDevices)
                continue;
            // A device is offered only if its TempActions cell is non-empty, and it is offered
            // with the node's text exactly as shown.
            if (!devices.cell(DeviceColumn::TempActions, row).isEmpty())
                items << text;
        }
    }
    return items;
}

MailCount SettingsDialogPresenter::mailCount() const {
    return m_station.mailCount();
}

QString SettingsDialogPresenter::localAddress() const {
    return m_station.localAddress();
}

SoundPlayer &SettingsDialogPresenter::soundPlayer() {
    return m_station.soundPlayer();
}

bool SettingsDialogPresenter::store(const Settings &withCommonPage, const Settings &withEveryPage, QString *error) {
    // The common values are applied before the file is written. If the write fails, memory keeps
    // them but not the sound and mail values.
    m_station.settings() = withCommonPage;
    if (!IniSave(withEveryPage, m_station.basePath().settingsFile(), error))
        return false;
    // The sound and mail values are applied only after the file is written.
    m_station.settings() = withEveryPage;
    // A new mode, folder or number of days takes effect now rather than at the next day change.
    m_station.logRetention().run();
    return true;
}

void SettingsDialogPresenter::sendTestAlert(AlertTestSender::Kind kind, const QString &urls, const QString &station) {
    m_alertTest.send(kind, urls, station);
}

void SettingsDialogPresenter::sendTestMail() {
    m_station.sendTestMail();
}

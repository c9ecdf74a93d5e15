#pragma once

#include "station/deviceconfig.h"
#include "station/deviceregistration.h"

#include <QObject>
#include <QString>

#include <array>

class Station;

// What the registration dialog "機器情報　登録／編集" holds and does, without widgets: the row being
// edited (0 while a candidate is registered), its load from the station's tables as a DeviceConfig,
// the names of its outlets' CSV logs, and "登録" through the station's registration step. The
// dialog shows the loaded value, hands back what its boxes hold and shows a refusal.
class RegistrationDialogPresenter final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RegistrationDialogPresenter)

public:
    explicit RegistrationDialogPresenter(Station &station, QObject *parent = nullptr);

    // The row "登録" stores into: a registered row, or 0 to register the candidate the value names.
    int editRow() const { return m_editRow; }
    void setEditRow(int row) { m_editRow = row; }

    // Row 0: the new registration of the candidate with that MAC address, carrying over what the
    // dialog showed last (lastShown); row >= 1: that registered row.
    DeviceConfig load(int row, const QString &candidateMac, const DeviceConfig &lastShown);

    // Today's CSV log file of each outlet of `row` (row 0 while a candidate is registered).
    std::array<QString, DeviceConfig::Outlets> logFileNames(int row) const;

    // "登録": stores config into the edited row (or registers the candidate), rebuilds the tree and
    // icons and writes the registry files; a refusal changes nothing and comes back as the error.
    DeviceRegistration::Outcome store(const DeviceConfig &config);

signals:
    // The station's reset command closes the open dialogs.
    void closeRequested();

private:
    Station &m_station;
    int m_editRow = 0;
};

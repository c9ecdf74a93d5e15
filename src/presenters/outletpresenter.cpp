/*
 * Builds the outlet window's view of one device row and outlet from the station's device table,
 * and carries out that window's buttons. showRequest stores the row, outlet and picture index,
 * then rebuilds the whole OutletView. An acknowledgement change for that same outlet reruns it
 * with the stored values and emits viewChanged. Power commands go to the power engine as a batch
 * of one, and outletCommandMessage turns the batch's result into the message the window shows.
 */
#include "presenters/outletpresenter.h"

#include "data/devicetables.h"
#include "data/texthelpers.h"
#include "evaluation/statecode.h"
#include "station/acknowledgements.h"
#include "station/powerbatch.h"
#include "station/powercommandaudit.h"
#include "station/powerengine.h"
#include "station/station.h"

namespace {

// ON picture for 0001, OFF for 0000; none for an empty or other entry and for the device part.
PowerPicture powerPicture(const QString &entry, int outlet) {
    // Outlet 0 is the device part alone, which never has a power picture.
    if (entry.isEmpty() || outlet <= 0)
        return PowerPicture::None;
    // Only the parsed values 0 and 1 pick a picture; any other value gives none.
    switch (HexToInt(entry)) {
    case 0:
        return PowerPicture::Off;
    case 1:
        return PowerPicture::On;
    default:
        return PowerPicture::None;
    }
}

} // namespace

QString outletCommandMessage(PowerResult result, const QString &answer) {
    switch (result) {
    case PowerResult::Ok:
    case PowerResult::Confirmed:
    case PowerResult::Unconfirmed:
        return {};
    case PowerResult::Rejected:
        // A refusal shows the audit wording, a blank line made of two CRs, then the device's
        // answer quoted.
        return PowerCommandAudit::resultText(result) + QStringLiteral("\r\r") + quotedAnswer(answer);
    case PowerResult::Password:
        return TelnetConversation::endingMessage(TelnetConversation::Ending::WrongPassword);
    case PowerResult::Refused:
    case PowerResult::Timeout:
    case PowerResult::Closed:
        break;
    }
    // Refused, Timeout and Closed leave the switch and share the time-out message, as would a
    // value no case names.
    return TelnetConversation::endingMessage(TelnetConversation::Ending::TimeOut);
}

OutletPresenter::OutletPresenter(Station &station, PowerEngine &power, QObject *parent)
    : QObject(parent), m_station(station), m_power(power),
      m_monitoringStopped([&station] { return !station.monitoring(); }) {
    connect(&m_station, &Station::dialogsCloseRequested, this, &OutletPresenter::closeRequested);
    connect(&m_station.acknowledgements(), &Acknowledgements::changed, this, [this](int row, int outlet) {
        // Only a change to the outlet now shown matters; the device part (outlet 0) has no
        // acknowledgement to refresh.
        if (row != m_row || outlet != m_outlet || outlet == 0)
            return;
        // Rereading with the stored picture index keeps the state text as it was while the
        // acknowledgement fields change.
        showRequest(OutletRequest{m_row, m_outlet, m_image});
        emit viewChanged();
    });
}

void OutletPresenter::showRequest(const OutletRequest &request) {
    const int row = request.row;
    const int outlet = request.outlet;
    const int image = request.image;
    // Stored before reading, so the acknowledgement handler can rebuild this same view later.
    m_row = row;
    m_outlet = outlet;
    m_image = image;

    const DeviceTables &tables = m_station.tables();
    // Rows outside 1..MaxDevices read every table cell as empty, so the view's table-based texts
    // come out blank.
    const bool rowValid = row >= 1 && row <= DeviceTables::MaxDevices;
    const CellTable &devices = tables.StringGrid1;
    const auto cell = [&devices, row, rowValid](int column) {
        return rowValid ? devices.cell(column, row) : QString();
    };

    OutletView view;
    view.buttons = OutletButtons::of(tables, row, m_monitoringStopped());
    view.connectsByTelnet = ConnectTarget::of(m_station.directory(), row).isTelnet();
    // Power control needs a valid row and field 7 of the connect setting's CSV equal to "1".
    view.powerControl = rowValid && CsvField(cell(DeviceColumn::ConnectSetting), 7) == QLatin1String("1");
    view.updated = cell(DeviceTables::StatusBase + RecordField::RxDate) + QLatin1Char(' ') +
                   cell(DeviceTables::StatusBase + RecordField::RxTime);
    view.outletName = CsvField(cell(DeviceColumn::OutletNames), outlet);
    view.deviceName = cell(DeviceColumn::DeviceName);
    view.ipAddress = cell(DeviceColumn::IpAddress);
    view.outletNumber = outlet == 0 ? QString() : QString::number(outlet);
    view.stateText = outlet == 0
                         ? QString()
                         : statecode::iconStateText(image, cell(DeviceTables::StatusBase + RecordField::Temperature));
    view.picture =
        powerPicture(wordListEntry(cell(DeviceTables::StatusBase + RecordField::OutletPower), outlet), outlet);
    // For row 12 this is "ID" followed by ZeroPad(12, 4), the row in four digits.
    view.id = QStringLiteral("ID") + ZeroPad(row, 4);
    // For the device part or an invalid row the acknowledgement fields keep their empty and false
    // defaults.
    if (rowValid && outlet > 0) {
        view.acknowledgement = acknowledging::describe(m_station, row, outlet);
        view.canAcknowledge = acknowledging::canAcknowledge(m_station, row, outlet);
        view.canWithdraw = acknowledging::canWithdraw(m_station, row, outlet);
    }
    // The view is replaced as a whole, so no field of the previously shown outlet survives.
    m_view = view;
}

QString OutletPresenter::powerQuestion(PowerAction action) const {
    return m_power.outletQuestion(IconKey{m_row, m_outlet}, action);
}

void OutletPresenter::power(PowerAction action) {
    // A batch of one target, so its outletFinished index is 0 and picks the device's answer for
    // the message.
    PowerBatch *command = m_power.batch({IconKey{m_row, m_outlet}}, action, Acknowledgements::loginName(), this);
    connect(command, &PowerBatch::outletFinished, this, [this, command](int index, PowerResult result) {
        emit powerCommandEnded(outletCommandMessage(result, command->answer(index)));
    });
    // The batch deletes itself once finished; the presenter keeps no pointer to it.
    connect(command, &PowerBatch::finished, command, &QObject::deleteLater);
    // Emitted before start, so listeners hear of the request before any result the start could
    // raise.
    emit powerCommandRequested(m_row, action, m_outlet);
    command->start();
}

int OutletPresenter::selectShownRow() {
    emit detailRowChosen(m_row);
    return m_row;
}

ConnectTarget OutletPresenter::connectTarget(int row) {
    emit detailRowChosen(row);
    return ConnectTarget::of(m_station.directory(), row);
}

QString OutletPresenter::acknowledge(const AcknowledgementRequest &request) {
    QList<IconKey> outlets;
    // For the device part, or an outlet that cannot be acknowledged, an empty list goes to
    // acknowledging::acknowledge, which decides the answer.
    if (m_outlet > 0 && acknowledging::canAcknowledge(m_station, m_row, m_outlet))
        outlets.append(IconKey{m_row, m_outlet});
    return acknowledging::acknowledge(m_station, outlets, request);
}

void OutletPresenter::withdrawAcknowledgement() {
    if (m_outlet > 0)
        acknowledging::withdraw(m_station, {IconKey{m_row, m_outlet}});
}

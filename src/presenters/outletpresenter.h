#pragma once

#include "control/telnetconversation.h"
#include "presenters/acknowledgementrequest.h"
#include "presenters/connecttarget.h"
#include "presenters/outletbuttons.h"
#include "presenters/outletrequest.h"

#include <QObject>
#include <QString>

#include <functional>

class PowerEngine;
class Station;
enum class PowerResult;

// What the outlet window shows when its command ended: nothing for an accepted command, a refusal
// with the device's answer, or the message of the conversation's ending.
QString outletCommandMessage(PowerResult result, const QString &answer);

// The picture beside the power buttons: the outlet's power entry 0001 (on), 0000 (off), or none.
enum class PowerPicture { None, On, Off };

// Everything the outlet window shows for one outlet of one device row, as plain values.
struct OutletView {
    QString updated;      // "更新日時": reception date and time
    QString outletName;   // "アウトレット名称"
    QString deviceName;   // "機器名称"
    QString ipAddress;    // "IPアドレス"
    QString stateText;    // "状態": empty for the device part alone
    QString id;           // "登録ID": "ID" and the row as four digits
    QString outletNumber; // "アウトレットNo": empty for the device part alone
    PowerPicture picture = PowerPicture::None;
    // "詳細(&S)" here means the device has sent since start-up; the window offers it only once a
    // detail window answers for it.
    OutletButtons buttons;
    bool powerControl = false;     // the device row allows ON/OFF/REBOOT from here
    bool connectsByTelnet = false; // "接続(&C)" opens a terminal, else a web page
    QString acknowledgement;       // "確認": who, when and why, empty when not acknowledged
    bool canAcknowledge = false;   // "確認..." is offered: the outlet is abnormal
    bool canWithdraw = false;      // "確認取消" is offered: the outlet is acknowledged
};

// What the outlet window "個別情報" holds and does, without widgets: the device row and outlet
// shown, the view of them read from the station's tables, and the actions of its buttons. The
// window lays the view out and forwards clicks here. Its power commands go through the power
// engine as batches of one.
class OutletPresenter final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OutletPresenter)

public:
    OutletPresenter(Station &station, PowerEngine &power, QObject *parent = nullptr);

    // Reads the view of the requested outlet (or of the device part alone) from the tables.
    void showRequest(const OutletRequest &request);

    int row() const { return m_row; }
    int outlet() const { return m_outlet; }
    const OutletView &view() const { return m_view; }

    // Whether monitoring counts as stopped ("編集(&E)" is offered then); the main window's start
    // button decides, the station's state when nothing is given.
    void setMonitoringStoppedProbe(std::function<bool()> probe) { m_monitoringStopped = std::move(probe); }

    // The question to ask before `action` on the shown outlet, by the engine's confirmation rule
    // (OFF and REBOOT ask unless the setting turns it off), naming the device, its group and the
    // outlet; empty for no question.
    QString powerQuestion(PowerAction action) const;
    // ON, OFF or REBOOT for the shown outlet, sent by the power engine as the login user.
    void power(PowerAction action);
    // The acknowledgement dialog's request for the shown outlet: the refusal to show, or empty.
    QString acknowledge(const AcknowledgementRequest &request);
    void withdrawAcknowledgement();
    // What the acknowledgement dialog names: "ID001 Outlet2".
    QString acknowledgementTarget() const { return acknowledging::outletText(m_row, m_outlet); }

    // Chooses the shown row for the detail dialog to follow, and returns it.
    int selectShownRow();
    // Chooses `row` for the detail dialog to follow and gives where "接続(&C)" goes for it.
    ConnectTarget connectTarget(int row);

signals:
    // A command for the shown outlet went to the power engine.
    void powerCommandRequested(int row, PowerAction action, int outlet);
    // That command ended: `message` to show (outletCommandMessage), empty when accepted.
    void powerCommandEnded(const QString &message);
    // "詳細", "接続" or "編集" chose the device row the detail dialog follows.
    void detailRowChosen(int row);
    // The view was read again (the shown outlet's acknowledgement came or went).
    void viewChanged();
    // The station's reset command closes the open dialogs.
    void closeRequested();

private:
    Station &m_station;
    PowerEngine &m_power;
    std::function<bool()> m_monitoringStopped;
    int m_row = 0;
    int m_outlet = 0;
    int m_image = 0;
    OutletView m_view;
};

#pragma once

#include "presenters/outletpresenter.h"

#include <QDialog>
#include <QStringList>
#include <QUrl>

#include <functional>

class QLabel;
class QPushButton;
class PowerEngine;
class Station;

// TForm7, the outlet window `Form7` "個別情報": one outlet of one registered device, its power buttons
// (ON/OFF/REBOOT through the device's telnet service), "接続(&C)" (web page or telnet terminal),
// "詳細(&S)", "編集(&E)" and "閉じる(&X)", "履歴..." and the outlet's acknowledgement with "確認..." and "確認取消".
// Lays out what its OutletPresenter shows and forwards the clicks to it; its power commands go through the power engine
// it is given.
class TForm7 final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TForm7)

public:
    using UrlOpener = std::function<bool(const QUrl &url)>;
    using ProgramStarter = std::function<bool(const QString &program, const QStringList &arguments)>;

    // The terminal that runs the telnet program: started with an argument list, never a command line.
    static const QString TerminalProgram; // "x-terminal-emulator"

    TForm7(Station &station, PowerEngine &power, QWidget *parent = nullptr);

    OutletPresenter &presenter() { return *m_presenter; }
    int IconRow() const { return m_presenter->row(); }
    // The enabled states of "詳細(&S)", "接続(&C)", "編集(&E)" and "閉じる(&X)", for the menus.
    OutletButtons buttons() const;
    bool PowerBtnEnabled() const { return m_presenter->view().powerControl; }

    // Fills the window with the requested outlet, or the device part alone (the name is the
    // historical one: the main window's icon list asks first). mode 0 shows the window, 1 only
    // fills it.
    void listicondata(const OutletRequest &request, int mode);
    // 0 disables the three power buttons, 1 enables them, 2 gives them PowerBtnEnabled.
    void btnmask(int type);

    void BitBtn7Click(); // "ON"
    void BitBtn8Click(); // "OFF"
    void BitBtn9Click(); // "REBOOT"
    void BitBtn4Click(); // "接続(&C)"
    void BitBtn1Click(); // "詳細(&S)"
    void BitBtn2Click(); // "編集(&E)"
    // "確認...": the acknowledgement dialog for the shown outlet.
    void acknowledgeClick();
    // "接続(&C)" of the main window's menus for a device row.
    void connectTo(int row);

    // See OutletPresenter::setMonitoringStoppedProbe.
    void setMonitoringStoppedProbe(std::function<bool()> probe) {
        m_presenter->setMonitoringStoppedProbe(std::move(probe));
    }
    // Test seams for the browser and the terminal.
    void setUrlOpener(UrlOpener opener) { m_openUrl = std::move(opener); }
    void setProgramStarter(ProgramStarter starter) { m_startProgram = std::move(starter); }

signals:
    void detailRequested(int row);
    void editRequested(int row);
    // "履歴...": the history window for the shown outlet.
    void historyRequested(int row, int outlet);

private:
    void powerCommand(PowerAction action);
    void powerCommandEnded(const QString &message);
    void showView(const OutletView &view);

    OutletPresenter *m_presenter = nullptr;
    UrlOpener m_openUrl;
    ProgramStarter m_startProgram;

    QLabel *m_olImage1 = nullptr;
    QPushButton *m_bitBtn7 = nullptr;
    QPushButton *m_bitBtn8 = nullptr;
    QPushButton *m_bitBtn9 = nullptr;
    QLabel *m_panel0 = nullptr;
    QLabel *m_panel1 = nullptr;
    QLabel *m_panel2 = nullptr;
    QLabel *m_panel3 = nullptr;
    QLabel *m_panel4 = nullptr;
    QLabel *m_panel6 = nullptr;
    QLabel *m_panel7 = nullptr;
    QPushButton *m_bitBtn4 = nullptr;
    QPushButton *m_bitBtn1 = nullptr;
    QPushButton *m_bitBtn2 = nullptr;
    QLabel *m_acknowledgementPanel = nullptr;
    QPushButton *m_acknowledgeButton = nullptr;
    QPushButton *m_withdrawButton = nullptr;
};

#include "dialogs/outletwindow.h"

#include "data/devicetables.h"
#include "data/texthelpers.h"
#include "dialogs/connecttarget.h"
#include "dialogs/outletbuttons.h"
#include "evaluation/statecode.h"
#include "models/iconlistmodel.h"
#include "reception/receptionhandler.h"
#include "reception/station.h"
#include "widgetkit/messagebox.h"
#include "widgetkit/pictures.h"
#include "widgetkit/valuepanel.h"

#include <QDesktopServices>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaMethod>
#include <QProcess>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

const QString TForm7::TerminalProgram = QStringLiteral("x-terminal-emulator");

namespace {

QPushButton *button(const QString &objectName, const QString &caption, QWidget *parent) {
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(objectName);
    return b;
}

} // namespace

TForm7::TForm7(Station &station, QWidget *parent)
    : QDialog(parent), m_station(station), m_monitoringStopped([&station] { return !station.monitoring(); }),
      m_openUrl([](const QUrl &url) { return QDesktopServices::openUrl(url); }),
      m_startProgram([](const QString &program, const QStringList &arguments) {
          return QProcess::startDetached(program, arguments);
      }) {
    setObjectName(QStringLiteral("Form7"));
    setWindowTitle(QStringLiteral("個別情報"));

    m_olImage1 = new QLabel(this);
    m_olImage1->setObjectName(QStringLiteral("OlImage1"));
    m_olImage1->setFixedSize(80, 25);
    m_olImage1->setAccessibleName(QStringLiteral("電源状態"));
    m_bitBtn7 = button(QStringLiteral("BitBtn7"), QStringLiteral("ON"), this);
    m_bitBtn8 = button(QStringLiteral("BitBtn8"), QStringLiteral("OFF"), this);
    m_bitBtn9 = button(QStringLiteral("BitBtn9"), QStringLiteral("REBOOT"), this);
    connect(m_bitBtn7, &QPushButton::clicked, this, &TForm7::BitBtn7Click);
    connect(m_bitBtn8, &QPushButton::clicked, this, &TForm7::BitBtn8Click);
    connect(m_bitBtn9, &QPushButton::clicked, this, &TForm7::BitBtn9Click);
    auto *strip = new QHBoxLayout;
    strip->addWidget(m_olImage1);
    strip->addStretch(1);
    strip->addWidget(m_bitBtn7);
    strip->addWidget(m_bitBtn8);
    strip->addWidget(m_bitBtn9);

    auto *grid = new QGridLayout;
    auto addRow = [this, grid](int line, const QString &caption, QLabel *&first, const char *firstName,
                               QLabel **second = nullptr, const char *secondName = nullptr) {
        grid->addWidget(new QLabel(caption, this), line, 0);
        auto make = [this, &caption](const char *objectName) {
            auto *panel = new QLabel(this);
            panel->setObjectName(QString::fromLatin1(objectName));
            panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            panel->setMinimumWidth(60);
            nameValuePanel(panel, caption);
            panel->setTextInteractionFlags(Qt::TextSelectableByMouse);
            return panel;
        };
        first = make(firstName);
        if (second) {
            *second = make(secondName);
            grid->addWidget(first, line, 1);
            grid->addWidget(*second, line, 2);
        } else {
            grid->addWidget(first, line, 1, 1, 2);
        }
    };
    addRow(0, QStringLiteral("アウトレット名称"), m_panel1, "Panel1");
    addRow(1, QStringLiteral("機器名称"), m_panel2, "Panel2");
    addRow(2, QStringLiteral("登録ID/アウトレットNo"), m_panel4, "Panel4", &m_panel6, "Panel6");
    addRow(3, QStringLiteral("更新日時"), m_panel0, "Panel0");
    addRow(4, QStringLiteral("IPアドレス"), m_panel7, "Panel7");
    addRow(5, QStringLiteral("状態"), m_panel3, "Panel3");
    grid->setColumnMinimumWidth(1, 120);
    grid->setColumnMinimumWidth(2, 60);

    m_bitBtn4 = button(QStringLiteral("BitBtn4"), QStringLiteral("接続(&C)"), this);
    m_bitBtn1 = button(QStringLiteral("BitBtn1"), QStringLiteral("詳細(&S)"), this);
    m_bitBtn2 = button(QStringLiteral("BitBtn2"), QStringLiteral("編集(&E)"), this);
    auto *bitBtn3 = button(QStringLiteral("BitBtn3"), QStringLiteral("閉じる(&X)"), this);
    connect(m_bitBtn4, &QPushButton::clicked, this, &TForm7::BitBtn4Click);
    connect(m_bitBtn1, &QPushButton::clicked, this, &TForm7::BitBtn1Click);
    connect(m_bitBtn2, &QPushButton::clicked, this, &TForm7::BitBtn2Click);
    connect(bitBtn3, &QPushButton::clicked, this, &TForm7::close);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_bitBtn4);
    buttons->addWidget(m_bitBtn1);
    buttons->addWidget(m_bitBtn2);
    buttons->addWidget(bitBtn3);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(strip);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The station's reset command closes the open dialogs.
    connect(&m_station, &Station::dialogsCloseRequested, this, &TForm7::close);
    btnmask(0);
    m_bitBtn1->setEnabled(false);
    m_bitBtn2->setEnabled(false);
    m_bitBtn4->setEnabled(false);
}

void TForm7::listicondata(const QString &key, int mode) {
    const IconKey iconKey = IconKey::parse(key);
    const int row = iconKey.row;
    const int outlet = iconKey.outlet;
    const int image = decimalOr(key.mid(10, 2), 0);
    m_iconRow = row;
    m_outlet = outlet;

    const OutletButtons buttons = OutletButtons::of(m_station.tables(), row, m_monitoringStopped());
    m_bitBtn2->setEnabled(buttons.edit);
    m_bitBtn4->setEnabled(buttons.connect);
    // The detail dialog is offered once a window answers for it.
    m_bitBtn1->setEnabled(buttons.details && isSignalConnected(QMetaMethod::fromSignal(&TForm7::detailRequested)));
    const bool telnet = ConnectTarget::of(m_station.tables(), row).isTelnet();
    m_bitBtn4->setIcon(style()->standardIcon(telnet ? QStyle::SP_ComputerIcon : QStyle::SP_DriveNetIcon));

    const bool rowValid = row >= 1 && row <= DeviceTables::MaxDevices;
    const CellTable &devices = m_station.tables().StringGrid1;
    const auto cell = [&devices, row, rowValid](int column) { return rowValid ? devices.cell(column, row) : QString(); };
    const QString &connect = cell(DeviceColumn::ConnectSetting);
    m_powerBtnEnabled = rowValid && CsvField(connect, 7) == QLatin1String("1");
    btnmask(2);

    m_panel0->setText(cell(DeviceTables::StatusBase + RecordField::RxDate) + QLatin1Char(' ') +
                      cell(DeviceTables::StatusBase + RecordField::RxTime));
    m_panel1->setText(CsvField(cell(DeviceColumn::OutletNames), outlet));
    m_panel2->setText(cell(DeviceColumn::DeviceName));
    m_panel7->setText(cell(DeviceColumn::IpAddress));
    const QString temperature = cell(DeviceTables::StatusBase + RecordField::Temperature);
    m_panel6->setText(outlet == 0 ? QString() : QString::number(outlet));
    m_panel3->setText(outlet == 0 ? QString() : statecode::iconStateText(image, temperature));

    // ON picture for 0001, OFF for 0000; no picture for an empty or other entry.
    m_olImage1->hide();
    const QString power = wordListEntry(cell(DeviceTables::StatusBase + RecordField::OutletPower), outlet);
    if (!power.isEmpty() && outlet > 0) {
        const int v = HexToInt(power);
        if (v == 0 || v == 1) {
            m_olImage1->setPixmap(Pictures::onOffPicture(v == 1));
            m_olImage1->show();
        }
    }
    m_panel4->setText(QStringLiteral("ID") + ZeroPad(row, 4));

    if (mode == 0) {
        show();
        raise();
        activateWindow();
    }
}

OutletButtons TForm7::buttons() const {
    OutletButtons states;
    states.details = m_bitBtn1->isEnabled();
    states.connect = m_bitBtn4->isEnabled();
    states.edit = m_bitBtn2->isEnabled();
    states.close = true;
    return states;
}

void TForm7::btnmask(int type) {
    const bool enabled = type == 1 || (type == 2 && m_powerBtnEnabled);
    for (QPushButton *b : {m_bitBtn7, m_bitBtn8, m_bitBtn9})
        b->setEnabled(enabled);
}

void TForm7::BitBtn7Click() { powerCommand(QStringLiteral("PON")); }
void TForm7::BitBtn8Click() { powerCommand(QStringLiteral("POF")); }
void TForm7::BitBtn9Click() { powerCommand(QStringLiteral("POR")); }

void TForm7::powerCommand(const QString &verb) {
    close();
    btnmask(0);
    emit powerCommandRequested(m_iconRow, verb + QString::number(m_outlet));
}

int TForm7::shownRow() const { return decimalOr(m_panel4->text().mid(2, 4), 0); }

void TForm7::BitBtn4Click() {
    hide();
    connectTo(shownRow());
}

void TForm7::connectTo(int row) {
    m_station.reception().setDetailRow(row);
    const ConnectTarget target = ConnectTarget::of(m_station.tables(), row);
    if (target.host.isEmpty())
        return;
    if (const QString refusal = target.refusal(); !refusal.isEmpty()) {
        MessageBox::warning(this, refusal);
        return;
    }
    if (target.isTelnet())
        m_startProgram(TerminalProgram, QStringList{QStringLiteral("-e"), QStringLiteral("telnet")} + target.telnetArguments());
    else
        m_openUrl(QUrl(target.address()));
}

void TForm7::BitBtn1Click() {
    hide();
    const int row = shownRow();
    m_station.reception().setDetailRow(row);
    emit detailRequested(row);
}

void TForm7::BitBtn2Click() {
    hide();
    const int row = shownRow();
    m_station.reception().setDetailRow(row);
    emit editRequested(row);
}

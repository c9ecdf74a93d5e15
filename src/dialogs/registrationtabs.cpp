/*
 * Builds the five tab pages of TForm5 and stores the widgets they create in the dialog's member
 * pointers and arrays, which the dialog's other methods later read and fill. Each build method
 * makes one page parented to the dialog, lays its controls on a grid or box layout and returns the
 * page to the caller. The per-outlet loops of the names tab and the log tab both append to the
 * same m_rowWidgets entry, so CheckFlg can hide one outlet's widgets on both pages together. The
 * connect tab wires ComboBox9Change, MaskEdit1Change and the queryRequested signal, and the names
 * tab wires BitBtn4Click.
 */
#include "dialogs/registrationdialog.h"

#include "dialogs/registrationwidgets.h"
#include "station/deviceconfigcheck.h"
#include "widgetkit/bytelengthvalidator.h"
#include "widgetkit/valuepanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// The five tabs of the registration dialog.

namespace Form5Widgets {

// Gives the label a sunken frame and a 120-pixel minimum width, names it through nameValuePanel
// after the caption beside it, and lets the mouse select its text so a shown value can be
// selected, though not edited.
QLabel *panel(const QString &objectName, const QString &accessibleName, QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setMinimumWidth(120);
    nameValuePanel(label, accessibleName);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace Form5Widgets

namespace {

using Form5Widgets::panel;

// Joins a prefix and a number into an object name, e.g. ("CheckBox", 26) gives "CheckBox26".
QString name(const char *base, int number) { return QString::fromLatin1(base) + QString::number(number); }

// The accessible name is the caption of the label placed beside the edit, as each caller passes
// it.
QLineEdit *lineEdit(const QString &objectName, const QString &accessibleName, QWidget *parent) {
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    edit->setAccessibleName(accessibleName);
    return edit;
}

// Callers number the boxes by tab: 1..Outlets on the names tab, 8 + k on the log tab, 17..25 on
// the notify tab and 26 on the connect tab.
QCheckBox *checkBox(int number, const QString &caption, QWidget *parent) {
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(name("CheckBox", number));
    return box;
}

// The outlet number shown at the start of each per-outlet row, centred in its cell.
QLabel *numberLabel(int outlet, QWidget *parent) {
    auto *label = new QLabel(QString::number(outlet), parent);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// The log-file panels are Panel34 for outlet 1 and Panel36..Panel42 for outlets 2..8.
QString logPanelName(int outlet) { return name("Panel", outlet == 1 ? 34 : 34 + outlet); }

} // namespace

// Grid rows: name and memo on rows 0 and 1, headers on row 2, outlet k on row k + 2 (outlet 1 on
// row 3), and the device-info row on row Outlets + 3.
QWidget *TForm5::buildNamesTab() {
    auto *tab = new QWidget(this);
    tab->setObjectName(QStringLiteral("TabSheet1"));
    auto *grid = new QGridLayout(tab);

    auto *nameLabel = new QLabel(QStringLiteral("機器名称"), tab);
    m_edit9 = lineEdit(QStringLiteral("Edit9"), nameLabel->text(), tab);
    auto *memoLabel = new QLabel(QStringLiteral("メモ"), tab);
    m_memoEdit = lineEdit(QStringLiteral("MemoEdit"), memoLabel->text(), tab);
    // Both edits, like each outlet-name edit below, refuse input whose byte length passes
    // DeviceConfigCheck::TextMaxBytes; each validator is parented to its edit, so it is deleted
    // with it.
    for (QLineEdit *edit : {m_edit9, m_memoEdit})
        edit->setValidator(new ByteLengthValidator(DeviceConfigCheck::TextMaxBytes, edit));
    grid->addWidget(nameLabel, 0, 0);
    grid->addWidget(m_edit9, 0, 1, 1, 2);
    grid->addWidget(memoLabel, 1, 0);
    grid->addWidget(m_memoEdit, 1, 1, 1, 2);

    grid->addWidget(new QLabel(QStringLiteral("アウトレット名称"), tab), 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("アイコン表示"), tab), 2, 2, 1, 2);
    // k runs 1..Outlets for captions and object names, while i = k - 1 indexes the arrays.
    for (int k = 1; k <= Outlets; ++k) {
        const size_t i = size_t(k - 1);
        auto *number = numberLabel(k, tab);
        QLineEdit *edit = lineEdit(name("Edit", k), QStringLiteral("アウトレット名称") + QString::number(k), tab);
        edit->setValidator(new ByteLengthValidator(DeviceConfigCheck::TextMaxBytes, edit));
        QCheckBox *show = checkBox(k, QStringLiteral("表示する"), tab);
        auto *kind = new QComboBox(tab);
        kind->setObjectName(name("ComboBox", k));
        // Editable, so a kind not in the list can be typed; the inner line edit gets the same
        // accessible name so a screen reader announces it either way.
        kind->setEditable(true);
        kind->setAccessibleName(QStringLiteral("アイコン表示") + QString::number(k));
        kind->lineEdit()->setAccessibleName(kind->accessibleName());
        grid->addWidget(number, k + 2, 0);
        grid->addWidget(edit, k + 2, 1);
        grid->addWidget(show, k + 2, 2);
        grid->addWidget(kind, k + 2, 3);
        m_names[i] = edit;
        m_iconBoxes[i] = show;
        m_kindBoxes[i] = kind;
        // The log tab appends its own widgets for outlet k to this same list.
        m_rowWidgets[i] << number << edit << show << kind;
    }

    auto *infoLabel = new QLabel(QStringLiteral("機器情報"), tab);
    // Label1 shows the device information text; word wrap lets a long text take several lines
    // instead of widening the tab.
    m_label1 = panel(QStringLiteral("Label1"), infoLabel->text(), tab);
    m_label1->setWordWrap(true);
    m_bitBtn4 = new QPushButton(QStringLiteral("CLS"), tab);
    m_bitBtn4->setObjectName(QStringLiteral("BitBtn4"));
    connect(m_bitBtn4, &QPushButton::clicked, this, &TForm5::BitBtn4Click);
    grid->addWidget(infoLabel, Outlets + 3, 0);
    grid->addWidget(m_label1, Outlets + 3, 1, 1, 2);
    grid->addWidget(m_bitBtn4, Outlets + 3, 3);
    // Rows of outlets the device lacks are hidden; what they leave goes below the last row.
    grid->setRowStretch(Outlets + 4, 1);
    return tab;
}

// Two groups stacked vertically: the connection method with its IP address and port, and the
// telnet group with password, telnet port, direct power control and the query button.
QWidget *TForm5::buildConnectTab() {
    auto *tab = new QWidget(this);
    tab->setObjectName(QStringLiteral("TabSheet2"));

    auto *method = new QGroupBox(QStringLiteral("接続方法"), tab);
    m_comboBox9 = new QComboBox(method);
    m_comboBox9->setObjectName(QStringLiteral("ComboBox9"));
    m_comboBox9->setEditable(true);
    // Three fixed entries, but the box is editable, so other text can be typed.
    m_comboBox9->addItems({QStringLiteral("http"), QStringLiteral("telnet"), QStringLiteral("なし")});
    m_comboBox9->setAccessibleName(method->title());
    m_comboBox9->lineEdit()->setAccessibleName(method->title());
    // On an editable box currentTextChanged fires for typed text as well as for a pick from the
    // list, so ComboBox9Change runs on every change.
    connect(m_comboBox9, &QComboBox::currentTextChanged, this, &TForm5::ComboBox9Change);
    auto *ipLabel = new QLabel(QStringLiteral("IPアドレス"), method);
    m_edit10 = lineEdit(QStringLiteral("Edit10"), ipLabel->text(), method);
    m_checkBox26 = checkBox(26, QStringLiteral("受信したIPアドレスに対して接続を行う"), method);
    auto *portLabel = new QLabel(QStringLiteral("PORT"), method);
    m_edit11 = lineEdit(QStringLiteral("Edit11"), portLabel->text(), method);
    auto *methodGrid = new QGridLayout(method);
    methodGrid->addWidget(m_comboBox9, 0, 0, 1, 2);
    methodGrid->addWidget(ipLabel, 1, 0);
    methodGrid->addWidget(m_edit10, 1, 1);
    methodGrid->addWidget(m_checkBox26, 2, 0, 1, 2);
    methodGrid->addWidget(portLabel, 3, 0);
    methodGrid->addWidget(m_edit11, 3, 1);

    auto *telnet = new QGroupBox(QStringLiteral("機器からの情報受信 電源制御(TELNET接続)"), tab);
    auto *passwordLabel = new QLabel(QStringLiteral("パスワード"), telnet);
    m_maskEdit1 = lineEdit(QStringLiteral("MaskEdit1"), passwordLabel->text(), telnet);
    // The password is echoed masked.
    m_maskEdit1->setEchoMode(QLineEdit::Password);
    connect(m_maskEdit1, &QLineEdit::textChanged, this, &TForm5::MaskEdit1Change);
    auto *telnetPortLabel = new QLabel(QStringLiteral("PORT"), telnet);
    m_edit12 = lineEdit(QStringLiteral("Edit12"), telnetPortLabel->text(), telnet);
    auto *direct = new QGroupBox(QStringLiteral("ダイレクト電源制御"), telnet);
    m_radioButton1 = new QRadioButton(QStringLiteral("有効"), direct);
    m_radioButton1->setObjectName(QStringLiteral("RadioButton1"));
    m_radioButton2 = new QRadioButton(QStringLiteral("無効"), direct);
    m_radioButton2->setObjectName(QStringLiteral("RadioButton2"));
    auto *directRow = new QHBoxLayout(direct);
    directRow->addWidget(m_radioButton1);
    directRow->addWidget(m_radioButton2);
    m_bitBtn3 = new QPushButton(QStringLiteral("情報取得"), telnet);
    m_bitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    // Connected straight to the signal, so a press is forwarded as queryRequested with no handler
    // in between.
    connect(m_bitBtn3, &QPushButton::clicked, this, &TForm5::queryRequested);
    auto *telnetGrid = new QGridLayout(telnet);
    telnetGrid->addWidget(passwordLabel, 0, 0);
    telnetGrid->addWidget(m_maskEdit1, 0, 1);
    telnetGrid->addWidget(telnetPortLabel, 1, 0);
    telnetGrid->addWidget(m_edit12, 1, 1);
    telnetGrid->addWidget(direct, 2, 0, 1, 2);
    telnetGrid->addWidget(m_bitBtn3, 3, 1);

    auto *layout = new QVBoxLayout(tab);
    layout->addWidget(method);
    layout->addWidget(telnet);
    layout->addStretch(1);

    // Form defaults, kept from one new registration to the next.
    m_maskEdit1->setText(QStringLiteral("tulip"));
    m_edit12->setText(QStringLiteral("23"));
    // The two radio buttons share the direct group box, which makes them exclusive; checking 無効
    // here means one of the pair is always on from the start.
    m_radioButton2->setChecked(true);
    return tab;
}

// Outlet k sits on grid row k below the header row 0; its file panel is named by logPanelName and
// its box CheckBox(8 + k), so outlet 3 gives Panel37 and CheckBox11.
QWidget *TForm5::buildLogTab() {
    auto *tab = new QWidget(this);
    tab->setObjectName(QStringLiteral("TabSheet3"));
    auto *grid = new QGridLayout(tab);
    grid->addWidget(new QLabel(QStringLiteral("ファイル名"), tab), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("記録"), tab), 0, 2);
    for (int k = 1; k <= Outlets; ++k) {
        const size_t i = size_t(k - 1);
        auto *number = numberLabel(k, tab);
        QLabel *file = panel(logPanelName(k), QStringLiteral("ファイル名") + QString::number(k), tab);
        // Wider than the 120 pixels panel sets, to leave room for a file name.
        file->setMinimumWidth(160);
        QCheckBox *log = checkBox(8 + k, QStringLiteral("記録する"), tab);
        grid->addWidget(number, k, 0);
        grid->addWidget(file, k, 1);
        grid->addWidget(log, k, 2);
        m_logPanels[i] = file;
        m_logBoxes[i] = log;
        m_rowWidgets[i] << number << file << log;
    }
    // The stretch row after the last outlet keeps the rows packed at the top when some of them are
    // hidden.
    grid->setRowStretch(Outlets + 1, 1);
    return tab;
}

// The mail boxes CheckBox17..20 and sound boxes CheckBox21..24 take their captions from the same
// four conditions in the same order, so for i < 4 index i of both arrays is the same condition;
// mail index 4 is the attachment option CheckBox25.
QWidget *TForm5::buildNotifyTab() {
    auto *tab = new QWidget(this);
    tab->setObjectName(QStringLiteral("TabSheet4"));
    const QStringList conditions{QStringLiteral("注意時"), QStringLiteral("警報時"), QStringLiteral("回復時"),
                                 QStringLiteral("タイムアウト時")};

    auto *mail = new QGroupBox(QStringLiteral("E-MAIL 送信条件"), tab);
    auto *mailLayout = new QVBoxLayout(mail);
    for (int i = 0; i < 4; ++i) {
        m_mailBoxes[size_t(i)] = checkBox(17 + i, conditions[i], mail);
        mailLayout->addWidget(m_mailBoxes[size_t(i)]);
    }
    m_mailBoxes[4] = checkBox(25, QStringLiteral("IP/MAC アドレス情報添付"), mail);
    mailLayout->addWidget(m_mailBoxes[4]);

    auto *sound = new QGroupBox(QStringLiteral("通知音設定"), tab);
    auto *soundLayout = new QVBoxLayout(sound);
    for (int i = 0; i < 4; ++i) {
        m_soundBoxes[size_t(i)] = checkBox(21 + i, conditions[i], sound);
        soundLayout->addWidget(m_soundBoxes[size_t(i)]);
    }

    auto *layout = new QHBoxLayout(tab);
    // Top alignment keeps the shorter sound group from being stretched to the mail group's height.
    layout->addWidget(mail, 0, Qt::AlignTop);
    layout->addWidget(sound, 0, Qt::AlignTop);
    return tab;
}

// Panel20 shows the outlet count and Panel33 the IP address; the stretch on row 2 and column 2
// keeps both pairs at the top left.
QWidget *TForm5::buildInfoTab() {
    auto *tab = new QWidget(this);
    tab->setObjectName(QStringLiteral("TabSheet5"));
    auto *countLabel = new QLabel(QStringLiteral("アウトレット数"), tab);
    m_panel20 = panel(QStringLiteral("Panel20"), countLabel->text(), tab);
    auto *ipLabel = new QLabel(QStringLiteral("IPアドレス"), tab);
    m_panel33 = panel(QStringLiteral("Panel33"), ipLabel->text(), tab);
    auto *grid = new QGridLayout(tab);
    grid->addWidget(countLabel, 0, 0);
    grid->addWidget(m_panel20, 0, 1);
    grid->addWidget(ipLabel, 1, 0);
    grid->addWidget(m_panel33, 1, 1);
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(2, 1);
    return tab;
}

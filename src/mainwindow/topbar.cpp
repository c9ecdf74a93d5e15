/*
 * Builds the fixed-height bar once in the constructor and keeps pointers to the buttons and labels
 * that the setters and accessors use afterwards. On the left is a fixed-width row of tool buttons
 * whose clicks are re-emitted as the bar's own signals. The rest is a stretching panel with the
 * indicator block at its left and the counter block at its right. Both blocks place their children
 * by absolute geometry, so the pixel positions depend on the fixed block sizes.
 */
#include "mainwindow/topbar.h"

#include "evaluation/evaluator.h"
#include "widgetkit/pictures.h"
#include "widgetkit/valuepanel.h"
#include "widgetkit/windowfonts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include <array>

const QColor TopBar::StoppedColor{64, 192, 255};
const QColor TopBar::RunningColor{0, 255, 0};

namespace {

// Widths of the two text-only buttons; both are also added into the tool bar's fixed width, so
// changing one resizes the row with it.
constexpr int LogSearchButtonWidth = 64;
constexpr int PowerScheduleButtonWidth = 104;

const QColor ClockBackground{128, 224, 0};
const QColor ClockText{0, 96, 0};

// Sets both palette roles and turns on autoFillBackground, without which a QLabel or plain QWidget
// does not paint its Window colour and only the text colour would show.
void paint(QWidget *widget, const QColor &background, const QColor &text) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::WindowText, text);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// A time read-out at absolute geometry in the indicator block; the hint serves as tooltip and is
// also passed to nameValuePanel. Its text stays empty until setClockText or setRefTimeText.
QLabel *clockPanel(QWidget *parent, const QString &name, const QString &hint, QRect geometry) {
    auto *panel = new QLabel(parent);
    panel->setObjectName(name);
    panel->setToolTip(hint);
    nameValuePanel(panel, hint);
    panel->setGeometry(geometry);
    panel->setFont(WindowFonts::fixedPitch());
    panel->setAlignment(Qt::AlignCenter);
    paint(panel, ClockBackground, ClockText);
    return panel;
}

// A fixed 16×16 picture at an absolute point; callers here ignore the returned pointer since the
// picture never changes.
QLabel *picture(QWidget *parent, const QPixmap &pixmap, QPoint at) {
    auto *label = new QLabel(parent);
    label->setPixmap(pixmap);
    label->setGeometry(QRect(at, QSize(16, 16)));
    return label;
}

// One counter column's appearance; panelName becomes the object name of its count label, and bold
// applies to the heading only.
struct CounterColumn {
    const char *panelName;
    QString heading;
    QColor headingColor;
    QColor textColor;
    bool bold;
};

} // namespace

TopBar::TopBar(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Panel2"));
    setFixedHeight(Height);

    auto *panel3 = new QWidget(this);
    panel3->setObjectName(QStringLiteral("Panel3"));
    auto *panel3Layout = new QHBoxLayout(panel3);
    panel3Layout->setContentsMargins(0, 0, 0, 0);
    panel3Layout->setSpacing(0);
    panel3Layout->addWidget(buildIndicatorBlock());
    panel3Layout->addStretch(1);
    panel3Layout->addWidget(buildCounterBlock());

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildToolBar());
    layout->addWidget(panel3, 1);
}

QWidget *TopBar::buildToolBar() {
    // A plain row rather than a QToolBar: its margins would push the third button into an
    // overflow menu within the bar's 113 pixels.
    auto *toolBar = new QWidget(this);
    toolBar->setObjectName(QStringLiteral("ToolBar1"));
    // The 113 pixels of the icon part plus the two text buttons' widths.
    toolBar->setFixedWidth(113 + LogSearchButtonWidth + PowerScheduleButtonWidth);
    // Pictures are taken by position; QList::value yields a null icon for a missing index instead
    // of failing, leaving that button blank.
    const QList<QIcon> pictures = Pictures::toolBarPictures();
    auto *layout = new QHBoxLayout(toolBar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto addSeparator = [&] {
        auto *separator = new QFrame(toolBar);
        separator->setFrameShape(QFrame::VLine);
        separator->setFrameShadow(QFrame::Sunken);
        separator->setFixedSize(8, 28);
        layout->addWidget(separator);
    };
    auto addButton = [&](const QString &name, const QString &hint, int picture) {
        auto *button = new QToolButton(toolBar);
        button->setObjectName(name);
        button->setToolTip(hint);
        button->setAccessibleName(hint);
        button->setIcon(pictures.value(picture));
        button->setIconSize(Pictures::ToolBarPictureSize);
        button->setFixedSize(32, 28);
        button->setAutoRaise(true);
        layout->addWidget(button);
        return button;
    };
    addSeparator();
    m_toolButton1 = addButton(QStringLiteral("ToolButton1"), QStringLiteral("監視開始"), 0);
    m_toolButton2 = addButton(QStringLiteral("ToolButton2"), QStringLiteral("監視停止"), 1);
    m_toolButton7 = addButton(QStringLiteral("ToolButton7"), QStringLiteral("設定"), 2);
    addSeparator();
    // Open whether monitoring runs or not: searching reads the log files only.
    m_logSearchButton = new QToolButton(toolBar);
    m_logSearchButton->setObjectName(QStringLiteral("ToolButtonLogSearch"));
    m_logSearchButton->setText(QStringLiteral("ログ検索"));
    m_logSearchButton->setToolTip(m_logSearchButton->text());
    m_logSearchButton->setAccessibleName(m_logSearchButton->text());
    m_logSearchButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_logSearchButton->setFixedSize(LogSearchButtonWidth, 28);
    m_logSearchButton->setAutoRaise(true);
    layout->addWidget(m_logSearchButton);
    m_powerScheduleButton = new QToolButton(toolBar);
    m_powerScheduleButton->setObjectName(QStringLiteral("ToolButtonPowerSchedule"));
    m_powerScheduleButton->setText(QStringLiteral("電源スケジュール"));
    m_powerScheduleButton->setToolTip(m_powerScheduleButton->text());
    m_powerScheduleButton->setAccessibleName(m_powerScheduleButton->text());
    m_powerScheduleButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_powerScheduleButton->setFixedSize(PowerScheduleButtonWidth, 28);
    m_powerScheduleButton->setAutoRaise(true);
    layout->addWidget(m_powerScheduleButton);
    layout->addStretch(1);
    // Stop starts disabled while start is enabled; nothing in this file changes either state
    // again, so owners reach the buttons through the accessors.
    m_toolButton2->setEnabled(false);

    // Signal-to-signal connections, so owners can react to clicks without touching the buttons.
    connect(m_toolButton1, &QToolButton::clicked, this, &TopBar::startClicked);
    connect(m_toolButton2, &QToolButton::clicked, this, &TopBar::stopClicked);
    connect(m_toolButton7, &QToolButton::clicked, this, &TopBar::settingsClicked);
    connect(m_logSearchButton, &QToolButton::clicked, this, &TopBar::logSearchClicked);
    connect(m_powerScheduleButton, &QToolButton::clicked, this, &TopBar::powerScheduleClicked);
    return toolBar;
}

QWidget *TopBar::buildIndicatorBlock() {
    auto *panel1 = new QWidget(this);
    panel1->setObjectName(QStringLiteral("Panel1"));
    panel1->setFixedSize(290, Height);
    QFont blockFont = WindowFonts::proportional(16);
    blockFont.setBold(true);
    panel1->setFont(blockFont);

    m_panel20 = new QLabel(panel1);
    m_panel20->setObjectName(QStringLiteral("Panel20"));
    m_panel20->setGeometry(3, 3, 119, 34);
    m_panel20->setAlignment(Qt::AlignCenter);
    QFont indicatorFont = WindowFonts::proportional(21);
    indicatorFont.setBold(true);
    m_panel20->setFont(indicatorFont);
    paint(m_panel20, Qt::black, StoppedColor);
    m_panel20->setText(QStringLiteral("停止"));

    // Parented to Panel20, so (2, 1) is Panel20's top-left corner and the mark sits over the
    // indicator text; it stays hidden until setBlinkVisible shows it.
    m_label5 = new QLabel(QStringLiteral("●"), m_panel20);
    m_label5->setObjectName(QStringLiteral("Label5"));
    m_label5->setFont(WindowFonts::proportional(10));
    QPalette markPalette = m_label5->palette();
    // Only WindowText is set and background filling stays off, so the mark draws over Panel20's
    // black fill.
    markPalette.setColor(QPalette::WindowText, RunningColor);
    m_label5->setPalette(markPalette);
    m_label5->setGeometry(2, 1, 12, 12);
    m_label5->hide();

    // Two rows 18 px apart, at y 3 and 21: picture at x 128, panel from x 148 with width 138,
    // ending at 286 within the 290 px block.
    picture(panel1, Pictures::clockPicture(), QPoint(128, 3));
    m_timePanel = clockPanel(panel1, QStringLiteral("TimePanel"), QStringLiteral("現在時刻"), QRect(148, 3, 138, 16));
    picture(panel1, Pictures::circlingArrowsPicture(), QPoint(128, 21));
    m_refTimePanel =
        clockPanel(panel1, QStringLiteral("RefTimePanel"), QStringLiteral("更新時刻"), QRect(148, 21, 138, 16));
    return panel1;
}

QWidget *TopBar::buildCounterBlock() {
    auto *panel7 = new QWidget(this);
    panel7->setObjectName(QStringLiteral("Panel7"));
    // 234 px fits six 32 px columns at a 38 px pitch from x 4: the last ends at 4 + 5 × 38 + 32 =
    // 226.
    panel7->setFixedSize(234, Height);

    // The order of this table fixes which member and which IconCounts field each column gets,
    // through the indices used after the loop.
    const std::array<CounterColumn, 6> columns{{
        {"Panel12", QStringLiteral("OK"), QColor(144, 255, 176), QColor(64, 128, 80), true},
        {"Panel13", QStringLiteral("！"), QColor(255, 255, 176), QColor(128, 128, 64), true},
        {"Panel14", QStringLiteral("NG"), QColor(255, 176, 176), QColor(128, 80, 80), true},
        {"Panel15", QStringLiteral("？"), QColor(144, 176, 255), QColor(4, 5, 160), true},
        {"Panel17", QStringLiteral("ON"), QColor(128, 192, 128), QColor(Qt::white), false},
        {"Panel19", QStringLiteral("OFF"), QColor(176, 176, 176), QColor(Qt::white), false},
    }};
    std::array<QLabel *, 6> counts{};
    for (size_t i = 0; i < columns.size(); ++i) {
        // For example, column 2 starts at 4 + 2 × 38 = 80, leaving 6 px between 32 px columns.
        const int x = 4 + int(i) * 38;
        auto *heading = new QLabel(columns[i].heading, panel7);
        heading->setGeometry(x, 3, 32, 12);
        heading->setAlignment(Qt::AlignCenter);
        QFont headingFont = WindowFonts::proportional(10);
        headingFont.setBold(columns[i].bold);
        heading->setFont(headingFont);
        paint(heading, columns[i].headingColor, columns[i].textColor);

        auto *count = new QLabel(panel7);
        count->setObjectName(QString::fromLatin1(columns[i].panelName));
        nameValuePanel(count, columns[i].heading);
        count->setGeometry(x, 16, 32, 20);
        count->setAlignment(Qt::AlignCenter);
        count->setFrameShape(QFrame::Panel);
        count->setFrameShadow(QFrame::Sunken);
        paint(count, Qt::white, Qt::black);
        counts[i] = count;
    }
    // Indices follow the table above: 0 is OK, 1 is ！, 2 is NG, 3 is ？, 4 is ON, 5 is OFF.
    m_panel12 = counts[0];
    m_panel13 = counts[1];
    m_panel14 = counts[2];
    m_panel15 = counts[3];
    m_panel17 = counts[4];
    m_panel19 = counts[5];
    return panel7;
}

void TopBar::setIndicator(const QString &text, bool running) {
    m_panel20->setText(text);
    paint(m_panel20, Qt::black, running ? RunningColor : StoppedColor);
}

// The bar keeps no timer; blinking comes from the caller toggling this.
void TopBar::setBlinkVisible(bool visible) { m_label5->setVisible(visible); }

void TopBar::setClockText(const QString &text) { m_timePanel->setText(text); }

void TopBar::setRefTimeText(const QString &text) { m_refTimePanel->setText(text); }

// Field to column: ok, caution, ng, unknown, on and off go under OK, ！, NG, ？, ON and OFF.
void TopBar::setCounts(const IconCounts &counts) {
    m_panel12->setText(QString::number(counts.ok));
    m_panel13->setText(QString::number(counts.caution));
    m_panel14->setText(QString::number(counts.ng));
    m_panel15->setText(QString::number(counts.unknown));
    m_panel17->setText(QString::number(counts.on));
    m_panel19->setText(QString::number(counts.off));
}

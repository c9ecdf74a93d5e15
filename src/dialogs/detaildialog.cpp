/*
 * Builds the device detail dialog from a header, four tab pages and a button row, then fills it
 * from the presenter's DetailContent. The constructor creates the presenter first and builds every
 * page. It runs applyContent once and only then connects the presenter's viewChanged to it, so
 * each later change rewrites all panels and both grid models in one pass. Show and hide events
 * report the dialog's open state to the presenter. A paint filter on OlGrid's viewport reloads
 * that grid's model just before it paints, when the presenter asks for that.
 */
#include "dialogs/detaildialog.h"

#include "dialogs/olgriddelegate.h"
#include "dialogs/olgridmodel.h"
#include "widgetkit/pictures.h"
#include "widgetkit/valuepanel.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A sunken box showing a value, named on the accessibility bus after the caption it stands under or beside.
QLabel *valuePanel(const QString &objectName, const QString &caption, int minimumWidth = 0) {
    auto *panel = new QLabel;
    panel->setObjectName(objectName);
    nameValuePanel(panel, caption);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Auto-filling with the Base role gives the panel a field-like background. applyContent later
    // switches only the alarm panel to the Window role so that it can be coloured.
    panel->setAutoFillBackground(true);
    panel->setBackgroundRole(QPalette::Base);
    panel->setMinimumWidth(minimumWidth);
    // The value can be selected and copied with the mouse but not edited.
    panel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return panel;
}

// A plain caption whose accessible name is its own text.
QLabel *caption(const QString &text) {
    auto *label = new QLabel(text);
    label->setAccessibleName(text);
    return label;
}

// The caption under both grids.
QLabel *outletNumberCaption() {
    return caption(QStringLiteral("▲ アウトレット番号"));
}

} // namespace

// The presenter is created in the initialiser list, before any widget, because the header
// accessors and applyContent read content through it. Its parent is the dialog, so the dialog owns
// it.
TForm6::TForm6(Station &station, QWidget *parent)
    : QDialog(parent), m_presenter(new DetailDialogPresenter(station, this)) {
    setObjectName(QStringLiteral("Form6"));
    setWindowTitle(QStringLiteral("詳細情報"));
    setAccessibleName(windowTitle());
    // The dialog is modeless, so the main window stays usable while it is open.
    setModal(false);

    auto *layout = new QVBoxLayout(this);
    auto *header = new QGridLayout;
    m_namePanel = valuePanel(QStringLiteral("NamePanel"), QStringLiteral("機器名称"), 300);
    m_memoPanel = valuePanel(QStringLiteral("MemoPanel"), QStringLiteral("メモ"), 300);
    m_datePanel = valuePanel(QStringLiteral("DatePanel"), QStringLiteral("更新時間"), 300);
    // The three header rows take their captions back from each panel's accessible name, so a
    // caption and its panel share one text.
    const std::array<QLabel *, 3> headerPanels{m_namePanel, m_memoPanel, m_datePanel};
    for (int i = 0; i < 3; ++i) {
        header->addWidget(caption(headerPanels[i]->accessibleName()), i, 0);
        header->addWidget(headerPanels[i], i, 1);
    }
    header->setColumnStretch(1, 1);
    layout->addLayout(header);

    // Both models must exist before the grid pages are built, because buildGridPage attaches them
    // to the views it creates.
    m_olGridModel = new OlGridModel(OlGridModel::Grid::OlGrid, this);
    m_olGrid2Model = new OlGridModel(OlGridModel::Grid::OlGrid2, this);
    m_tabs = new QTabWidget;
    m_tabs->setObjectName(QStringLiteral("PageControl1"));
    m_tabs->setAccessibleName(QStringLiteral("詳細情報"));
    m_tabs->addTab(buildBasicPage(), QStringLiteral("基本情報"));
    // buildGridPage stores the new view through its reference argument, which is how m_olGrid and
    // m_olGrid2 get set.
    m_tabs->addTab(buildGridPage(m_olGrid, m_olGridModel, QStringLiteral("OlGrid"), false), QStringLiteral("死活状態"));
    m_tabs->addTab(buildGridPage(m_olGrid2, m_olGrid2Model, QStringLiteral("OlGrid2"), true),
                   QStringLiteral("応答状態"));
    m_tabs->addTab(buildTemperaturePage(), QStringLiteral("温度情報"));
    layout->addWidget(m_tabs);

    auto *close = new QPushButton(QStringLiteral("閉じる"));
    close->setObjectName(QStringLiteral("CloseButton"));
    close->setAccessibleName(close->text());
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    // "履歴...": the outlet chosen in a grid, the first one otherwise.
    auto *history = new QPushButton(QStringLiteral("履歴..."));
    history->setObjectName(QStringLiteral("HistoryButton"));
    history->setAccessibleName(history->text());
    connect(history, &QPushButton::clicked, this, [this] {
        const int row = m_presenter->row();
        // A row of 0 or less means no device is being followed, so nothing is requested.
        if (row <= 0)
            return;
        // Only the 応答状態 tab uses OlGrid2's current cell; every other tab, including 基本情報 and 温度情報,
        // falls back to OlGrid.
        const QTableView *grid = m_tabs->currentIndex() == TabAnswers ? m_olGrid2 : m_olGrid;
        const int gridRow = grid->currentIndex().isValid() ? grid->currentIndex().row() : 0;
        // Grid row 0 is the header row, so the outlet is clamped to at least 1. For example, no
        // current cell gives 0 and then outlet 1, while a current cell in row 3 gives outlet 3.
        emit historyRequested(row, std::max(gridRow, 1));
    });
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(history);
    buttons->addStretch();
    buttons->addWidget(close);
    layout->addLayout(buttons);

    // The hidden strip every on/off picture is cut from.
    m_image5 = new QLabel(this);
    m_image5->setObjectName(QStringLiteral("Image5"));
    m_image5->setPixmap(Pictures::onOffStrip());
    m_image5->hide();

    // The content is applied before viewChanged is connected, so the first layout and adjustSize
    // already account for the real texts and hidden rows.
    m_tabs->setCurrentIndex(TabBasic);
    applyContent();
    adjustSize();

    // Paint events reach a table's viewport rather than the view itself, so the filter is
    // installed there. It is installed after applyContent, so the first fill does not go through
    // it.
    m_olGrid->viewport()->installEventFilter(this);
    connect(m_presenter, &DetailDialogPresenter::viewChanged, this, &TForm6::applyContent);
    // A close requested by the presenter rejects the dialog, which hides it and so reaches
    // hideEvent.
    connect(m_presenter, &DetailDialogPresenter::closeRequested, this, &QDialog::reject);
}

QWidget *TForm6::buildBasicPage() {
    auto *page = new QWidget;
    auto *layout = new QGridLayout(page);
    m_ipaddrPanel = valuePanel(QStringLiteral("IpaddrPanel"), QStringLiteral("IPアドレス"), 160);
    // The MAC caption is kept as a member because applyContent may replace its text, and the MAC
    // panel's accessible name follows it.
    m_label7 = caption(QStringLiteral("MACアドレス"));
    m_label7->setObjectName(QStringLiteral("Label7"));
    m_macAddrPanel = valuePanel(QStringLiteral("MacAddrPanel"), m_label7->text(), 160);
    layout->addWidget(caption(QStringLiteral("IPアドレス")), 0, 0, 1, 2);
    layout->addWidget(m_ipaddrPanel, 0, 2);
    layout->addWidget(m_label7, 1, 0, 1, 2);
    layout->addWidget(m_macAddrPanel, 1, 2);
    layout->addWidget(caption(QStringLiteral("アウトレット名称")), 2, 1);
    layout->addWidget(caption(QStringLiteral("状態")), 2, 2);
    // Outlet o goes in grid row 2 + o, so outlet 1 sits in row 3, below the two address rows and
    // the column captions in row 2.
    for (int o = 1; o <= DetailContent::Outlets; ++o) {
        auto *number = caption(QString::number(o));
        auto *name =
            valuePanel(QStringLiteral("OlNamePanel%1").arg(o), QStringLiteral("アウトレット名称%1").arg(o), 200);
        auto *image = new QLabel;
        image->setObjectName(QStringLiteral("OlImage%1").arg(o));
        image->setAccessibleName(QStringLiteral("状態%1").arg(o));
        image->setFixedSize(80, 25);
        layout->addWidget(number, 2 + o, 0);
        layout->addWidget(name, 2 + o, 1);
        layout->addWidget(image, 2 + o, 2);
        // The note is not part of m_outletRows: applyContent shows it only when its row is visible
        // and the note text is not empty.
        auto *note = new QLabel;
        note->setObjectName(QStringLiteral("OlNotePanel%1").arg(o));
        nameValuePanel(note, QStringLiteral("確認・メンテナンス%1").arg(o));
        layout->addWidget(note, 2 + o, 3);
        m_olNotePanels[o - 1] = note;
        m_olNamePanels[o - 1] = name;
        m_olImages[o - 1] = image;
        // Number, name and picture are shown and hidden together by applyContent, according to
        // visibleOutlets.
        m_outletRows[o - 1] = {number, name, image};
    }
    m_label26 = new QLabel;
    m_label26->setObjectName(QStringLiteral("Label26"));
    nameValuePanel(m_label26, QStringLiteral("機器情報"));
    m_label26->setWordWrap(true);
    // The device information spans the first three columns in row 11. Row 12 takes the spare
    // height, and column 3, where the notes sit, takes the spare width.
    layout->addWidget(m_label26, 11, 0, 1, 3);
    layout->setRowStretch(12, 1);
    layout->setColumnStretch(3, 1);
    return page;
}

QWidget *TForm6::buildGridPage(QTableView *&view, OlGridModel *model, const QString &name, bool addressCaptions) {
    // The grid kind comes from the object name. Any name other than "OlGrid" is treated as
    // OlGrid2, and the column widths are read for that kind.
    const OlGridModel::Grid grid =
        name == QLatin1String("OlGrid") ? OlGridModel::Grid::OlGrid : OlGridModel::Grid::OlGrid2;
    const QList<int> widths = OlGridModel::columnWidths(grid);

    view = new QTableView;
    view->setObjectName(name);
    view->setAccessibleName(name == QLatin1String("OlGrid") ? QStringLiteral("死活状態") : QStringLiteral("応答状態"));
    view->setModel(model);
    view->setItemDelegate(new OlGridDelegate(view));
    // The grid is display-only, with no headers, selection, focus, editing or scroll bars. Row 0
    // serves as its header row and gets its own height below.
    view->horizontalHeader()->hide();
    view->verticalHeader()->hide();
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setFocusPolicy(Qt::NoFocus);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    int width = 0;
    for (int c = 0; c < widths.size(); ++c) {
        view->setColumnWidth(c, widths[c]);
        width += widths[c];
    }
    view->setRowHeight(0, OlGridModel::HeaderRowHeight);
    for (int r = 1; r < DetailContent::GridRows; ++r)
        view->setRowHeight(r, OlGridModel::RowHeight);
    const int frame = 2 * view->frameWidth();
    // The view is sized exactly to its content: the sum of the column widths plus the frame on
    // both sides, and the header row plus eight body rows plus the frame. For example, widths
    // summing to 500 with a frame width of 1 give a width of 502.
    view->setFixedSize(width + frame, OlGridModel::HeaderRowHeight + 8 * OlGridModel::RowHeight + frame);

    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    if (addressCaptions) {
        auto *captions = new QHBoxLayout;
        captions->setSpacing(0);
        // The captions start after column 0 and the left frame, so that each caption lines up
        // above the columns it names.
        captions->addSpacing(widths[0] + view->frameWidth());
        for (int a = 1; a <= DetailContent::Addresses; ++a) {
            auto *label = caption(QStringLiteral("IPアドレス%1").arg(a));
            label->setAlignment(Qt::AlignCenter);
            // Each address caption spans two adjacent columns: address 1 spans columns 1 and 2,
            // and address 2 spans columns 3 and 4.
            label->setFixedWidth(widths[2 * a - 1] + widths[2 * a]);
            captions->addWidget(label);
        }
        captions->addStretch();
        layout->addLayout(captions);
    }
    layout->addWidget(view);
    layout->addWidget(outletNumberCaption());
    layout->addStretch();
    return page;
}

QWidget *TForm6::buildTemperaturePage() {
    auto *page = new QWidget;
    auto *layout = new QHBoxLayout(page);

    auto *settings = new QGroupBox(QStringLiteral("設定状態"));
    settings->setAccessibleName(settings->title());
    auto *settingsLayout = new QGridLayout(settings);
    settingsLayout->addWidget(caption(QStringLiteral("設定内容")), 0, 1);
    for (int i = 0; i < DetailContent::Outlets; ++i) {
        settingsLayout->addWidget(caption(QString::number(i + 1)), i + 1, 0);
        // The setting panels are named Panel16 onward: outlet 1 gets Panel16 and outlet 2 gets
        // Panel17.
        m_settingPanels[i] =
            valuePanel(QStringLiteral("Panel%1").arg(16 + i), QStringLiteral("設定内容%1").arg(i + 1), 330);
        settingsLayout->addWidget(m_settingPanels[i], i + 1, 1);
    }
    settingsLayout->setRowStretch(DetailContent::Outlets + 1, 1);
    layout->addWidget(settings);

    auto *right = new QVBoxLayout;
    auto *limits = new QGroupBox(QStringLiteral("指定温度設定 "));
    // The group title carries a trailing space, which is trimmed for the accessible name.
    limits->setAccessibleName(limits->title().trimmed());
    auto *limitsLayout = new QGridLayout(limits);
    const std::array<std::pair<QLabel **, QString>, 6> limitPanels{{
        {&m_upperAlarm, QStringLiteral("上限警報")},
        {&m_upperCaution, QStringLiteral("上限注意")},
        {&m_upperHys, QStringLiteral("上限Hys")},
        {&m_lowerAlarm, QStringLiteral("下限警報")},
        {&m_lowerCaution, QStringLiteral("下限注意")},
        {&m_lowerHys, QStringLiteral("下限Hys")},
    }};
    // Each entry's pointer to a member field is assigned through the loop, so the six limit panels
    // become Panel10 to Panel15 in table order, each with the caption from its entry.
    for (int i = 0; i < int(limitPanels.size()); ++i) {
        *limitPanels[i].first = valuePanel(QStringLiteral("Panel%1").arg(10 + i), limitPanels[i].second, 60);
        limitsLayout->addWidget(caption(limitPanels[i].second), i, 0);
        limitsLayout->addWidget(*limitPanels[i].first, i, 1);
    }
    right->addWidget(limits);

    auto *state = new QGroupBox(QStringLiteral("温度状態"));
    state->setAccessibleName(state->title());
    auto *stateLayout = new QHBoxLayout(state);
    m_alamPanel = valuePanel(QStringLiteral("AlamPanel"), QStringLiteral("温度状態"), 110);
    m_alamPanel->setAlignment(Qt::AlignCenter);
    // The alarm panel is enlarged and bolded to stand out. applyContent also colours its
    // background.
    m_alamPanel->setMinimumHeight(40);
    QFont large = m_alamPanel->font();
    large.setPointSize(14);
    large.setBold(true);
    m_alamPanel->setFont(large);
    // The current temperature is a bold label rather than a sunken panel, and it is followed by a
    // ℃ caption.
    m_tempLabel = new QLabel;
    m_tempLabel->setObjectName(QStringLiteral("TempLabel"));
    nameValuePanel(m_tempLabel, QStringLiteral("現在温度"));
    QFont bold = m_tempLabel->font();
    bold.setPointSize(12);
    bold.setBold(true);
    m_tempLabel->setFont(bold);
    stateLayout->addWidget(m_alamPanel);
    stateLayout->addWidget(m_tempLabel);
    stateLayout->addWidget(caption(QStringLiteral("℃")));
    stateLayout->addStretch();
    right->addWidget(state);
    right->addStretch();
    layout->addLayout(right);
    return page;
}

void TForm6::showDevice(int row) {
    // The dialog resets to the first tab before following the new row, so it never opens on a tab
    // left from the previous device.
    m_tabs->setCurrentIndex(TabBasic);
    m_presenter->showRow(row);
    // The tab visibility is read after showRow, so it reflects the newly followed device rather
    // than the previous one.
    m_tabs->setTabVisible(TabTemperature, content().temperatureTab);
    show();
    raise();
    activateWindow();
}

void TForm6::showEvent(QShowEvent *event) {
    // The presenter is told the dialog is open before the base class shows it.
    m_presenter->setOpen(true);
    QDialog::showEvent(event);
}

void TForm6::hideEvent(QHideEvent *event) {
    // A minimised dialog is hidden by the window system only and still counts as open.
    if (!event->spontaneous())
        m_presenter->setOpen(false);
    QDialog::hideEvent(event);
}

bool TForm6::eventFilter(QObject *watched, QEvent *event) {
    // Only OlGrid's viewport triggers the reload, and only while the presenter asks for painted
    // columns to be followed. The event is always passed on, so the paint still happens.
    if (watched == m_olGrid->viewport() && event->type() == QEvent::Paint && m_presenter->followPaintedColumns())
        m_olGridModel->setContent(content());
    return QDialog::eventFilter(watched, event);
}

void TForm6::applyContent() {
    const DetailContent &c = content();
    m_namePanel->setText(c.namePanel);
    m_memoPanel->setText(c.memoPanel);
    m_datePanel->setText(c.datePanel);
    m_ipaddrPanel->setText(c.ipaddrPanel);
    // An empty label7 restores the default MAC caption instead of leaving it blank.
    m_label7->setText(c.label7.isEmpty() ? QStringLiteral("MACアドレス") : c.label7);
    // The MAC panel's accessible name is kept equal to whatever caption now stands beside it.
    m_macAddrPanel->setAccessibleName(m_label7->text());
    m_macAddrPanel->setText(c.macAddrPanel);
    m_label26->setText(c.label26);
    // The strip is read once and cut for each outlet below.
    const QPixmap strip = m_image5->pixmap();
    for (int i = 0; i < DetailContent::Outlets; ++i) {
        for (QWidget *widget : m_outletRows[i])
            widget->setVisible(i < c.visibleOutlets);
        m_olNamePanels[i]->setText(c.outletNames[i]);
        // The note texts come from the presenter rather than from the content.
        m_olNotePanels[i]->setText(m_presenter->outletNotes()[size_t(i)]);
        m_olNotePanels[i]->setVisible(i < c.visibleOutlets && !m_olNotePanels[i]->text().isEmpty());
        const int v = c.outletPictures[i];
        if (v < 0)
            m_olImages[i]->clear();
        else
            m_olImages[i]->setPixmap(strip.copy(0, 25 * (1 - v), 80, 25));
        // What the picture shows, for the screen reader.
        m_olImages[i]->setAccessibleDescription(v < 0 ? QString() : Pictures::onOffText(v == 1));
        m_settingPanels[i]->setText(c.settingTexts[i]);
    }
    // Both grid models get the same content, so the two grids never show different snapshots.
    m_olGridModel->setContent(c);
    m_olGrid2Model->setContent(c);

    m_upperAlarm->setText(c.upperAlarm);
    m_upperCaution->setText(c.upperCaution);
    m_upperHys->setText(c.upperHys);
    m_lowerAlarm->setText(c.lowerAlarm);
    m_lowerCaution->setText(c.lowerCaution);
    m_lowerHys->setText(c.lowerHys);
    m_tempLabel->setText(c.tempLabel);
    m_alamPanel->setText(c.alamPanelText);
    QPalette palette = m_alamPanel->palette();
    // An invalid colour falls back to the Base colour. Switching the role to Window makes the
    // panel paint with the colour just set.
    palette.setColor(QPalette::Window, c.alamPanelColour.isValid() ? c.alamPanelColour : palette.color(QPalette::Base));
    m_alamPanel->setBackgroundRole(QPalette::Window);
    m_alamPanel->setPalette(palette);
}

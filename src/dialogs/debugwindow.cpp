/*
 * Lays out the debug window around a DebugWindowPresenter: three read-only table views bound to
 * the presenter's models, count labels, and four text panes. Memo1 and Memo2 mirror the
 * presenter's transcription and record, Memo3 shows a dump and Memo4 is an editable datagram
 * script. While the window is shown, a timer calls refresh, which asks the presenter to refresh
 * and rewrites a memo only when its lines changed; the timer stops when the window is hidden. The
 * labels follow the presenter's countsChanged signal, and the buttons only emit dumpRequested or
 * injectRequested with the current inputs.
 */
#include "dialogs/debugwindow.h"

#include "presenters/celltablemodel.h"
#include "presenters/debugwindowpresenter.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Whole-row single selection keeps currentIndex on one device row, which selectedDeviceRow relies
// on. Cells cannot be edited, and section sizes are in pixels.
QTableView *gridView(const QString &name, CellTableModel &model, QWidget *parent) {
    auto *view = new QTableView(parent);
    view->setObjectName(name);
    view->setModel(&model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->horizontalHeader()->setDefaultSectionSize(64);
    view->verticalHeader()->setDefaultSectionSize(18);
    return view;
}

// Wrapping is off so each datagram stays on one visual line, and a fixed font keeps the hex
// columns aligned.
QPlainTextEdit *memo(const QString &name, bool readOnly, QWidget *parent) {
    auto *edit = new QPlainTextEdit(parent);
    edit->setObjectName(name);
    edit->setReadOnly(readOnly);
    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont fixed(QStringLiteral("IPAGothic"));
    fixed.setPixelSize(12);
    edit->setFont(fixed);
    return edit;
}

// Stacks a caption label above the content with no margins.
QWidget *titled(const QString &title, QWidget *content, QWidget *parent) {
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(new QLabel(title, box));
    layout->addWidget(content);
    return box;
}

} // namespace

// The Qt::Window flag makes this a top-level window even when it has a parent.
TForm4::TForm4(DebugWindowPresenter &presenter, QWidget *parent) : QWidget(parent, Qt::Window), m_presenter(presenter) {
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("通信debug"));
    QFont font(QStringLiteral("IPAPGothic"));
    font.setPixelSize(12);
    setFont(font);
    resize(960, 640);

    m_stringGrid1 = gridView(QStringLiteral("StringGrid1"), m_presenter.deviceModel(), this);
    m_stringGrid2 = gridView(QStringLiteral("StringGrid2"), m_presenter.receiveModel(), this);
    m_stringGridBuff = gridView(QStringLiteral("StringGridBuff"), m_presenter.bufferModel(), this);
    auto *tabs = new QTabWidget(this);
    tabs->addTab(m_stringGrid1, QStringLiteral("StringGrid1"));
    tabs->addTab(m_stringGrid2, QStringLiteral("StringGrid2"));
    tabs->addTab(m_stringGridBuff, QStringLiteral("StringGridBuff"));

    m_label1 = new QLabel(this);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label2 = new QLabel(this);
    m_label2->setObjectName(QStringLiteral("Label2"));
    m_cutLabel = new QLabel(this);
    m_cutLabel->setObjectName(QStringLiteral("CutDatagrams"));

    m_memo1 = memo(QStringLiteral("Memo1"), true, this);
    m_memo2 = memo(QStringLiteral("Memo2"), true, this);
    m_memo3 = memo(QStringLiteral("Memo3"), true, this);
    m_memo4 = memo(QStringLiteral("Memo4"), false, this);
    // Memo4 starts with the sample transcription, one list element per line.
    m_memo4->setPlainText(sampleTranscription().join(QLatin1Char('\n')));

    // The default Edit1 text is the same as the sixth line of the sample transcription.
    m_edit1 = new QLineEdit(QStringLiteral("0001000C000602A7C4000000"), this);
    m_edit1->setObjectName(QStringLiteral("Edit1"));
    m_edit2 = new QLineEdit(QStringLiteral("127.0.0.1"), this);
    m_edit2->setObjectName(QStringLiteral("Edit2"));

    m_bitBtn1 = new QPushButton(QStringLiteral("吐き出し"), this);
    m_bitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    m_bitBtn2 = new QPushButton(QStringLiteral("追加"), this);
    m_bitBtn2->setObjectName(QStringLiteral("BitBtn2"));

    auto *left = new QWidget(this);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    auto *counts = new QHBoxLayout;
    counts->addWidget(m_label1);
    counts->addSpacing(16);
    counts->addWidget(m_label2);
    counts->addSpacing(16);
    counts->addWidget(m_cutLabel);
    counts->addStretch();
    counts->addWidget(m_bitBtn1);
    leftLayout->addLayout(counts);
    leftLayout->addWidget(tabs, 1);
    leftLayout->addWidget(titled(QStringLiteral("Memo3"), m_memo3, left));

    auto *right = new QWidget(this);
    auto *rightLayout = new QGridLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(titled(QStringLiteral("Memo1"), m_memo1, right), 0, 0, 1, 2);
    rightLayout->addWidget(titled(QStringLiteral("Memo2"), m_memo2, right), 1, 0, 1, 2);
    rightLayout->addWidget(titled(QStringLiteral("Memo4"), m_memo4, right), 2, 0, 1, 2);
    rightLayout->addWidget(new QLabel(QStringLiteral("Edit1"), right), 3, 0);
    rightLayout->addWidget(m_edit1, 3, 1);
    rightLayout->addWidget(new QLabel(QStringLiteral("Edit2"), right), 4, 0);
    rightLayout->addWidget(m_edit2, 4, 1);
    rightLayout->addWidget(m_bitBtn2, 5, 1, Qt::AlignRight);

    auto *splitter = new QSplitter(this);
    splitter->addWidget(left);
    splitter->addWidget(right);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(splitter);

    connect(m_bitBtn1, &QPushButton::clicked, this, &TForm4::requestDump);
    // The button and a double-click in StringGrid1 both go through requestDump, which checks the
    // row before anything is emitted.
    connect(m_stringGrid1, &QTableView::doubleClicked, this, &TForm4::requestDump);
    connect(m_bitBtn2, &QPushButton::clicked, this,
            [this] { emit injectRequested(edit1Text(), edit2Text(), memo4Lines()); });
    connect(&m_presenter, &DebugWindowPresenter::countsChanged, this, &TForm4::updateLabels);

    // The tables announce nothing, so the window looks again while it is on screen.
    m_refreshTimer.setInterval(RefreshIntervalMs);
    // The timer is only configured here; showEvent starts it.
    connect(&m_refreshTimer, &QTimer::timeout, this, &TForm4::refresh);

    // Fills the labels and panes once so they are not blank before the first show.
    updateLabels();
    refresh();
}

void TForm4::setMemo3(const QStringList &lines) {
    m_memo3->setPlainText(lines.join(QLatin1Char('\n')));
}

QStringList TForm4::memo3Lines() const {
    const QString text = m_memo3->toPlainText();
    // An empty memo gives no lines rather than one empty line. memo4Lines, by contrast, always
    // returns at least one element.
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

void TForm4::setEdit1(const QString &text) {
    m_edit1->setText(text);
}

QString TForm4::edit1Text() const {
    return m_edit1->text();
}

QString TForm4::edit2Text() const {
    return m_edit2->text();
}

QStringList TForm4::memo4Lines() const {
    return m_memo4->toPlainText().split(QLatin1Char('\n'));
}

int TForm4::selectedDeviceRow() const {
    const QModelIndex current = m_stringGrid1->currentIndex();
    if (!current.isValid())
        return 0;
    // Converts the view row to a table row with CellTableModel::tableRow.
    return CellTableModel::tableRow(current.row());
}

// Returns a fixed list: a date, a time, an address and a number, followed by hexadecimal datagrams
// built from fixed pieces.
QStringList TForm4::sampleTranscription() {
    const auto zeros = [](int count) { return QString(count, QLatin1Char('0')); };

    QString outlets = QStringLiteral("011000360008");
    for (int g = 0; g < 8; ++g)
        outlets += (g % 2 == 0 ? QStringLiteral("0001") : QStringLiteral("0000")) + QStringLiteral("00000000");

    // Eight outlets with four watched addresses each, 4-byte address entries.
    QString ping = QStringLiteral("0801011800080004");
    // Each of the eight rows is 36 fixed characters plus 32 zeros, 68 characters in all.
    for (int r = 0; r < 8; ++r)
        ping += QStringLiteral("000100000005000300010001000000000000") + zeros(32);

    // Lower limits -5 / 0 / hysteresis 2, upper limits 40 / 30 / 2, temperature 24.5.
    const QString temperature = QStringLiteral("08020026000801000000") + zeros(16) +
                                QStringLiteral("FE0C000000C800000FA00BB800C80000") + QStringLiteral("00000992");

    return {QStringLiteral("2024/01/01"),
            QStringLiteral("12:00:00"),
            QStringLiteral("127.0.0.1"),
            QStringLiteral("2100"),
            QStringLiteral("0100011700000000"),
            QStringLiteral("0001000C000602A7C4000000"),
            outlets,
            ping,
            temperature,
            QStringLiteral("081100360008") + zeros(96),
            QStringLiteral("0812000A") + zeros(12)};
}

void TForm4::refresh() {
    m_presenter.refresh();
    // The cut-datagram label is rewritten on every tick.
    m_cutLabel->setText(m_presenter.cutDatagramsText());
    // Each pane is compared with the copy last shown, so an unchanged pane is not reset and keeps
    // its scroll position and cursor.
    if (m_presenter.transcription() != m_shownMemo1) {
        m_shownMemo1 = m_presenter.transcription();
        m_memo1->setPlainText(m_shownMemo1.join(QLatin1Char('\n')));
    }
    if (m_presenter.record() != m_shownMemo2) {
        m_shownMemo2 = m_presenter.record();
        m_memo2->setPlainText(m_shownMemo2.join(QLatin1Char('\n')));
    }
}

void TForm4::showEvent(QShowEvent *event) {
    // Refreshing before the timer starts shows current data at once instead of after the first
    // interval.
    refresh();
    m_refreshTimer.start();
    QWidget::showEvent(event);
}

void TForm4::hideEvent(QHideEvent *event) {
    // Stopping the timer while hidden stops the presenter from being polled.
    m_refreshTimer.stop();
    QWidget::hideEvent(event);
}

void TForm4::updateLabels() {
    m_label1->setText(m_presenter.label1Text());
    m_label2->setText(m_presenter.label2Text());
}

void TForm4::requestDump() {
    const int row = selectedDeviceRow();
    // The selected row, 0 when nothing is selected, must pass DebugWindowPresenter::isDeviceRow
    // before dumpRequested is emitted.
    if (DebugWindowPresenter::isDeviceRow(row))
        emit dumpRequested(row);
}

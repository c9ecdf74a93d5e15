/*
 * Builds the ログ検索 window, passes its field values to SystemLogSearchPresenter and shows the
 * presenter's state. 検索, or Enter in any of the four text fields, calls startSearch, which hands
 * the dates and texts to the presenter and resets the progress bar. The presenter's
 * runningChanged, progressChanged and statusChanged signals then drive the cancel button, the bar
 * and the status line. The results table shows the presenter's model directly, activating a line
 * goes to the presenter, and its historyRequested is re-emitted by the window. The presenter is
 * held by reference, so it must outlive the window.
 */
#include "dialogs/systemlogsearchwindow.h"

#include "presenters/systemlogsearchpresenter.h"
#include "widgetkit/valuepanel.h"
#include "widgetkit/windowplacement.h"

#include <QAccessibleWidget>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The same caption serves as both object name and accessible name.
template <typename W> W *named(W *widget, const QString &name) {
    widget->setObjectName(name);
    widget->setAccessibleName(name);
    return widget;
}

// A plain widget made a window is announced as a filler; this window is announced as the window it is.
QAccessibleInterface *searchWindowAccessible(const QString &className, QObject *object) {
    // As an installed factory it is asked about objects of every class; returning nullptr for any
    // other class leaves them to Qt's own interfaces.
    if (className != QLatin1String("SystemLogSearchWindow") || !object->isWidgetType())
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Window);
}

// Making the control the label's buddy ties the caption to it for focus and accessibility.
QLabel *labelFor(QWidget *control, const QString &caption, QWidget *parent) {
    auto *label = new QLabel(caption, parent);
    label->setBuddy(control);
    return label;
}

} // namespace

SystemLogSearchWindow::SystemLogSearchWindow(SystemLogSearchPresenter &presenter, QWidget *parent)
    : QWidget(parent, Qt::Window), m_presenter(presenter) {
    // The static local runs the lambda once, so the factory is installed a single time however
    // many windows are built.
    static const bool announcedAsWindow = [] {
        QAccessible::installFactory(&searchWindowAccessible);
        return true;
    }();
    Q_UNUSED(announcedAsWindow);
    setWindowTitle(QStringLiteral("ログ検索"));
    setObjectName(QStringLiteral("SystemLogSearchWindow"));
    resize(760, 520);

    m_from = named(new QDateEdit(this), QStringLiteral("開始日"));
    m_to = named(new QDateEdit(this), QStringLiteral("終了日"));
    for (QDateEdit *edit : {m_from, m_to}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    }
    m_code = named(new QLineEdit(this), QStringLiteral("コード"));
    m_id = named(new QLineEdit(this), QStringLiteral("ID"));
    m_outlet = named(new QLineEdit(this), QStringLiteral("Outlet"));
    m_text = named(new QLineEdit(this), QStringLiteral("文字列"));
    // The placeholders show the expected form of a code and of an ID.
    m_code->setPlaceholderText(QStringLiteral("200"));
    m_id->setPlaceholderText(QStringLiteral("ID001"));
    m_searchButton = named(new QPushButton(QStringLiteral("検索"), this), QStringLiteral("検索"));
    m_cancelButton = named(new QPushButton(QStringLiteral("中止"), this), QStringLiteral("中止"));
    m_cancelButton->setEnabled(false);
    m_searchButton->setDefault(true);
    m_progress = named(new QProgressBar(this), QStringLiteral("進捗"));
    // A range of 0..1 at value 0 shows an empty bar until a search sets the real range.
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    m_results = named(new QTableView(this), QStringLiteral("検索結果"));
    // The view shows the presenter's model; the presenter fills it and the view only displays it,
    // with editing turned off below.
    m_results->setModel(&m_presenter.model());
    m_results->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_results->setSelectionMode(QAbstractItemView::SingleSelection);
    m_results->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_results->verticalHeader()->hide();
    m_results->horizontalHeader()->setStretchLastSection(true);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("状態"));
    nameValuePanel(m_status, QStringLiteral("状態"));
    m_status->setWordWrap(true);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *fields = new QGridLayout;
    fields->addWidget(labelFor(m_from, QStringLiteral("開始日"), this), 0, 0);
    fields->addWidget(m_from, 0, 1);
    fields->addWidget(labelFor(m_to, QStringLiteral("終了日"), this), 0, 2);
    fields->addWidget(m_to, 0, 3);
    fields->addWidget(labelFor(m_code, QStringLiteral("コード"), this), 0, 4);
    fields->addWidget(m_code, 0, 5);
    fields->addWidget(labelFor(m_id, QStringLiteral("ID"), this), 1, 0);
    fields->addWidget(m_id, 1, 1);
    fields->addWidget(labelFor(m_outlet, QStringLiteral("Outlet"), this), 1, 2);
    fields->addWidget(m_outlet, 1, 3);
    fields->addWidget(labelFor(m_text, QStringLiteral("文字列"), this), 1, 4);
    fields->addWidget(m_text, 1, 5);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_searchButton);
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_progress, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    layout->addWidget(m_results, 1);
    layout->addWidget(m_status);

    connect(m_searchButton, &QPushButton::clicked, this, &SystemLogSearchWindow::startSearch);
    for (QLineEdit *edit : {m_code, m_id, m_outlet, m_text})
        connect(edit, &QLineEdit::returnPressed, this, &SystemLogSearchWindow::startSearch);
    // 中止 goes straight to the presenter; the window only enables the button while a search runs.
    connect(m_cancelButton, &QPushButton::clicked, &m_presenter, &SystemLogSearchPresenter::cancel);
    // Enter, or a double-click, on a line.
    connect(m_results, &QTableView::activated, this,
            [this](const QModelIndex &index) { m_presenter.activate(index.row()); });
    // The window re-emits the presenter's request so its owner needs no access to the presenter.
    connect(&m_presenter, &SystemLogSearchPresenter::historyRequested, this, &SystemLogSearchWindow::historyRequested);
    // Status texts from the presenter replace the status line as they come.
    connect(&m_presenter, &SystemLogSearchPresenter::statusChanged, m_status, &QLabel::setText);
    connect(&m_presenter, &SystemLogSearchPresenter::runningChanged, this, &SystemLogSearchWindow::showRunning);
    connect(&m_presenter, &SystemLogSearchPresenter::progressChanged, this, &SystemLogSearchWindow::showProgress);
}

// The dates are set to today only on the first showing, so later showings keep whatever range was
// chosen.
void SystemLogSearchWindow::showSearch() {
    if (!m_datesSet) {
        m_from->setDate(m_presenter.today());
        m_to->setDate(m_presenter.today());
        m_datesSet = true;
    }
    windowplacement::placeBeside(*this);
    show();
    raise();
    activateWindow();
}

void SystemLogSearchWindow::startSearch() {
    QString error;
    // When the presenter refuses the search, its error goes to the status line and the progress
    // bar keeps its previous state.
    if (!m_presenter.search(m_from->date(), m_to->date(), m_code->text(), m_id->text(), m_outlet->text(),
                            m_text->text(), &error)) {
        m_status->setText(error);
        return;
    }
    // One step per day with both ends counted: from the 1st to the 3rd, daysTo gives 2 and the
    // range becomes 0..3.
    m_progress->setRange(0, int(m_from->date().daysTo(m_to->date())) + 1);
    m_progress->setValue(0);
}

// The cancel button follows the running state; when a search ends, the first column is sized to
// its contents and, if there are results, the first line becomes current.
void SystemLogSearchWindow::showRunning(bool running) {
    m_cancelButton->setEnabled(running);
    if (!running) {
        m_results->resizeColumnToContents(0);
        if (m_presenter.model().rowCount() > 0)
            m_results->setCurrentIndex(m_presenter.model().index(0, 0));
    }
}

// The presenter's own day count replaces the range startSearch set, so the bar follows what the
// presenter reports.
void SystemLogSearchWindow::showProgress(int daysDone, int daysInAll) {
    m_progress->setRange(0, daysInAll);
    m_progress->setValue(daysDone);
}

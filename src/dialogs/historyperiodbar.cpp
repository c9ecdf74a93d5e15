/*
 * Builds the period row used to pick a history time range: a combo box of five periods, first and
 * last day editors, and a show button. The combo index is cast straight to HistoryPeriod, so the
 * item order must match that enum. range() passes the period, the given moment and both dates to
 * historyRange. The day editors are enabled only while the Chosen period is selected, and
 * chooseDay switches to that period and sets both days.
 */
#include "dialogs/historyperiodbar.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

// Each editor starts on today's date. The labels placed beside these editors are not set as their
// buddies, so the caption also becomes the accessible name.
QDateEdit *dayEdit(const QString &name, const QString &caption, QWidget *parent) {
    auto *edit = new QDateEdit(QDate::currentDate(), parent);
    edit->setObjectName(name);
    edit->setAccessibleName(caption);
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    return edit;
}

} // namespace

HistoryPeriodBar::HistoryPeriodBar(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PeriodBar"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);

    auto *periodLabel = new QLabel(QStringLiteral("期間"), this);
    m_period = new QComboBox(this);
    m_period->setObjectName(QStringLiteral("PeriodBox"));
    m_period->setAccessibleName(QStringLiteral("期間"));
    periodLabel->setBuddy(m_period);
    // In the order of HistoryPeriod.
    m_period->addItems({QStringLiteral("今日"), QStringLiteral("24時間"), QStringLiteral("7日間"),
                        QStringLiteral("30日間"), QStringLiteral("期間指定")});
    m_firstDay = dayEdit(QStringLiteral("FirstDayEdit"), QStringLiteral("開始日"), this);
    m_lastDay = dayEdit(QStringLiteral("LastDayEdit"), QStringLiteral("終了日"), this);
    auto *showButton = new QPushButton(QStringLiteral("表示"), this);
    showButton->setObjectName(QStringLiteral("ShowButton"));
    showButton->setAccessibleName(showButton->text());

    row->addWidget(periodLabel);
    row->addWidget(m_period);
    row->addWidget(new QLabel(QStringLiteral("開始日"), this));
    row->addWidget(m_firstDay);
    row->addWidget(new QLabel(QStringLiteral("終了日"), this));
    row->addWidget(m_lastDay);
    row->addWidget(showButton);
    row->addStretch();

    // Called once by hand because currentIndexChanged fires only on later changes. With the
    // initial index 0, which is not Chosen, both day editors start disabled.
    enableDays();
    connect(m_period, &QComboBox::currentIndexChanged, this, &HistoryPeriodBar::enableDays);
    // The bar only relays the click. The owner is expected to call range() afterwards to read the
    // period.
    connect(showButton, &QPushButton::clicked, this, &HistoryPeriodBar::showClicked);
}

HistoryRange HistoryPeriodBar::range(const QDateTime &now) const {
    // Both dates are passed on every call, whichever period is selected.
    return historyRange(HistoryPeriod(m_period->currentIndex()), now, m_firstDay->date(), m_lastDay->date());
}

void HistoryPeriodBar::chooseDay(const QDate &day) {
    // Changing the index fires currentIndexChanged, which runs enableDays and makes both dates
    // editable before they are set.
    m_period->setCurrentIndex(int(HistoryPeriod::Chosen));
    m_firstDay->setDate(day);
    m_lastDay->setDate(day);
}

void HistoryPeriodBar::enableDays() {
    const bool chosen = m_period->currentIndex() == int(HistoryPeriod::Chosen);
    m_firstDay->setEnabled(chosen);
    m_lastDay->setEnabled(chosen);
}

#include "mainwindow/noticepanel.h"

#include "station/stationnotices.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QScrollBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

NoticePanel::NoticePanel(QWidget *parent) : QFrame(parent) {
    setObjectName(QStringLiteral("NoticePanel"));
    setAccessibleName(QStringLiteral("お知らせ"));
    setFrameShape(QFrame::StyledPanel);

    auto *title = new QLabel(QStringLiteral("お知らせ (監視は止まりません)"), this);
    m_close = new QPushButton(QStringLiteral("閉じる"), this);
    m_close->setObjectName(QStringLiteral("NoticeClose"));
    // Named after its caption, as every button of the station; what it closes is its description.
    m_close->setAccessibleDescription(QStringLiteral("お知らせを消して欄を閉じます"));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("NoticeList"));
    m_list->setAccessibleName(QStringLiteral("お知らせ一覧"));
    m_list->setWordWrap(true);

    auto *header = new QHBoxLayout;
    header->addWidget(title, 1);
    header->addWidget(m_close);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(header);
    layout->addWidget(m_list);

    connect(m_close, &QPushButton::clicked, this, &NoticePanel::dismiss);
    hide();
}

QStringList NoticePanel::lines() const {
    QStringList result;
    for (int i = 0; i < m_list->count(); ++i)
        result << m_list->item(i)->text();
    return result;
}

void NoticePanel::addNotice(const StationNotice &notice) {
    auto *item = new QListWidgetItem(style()->standardIcon(QStyle::SP_MessageBoxWarning),
                                     notice.time.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss ")) + notice.text);
    // A path too long to wrap runs past the strip's edge; the tip shows the notice whole.
    item->setToolTip(item->text());
    m_list->insertItem(0, item);
    while (m_list->count() > StationNotices::MaxKept)
        delete m_list->takeItem(m_list->count() - 1);
    fitListHeight();
    show();
}

void NoticePanel::resizeEvent(QResizeEvent *event) {
    QFrame::resizeEvent(event);
    // The notices wrap anew at the new width.
    fitListHeight();
}

void NoticePanel::fitListHeight() {
    if (m_list->count() == 0)
        return;
    // Laid out now, at the list's present width, so that the items' places count the wrapped
    // lines. A bound rather than a hint, because a scroll area never asks for less than its own
    // minimum, which would leave blank room under a single notice.
    m_list->doItemsLayout();
    const int contents = m_list->visualItemRect(m_list->item(m_list->count() - 1)).bottom() -
                         m_list->visualItemRect(m_list->item(0)).top() + 1;
    const int scrollBar = m_list->horizontalScrollBar()->isVisible() ? m_list->horizontalScrollBar()->height() : 0;
    m_list->setMaximumHeight(std::min(int(MaxListHeight), contents + scrollBar + 2 * m_list->frameWidth()));
}

void NoticePanel::dismiss() {
    m_list->clear();
    hide();
}

#include "mainwindow/noticepanel.h"

#include "reception/stationnotices.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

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
    m_list->setMaximumHeight(MaxListHeight);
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
    m_list->insertItem(0, notice.time.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss ")) + notice.text);
    while (m_list->count() > StationNotices::MaxKept)
        delete m_list->takeItem(m_list->count() - 1);
    show();
}

void NoticePanel::dismiss() {
    m_list->clear();
    hide();
}

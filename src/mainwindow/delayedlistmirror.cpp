#include "mainwindow/delayedlistmirror.h"

DelayedListMirror::DelayedListMirror(QStringListModel &source, QObject *parent, int intervalMs)
    : QStringListModel(source.stringList(), parent), m_source(source) {
    m_timer.setSingleShot(true);
    m_timer.setInterval(intervalMs);
    connect(&m_timer, &QTimer::timeout, this, &DelayedListMirror::copySource);
    for (const auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(&source, signal, this, &DelayedListMirror::sourceChanged);
    connect(&source, &QAbstractItemModel::dataChanged, this, &DelayedListMirror::sourceChanged);
    connect(&source, &QAbstractItemModel::modelReset, this, &DelayedListMirror::sourceChanged);
    connect(&source, &QAbstractItemModel::layoutChanged, this, &DelayedListMirror::sourceChanged);
}

void DelayedListMirror::sourceChanged() {
    if (!m_timer.isActive())
        m_timer.start();
}

void DelayedListMirror::copySource() {
    const QStringList lines = m_source.stringList();
    if (lines != stringList())
        setStringList(lines);
}

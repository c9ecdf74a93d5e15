/*
 * Keeps a copy of a source string list. Change signals from the source only mark the copy stale
 * and emit stale() once; catchUp then copies the source, and only if the text differs.
 */
#include "mainwindow/delayedlistmirror.h"

DelayedListMirror::DelayedListMirror(QStringListModel &source, QObject *parent)
    : QStringListModel(source.stringList(), parent), m_source(source) {
    for (const auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(&source, signal, this, &DelayedListMirror::sourceChanged);
    connect(&source, &QAbstractItemModel::dataChanged, this, &DelayedListMirror::sourceChanged);
    connect(&source, &QAbstractItemModel::modelReset, this, &DelayedListMirror::sourceChanged);
    connect(&source, &QAbstractItemModel::layoutChanged, this, &DelayedListMirror::sourceChanged);
}

void DelayedListMirror::sourceChanged() {
    // Further changes before catchUp emit nothing, so a burst of updates yields a single stale
    // signal.
    if (m_stale)
        return;
    m_stale = true;
    emit stale();
}

bool DelayedListMirror::catchUp() {
    if (!m_stale)
        return false;
    // The flag is cleared before the comparison, so an unchanged source still re-arms the next
    // stale signal.
    m_stale = false;
    const QStringList lines = m_source.stringList();
    // Equal lists skip setStringList, which would reset the model and make its views lay out
    // again.
    if (lines == stringList())
        return false;
    setStringList(lines);
    return true;
}

/*
 * Shows the presenter's tree model as a read-only, single-selection tree and moves one node onto
 * another by an in-view drag. startDrag marks the current node as dragged through beginDrag, packs
 * its display text under MimeType and runs a blocking move. While the move runs, dragMoveEvent
 * feeds TreeView1DragOver, which arms Timer1 to expand a collapsed node under the cursor and sets
 * the direction Timer2 scrolls in, and dropEvent hands the drop to the presenter through
 * TreeView1DragDrop. When exec returns, TreeView1EndDrag stops both timers, clears both persistent
 * indexes, tells the presenter and emits dragFinished. Only drags whose source is this view are
 * accepted.
 */
#include "mainwindow/grouptreeview.h"

#include "presenters/treepanepresenter.h"

#include <QContextMenuEvent>
#include <QDrag>
#include <QMimeData>
#include <QScrollBar>

GroupTreeView::GroupTreeView(TreePanePresenter &presenter, QWidget *parent)
    : QTreeView(parent), m_presenter(presenter) {
    setObjectName(QStringLiteral("TreeView1"));
    setModel(&presenter.treeModel());
    setHeaderHidden(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setIndentation(19);
    setIconSize(QSize(16, 16));
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDropIndicatorShown(false);
    // Scrolling while dragging is Timer2's job.
    setAutoScroll(false);

    // The drag handlers start and stop these timers; their timeouts expand the armed node and
    // scroll by one step.
    Timer1.setInterval(ExpandDelayMs);
    Timer2.setInterval(ScrollIntervalMs);
    connect(&Timer1, &QTimer::timeout, this, &GroupTreeView::expandArmedNode);
    connect(&Timer2, &QTimer::timeout, this, &GroupTreeView::scrollOneLine);
}

void GroupTreeView::currentChanged(const QModelIndex &current, const QModelIndex &previous) {
    QTreeView::currentChanged(current, previous);
    // Auto-expand: the new node opens, the one selected before closes unless it holds the new one.
    bool previousHoldsCurrent = false;
    // Walks from the new node's parent up to the root. With previous A and current A/B/C, it
    // visits B and then A, finds A, and so A stays open.
    for (QModelIndex node = current.parent(); node.isValid() && !previousHoldsCurrent; node = node.parent())
        previousHoldsCurrent = node == previous;
    if (previous.isValid() && !previousHoldsCurrent)
        collapse(previous);
    if (current.isValid()) {
        expand(current);
        // Automatic scrolling is off for dragging, so the selected node is brought into view here.
        scrollTo(current);
    }
}

void GroupTreeView::contextMenuEvent(QContextMenuEvent *event) {
    if (event->reason() == QContextMenuEvent::Mouse) {
        // indexAt takes viewport coordinates, so the event's global position is mapped into the
        // viewport first.
        const QModelIndex under = indexAt(viewport()->mapFromGlobal(event->globalPos()));
        if (under.isValid())
            setCurrentIndex(under);
    }
    // A keyboard request keeps the current node, and the menu is asked for at the event's global
    // position either way.
    emit contextMenuRequested(event->globalPos());
    event->accept();
}

void GroupTreeView::beginDrag(const QModelIndex &dragged) {
    m_dragged = dragged;
    Timer1.stop();
    setScrollDirection(0);
}

// The supported actions are ignored: only the current node is dragged, and only as a move. Nothing
// happens when there is no current node.
void GroupTreeView::startDrag(Qt::DropActions) {
    const QModelIndex dragged = currentIndex();
    if (!dragged.isValid())
        return;
    beginDrag(dragged);
    auto *mime = new QMimeData;
    // The drop itself works from m_dragged, not from this text. The format is what dragEnterEvent
    // checks.
    mime->setData(QString::fromLatin1(MimeType), dragged.data(Qt::DisplayRole).toString().toUtf8());
    // No drag image: the cursor alone follows the pointer.
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    // exec blocks until the drag is dropped or cancelled, and the QDrag takes the mime data.
    // TreeView1EndDrag then runs in both cases.
    drag->exec(Qt::MoveAction);
    TreeView1EndDrag();
}

bool GroupTreeView::TreeView1DragOver(const QPoint &pos) {
    const QModelIndex target = indexAt(pos);

    // Once the cursor leaves the armed node, the expand delay is cancelled so it can restart for
    // the new node.
    if (Timer1.isActive() && target != QModelIndex(m_expandTarget))
        Timer1.stop();
    // Arms only a valid, collapsed node with children, and only while no delay is running. Resting
    // on one node therefore does not restart the 1500 ms wait.
    if (target.isValid() && !isExpanded(target) && model()->hasChildren(target) && !Timer1.isActive()) {
        m_expandTarget = target;
        Timer1.start();
    }

    // With ScrollBand 20 and a 300-pixel viewport, y 0 to 19 scrolls up, y 280 to 299 scrolls
    // down, and anything between stops scrolling.
    if (pos.y() < ScrollBand)
        setScrollDirection(-1);
    else if (pos.y() >= viewport()->height() - ScrollBand)
        setScrollDirection(1);
    else
        setScrollDirection(0);

    // The presenter's static check decides whether the drop is offered. An empty spot passes an
    // invalid target to it.
    return TreePanePresenter::dropOffered(m_dragged, target);
}

bool GroupTreeView::TreeView1DragDrop(const QPoint &pos) {
    // The presenter decides and performs the move. indexAt gives an invalid target when pos lies
    // on no node.
    return m_presenter.drop(m_dragged, indexAt(pos));
}

void GroupTreeView::TreeView1EndDrag() {
    // m_dragged and m_expandTarget are cleared before the presenter and the dragFinished listeners
    // hear that the drag has ended.
    Timer1.stop();
    setScrollDirection(0);
    m_dragged = QPersistentModelIndex();
    m_expandTarget = QPersistentModelIndex();
    m_presenter.endDrag();
    emit dragFinished();
}

void GroupTreeView::dragEnterEvent(QDragEnterEvent *event) {
    // Only a drag that started in this view and carries its own format is taken.
    if (event->source() == this && event->mimeData()->hasFormat(QString::fromLatin1(MimeType)))
        event->accept();
    else
        event->ignore();
}

void GroupTreeView::dragMoveEvent(QDragMoveEvent *event) {
    if (event->source() != this) {
        event->ignore();
        return;
    }
    if (TreeView1DragOver(event->position().toPoint()))
        event->acceptProposedAction();
    else
        event->ignore();
}

// Leaving the view stops expanding and scrolling but keeps m_dragged, because the cursor may come
// back while the drag goes on.
void GroupTreeView::dragLeaveEvent(QDragLeaveEvent *event) {
    Timer1.stop();
    setScrollDirection(0);
    event->accept();
}

void GroupTreeView::dropEvent(QDropEvent *event) {
    if (event->source() != this) {
        event->ignore();
        return;
    }
    TreeView1DragDrop(event->position().toPoint());
    Timer1.stop();
    setScrollDirection(0);
    event->acceptProposedAction();
}

// Timer1 stops on its first timeout, so each arming expands at most once. If the target node has
// gone, the persistent index is invalid and nothing happens.
void GroupTreeView::expandArmedNode() {
    Timer1.stop();
    if (m_expandTarget.isValid())
        expand(m_expandTarget);
}

void GroupTreeView::scrollOneLine() {
    if (m_scrollDirection == 0)
        return;
    // Each 50 ms tick moves the scroll bar one single step, which is one row in per-item scroll
    // mode.
    verticalScrollBar()->triggerAction(m_scrollDirection < 0 ? QAbstractSlider::SliderSingleStepSub
                                                             : QAbstractSlider::SliderSingleStepAdd);
}

// Timer2 is started only when it is stopped, so repeated calls with a nonzero direction keep its
// rhythm instead of resetting it.
void GroupTreeView::setScrollDirection(int direction) {
    m_scrollDirection = direction;
    if (direction == 0)
        Timer2.stop();
    else if (!Timer2.isActive())
        Timer2.start();
}

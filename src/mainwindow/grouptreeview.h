#pragma once

#include <QPersistentModelIndex>
#include <QTimer>
#include <QTreeView>

class TreePanePresenter;

// The group tree `TreeView1`: read-only, auto-expanding view of the group tree model that moves
// registered devices between groups by drag and drop; the tree pane's presenter gives it the
// model and says which drops are offered and what they do. While dragging, Timer1 expands the
// collapsed node under the cursor after a pause and Timer2 scrolls when the cursor rests near the
// top or bottom edge. A right click selects the node under the cursor before the menu is asked for.
class GroupTreeView final : public QTreeView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GroupTreeView)

public:
    static constexpr int ExpandDelayMs = 1500; // Timer1
    static constexpr int ScrollIntervalMs = 50; // Timer2
    static constexpr int ScrollBand = 20;       // pixels at the top and bottom edges
    static constexpr const char *MimeType = "application/x-zotowl-tree-node";

    explicit GroupTreeView(TreePanePresenter &presenter, QWidget *parent = nullptr);

    QTimer Timer1; // auto-expand while dragging
    QTimer Timer2; // auto-scroll while dragging

    // Drag handlers, also driven directly by tests. Positions are in viewport coordinates.
    void beginDrag(const QModelIndex &dragged);
    // Whether the drop is offered at pos; arms or stops the expand and scroll timers.
    bool TreeView1DragOver(const QPoint &pos);
    // Moves the dragged device when pos lies on a group that takes it; true when it moved.
    bool TreeView1DragDrop(const QPoint &pos);
    // End of a drag, dropped or not: timers off, every device's group text written back and saved.
    void TreeView1EndDrag();

    QModelIndex expandTarget() const { return m_expandTarget; }
    // -1 scrolling up, 1 down, 0 not scrolling.
    int scrollDirection() const { return m_scrollDirection; }

signals:
    // The end of every drag; the group texts have been written into the device table and saved.
    void dragFinished();
    // A context menu is wanted at globalPos; the node under a right click is already selected.
    void contextMenuRequested(const QPoint &globalPos);

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void expandArmedNode();
    void scrollOneLine();
    void setScrollDirection(int direction);

    TreePanePresenter &m_presenter;
    QPersistentModelIndex m_dragged;
    QPersistentModelIndex m_expandTarget;
    int m_scrollDirection = 0;
};

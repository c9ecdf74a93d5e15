#pragma once

#include <QStringListModel>

// A copy of a core text list for a view, brought up to date only when the window is about to
// paint (`catchUp`): the reception list changes with every datagram, and each change would
// otherwise make its view lay out and shape all its lines again.
class DelayedListMirror final : public QStringListModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DelayedListMirror)

public:
    explicit DelayedListMirror(QStringListModel &source, QObject *parent = nullptr);

    // Copies the source if it changed since the last copy; true when the copy changed.
    bool catchUp();

signals:
    // The source changed after the last copy (once until the next catchUp): a paint is due.
    void stale();

private:
    void sourceChanged();

    QStringListModel &m_source;
    bool m_stale = false;
};

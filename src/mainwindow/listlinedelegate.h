#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QList>
#include <QStyledItemDelegate>

// Draws the one-line texts of the reception list and the system log list, clipped at the right
// edge, where the style's item drawing lays every line out twice per paint and measures it again
// to elide it. A line is drawn piece by piece, each piece a word with the blanks after it, and a
// piece is shaped once and kept: the date, the time, the message and the device of a reception
// line come back on line after line, while at a hundred datagrams a second every line is new at
// every repaint.
class ListLineDelegate final : public QStyledItemDelegate {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ListLineDelegate)

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Pieces kept shaped, at least: a full site's reception lines use about 2,000 at a time (a
    // message with its address and a device number for each of 999 devices, the date, a few times).
    static constexpr int KeptPieces = 4096;

private:
    struct Piece {
        QList<QGlyphRun> runs; // positioned from the piece's top left corner
        qreal advance = 0;
    };

    static int textMargin(const QStyleOptionViewItem &option);
    // The pieces of line in font, shaped or taken from those kept; false for a line the pieces
    // cannot show as one shaped line would (control characters, right-to-left text), which is
    // left to the style.
    bool piecesOf(const QString &line, const QFont &font, QList<Piece> &pieces) const;
    const Piece &piece(const QString &text, const QFont &font) const;
    static int widthOf(const QList<Piece> &pieces);

    // Two generations: pieces used since the last turnover and those of the one before, so a
    // piece still in use is never shaped twice and pieces no longer used are dropped.
    mutable QHash<QString, Piece> m_recent;
    mutable QHash<QString, Piece> m_older;
    mutable QFont m_font;
};

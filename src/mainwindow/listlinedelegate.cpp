/*
 * Draws each item's one-line text as glyph runs shaped per word, so repeated words are shaped once
 * and then reused from a cache. sizeHint and paint both go through piecesOf, which splits the line
 * into pieces, each a word with the blanks after it. piece looks each piece up in two hash
 * generations, shapes it only when neither holds it, and empties both whenever the font changes. A
 * line with control characters or right-to-left text is left to the base QStyledItemDelegate.
 */
#include "mainwindow/listlinedelegate.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>

#include <cmath>

// The margin is the style's horizontal focus-frame margin plus one pixel. The style comes from the
// option's widget, or the application style when the option has no widget.
int ListLineDelegate::textMargin(const QStyleOptionViewItem &option) {
    // The item views' own spacing between the cell edge and its text.
    const QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    return style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 1;
}

// Lookup order is the recent table, then turnover, then the older table. When recent holds
// KeptPieces entries, it becomes the older generation and the previous older one is dropped. The
// 4097th distinct piece therefore starts a new generation. Older is searched after the turnover,
// so a piece found there is copied into the fresh recent table and survives the next turnover.
const ListLineDelegate::Piece &ListLineDelegate::piece(const QString &text, const QFont &font) const {
    if (const auto kept = m_recent.constFind(text); kept != m_recent.cend())
        return kept.value();
    if (m_recent.size() >= KeptPieces) {
        m_older = std::move(m_recent);
        m_recent = {};
    }
    if (const auto older = m_older.constFind(text); older != m_older.cend())
        return m_recent.insert(text, older.value()).value();

    // The text is laid out as a single unwrapped line. Its glyph runs are positioned from the
    // layout's origin, and its advance is how far paint moves the pen.
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    return m_recent.insert(text, Piece{layout.glyphRuns(), line.horizontalAdvance()}).value();
}

bool ListLineDelegate::piecesOf(const QString &line, const QFont &font, QList<Piece> &pieces) const {
    // Pieces shaped in another font would have the wrong glyphs and widths, so both generations
    // are dropped.
    if (font != m_font) {
        m_recent.clear();
        m_older.clear();
        m_font = font;
    }
    for (const QChar c : line) {
        if (c.unicode() < 0x20 || c.direction() == QChar::DirR || c.direction() == QChar::DirAL)
            return false;
    }
    pieces.clear();
    qsizetype start = 0;
    // For "ab  cd", the first piece is "ab  ": the space found at 2 is extended to 4. The second
    // piece is "cd", whose end is the line's size, 6. A leading blank forms its own piece, and an
    // empty line gives no pieces and width 0.
    while (start < line.size()) {
        qsizetype end = line.indexOf(QLatin1Char(' '), start);
        end = end < 0 ? line.size() : end;
        while (end < line.size() && line.at(end) == QLatin1Char(' '))
            ++end;
        // A copy: kept pieces move when the table grows or turns over.
        pieces.append(piece(line.mid(start, end - start), font));
        start = end;
    }
    return true;
}

// For example, advances of 10.2 and 5.5 add to 15.7, which rounds up to 16.
int ListLineDelegate::widthOf(const QList<Piece> &pieces) {
    qreal width = 0;
    for (const Piece &p : pieces)
        width += p.advance;
    // Whole pixels as the style counts them: a started pixel counts.
    return int(std::ceil(width));
}

QSize ListLineDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const {
    QStyleOptionViewItem look = option;
    initStyleOption(&look, index);
    QList<Piece> pieces;
    if (!piecesOf(look.text, look.font, pieces))
        return QStyledItemDelegate::sizeHint(option, index);
    // The width is the text plus a margin on each side. The height is one line of the font.
    return {widthOf(pieces) + 2 * textMargin(look), look.fontMetrics.height()};
}

void ListLineDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    QStyleOptionViewItem look = option;
    initStyleOption(&look, index);
    QList<Piece> pieces;
    if (!piecesOf(look.text, look.font, pieces)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // A disabled item uses the Disabled group whether or not it is active. An enabled item uses
    // Active or Inactive according to whether its window is active.
    const QPalette::ColorGroup group = !(look.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (look.state & QStyle::State_Active)  ? QPalette::Active
                                                                               : QPalette::Inactive;
    const bool selected = look.state & QStyle::State_Selected;
    const int margin = textMargin(look);
    const QRect textRect = look.rect.adjusted(margin, 0, -margin, 0);
    painter->save();
    if (selected) {
        // As the style marks a selected text item: the text and its margins, within the cell.
        const QRect marked(look.rect.topLeft(), QSize(widthOf(pieces) + 2 * margin, look.rect.height()));
        // Intersecting with the cell keeps a line wider than the column from highlighting past it.
        painter->fillRect(marked & look.rect, look.palette.brush(group, QPalette::Highlight));
    }
    painter->setPen(look.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setFont(look.font);
    painter->setClipRect(textRect);
    // Upright in the middle, as one line drawn into the rectangle is.
    QPointF at(textRect.left(), textRect.top() + (textRect.height() - QFontMetricsF(look.font).height()) / 2);
    for (const Piece &p : pieces) {
        // Pieces wholly past the right edge are skipped. The clip rectangle trims the piece that
        // straddles the edge.
        if (at.x() > textRect.right())
            break;
        for (const QGlyphRun &run : p.runs)
            painter->drawGlyphRun(at, run);
        at.rx() += p.advance;
    }
    // The painter is restored before the focus frame is drawn, so the text clip does not cut the
    // frame.
    painter->restore();
    if (look.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        // Only the base QStyleOption part is copied: state, palette, rect, direction and
        // widget-independent fields.
        focus.QStyleOption::operator=(look);
        focus.rect = look.rect;
        focus.backgroundColor = look.palette.color(group, selected ? QPalette::Highlight : QPalette::Window);
        const QStyle *style = look.widget ? look.widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, look.widget);
    }
}

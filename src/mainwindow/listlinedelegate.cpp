#include "mainwindow/listlinedelegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

int ListLineDelegate::textMargin(const QStyleOptionViewItem &option) {
    // The item views' own spacing between the cell edge and its text.
    const QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    return style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 1;
}

QSize ListLineDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const {
    QStyleOptionViewItem look = option;
    initStyleOption(&look, index);
    return {look.fontMetrics.horizontalAdvance(look.text) + 2 * textMargin(look), look.fontMetrics.height()};
}

void ListLineDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    QStyleOptionViewItem look = option;
    initStyleOption(&look, index);
    const QPalette::ColorGroup group = !(look.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (look.state & QStyle::State_Active)  ? QPalette::Active
                                                                               : QPalette::Inactive;
    const bool selected = look.state & QStyle::State_Selected;
    const int margin = textMargin(look);
    const QRect textRect = look.rect.adjusted(margin, 0, -margin, 0);
    painter->save();
    if (selected) {
        // As the style marks a selected text item: the text and its margins, within the cell.
        const QRect marked(look.rect.topLeft(),
                           QSize(look.fontMetrics.horizontalAdvance(look.text) + 2 * margin, look.rect.height()));
        painter->fillRect(marked & look.rect, look.palette.brush(group, QPalette::Highlight));
    }
    painter->setPen(look.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setFont(look.font);
    painter->setClipRect(textRect);
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, look.text);
    painter->restore();
    if (look.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(look);
        focus.rect = look.rect;
        focus.backgroundColor = look.palette.color(group, selected ? QPalette::Highlight : QPalette::Window);
        const QStyle *style = look.widget ? look.widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, look.widget);
    }
}

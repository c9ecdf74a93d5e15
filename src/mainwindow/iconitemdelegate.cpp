#include "mainwindow/iconitemdelegate.h"

QSize IconItemDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const { return CellSize; }

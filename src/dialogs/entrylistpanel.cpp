/*
 * Implements the shared list-and-buttons panel. Each table item stores its entry id in
 * Qt::UserRole, and selectedId reads that id from column 0 of the selected row. setLines rebuilds
 * the table with the selection signals blocked and reselects the previous id. enableButtons ties
 * 編集 and 削除 to there being a selection, and runs on each selection change and after each rebuild.
 */
#include "dialogs/entrylistpanel.h"

#include "widgetkit/namedbutton.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

EntryListPanel::EntryListPanel(const QString &tableName, const QString &accessibleName, const QStringList &headers,
                               QWidget *parent)
    : QWidget(parent) {
    // There is one column per header. setLines fills only as many columns as each line has texts.
    m_table = new QTableWidget(0, int(headers.size()), this);
    m_table->setObjectName(tableName);
    m_table->setAccessibleName(accessibleName);
    m_table->setHorizontalHeaderLabels(headers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setMinimumSize(640, 240);

    QPushButton *add = namedButton(this, QStringLiteral("AddButton"), QStringLiteral("追加..."));
    m_editButton = namedButton(this, QStringLiteral("EditButton"), QStringLiteral("編集..."));
    m_deleteButton = namedButton(this, QStringLiteral("DeleteButton"), QStringLiteral("削除"));
    QPushButton *close = namedButton(this, QStringLiteral("CloseButton"), QStringLiteral("閉じる"));
    connect(add, &QPushButton::clicked, this, &EntryListPanel::addRequested);
    connect(m_editButton, &QPushButton::clicked, this, &EntryListPanel::editRequested);
    connect(m_deleteButton, &QPushButton::clicked, this, &EntryListPanel::deleteRequested);
    connect(close, &QPushButton::clicked, this, &EntryListPanel::closeRequested);
    connect(m_table, &QTableWidget::itemSelectionChanged, this, &EntryListPanel::enableButtons);
    // A double-click emits editRequested without its cell arguments, exactly as the 編集 button
    // does.
    connect(m_table, &QTableWidget::cellDoubleClicked, this, &EntryListPanel::editRequested);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(m_editButton);
    buttons->addWidget(m_deleteButton);
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_table, 1);
    layout->addLayout(buttons);
    enableButtons();
}

int EntryListPanel::selectedId() const {
    const QList<QTableWidgetItem *> selected = m_table->selectedItems();
    // The id is read from column 0 of the first selected item's row; with no selection the result
    // is 0.
    return selected.isEmpty() ? 0 : m_table->item(selected.first()->row(), 0)->data(Qt::UserRole).toInt();
}

void EntryListPanel::setLines(const QList<EntryListLine> &lines) {
    // The id is read before the table is cleared, since clearing the selection would lose it.
    const int keep = selectedId();
    // Blocking signals keeps itemSelectionChanged from firing for each cleared or reselected row,
    // so enableButtons is called once at the end instead.
    const QSignalBlocker quiet(m_table);
    m_table->clearSelection();
    m_table->setRowCount(int(lines.size()));
    for (int line = 0; line < int(lines.size()); ++line) {
        const EntryListLine &entry = lines[line];
        for (int column = 0; column < int(entry.texts.size()); ++column) {
            auto *item = new QTableWidgetItem(entry.texts[column]);
            // Every item of a line carries the id, so a click on any column of the line selects
            // the same entry.
            item->setData(Qt::UserRole, entry.id);
            m_table->setItem(line, column, item);
        }
        if (entry.id == keep)
            m_table->selectRow(line);
    }
    m_table->resizeColumnsToContents();
    enableButtons();
}

void EntryListPanel::enableButtons() {
    const bool selected = selectedId() != 0;
    m_editButton->setEnabled(selected);
    m_deleteButton->setEnabled(selected);
}

#include "dialogs/powerschedulewindow.h"

#include "dialogs/powerscheduleeditdialog.h"
#include "presenters/powerschedulepresenter.h"
#include "widgetkit/messagebox.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QPushButton *button(QWidget *parent, const QString &objectName, const QString &caption) {
    auto *pushButton = new QPushButton(caption, parent);
    pushButton->setObjectName(objectName);
    pushButton->setAccessibleName(caption);
    return pushButton;
}

} // namespace

PowerScheduleListWindow::PowerScheduleListWindow(PowerSchedulePresenter &presenter, QWidget *parent)
    : QDialog(parent), m_presenter(presenter) {
    setObjectName(QStringLiteral("PowerScheduleListWindow"));
    setWindowTitle(QStringLiteral("電源スケジュール"));
    setModal(false);

    const QStringList headers = PowerSchedulePresenter::headers();
    m_table = new QTableWidget(0, int(headers.size()), this);
    m_table->setObjectName(QStringLiteral("PowerScheduleTable"));
    m_table->setAccessibleName(QStringLiteral("電源スケジュール"));
    m_table->setHorizontalHeaderLabels(headers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setMinimumSize(640, 240);

    QPushButton *add = button(this, QStringLiteral("AddButton"), QStringLiteral("追加..."));
    m_editButton = button(this, QStringLiteral("EditButton"), QStringLiteral("編集..."));
    m_deleteButton = button(this, QStringLiteral("DeleteButton"), QStringLiteral("削除"));
    QPushButton *close = button(this, QStringLiteral("CloseButton"), QStringLiteral("閉じる"));
    connect(add, &QPushButton::clicked, this, &PowerScheduleListWindow::addEntry);
    connect(m_editButton, &QPushButton::clicked, this, &PowerScheduleListWindow::editSelected);
    connect(m_deleteButton, &QPushButton::clicked, this, &PowerScheduleListWindow::deleteSelected);
    connect(close, &QPushButton::clicked, this, &PowerScheduleListWindow::close);
    connect(m_table, &QTableWidget::itemSelectionChanged, this, &PowerScheduleListWindow::enableButtons);
    connect(m_table, &QTableWidget::cellDoubleClicked, this, &PowerScheduleListWindow::editSelected);
    connect(&m_presenter, &PowerSchedulePresenter::rowsChanged, this, &PowerScheduleListWindow::refresh);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(m_editButton);
    buttons->addWidget(m_deleteButton);
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_table, 1);
    layout->addLayout(buttons);
    refresh();
}

int PowerScheduleListWindow::selectedId() const {
    const QList<QTableWidgetItem *> selected = m_table->selectedItems();
    return selected.isEmpty() ? 0 : m_table->item(selected.first()->row(), 0)->data(Qt::UserRole).toInt();
}

void PowerScheduleListWindow::showList() {
    // The next runs move with the clock, not only with the list.
    refresh();
    show();
    raise();
    activateWindow();
}

void PowerScheduleListWindow::refresh() {
    const int keep = selectedId();
    const QList<PowerScheduleTableRow> rows = m_presenter.rows();
    const QSignalBlocker quiet(m_table);
    m_table->clearSelection();
    m_table->setRowCount(int(rows.size()));
    for (int line = 0; line < int(rows.size()); ++line) {
        const PowerScheduleTableRow &row = rows[line];
        const QStringList texts{row.next, row.action, row.scope, row.timing, row.comment, row.maintenance};
        for (int column = 0; column < int(texts.size()); ++column) {
            auto *item = new QTableWidgetItem(texts[column]);
            item->setData(Qt::UserRole, row.id);
            m_table->setItem(line, column, item);
        }
        if (row.id == keep)
            m_table->selectRow(line);
    }
    m_table->resizeColumnsToContents();
    enableButtons();
}

void PowerScheduleListWindow::enableButtons() {
    const bool selected = selectedId() != 0;
    m_editButton->setEnabled(selected);
    m_deleteButton->setEnabled(selected);
}

void PowerScheduleListWindow::addEntry() {
    edit(m_presenter.newForm());
}

void PowerScheduleListWindow::edit(const PowerScheduleForm &form) {
    PowerScheduleEditDialog::openOver(this, m_presenter, form);
}

void PowerScheduleListWindow::editSelected() {
    const std::optional<PowerScheduleForm> form = m_presenter.formFor(selectedId());
    if (form)
        edit(*form);
}

void PowerScheduleListWindow::deleteSelected() {
    const int id = selectedId();
    if (id == 0 || MessageBox::question(this, QStringLiteral("選択した電源スケジュールを削除してよろしいですか？")) !=
                       MessageBox::Yes)
        return;
    m_presenter.remove(id);
}

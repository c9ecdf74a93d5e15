#include "dialogs/maintenancewindow.h"

#include "dialogs/maintenanceeditdialog.h"
#include "presenters/maintenancepresenter.h"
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

MaintenanceListWindow::MaintenanceListWindow(MaintenancePresenter &presenter, QWidget *parent)
    : QDialog(parent), m_presenter(presenter) {
    setObjectName(QStringLiteral("MaintenanceListWindow"));
    setWindowTitle(QStringLiteral("メンテナンス予定"));
    setModal(false);

    const QStringList headers = MaintenancePresenter::headers();
    m_table = new QTableWidget(0, int(headers.size()), this);
    m_table->setObjectName(QStringLiteral("MaintenanceTable"));
    m_table->setAccessibleName(QStringLiteral("メンテナンス予定"));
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
    connect(add, &QPushButton::clicked, this, &MaintenanceListWindow::addWindow);
    connect(m_editButton, &QPushButton::clicked, this, &MaintenanceListWindow::editSelected);
    connect(m_deleteButton, &QPushButton::clicked, this, &MaintenanceListWindow::deleteSelected);
    connect(close, &QPushButton::clicked, this, &MaintenanceListWindow::close);
    connect(m_table, &QTableWidget::itemSelectionChanged, this, &MaintenanceListWindow::enableButtons);
    connect(m_table, &QTableWidget::cellDoubleClicked, this, &MaintenanceListWindow::editSelected);
    connect(&m_presenter, &MaintenancePresenter::rowsChanged, this, &MaintenanceListWindow::refresh);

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

int MaintenanceListWindow::selectedId() const {
    const QList<QTableWidgetItem *> selected = m_table->selectedItems();
    return selected.isEmpty() ? 0 : m_table->item(selected.first()->row(), 0)->data(Qt::UserRole).toInt();
}

void MaintenanceListWindow::refresh() {
    const int keep = selectedId();
    const QList<MaintenanceTableRow> rows = m_presenter.rows();
    const QSignalBlocker quiet(m_table);
    m_table->clearSelection();
    m_table->setRowCount(int(rows.size()));
    for (int line = 0; line < int(rows.size()); ++line) {
        const MaintenanceTableRow &row = rows[line];
        const QStringList texts{row.state, row.scope, row.period, row.comment, row.user};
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

void MaintenanceListWindow::enableButtons() {
    const bool selected = selectedId() != 0;
    m_editButton->setEnabled(selected);
    m_deleteButton->setEnabled(selected);
}

void MaintenanceListWindow::addWindow() { edit(m_presenter.newForm()); }

void MaintenanceListWindow::edit(const MaintenanceForm &form) { MaintenanceEditDialog::openOver(this, m_presenter, form); }

void MaintenanceListWindow::editSelected() {
    const std::optional<MaintenanceForm> form = m_presenter.formFor(selectedId());
    if (form)
        edit(*form);
}

void MaintenanceListWindow::deleteSelected() {
    const int id = selectedId();
    if (id == 0 || MessageBox::question(this, QStringLiteral("選択したメンテナンス予定を削除してよろしいですか？")) !=
                       MessageBox::Yes)
        return;
    m_presenter.remove(id);
}

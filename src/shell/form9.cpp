/*
 * Folder chooser whose buttons are built right here. A QFileSystemModel limited to folders feeds a
 * one-column tree from the file system root. 登録 runs BitBtn1Click and キャンセル rejects the dialog.
 * Each showChooser clears the selection, and selectedPath also needs the current index to be
 * selected. Because of this, only a folder chosen during the present showing goes out through
 * folderChosen.
 */
#include "shell/form9.h"

#include "dialogs/windowplacement.h"
#include "mainwindow/windowfonts.h"

#include <QDir>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QTreeView>
#include <QVBoxLayout>

TForm9::TForm9(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form9"));
    setWindowTitle(QStringLiteral("フォルダの参照"));
    setFont(WindowFonts::proportional());

    m_model = new QFileSystemModel(this);
    // Leaving out QDir::Files keeps plain files out of the tree. Drives are listed too, and "."
    // and ".." are hidden.
    m_model->setFilter(QDir::AllDirs | QDir::Drives | QDir::NoDotAndDotDot);
    // The tree is read when a folder opens and not kept in step with the disk afterwards.
    m_model->setOption(QFileSystemModel::DontWatchForChanges);
    m_model->setRootPath(QDir::rootPath());

    m_shellTreeView1 = new QTreeView(this);
    m_shellTreeView1->setObjectName(QStringLiteral("ShellTreeView1"));
    m_shellTreeView1->setAccessibleName(windowTitle());
    m_shellTreeView1->setModel(m_model);
    m_shellTreeView1->setRootIndex(m_model->index(QDir::rootPath()));
    m_shellTreeView1->setHeaderHidden(true);
    // Column 0 holds the name. Every later column is hidden, so one narrow column fits the fixed
    // size.
    for (int column = 1; column < m_model->columnCount(); ++column)
        m_shellTreeView1->hideColumn(column);
    m_shellTreeView1->setSelectionMode(QAbstractItemView::SingleSelection);

    auto *bitBtn1 = new QPushButton(QStringLiteral("登録"), this);
    bitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    bitBtn1->setAccessibleName(bitBtn1->text());
    // As the dialog's default button, 登録 is the one that Enter in the tree presses.
    bitBtn1->setDefault(true);
    auto *bitBtn2 = new QPushButton(QStringLiteral("キャンセル"), this);
    bitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    bitBtn2->setAccessibleName(bitBtn2->text());
    connect(bitBtn1, &QPushButton::clicked, this, &TForm9::BitBtn1Click);
    // Cancel only rejects the dialog: no path is emitted, whatever is selected.
    connect(bitBtn2, &QPushButton::clicked, this, &TForm9::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bitBtn1);
    buttons->addWidget(bitBtn2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_shellTreeView1, 1);
    layout->addLayout(buttons);
    // The size is set after the layout, so the dialog stays ClientSize and cannot be resized by
    // the user.
    setFixedSize(ClientSize);

    centreOnScreen(*this, screen());
}

QString TForm9::selectedPath() const {
    const QModelIndex current = m_shellTreeView1->currentIndex();
    // A current index can survive clearSelection. Checking that it is also selected stops a folder
    // from an earlier showing being returned as if just chosen.
    if (!current.isValid() || !m_shellTreeView1->selectionModel()->isSelected(current))
        return {};
    return m_model->filePath(current);
}

void TForm9::selectPath(const QString &path) {
    const QModelIndex index = m_model->index(path);
    m_shellTreeView1->setCurrentIndex(index);
    m_shellTreeView1->scrollTo(index);
}

void TForm9::showChooser() {
    m_shellTreeView1->clearSelection();
    const QModelIndex home = m_model->index(QDir::homePath());
    // Opening the parent of the home folder makes home visible as a row, and scrollTo brings it
    // into view. Home is not selected, so selectedPath stays empty until the user clicks.
    m_shellTreeView1->expand(home.parent());
    m_shellTreeView1->scrollTo(home);
    show();
    raise();
    activateWindow();
}

void TForm9::BitBtn1Click() {
    const QString path = selectedPath();
    // The path is converted to native separators before leaving, so on Windows "C:/data" arrives
    // as "C:\data".
    if (!path.isEmpty())
        emit folderChosen(QDir::toNativeSeparators(path));
    // Runs on every press, so the chooser closes even when nothing was chosen and no signal was
    // sent.
    accept();
}

/*
 * Builds the folder chooser. A QFileSystemModel limited to folders and drives feeds a one-column
 * tree rooted at the file system root, and the register button from makeRegisterButtons runs
 * BitBtn1Click. showChooser clears the selection before each showing. selectedPath only trusts an
 * index that is both current and selected, so a folder picked in an earlier showing is not handed
 * on again.
 */
#include "shell/folderdialog.h"

#include "widgetkit/registerbuttons.h"
#include "widgetkit/windowfonts.h"
#include "widgetkit/windowplacement.h"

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
    // QDir::Files is left out, so no plain file appears; NoDotAndDotDot hides "." and "..".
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
    // Only the name column stays visible; the model's other columns are hidden.
    for (int column = 1; column < m_model->columnCount(); ++column)
        m_shellTreeView1->hideColumn(column);
    m_shellTreeView1->setSelectionMode(QAbstractItemView::SingleSelection);

    const RegisterButtons buttons = makeRegisterButtons(*this);
    buttons.registerButton->setDefault(true);
    connect(buttons.registerButton, &QPushButton::clicked, this, &TForm9::BitBtn1Click);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_shellTreeView1, 1);
    layout->addLayout(buttons.row);
    // The size is fixed after the layout is set, so the window is always ClientSize and cannot be
    // resized.
    setFixedSize(ClientSize);

    centreOnScreen(*this, screen());
}

QString TForm9::selectedPath() const {
    const QModelIndex current = m_shellTreeView1->currentIndex();
    // clearSelection in showChooser leaves the current index in place. This selection check is
    // what keeps an old folder from coming back.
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
    // Expands the folder that holds the home folder, so home itself shows as a row.
    m_shellTreeView1->expand(home.parent());
    m_shellTreeView1->scrollTo(home);
    show();
    raise();
    activateWindow();
}

void TForm9::BitBtn1Click() {
    const QString path = selectedPath();
    // "C:/logs" becomes "C:\logs" on Windows; on other systems the path is unchanged.
    if (!path.isEmpty())
        emit folderChosen(QDir::toNativeSeparators(path));
    // The chooser closes even when nothing was selected, and then folderChosen is not sent.
    accept();
}

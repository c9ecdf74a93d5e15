#pragma once

#include <QDialog>

class QFileSystemModel;
class QTreeView;

// TForm9, the folder chooser `Form9` ("フォルダの参照"): a tree of folders only, from the file system's
// root, with "登録" handing the selected folder's path on and "キャンセル". Shown modeless by the settings
// dialog for its log folder; it never starts at the folder the caller already holds.
class TForm9 final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TForm9)

public:
    static constexpr QSize ClientSize{400, 240};

    explicit TForm9(QWidget *parent = nullptr);

    QTreeView *shellTreeView() const { return m_shellTreeView1; }
    // Path of the folder selected in the tree, empty when none is.
    QString selectedPath() const;
    // Selects the folder at path in the tree (the path must exist).
    void selectPath(const QString &path);

    // Shows the chooser modeless; the tree is expanded to the home folder.
    void showChooser();
    // "登録": the selected folder goes out as folderChosen and the chooser closes; with nothing
    // selected it only closes.
    void BitBtn1Click();

signals:
    void folderChosen(const QString &path);

private:
    QFileSystemModel *m_model = nullptr;
    QTreeView *m_shellTreeView1 = nullptr;
};

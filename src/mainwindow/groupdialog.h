#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class Station;

// TForm3, the group dialog `Form3` "グループ登録": creates a group under the lowest free code or gives a
// group a new name, then refreshes every device's group text, the count suffixes and the group
// list, and saves the registry files.
class TForm3 final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TForm3)

public:
    enum class Mode { New, Rename };

    static constexpr QSize ClientSize{400, 240};
    static constexpr int NameMaxBytes = 20;

    // mainWindow is disabled while a new group is being named. The dialog is a window of its own
    // (no parent), because disabling the main window would disable its child windows too; the
    // caller owns it.
    TForm3(Station &station, QWidget *mainWindow);

    Mode mode() const { return m_mode; }
    QString renameText() const { return m_renameText; }

    // "グループ新規作成(&G)": offers "グループ" + the lowest free number and disables the main window.
    // False, after a warning, when every code is taken; the dialog then stays closed.
    bool NewMode();
    // "グループ名称変更(&R)" for a group text without its count; the main window stays enabled.
    void EditMode(const QString &groupText);
    // OK: checks the name, creates or renames, refreshes, saves and closes; a refused name leaves
    // the dialog open and nothing changed.
    void BitBtn1Click();

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void showDialog();

    Station &m_station;
    QWidget *m_mainWindow;
    Mode m_mode = Mode::New;
    QString m_renameText;
    QLineEdit *m_edit1 = nullptr;
    QPushButton *m_bitBtn1 = nullptr;
};

#pragma once

#include "presenters/groupdialogpresenter.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class Station;

// TForm3, the group dialog `Form3` "グループ登録": creates a group under the lowest free code or gives a
// group a new name. Its `GroupDialogPresenter` keeps the mode and does the work; the dialog shows
// the offered name, takes the typed one and shows a refusal.
class TForm3 final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TForm3)

public:
    using Mode = GroupDialogPresenter::Mode;

    static constexpr QSize ClientSize{400, 240};
    static constexpr int NameMaxBytes = 20;

    // mainWindow is disabled while a new group is being named. The dialog is a window of its own
    // (no parent), because disabling the main window would disable its child windows too; the
    // caller owns it. The station is handed to the dialog's presenter.
    TForm3(Station &station, QWidget *mainWindow);

    Mode mode() const { return m_presenter.mode(); }
    QString renameText() const { return m_presenter.renameText(); }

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

    GroupDialogPresenter m_presenter;
    QWidget *m_mainWindow;
    QLineEdit *m_edit1 = nullptr;
    QPushButton *m_bitBtn1 = nullptr;
};

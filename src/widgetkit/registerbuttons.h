#pragma once

class QDialog;
class QHBoxLayout;
class QPushButton;

// The "登録" / "キャンセル" pair at the bottom right of the registration, settings and folder
// dialogs: `BitBtn1` and `BitBtn2`, named after their captions. キャンセル rejects the dialog;
// the dialog connects 登録 to its own handler and chooses which button is the default.
struct RegisterButtons {
    QPushButton *registerButton = nullptr;
    QPushButton *cancelButton = nullptr;
    QHBoxLayout *row = nullptr;
};

RegisterButtons makeRegisterButtons(QDialog &dialog);

#include "widgetkit/registerbuttons.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

namespace {

QPushButton *button(QDialog &dialog, const QString &caption, const char *name) {
    auto *button = new QPushButton(caption, &dialog);
    button->setObjectName(QLatin1String(name));
    button->setAccessibleName(caption);
    return button;
}

} // namespace

RegisterButtons makeRegisterButtons(QDialog &dialog) {
    RegisterButtons buttons;
    buttons.registerButton = button(dialog, QStringLiteral("登録"), "BitBtn1");
    buttons.cancelButton = button(dialog, QStringLiteral("キャンセル"), "BitBtn2");
    QObject::connect(buttons.cancelButton, &QPushButton::clicked, &dialog, &QDialog::reject);
    buttons.row = new QHBoxLayout;
    buttons.row->addStretch(1);
    buttons.row->addWidget(buttons.registerButton);
    buttons.row->addWidget(buttons.cancelButton);
    return buttons;
}

#include "dialogs/form5.h"
#include "dialogs/form7.h"
#include "form2fixture.h"
#include "mainwindow/detailgrid.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QTabBar>

#include <functional>

namespace {

// The text a user reads on a control, mnemonic marks taken out ("詳細(&S)" reads "詳細(S)").
QString readable(const QString &text) {
    QString plain = text;
    plain.remove(QLatin1Char('&'));
    return plain;
}

bool isInteractive(QAccessible::Role role) {
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::ButtonMenu:
    case QAccessible::PageTab:
    case QAccessible::Tree:
    case QAccessible::List:
    case QAccessible::Table:
        return true;
    default:
        return false;
    }
}

// Every visible node of the window's accessibility tree, children before their siblings.
void walk(QAccessibleInterface *node, const std::function<void(QAccessibleInterface *)> &visit, int depth = 0) {
    if (!node || depth > 40 || node->state().invisible)
        return;
    visit(node);
    // Item views expose their cells as children; their names are the data, not captions.
    if (node->role() == QAccessible::Tree || node->role() == QAccessible::List || node->role() == QAccessible::Table)
        return;
    for (int i = 0; i < node->childCount(); ++i)
        walk(node->child(i), visit, depth + 1);
}

// Interactive controls without a name, and buttons, boxes and tabs whose name is not their caption.
QStringList namingProblems(QWidget *window) {
    QStringList problems;
    walk(QAccessible::queryAccessibleInterface(window), [&problems](QAccessibleInterface *node) {
        const QString name = node->text(QAccessible::Name);
        QObject *object = node->object();
        const QString id = object ? object->objectName() + QStringLiteral(" (") + QString::fromLatin1(object->metaObject()->className()) + QLatin1Char(')')
                                  : QStringLiteral("role %1").arg(int(node->role()));
        if (isInteractive(node->role()) && name.trimmed().isEmpty()) {
            problems << id + QStringLiteral(": no name");
            return;
        }
        if (auto *button = qobject_cast<QAbstractButton *>(object); button && !button->text().isEmpty() &&
                                                                   readable(name) != readable(button->text()))
            problems << id + QStringLiteral(": name ") + name + QStringLiteral(" but caption ") + button->text();
    });
    return problems;
}

// The first visible node with that role and name.
QAccessibleInterface *findByName(QWidget *window, QAccessible::Role role, const QString &name) {
    QAccessibleInterface *found = nullptr;
    walk(QAccessible::queryAccessibleInterface(window), [&](QAccessibleInterface *node) {
        if (!found && node->role() == role && readable(node->text(QAccessible::Name)) == name)
            found = node;
    });
    return found;
}

class AccessibilityTest : public Form2Fixture {
protected:
    void SetUp() override {
        boot({{1, device(1)}});
        form5 = std::make_unique<TForm5>(station(), form.get());
        form7 = std::make_unique<TForm7>(station());
        form->setDetailGrid(new DetailGrid(station()));
        form->show();
        form5->editRegistration(1);
        form7->listicondata(QStringLiteral("0001 0001 07"), 0);
    }
    void TearDown() override {
        form5->hide();
        form7->hide();
    }

    std::unique_ptr<TForm5> form5;
    std::unique_ptr<TForm7> form7;
};

TEST_F(AccessibilityTest, EveryInteractiveControlOfEveryWindowIsNamedAfterItsCaption) {
    for (QWidget *window : std::initializer_list<QWidget *>{form.get(), form5.get(), form7.get()})
        EXPECT_EQ(namingProblems(window), QStringList()) << window->objectName().toStdString();
}

TEST_F(AccessibilityTest, EveryTabCarriesOnlyNamedControls) {
    const QList<std::pair<QWidget *, QString>> pageControls{{form5.get(), QStringLiteral("PageControl1")},
                                                             {form.get(), QStringLiteral("PageControl2")}};
    for (const auto &[window, name] : pageControls) {
        auto *tabs = window->findChild<QTabWidget *>(name);
        ASSERT_NE(tabs, nullptr);
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            EXPECT_EQ(namingProblems(window), QStringList()) << tabs->tabText(i).toStdString();
        }
    }
}

TEST_F(AccessibilityTest, ControlsCanBeFoundByTheirCaptions) {
    struct Case {
        QWidget *window;
        QAccessible::Role role;
        QString name;
    };
    const QList<Case> cases{
        {form5.get(), QAccessible::PushButton, QStringLiteral("登録")},
        {form5.get(), QAccessible::PushButton, QStringLiteral("キャンセル")},
        {form5.get(), QAccessible::PushButton, QStringLiteral("CLS")},
        {form5.get(), QAccessible::EditableText, QStringLiteral("機器名称")},
        {form5.get(), QAccessible::PageTab, QStringLiteral("通知機能")},
        {form7.get(), QAccessible::PushButton, QStringLiteral("OFF")},
        {form7.get(), QAccessible::PushButton, QStringLiteral("接続(C)")},
        {form7.get(), QAccessible::PushButton, QStringLiteral("閉じる(X)")},
        {form.get(), QAccessible::PushButton, QStringLiteral("監視開始")},
        {form.get(), QAccessible::PushButton, QStringLiteral("設定")},
        {form.get(), QAccessible::PageTab, QStringLiteral("アイコン表示")},
        {form.get(), QAccessible::Tree, QStringLiteral("機器一覧")},
        {form.get(), QAccessible::List, QStringLiteral("アイコン表示")},
        {form.get(), QAccessible::StaticText, QStringLiteral("OK")},
        {form.get(), QAccessible::StaticText, QStringLiteral("現在時刻")},
        {form.get(), QAccessible::Table, QStringLiteral("機器詳細")},
    };
    for (const Case &c : cases)
        EXPECT_NE(findByName(c.window, c.role, c.name), nullptr) << c.name.toStdString();
}

} // namespace

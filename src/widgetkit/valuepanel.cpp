#include "widgetkit/valuepanel.h"

#include <QAccessibleWidget>
#include <QLabel>

namespace {

constexpr char kValuePanelProperty[] = "zotValuePanel";

// A label's own interface names it by its text unless it has an accessible name, and then has
// no way to give that text; this one reads the text when asked, so it is never out of step.
class ValuePanelAccessible final : public QAccessibleWidget {
public:
    explicit ValuePanelAccessible(QLabel *label) : QAccessibleWidget(label, QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value || t == QAccessible::Description)
            return static_cast<const QLabel *>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface *valuePanelFactory(const QString &, QObject *object) {
    auto *label = qobject_cast<QLabel *>(object);
    return label && label->property(kValuePanelProperty).toBool() ? new ValuePanelAccessible(label) : nullptr;
}

} // namespace

void nameValuePanel(QLabel *label, const QString &caption) {
    static const bool installed = [] {
        QAccessible::installFactory(&valuePanelFactory);
        return true;
    }();
    Q_UNUSED(installed);
    label->setProperty(kValuePanelProperty, true);
    // An interface made for the label before it became a value panel would stay cached.
    QAccessibleInterface *existing = QAccessible::queryAccessibleInterface(label);
    if (existing && !dynamic_cast<ValuePanelAccessible *>(existing))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(existing));
    label->setAccessibleName(caption);
}

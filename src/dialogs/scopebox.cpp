/*
 * Builds the 対象 group box of the schedule editors and reads its choices back. The constructor
 * checks the radio for the given scope, fills the device and group combos with item data holding
 * the row number and group code, adds the passed row or group when the lists lack it, and selects
 * them. The getters read the checked radio and each combo's current data, not its shown text.
 * enableChosen runs once at the end of construction and again on each toggle, enabling only the
 * fields the chosen scope uses.
 */
#include "dialogs/scopebox.h"

#include "station/acknowledgements.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A control named for the screen reader as its caption says.
template <typename Widget> Widget *named(Widget *widget, const QString &objectName, const QString &caption) {
    widget->setObjectName(objectName);
    widget->setAccessibleName(caption);
    return widget;
}

} // namespace

ScopeBox::ScopeBox(MaintenanceScope scope, int row, int outlet, const QString &group,
                   const QList<std::pair<int, QString>> &devices, const QList<std::pair<QString, QString>> &groups,
                   QWidget *parent)
    : QGroupBox(QStringLiteral("対象"), parent) {
    // The box itself is named for the screen reader after its own title.
    named(this, QStringLiteral("ScopeBox"), QStringLiteral("対象"));
    m_outletScope =
        named(new QRadioButton(QStringLiteral("出力"), this), QStringLiteral("OutletScope"), QStringLiteral("出力"));
    m_deviceScope =
        named(new QRadioButton(QStringLiteral("機器"), this), QStringLiteral("DeviceScope"), QStringLiteral("機器"));
    m_groupScope = named(new QRadioButton(QStringLiteral("グループ"), this), QStringLiteral("GroupScope"),
                         QStringLiteral("グループ"));
    // The button group keeps the three radios exclusive and gives the one toggle signal
    // enableChosen listens to; below, any scope other than Outlet or Group checks the device
    // radio.
    auto *scopes = new QButtonGroup(this);
    for (QRadioButton *radio : {m_outletScope, m_deviceScope, m_groupScope})
        scopes->addButton(radio);
    (scope == MaintenanceScope::Outlet  ? m_outletScope
     : scope == MaintenanceScope::Group ? m_groupScope
                                        : m_deviceScope)
        ->setChecked(true);

    m_device = named(new QComboBox(this), QStringLiteral("DeviceBox"), QStringLiteral("対象機器"));
    for (const auto &[deviceRow, text] : devices)
        m_device->addItem(text, deviceRow);
    // A row missing from the device list is added with a label such as ID007 for row 7, so the
    // findData on the next line finds it and the current index is never -1.
    if (m_device->findData(row) < 0)
        m_device->addItem(QStringLiteral("ID%1").arg(row, 3, 10, QLatin1Char('0')), row);
    m_device->setCurrentIndex(m_device->findData(row));

    m_outlet = named(new QSpinBox(this), QStringLiteral("OutletBox"), QStringLiteral("出力番号"));
    // The range is 1..Acknowledgements::MaxOutlet; setValue clamps an outlet outside it to the
    // nearer end.
    m_outlet->setRange(1, Acknowledgements::MaxOutlet);
    m_outlet->setValue(outlet);

    m_group = named(new QComboBox(this), QStringLiteral("GroupBox"), QStringLiteral("対象グループ"));
    for (const auto &[code, text] : groups)
        m_group->addItem(text, code);
    // A non-empty group code missing from the list is added with the code as its text; std::max
    // turns findData's -1 for an empty code into the first entry, and with no entries at all
    // group() returns an empty string.
    if (!group.isEmpty() && m_group->findData(group) < 0)
        m_group->addItem(group, group);
    m_group->setCurrentIndex(std::max(0, m_group->findData(group)));

    auto *radios = new QHBoxLayout;
    radios->addWidget(m_outletScope);
    radios->addWidget(m_deviceScope);
    radios->addWidget(m_groupScope);
    radios->addStretch(1);
    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("対象機器"), m_device);
    fields->addRow(QStringLiteral("出力番号"), m_outlet);
    fields->addRow(QStringLiteral("対象グループ"), m_group);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(radios);
    layout->addLayout(fields);
    connect(scopes, &QButtonGroup::buttonToggled, this, &ScopeBox::enableChosen);
    enableChosen();
}

// Device is the fallback whenever neither the outlet nor the group radio is checked.
MaintenanceScope ScopeBox::scope() const {
    return m_outletScope->isChecked()  ? MaintenanceScope::Outlet
           : m_groupScope->isChecked() ? MaintenanceScope::Group
                                       : MaintenanceScope::Device;
}

// The row comes from the item data, so it holds even when the shown text is the added IDnnn label.
int ScopeBox::row() const {
    return m_device->currentData().toInt();
}

int ScopeBox::outlet() const {
    return m_outlet->value();
}

QString ScopeBox::group() const {
    return m_group->currentData().toString();
}

// The device combo serves both the outlet and device scopes, the outlet number only the outlet
// scope, and the group combo only the group scope.
void ScopeBox::enableChosen() {
    m_device->setEnabled(!m_groupScope->isChecked());
    m_outlet->setEnabled(m_outletScope->isChecked());
    m_group->setEnabled(m_groupScope->isChecked());
}

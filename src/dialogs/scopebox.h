#pragma once

#include "station/maintenanceschedule.h"

#include <QGroupBox>
#include <QList>
#include <QString>

#include <utility>

class QComboBox;
class QRadioButton;
class QSpinBox;

// The "対象" box of the schedule editors: 出力 / 機器 / グループ, the device, the outlet number and
// the group; only the fields the chosen scope uses can be edited.
class ScopeBox final : public QGroupBox {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScopeBox)

public:
    ScopeBox(MaintenanceScope scope, int row, int outlet, const QString &group,
             const QList<std::pair<int, QString>> &devices, const QList<std::pair<QString, QString>> &groups,
             QWidget *parent = nullptr);

    MaintenanceScope scope() const;
    int row() const;
    int outlet() const;
    QString group() const;

private:
    void enableChosen();

    QRadioButton *m_outletScope = nullptr;
    QRadioButton *m_deviceScope = nullptr;
    QRadioButton *m_groupScope = nullptr;
    QComboBox *m_device = nullptr;
    QSpinBox *m_outlet = nullptr;
    QComboBox *m_group = nullptr;
};

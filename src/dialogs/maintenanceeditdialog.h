#pragma once

#include "presenters/maintenancepresenter.h"

#include <QDialog>

#include <array>
#include <functional>

class QCheckBox;
class QDateTimeEdit;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QTimeEdit;
class ScopeBox;

// The editor of one maintenance window: scope (出力 / 機器 / グループ), comment and timing (今から N
// hours / 日時指定 / 毎週). It holds nothing itself: "OK" hands the form to the submit function and
// stays open with the refusal shown when one comes back.
class MaintenanceEditDialog final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MaintenanceEditDialog)

public:
    // The refusal to show, or empty when the form was taken.
    using Submit = std::function<QString(const MaintenanceForm &form)>;

    MaintenanceEditDialog(const MaintenanceForm &form, const QList<std::pair<int, QString>> &devices,
                          const QList<std::pair<QString, QString>> &groups, Submit submit, QWidget *parent = nullptr);

    // Opens an editor window-modally over parent for the presenter's form; it deletes itself when closed.
    static MaintenanceEditDialog *openOver(QWidget *parent, MaintenancePresenter &presenter, const MaintenanceForm &form);

    MaintenanceForm form() const;
    void accept() override;

private:
    QWidget *buildTiming(const MaintenanceForm &form);
    // Only the fields of the chosen timing can be edited.
    void enableChosen();

    Submit m_submit;
    int m_id = 0;
    ScopeBox *m_scope = nullptr;
    QLineEdit *m_comment = nullptr;
    QRadioButton *m_forHours = nullptr;
    QRadioButton *m_dated = nullptr;
    QRadioButton *m_weekly = nullptr;
    QSpinBox *m_hours = nullptr;
    QDateTimeEdit *m_start = nullptr;
    QDateTimeEdit *m_end = nullptr;
    std::array<QCheckBox *, 7> m_days{};
    QTimeEdit *m_from = nullptr;
    QTimeEdit *m_to = nullptr;
};

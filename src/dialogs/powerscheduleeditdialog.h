#pragma once

#include "presenters/powerschedulepresenter.h"

#include <QDialog>

#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QTimeEdit;
class ScopeBox;

// The editor of one power schedule: scope (出力 / 機器 / グループ), action (ON / OFF / REBOOT),
// timing (一回 at a date and time / 毎週 on days at a time), comment and the maintenance minutes
// around the run. It holds nothing itself: "OK" hands the form to the submit function and stays
// open with the refusal shown when one comes back.
class PowerScheduleEditDialog final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PowerScheduleEditDialog)

public:
    // The refusal to show, or empty when the form was taken.
    using Submit = std::function<QString(const PowerScheduleForm &form)>;

    PowerScheduleEditDialog(const PowerScheduleForm &form, const QList<std::pair<int, QString>> &devices,
                            const QList<std::pair<QString, QString>> &groups, Submit submit, QWidget *parent = nullptr);

    // Opens an editor window-modally over parent for the presenter's form; it deletes itself when closed.
    static PowerScheduleEditDialog *openOver(QWidget *parent, PowerSchedulePresenter &presenter,
                                             const PowerScheduleForm &form);

    PowerScheduleForm form() const;
    void accept() override;

private:
    QWidget *buildTiming(const PowerScheduleForm &form);
    // Only the fields of the chosen timing can be edited.
    void enableChosen();

    Submit m_submit;
    int m_id = 0;
    ScopeBox *m_scope = nullptr;
    QComboBox *m_action = nullptr;
    QLineEdit *m_comment = nullptr;
    QSpinBox *m_maintenance = nullptr;
    QRadioButton *m_oneOff = nullptr;
    QRadioButton *m_weekly = nullptr;
    QDateTimeEdit *m_at = nullptr;
    std::array<QCheckBox *, 7> m_days{};
    QTimeEdit *m_time = nullptr;
};

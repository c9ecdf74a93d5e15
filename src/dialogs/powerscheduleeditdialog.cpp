/*
 * Edits one power schedule from a PowerScheduleForm using a ScopeBox, an action combo, a comment,
 * maintenance minutes and a timing group. In the timing group, enableChosen enables only the
 * one-off or the weekly fields. form reads every control back into a new PowerScheduleForm and
 * keeps the id the dialog was opened with. accept passes that form to the submit function and
 * closes only when an empty refusal comes back. openOver wires submit to a PowerSchedulePresenter
 * and opens the dialog window-modally; the dialog deletes itself on close.
 */
#include "dialogs/powerscheduleeditdialog.h"

#include "dialogs/scopebox.h"
#include "station/acknowledgements.h"
#include "station/powercommandaudit.h"
#include "station/zonedtime.h"
#include "widgetkit/messagebox.h"
#include "widgetkit/windowplacement.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

// A control named for the screen reader as its caption says.
template <typename Widget> Widget *named(Widget *widget, const QString &objectName, const QString &caption) {
    widget->setObjectName(objectName);
    widget->setAccessibleName(caption);
    return widget;
}

} // namespace

PowerScheduleEditDialog::PowerScheduleEditDialog(const PowerScheduleForm &form,
                                                 const QList<std::pair<int, QString>> &devices,
                                                 const QList<std::pair<QString, QString>> &groups, Submit submit,
                                                 QWidget *parent)
    : QDialog(parent), m_submit(std::move(submit)), m_id(form.id) {
    setObjectName(QStringLiteral("PowerScheduleEditDialog"));
    // An id of 0 marks a new entry, and any other id an existing schedule being edited.
    setWindowTitle(form.id == 0 ? QStringLiteral("電源スケジュールの追加") : QStringLiteral("電源スケジュールの編集"));

    m_scope = new ScopeBox(form.scope, form.row, form.outlet, form.group, devices, groups, this);

    m_action = named(new QComboBox(this), QStringLiteral("ActionBox"), QStringLiteral("操作"));
    // Each item carries its PowerAction as int data, so findData and form map between the combo
    // and the action whatever the item order.
    for (PowerAction action : {PowerAction::On, PowerAction::Off, PowerAction::Reboot})
        m_action->addItem(PowerCommandAudit::actionText(action), int(action));
    m_action->setPlaceholderText(QStringLiteral("(選択してください)"));
    // With no action in the form, or one not in the list, the index is -1 and the placeholder
    // shows. form then leaves the action unset, and accept puts the focus here on refusal.
    m_action->setCurrentIndex(form.action ? m_action->findData(int(*form.action)) : -1);

    m_comment = named(new QLineEdit(form.comment, this), QStringLiteral("CommentEdit"), QStringLiteral("コメント"));
    m_comment->setMaxLength(Acknowledgements::MaxCommentLength);
    m_comment->setMinimumWidth(320);

    m_maintenance = named(new QSpinBox(this), QStringLiteral("MaintenanceMinutesBox"), QStringLiteral("メンテナンス"));
    m_maintenance->setRange(0, PowerSchedule::MaxMaintenanceMinutes);
    m_maintenance->setSuffix(QStringLiteral(" 分"));
    // The special text replaces the minimum value, so 0 minutes reads "なし"; setValue clamps a form
    // value outside the range.
    m_maintenance->setSpecialValueText(QStringLiteral("なし"));
    m_maintenance->setValue(form.maintenanceMinutes);
    m_maintenance->setToolTip(QStringLiteral("実行の 1 分前から指定した分数まで、対象をメンテナンス中にします"));

    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("操作"), m_action);
    fields->addRow(QStringLiteral("コメント"), m_comment);
    fields->addRow(QStringLiteral("メンテナンス"), m_maintenance);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = named(buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole),
                            QStringLiteral("OkButton"), QStringLiteral("OK"));
    ok->setDefault(true);
    named(buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole),
          QStringLiteral("CancelButton"), QStringLiteral("キャンセル"));
    connect(buttons, &QDialogButtonBox::accepted, this, &PowerScheduleEditDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &PowerScheduleEditDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_scope);
    layout->addLayout(fields);
    // buildTiming creates m_at, m_days and m_time, which enableChosen dereferences, so it must run
    // before that call.
    layout->addWidget(buildTiming(form));
    layout->addWidget(buttons);
    enableChosen();
}

QWidget *PowerScheduleEditDialog::buildTiming(const PowerScheduleForm &form) {
    auto *box = named(new QGroupBox(QStringLiteral("時刻"), this), QStringLiteral("TimingBox"), QStringLiteral("時刻"));
    m_oneOff =
        named(new QRadioButton(QStringLiteral("一回"), box), QStringLiteral("OneOffTiming"), QStringLiteral("一回"));
    m_weekly =
        named(new QRadioButton(QStringLiteral("毎週"), box), QStringLiteral("WeeklyTiming"), QStringLiteral("毎週"));
    auto *timings = new QButtonGroup(box);
    timings->addButton(m_oneOff);
    timings->addButton(m_weekly);
    (form.timing == PowerTiming::OneOff ? m_oneOff : m_weekly)->setChecked(true);

    // The editor shows the form's time in local time, and form reads back whatever the editor
    // holds.
    m_at = named(new QDateTimeEdit(form.at.toLocalTime(), box), QStringLiteral("AtEdit"), QStringLiteral("実行日時"));
    m_at->setDisplayFormat(QStringLiteral("yyyy/MM/dd hh:mm"));
    m_at->setCalendarPopup(true);

    auto *days = new QHBoxLayout;
    for (int day = 0; day < int(m_days.size()); ++day) {
        // Box number day stands for bit day of the days mask, so box 0 is bit value 1 and box 6 is
        // 64. dayLetters of that single bit gives the box's caption; form.days of 5 checks boxes 0
        // and 2.
        const QString name = zonedtime::dayLetters(quint8(1u << day));
        m_days[size_t(day)] = named(new QCheckBox(name, box), QStringLiteral("Day%1").arg(day), name);
        m_days[size_t(day)]->setChecked(form.days & (1u << day));
        days->addWidget(m_days[size_t(day)]);
    }
    days->addStretch(1);
    m_time = named(new QTimeEdit(form.time, box), QStringLiteral("TimeEdit"), QStringLiteral("実行時刻"));
    m_time->setDisplayFormat(QStringLiteral("hh:mm"));

    auto *layout = new QFormLayout(box);
    layout->addRow(m_oneOff, m_at);
    layout->addRow(m_weekly, days);
    layout->addRow(QStringLiteral("実行時刻"), m_time);
    // Switching timing toggles both radio buttons, so enableChosen may run twice; each run reads
    // both states and ends the same way.
    connect(timings, &QButtonGroup::buttonToggled, this, &PowerScheduleEditDialog::enableChosen);
    return box;
}

void PowerScheduleEditDialog::enableChosen() {
    // Disabled fields keep their values and form still copies them, so switching back to the other
    // timing shows what was entered before.
    m_at->setEnabled(m_oneOff->isChecked());
    for (QCheckBox *day : m_days)
        day->setEnabled(m_weekly->isChecked());
    m_time->setEnabled(m_weekly->isChecked());
}

PowerScheduleEditDialog *PowerScheduleEditDialog::openOver(QWidget *parent, PowerSchedulePresenter &presenter,
                                                           const PowerScheduleForm &form) {
    // The lambda holds the presenter by reference, so the presenter must outlive the dialog.
    auto *dialog = new PowerScheduleEditDialog(
        form, presenter.devices(), presenter.groups(),
        [&presenter](const PowerScheduleForm &edited) { return presenter.submit(edited); }, parent);
    // The dialog frees itself when it closes, so the returned pointer must not be used after that.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Beside its list, which it would hide otherwise.
    windowplacement::placeBeside(*dialog, parent);
    // open shows the dialog window-modal and returns at once, without waiting for the user.
    dialog->open();
    return dialog;
}

PowerScheduleForm PowerScheduleEditDialog::form() const {
    PowerScheduleForm form;
    form.id = m_id;
    form.scope = m_scope->scope();
    form.row = m_scope->row();
    form.outlet = m_scope->outlet();
    form.group = m_scope->group();
    // An index of -1 means no action is chosen; form.action then keeps its default value.
    if (m_action->currentIndex() >= 0)
        form.action = PowerAction(m_action->currentData().toInt());
    form.timing = m_oneOff->isChecked() ? PowerTiming::OneOff : PowerTiming::Weekly;
    form.at = m_at->dateTime();
    // Each checked box adds its bit to the days the form starts with; boxes 1 and 3 checked add 2
    // and 8, giving 10 from a zero start.
    for (int day = 0; day < int(m_days.size()); ++day) {
        if (m_days[size_t(day)]->isChecked())
            form.days |= quint8(1u << day);
    }
    form.time = m_time->time();
    form.comment = m_comment->text();
    form.maintenanceMinutes = m_maintenance->value();
    return form;
}

void PowerScheduleEditDialog::accept() {
    const PowerScheduleForm edited = form();
    const QString refusal = m_submit(edited);
    if (!refusal.isEmpty()) {
        MessageBox::warning(this, refusal);
        (edited.action ? static_cast<QWidget *>(m_comment) : m_action)->setFocus();
        // Returning without QDialog::accept keeps the dialog open with the user's edits intact.
        return;
    }
    QDialog::accept();
}

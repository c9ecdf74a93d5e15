/*
 * Shows an editable maintenance form: a ScopeBox, a comment line, and a timing group of three
 * radio buttons with their fields. enableChosen enables only the fields of the checked timing.
 * form() reads every field back, including disabled ones, and keeps the original id. accept()
 * hands that form to the submit function and closes only when it returns an empty string. openOver
 * wires submit to a presenter and opens the dialog window-modally.
 */
#include "dialogs/maintenanceeditdialog.h"

#include "dialogs/scopebox.h"
#include "station/acknowledgements.h"
#include "widgetkit/messagebox.h"
#include "widgetkit/windowplacement.h"

#include <QButtonGroup>
#include <QCheckBox>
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

// Box i takes character i of this string as its caption and bit i of MaintenanceForm::days as its
// state.
const QString DayNames = QStringLiteral("月火水木金土日");

// A control named for the screen reader as its caption says.
template <typename Widget> Widget *named(Widget *widget, const QString &objectName, const QString &caption) {
    widget->setObjectName(objectName);
    widget->setAccessibleName(caption);
    return widget;
}

} // namespace

// m_id is kept only to be copied back by form(); an id of 0 selects the "add" title.
MaintenanceEditDialog::MaintenanceEditDialog(const MaintenanceForm &form, const QList<std::pair<int, QString>> &devices,
                                             const QList<std::pair<QString, QString>> &groups, Submit submit,
                                             QWidget *parent)
    : QDialog(parent), m_submit(std::move(submit)), m_id(form.id) {
    setObjectName(QStringLiteral("MaintenanceEditDialog"));
    setWindowTitle(form.id == 0 ? QStringLiteral("メンテナンス予定の追加") : QStringLiteral("メンテナンス予定の編集"));

    m_comment = named(new QLineEdit(form.comment, this), QStringLiteral("CommentEdit"), QStringLiteral("コメント"));
    // Caps the comment at the same length limit that Acknowledgements uses.
    m_comment->setMaxLength(Acknowledgements::MaxCommentLength);
    m_comment->setMinimumWidth(320);
    auto *commentForm = new QFormLayout;
    commentForm->addRow(QStringLiteral("コメント"), m_comment);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = named(buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole),
                            QStringLiteral("OkButton"), QStringLiteral("OK"));
    // Makes Enter trigger OK, which reaches the overridden accept.
    ok->setDefault(true);
    named(buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole),
          QStringLiteral("CancelButton"), QStringLiteral("キャンセル"));
    // Routed to the overridden accept so every OK press goes through m_submit first.
    connect(buttons, &QDialogButtonBox::accepted, this, &MaintenanceEditDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &MaintenanceEditDialog::reject);

    auto *layout = new QVBoxLayout(this);
    m_scope = new ScopeBox(form.scope, form.row, form.outlet, form.group, devices, groups, this);
    layout->addWidget(m_scope);
    layout->addLayout(commentForm);
    layout->addWidget(buildTiming(form));
    layout->addWidget(buttons);
    // Must run after buildTiming, because it reads the widgets created there. buttonToggled
    // reports only later changes, so the initial state is set here.
    enableChosen();
}

QWidget *MaintenanceEditDialog::buildTiming(const MaintenanceForm &form) {
    auto *box = named(new QGroupBox(QStringLiteral("期間"), this), QStringLiteral("TimingBox"), QStringLiteral("期間"));
    m_forHours = named(new QRadioButton(QStringLiteral("今から"), box), QStringLiteral("ForHoursTiming"),
                       QStringLiteral("今から"));
    m_dated = named(new QRadioButton(QStringLiteral("日時指定"), box), QStringLiteral("DatedTiming"),
                    QStringLiteral("日時指定"));
    m_weekly =
        named(new QRadioButton(QStringLiteral("毎週"), box), QStringLiteral("WeeklyTiming"), QStringLiteral("毎週"));
    // Grouping the three radio buttons makes exactly one timing checked at a time.
    auto *timings = new QButtonGroup(box);
    for (QRadioButton *radio : {m_forHours, m_dated, m_weekly})
        timings->addButton(radio);
    (form.timing == MaintenanceForm::Timing::Dated    ? m_dated
     : form.timing == MaintenanceForm::Timing::Weekly ? m_weekly
                                                      : m_forHours)
        ->setChecked(true);

    m_hours = named(new QSpinBox(box), QStringLiteral("HoursBox"), QStringLiteral("時間"));
    // QSpinBox clamps setValue to this range, so a form.hours of 0 shows as 1.
    m_hours->setRange(1, MaintenancePresenter::MaxHours);
    m_hours->setSuffix(QStringLiteral(" 時間"));
    m_hours->setValue(form.hours);

    const QString dateTimeFormat = QStringLiteral("yyyy/MM/dd hh:mm");
    // Converted to local time so the editor shows the wall-clock time.
    m_start = named(new QDateTimeEdit(form.start.toLocalTime(), box), QStringLiteral("StartEdit"),
                    QStringLiteral("開始日時"));
    m_end =
        named(new QDateTimeEdit(form.end.toLocalTime(), box), QStringLiteral("EndEdit"), QStringLiteral("終了日時"));
    for (QDateTimeEdit *edit : {m_start, m_end}) {
        edit->setDisplayFormat(dateTimeFormat);
        edit->setCalendarPopup(true);
    }

    auto *days = new QHBoxLayout;
    for (int day = 0; day < int(m_days.size()); ++day) {
        const QString name = DayNames.mid(day, 1);
        m_days[size_t(day)] = named(new QCheckBox(name, box), QStringLiteral("Day%1").arg(day), name);
        // For example, days = 0b101 checks 月 and 水.
        m_days[size_t(day)]->setChecked(form.days & (1u << day));
        days->addWidget(m_days[size_t(day)]);
    }
    days->addStretch(1);
    m_from = named(new QTimeEdit(form.from, box), QStringLiteral("FromEdit"), QStringLiteral("開始時刻"));
    m_to = named(new QTimeEdit(form.to, box), QStringLiteral("ToEdit"), QStringLiteral("終了時刻"));
    for (QTimeEdit *edit : {m_from, m_to})
        edit->setDisplayFormat(QStringLiteral("hh:mm"));

    auto *fields = new QFormLayout(box);
    fields->addRow(m_forHours, m_hours);
    fields->addRow(m_dated);
    fields->addRow(QStringLiteral("開始日時"), m_start);
    fields->addRow(QStringLiteral("終了日時"), m_end);
    fields->addRow(m_weekly, days);
    fields->addRow(QStringLiteral("開始時刻"), m_from);
    fields->addRow(QStringLiteral("終了時刻"), m_to);
    // Fires for both the unchecked and the checked button. enableChosen reads all three states, so
    // either call leaves a consistent result.
    connect(timings, &QButtonGroup::buttonToggled, this, &MaintenanceEditDialog::enableChosen);
    return box;
}

void MaintenanceEditDialog::enableChosen() {
    m_hours->setEnabled(m_forHours->isChecked());
    m_start->setEnabled(m_dated->isChecked());
    m_end->setEnabled(m_dated->isChecked());
    for (QCheckBox *day : m_days)
        day->setEnabled(m_weekly->isChecked());
    m_from->setEnabled(m_weekly->isChecked());
    m_to->setEnabled(m_weekly->isChecked());
}

MaintenanceEditDialog *MaintenanceEditDialog::openOver(QWidget *parent, MaintenancePresenter &presenter,
                                                       const MaintenanceForm &form) {
    auto *dialog = new MaintenanceEditDialog(
        form, presenter.devices(), presenter.groups(),
        [&presenter](const MaintenanceForm &edited) { return presenter.submit(edited); }, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Beside its list, which it would hide otherwise.
    windowplacement::placeBeside(*dialog, parent);
    // Window-modal and returns immediately; the dialog deletes itself on close.
    dialog->open();
    return dialog;
}

MaintenanceForm MaintenanceEditDialog::form() const {
    MaintenanceForm form;
    form.id = m_id;
    form.scope = m_scope->scope();
    form.row = m_scope->row();
    form.outlet = m_scope->outlet();
    form.group = m_scope->group();
    form.comment = m_comment->text();
    form.timing = m_dated->isChecked()    ? MaintenanceForm::Timing::Dated
                  : m_weekly->isChecked() ? MaintenanceForm::Timing::Weekly
                                          : MaintenanceForm::Timing::ForHours;
    form.hours = m_hours->value();
    form.start = m_start->dateTime();
    form.end = m_end->dateTime();
    // Uses the same bit mapping as buildTiming, so a form read back round-trips unchanged.
    for (int day = 0; day < int(m_days.size()); ++day) {
        if (m_days[size_t(day)]->isChecked())
            form.days |= quint8(1u << day);
    }
    form.from = m_from->time();
    form.to = m_to->time();
    return form;
}

void MaintenanceEditDialog::accept() {
    // The whole form is sent, including the fields of timings that are not checked.
    const QString refusal = m_submit(form());
    if (!refusal.isEmpty()) {
        MessageBox::warning(this, refusal);
        // The dialog stays open after a refusal, and focus returns to the comment.
        m_comment->setFocus();
        return;
    }
    QDialog::accept();
}

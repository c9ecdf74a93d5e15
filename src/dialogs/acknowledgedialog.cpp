/*
 * Builds the acknowledgement dialog and routes its "確認" button through a caller-supplied submit
 * function, so the caller decides whether the request is taken. The form collects a comment, an
 * expiry and the keep-until-recovery box. request() packs these three values, and accept() closes
 * the dialog only when submit returns an empty refusal.
 */
#include "dialogs/acknowledgedialog.h"

#include "station/acknowledgements.h"
#include "widgetkit/messagebox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>


AcknowledgeDialog::AcknowledgeDialog(const QString &target, Submit submit, QWidget *parent)
    : QDialog(parent), m_submit(std::move(submit)) {
    setObjectName(QStringLiteral("AcknowledgeDialog"));
    setWindowTitle(QStringLiteral("確認"));

    auto *targetLabel = new QLabel(target, this);
    targetLabel->setObjectName(QStringLiteral("TargetLabel"));
    targetLabel->setAccessibleName(QStringLiteral("対象"));
    targetLabel->setAccessibleDescription(target);

    m_comment = new QLineEdit(this);
    m_comment->setObjectName(QStringLiteral("CommentEdit"));
    // The length limit counts QString characters, not Shift-JIS bytes.
    m_comment->setMaxLength(Acknowledgements::MaxCommentLength);
    m_comment->setAccessibleName(QStringLiteral("コメント"));
    m_comment->setMinimumWidth(320);

    m_expiry = new QComboBox(this);
    m_expiry->setObjectName(QStringLiteral("ExpiryBox"));
    m_expiry->setAccessibleName(QStringLiteral("期限"));
    // Each entry stores its hour count as item data, and request() reads that data, not the
    // visible text. A choice of 0 is shown as "なし".
    for (const int hours : acknowledging::ExpiryChoices)
        m_expiry->addItem(hours == 0 ? QStringLiteral("なし") : QStringLiteral("%1 時間").arg(hours), hours);

    m_keep = new QCheckBox(QStringLiteral("回復まで保持"), this);
    m_keep->setObjectName(QStringLiteral("KeepBox"));
    m_keep->setAccessibleName(m_keep->text());

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("対象"), targetLabel);
    form->addRow(QStringLiteral("コメント"), m_comment);
    form->addRow(QStringLiteral("期限"), m_expiry);
    form->addRow(QString(), m_keep);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("確認"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OkButton"));
    ok->setAccessibleName(ok->text());
    ok->setDefault(true);
    QPushButton *cancel = buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    cancel->setAccessibleName(cancel->text());
    // accepted is routed to the overridden accept, so pressing Enter on the default button also
    // passes through submit.
    connect(buttons, &QDialogButtonBox::accepted, this, &AcknowledgeDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &AcknowledgeDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

// open() returns at once with the dialog window-modal. WA_DeleteOnClose frees the dialog when it
// closes, so the returned pointer is valid only until then.
AcknowledgeDialog *AcknowledgeDialog::openOver(QWidget *parent, const QString &target, Submit submit) {
    auto *dialog = new AcknowledgeDialog(target, std::move(submit), parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

AcknowledgementRequest AcknowledgeDialog::request() const {
    return {m_comment->text(), m_expiry->currentData().toInt(), m_keep->isChecked()};
}

void AcknowledgeDialog::accept() {
    // submit can run several times for one dialog, once for each press of "確認" that is refused.
    const QString refusal = m_submit(request());
    if (!refusal.isEmpty()) {
        MessageBox::warning(this, refusal);
        // After a refusal the dialog stays open with focus on the comment so the user can correct
        // it.
        m_comment->setFocus();
        return;
    }
    QDialog::accept();
}

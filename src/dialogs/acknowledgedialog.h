#pragma once

#include "presenters/acknowledgementrequest.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;

// The small dialog "確認": a comment, an expiry and "回復まで保持" for one or more abnormal outlets.
// It holds nothing itself: "確認" hands its values to the submit function and stays open with the
// refusal shown when one comes back.
class AcknowledgeDialog final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AcknowledgeDialog)

public:
    // The refusal to show, or empty when the request was taken.
    using Submit = std::function<QString(const AcknowledgementRequest &request)>;

    // target: what is acknowledged ("ID001 Outlet2", or a device's or group's name).
    AcknowledgeDialog(const QString &target, Submit submit, QWidget *parent = nullptr);

    // Opens a dialog window-modally over parent; it deletes itself when closed.
    static AcknowledgeDialog *openOver(QWidget *parent, const QString &target, Submit submit);

    AcknowledgementRequest request() const;
    void accept() override;

private:
    Submit m_submit;
    QLineEdit *m_comment = nullptr;
    QComboBox *m_expiry = nullptr;
    QCheckBox *m_keep = nullptr;
};

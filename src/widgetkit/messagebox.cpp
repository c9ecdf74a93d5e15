/*
 * Shows the application's modal message boxes with fixed titles and icons and with either Yes/No
 * or OK buttons. In scripted mode it instead records each message and answers from a queue without
 * showing anything. One static SeamState holds the mode, the queued answers, the record of shown
 * messages, the handler for unanswered questions and the boxes currently open. closeAll and
 * openCount read that list of open boxes.
 */
#include "widgetkit/messagebox.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPointer>

namespace {

struct SeamState {
    bool scripted = false;
    QList<MessageBox::Answer> answers;
    QList<MessageBox::Shown> shown;
    std::function<void(const MessageBox::Shown &)> unscriptedHandler;
    QList<QPointer<QMessageBox>> open;
};

// A function-local static, created on first use and shared by every call.
SeamState &state() {
    static SeamState instance;
    return instance;
}

QString titleOf(MessageBox::Kind kind) {
    switch (kind) {
    case MessageBox::Information:
        return QStringLiteral("情報");
    case MessageBox::Warning:
        return QStringLiteral("警告");
    case MessageBox::Error:
        return QStringLiteral("エラー");
    case MessageBox::Question:
        return QStringLiteral("確認");
    }
    // Reached only for a value outside the enum.
    return {};
}

QMessageBox::Icon iconOf(MessageBox::Kind kind) {
    switch (kind) {
    case MessageBox::Information:
        return QMessageBox::Information;
    case MessageBox::Warning:
        return QMessageBox::Warning;
    case MessageBox::Error:
        return QMessageBox::Critical;
    case MessageBox::Question:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

} // namespace

void MessageBox::information(QWidget *parent, const QString &text) {
    show(parent, Information, text);
}

void MessageBox::warning(QWidget *parent, const QString &text) {
    show(parent, Warning, text);
}

void MessageBox::error(QWidget *parent, const QString &text) {
    show(parent, Error, text);
}

MessageBox::Answer MessageBox::question(QWidget *parent, const QString &text) {
    return show(parent, Question, text);
}

QString MessageBox::displayText(const QString &text) {
    QString display = text;
    // "\r\n" is replaced before any lone '\r', so "a\r\nb" becomes "a\nb". The other order would
    // give "a\n\nb". A lone CR, as in "a\rb", also becomes "a\nb".
    display.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    display.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return display;
}

MessageBox::Answer MessageBox::show(QWidget *parent, Kind kind, const QString &text) {
    SeamState &seam = state();
    const Shown record{kind, displayText(text)};
    // In scripted mode every message is recorded. Anything but a question answers Ok. A question
    // takes the next queued answer; when the queue is empty it calls the handler, if one is set,
    // and answers No.
    if (seam.scripted) {
        seam.shown.append(record);
        if (kind != Question)
            return Ok;
        if (!seam.answers.isEmpty())
            return seam.answers.takeFirst();
        if (seam.unscriptedHandler)
            seam.unscriptedHandler(record);
        return No;
    }

    QMessageBox box(iconOf(kind), titleOf(kind), record.text, QMessageBox::NoButton, parent);
    box.setWindowModality(Qt::ApplicationModal);
    if (kind == Question) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.button(QMessageBox::Yes)->setText(QStringLiteral("はい(&Y)"));
        box.button(QMessageBox::No)->setText(QStringLiteral("いいえ(&N)"));
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Ok);
    }
    // The box is listed only while exec() runs, so closeAll can reach it. Removing nulls
    // afterwards drops entries whose box no longer exists.
    seam.open.append(&box);
    box.exec();
    seam.open.removeAll(&box);
    seam.open.removeAll(nullptr);

    if (kind != Question)
        return Ok;
    // A question ended by closeAll has no Yes click, so it answers No.
    return box.clickedButton() == box.button(QMessageBox::Yes) ? Yes : No;
}

void MessageBox::closeAll() {
    // Copy first: each box leaves the list when its exec() returns.
    const QList<QPointer<QMessageBox>> open = state().open;
    for (const QPointer<QMessageBox> &box : open) {
        // done(No) ends that box's exec(), and show() then removes the box from the list.
        if (box)
            box->done(QMessageBox::No);
    }
}

int MessageBox::openCount() {
    int count = 0;
    for (const QPointer<QMessageBox> &box : std::as_const(state().open)) {
        // Counts only boxes that still exist and are visible.
        if (box && box->isVisible())
            ++count;
    }
    return count;
}

void MessageBox::setNextAnswers(const QList<Answer> &answers) {
    // Setting answers turns scripted mode on and replaces any answers still queued.
    state().scripted = true;
    state().answers = answers;
}

void MessageBox::setScripted(bool scripted) {
    state().scripted = scripted;
    // Leaving scripted mode drops the remaining answers. The record of shown messages stays until
    // clearShown.
    if (!scripted)
        state().answers.clear();
}

bool MessageBox::isScripted() {
    return state().scripted;
}

QList<MessageBox::Answer> MessageBox::pendingAnswers() {
    return state().answers;
}

QList<MessageBox::Shown> MessageBox::shown() {
    return state().shown;
}

void MessageBox::clearShown() {
    state().shown.clear();
}

void MessageBox::setUnscriptedHandler(std::function<void(const Shown &)> handler) {
    state().unscriptedHandler = std::move(handler);
}

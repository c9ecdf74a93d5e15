#pragma once

// Scripted message boxes for window tests (link the window layers to use it): while a guard
// lives no box opens, questions take the queued answers in order, and a question nobody
// scripted fails the running test instead of waiting for a click that never comes.
#include "widgetkit/messagebox.h"

#include <gtest/gtest.h>

class ScriptedMessageBoxes final {
public:
    explicit ScriptedMessageBoxes(const QList<MessageBox::Answer> &answers = {}) {
        MessageBox::clearShown();
        MessageBox::setNextAnswers(answers);
        MessageBox::setUnscriptedHandler(
            [](const MessageBox::Shown &box) { ADD_FAILURE() << "unscripted question: " << box.text.toStdString(); });
    }

    ~ScriptedMessageBoxes() {
        EXPECT_TRUE(MessageBox::pendingAnswers().isEmpty())
            << MessageBox::pendingAnswers().size() << " scripted answer(s) were never asked for";
        MessageBox::setUnscriptedHandler(nullptr);
        MessageBox::setScripted(false);
        MessageBox::clearShown();
    }

    ScriptedMessageBoxes(const ScriptedMessageBoxes &) = delete;
    ScriptedMessageBoxes &operator=(const ScriptedMessageBoxes &) = delete;

    void answer(const QList<MessageBox::Answer> &answers) {
        QList<MessageBox::Answer> queued = MessageBox::pendingAnswers();
        queued.append(answers);
        MessageBox::setNextAnswers(queued);
    }

    QList<MessageBox::Shown> shown() const { return MessageBox::shown(); }

    QStringList texts() const {
        QStringList result;
        for (const MessageBox::Shown &box : MessageBox::shown())
            result.append(box.text);
        return result;
    }
};

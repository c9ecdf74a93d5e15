#pragma once

#include <QList>
#include <QString>

#include <functional>

class QWidget;

// The one way the station asks a question or shows a message. Texts keep the station's own
// line breaks (a single carriage return) and are shown with real line breaks.
//
// Tests script the answers instead of clicking: while scripted, no box opens, every box is
// recorded, questions take the next scripted answer, and a question without one is reported to
// the unscripted handler (tests make it fail) and answered No, the answer that changes nothing.
class MessageBox final {
public:
    enum Kind { Information, Warning, Error, Question };
    enum Answer { Ok, Yes, No };

    struct Shown {
        Kind kind;
        QString text; // as displayed, carriage returns already turned into line breaks
    };

    MessageBox() = delete;

    static void information(QWidget *parent, const QString &text);
    static void warning(QWidget *parent, const QString &text);
    static void error(QWidget *parent, const QString &text);
    // Yes or No; a box closed without an answer (also by closeAll) counts as No.
    static Answer question(QWidget *parent, const QString &text);

    // The station's text with its carriage returns as line breaks.
    static QString displayText(const QString &text);

    // Closes every box that is open, as if the user had dismissed it; used when the program ends.
    static void closeAll();
    static int openCount();

    // ---- test seam ----
    // Turns scripting on and queues answers for the coming questions, in order.
    static void setNextAnswers(const QList<Answer> &answers);
    static void setScripted(bool scripted);
    static bool isScripted();
    static QList<Answer> pendingAnswers();
    static QList<Shown> shown();
    static void clearShown();
    // Called with a question that came while scripted but with no answer left.
    static void setUnscriptedHandler(std::function<void(const Shown &)> handler);

private:
    static Answer show(QWidget *parent, Kind kind, const QString &text);
};

/*
 * Exercises the message-box seam in two modes. In scripted mode, ScriptedMessageBoxes feeds
 * answers to questions and records the kind and text of every box. In real mode, a zero-delay
 * timer finds the visible QMessageBox and clicks it or closes it, because question() blocks until
 * the box ends. The real-mode tests assert that scripting is off when they start, so the
 * unscripted-handler test turns its manual scripting back off before it returns.
 */
#include "widgetkit/messagebox.h"

#include "support/scriptedmessageboxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Scans the top-level widgets and returns the first visible QMessageBox, or null when no box is
// open.
QMessageBox *openBox() {
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
            return box;
    }
    return nullptr;
}

// Only questions take scripted answers. The warning between the two questions uses none, so the
// second question gets the second answer, No. Information and error boxes are still recorded,
// which makes five entries. An openCount of 0 shows that no real box was ever opened.
TEST(MessageBoxSeam, QuestionsTakeScriptedAnswersInOrderAndEveryBoxIsRecorded) {
    ScriptedMessageBoxes boxes({MessageBox::Yes, MessageBox::No});
    EXPECT_EQ(MessageBox::question(nullptr, QStringLiteral("終了してよろしいですか？")), MessageBox::Yes);
    MessageBox::warning(nullptr, QStringLiteral("これ以上、登録できません。"));
    EXPECT_EQ(MessageBox::question(nullptr, QStringLiteral("削除しますか？")), MessageBox::No);
    MessageBox::information(nullptr, QStringLiteral("情報"));
    MessageBox::error(nullptr, QStringLiteral("書き込めません"));

    const QList<MessageBox::Shown> shown = boxes.shown();
    ASSERT_EQ(shown.size(), 5);
    const MessageBox::Kind kinds[] = {MessageBox::Question, MessageBox::Warning, MessageBox::Question,
                                      MessageBox::Information, MessageBox::Error};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(shown[i].kind, kinds[i]) << "box " << i;
    EXPECT_EQ(boxes.texts().first(), QStringLiteral("終了してよろしいですか？"));
    EXPECT_EQ(boxes.texts()[1], QStringLiteral("これ以上、登録できません。"));
    EXPECT_EQ(MessageBox::openCount(), 0);
}

// A lone \r becomes \n, so "a\r\rb" keeps two breaks. "\r\n" collapses to a single \n, and text
// without \r is unchanged. The recorded text must match displayText, so boxes record the converted
// text, not the given one.
TEST(MessageBoxSeam, CarriageReturnsBecomeLineBreaks) {
    const struct {
        QString given;
        QString shown;
    } cases[] = {
        {QStringLiteral("一行目\r二行目"), QStringLiteral("一行目\n二行目")},
        {QStringLiteral("a\r\rb"), QStringLiteral("a\n\nb")},
        {QStringLiteral("a\r\nb"), QStringLiteral("a\nb")},
        {QStringLiteral("no break"), QStringLiteral("no break")},
    };
    ScriptedMessageBoxes boxes;
    for (const auto &c : cases) {
        EXPECT_EQ(MessageBox::displayText(c.given), c.shown);
        MessageBox::information(nullptr, c.given);
        EXPECT_EQ(boxes.texts().last(), c.shown);
    }
}

// Scripting is switched on by hand with no answers queued. The question goes to the handler and
// returns No without opening a box.
TEST(MessageBoxSeam, UnscriptedQuestionIsReportedAndAnsweredNoWithoutOpening) {
    MessageBox::clearShown();
    MessageBox::setScripted(true);
    QStringList reported;
    MessageBox::setUnscriptedHandler([&](const MessageBox::Shown &box) { reported.append(box.text); });

    EXPECT_EQ(MessageBox::question(nullptr, QStringLiteral("誰も答えない")), MessageBox::No);
    EXPECT_EQ(reported, QStringList{QStringLiteral("誰も答えない")});
    EXPECT_EQ(MessageBox::openCount(), 0);

    // Restores the global seam state so the real-box tests below can pass their isScripted check.
    MessageBox::setUnscriptedHandler(nullptr);
    MessageBox::setScripted(false);
    MessageBox::clearShown();
}

TEST(MessageBoxSeam, RealQuestionReturnsTheClickedButton) {
    ASSERT_FALSE(MessageBox::isScripted());
    QString title;
    QString yesText;
    // Runs once question() has entered the box's modal loop, reads its title and Yes caption, then
    // clicks Yes.
    QTimer::singleShot(0, [&] {
        QMessageBox *box = openBox();
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        yesText = box->button(QMessageBox::Yes)->text();
        box->button(QMessageBox::Yes)->click();
    });
    EXPECT_EQ(MessageBox::question(nullptr, QStringLiteral("続けますか？")), MessageBox::Yes);
    EXPECT_EQ(title, QStringLiteral("確認"));
    EXPECT_EQ(yesText, QStringLiteral("はい(&Y)"));
    EXPECT_EQ(MessageBox::openCount(), 0);
}

TEST(MessageBoxSeam, CloseAllDismissesOpenBoxesAndQuestionsCountAsNo) {
    ASSERT_FALSE(MessageBox::isScripted());
    int openWhenClosing = -1;
    QString shownText;
    QTimer::singleShot(0, [&] {
        // One box is open while question() waits. closeAll dismisses it, and the question reports
        // No rather than staying blocked.
        openWhenClosing = MessageBox::openCount();
        if (QMessageBox *box = openBox())
            shownText = box->text();
        MessageBox::closeAll();
    });
    EXPECT_EQ(MessageBox::question(nullptr, QStringLiteral("一行目\r二行目")), MessageBox::No);
    EXPECT_EQ(openWhenClosing, 1);
    // The \r in the given text reached the real box as a line break.
    EXPECT_EQ(shownText, QStringLiteral("一行目\n二行目"));

    // closeAll also ends a warning, so warning() returns and the open count drops back to zero.
    QTimer::singleShot(0, [] { MessageBox::closeAll(); });
    MessageBox::warning(nullptr, QStringLiteral("閉じられる"));
    EXPECT_EQ(MessageBox::openCount(), 0);
}

} // namespace

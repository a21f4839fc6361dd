/*
 * Tests the message layer that copies the old message-box calls: style flags combining into one
 * style, a scripted service that answers boxes in turn and records them, and the real Qt boxes.
 * The Qt tests queue a zero-delay timer before the blocking call. The timer then fires inside the
 * box's own modal loop, finds the box through activeModalWidget, and presses or closes it. While a
 * ScriptedMessageService lives it is MessageService::instance(), and the one before it is put back
 * when it goes.
 */
#include "platform/ui/MessageService.h"
#include "platform/ui/AppExit.h"
#include "support/ScriptedMessageService.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest-spi.h>
#include <QFontMetrics>
#include <gtest/gtest.h>

using namespace vantor;
using namespace vantor::ui;
using vantor::test::ScriptedMessageService;

TEST(MessageStyle, CombinesLikeTheProgramWritesIt)
{
    // Flags OR together into one MsgStyle that keeps buttons, icon and default button in separate
    // fields.
    const MsgStyle s = vbYesNo | vbQuestion | vbDefaultButton2;
    EXPECT_EQ(s.buttons, MsgButtons::YesNo);
    EXPECT_EQ(s.icon, MsgIcon::Question);
    EXPECT_EQ(s.defaultButton, MsgDefault::Button2);
    // A lone icon flag leaves the buttons at OKOnly.
    const MsgStyle t = vbExclamation;
    EXPECT_EQ(t.buttons, MsgButtons::OKOnly);
    EXPECT_EQ(t.icon, MsgIcon::Exclamation);
}

TEST(ScriptedMessages, AnswersInTurnAndRecordsEveryBox)
{
    ScriptedMessageService msgs;
    // expect returns the service, so calls chain; the last argument is the scripted answer. "Done"
    // is scripted with only its answer, so its vbInformation style and "Backup" title are not
    // checked.
    msgs.expect("Save changes?", vbYesNoCancel | vbQuestion, "", vbNo).expect("Done", vbOK);
    msgs.expectInput(QString("Rabbits"), QString("Name of the new livestock type"));
    // A nullopt input scripts a cancelled input box.
    msgs.expectInput(std::nullopt);

    EXPECT_EQ(MsgBox("Save changes?", vbYesNoCancel | vbQuestion), vbNo);
    EXPECT_EQ(MsgBox("Done", vbInformation, "Backup"), vbOK);
    EXPECT_EQ(InputBox("Name of the new livestock type", "", "Goats"), "Rabbits");
    EXPECT_EQ(InputBox("Again"), "");  // cancelled reads as ""

    // Input boxes are recorded in shown() too, four entries in all, but texts() holds only the two
    // message boxes' texts.
    ASSERT_EQ(msgs.shown().size(), 4u);
    // An empty title shows as "Vantor".
    EXPECT_EQ(msgs.shown()[0].title, "Vantor");
    EXPECT_EQ(msgs.shown()[1].title, "Backup");
    EXPECT_EQ(msgs.shown()[1].icon, MsgIcon::Information);
    EXPECT_TRUE(msgs.shown()[2].isInput);
    EXPECT_EQ(msgs.shown()[2].defaultText, "Goats");
    EXPECT_EQ(msgs.shown()[2].title, "Vantor");
    EXPECT_EQ(msgs.texts(), QStringList({"Save changes?", "Done"}));
}

TEST(ScriptedMessages, FailsOnABoxNotScriptedAndTakesTheWayOut)
{
    // Starts as vbYes so that the check below proves the unscripted YesNo box answered vbNo, its
    // escape answer.
    MsgAnswer answer = vbYes;
    // The failure must be raised inside the block, so the service is built and destroyed there.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedMessageService msgs;
            answer = MsgBox("Delete?", vbYesNo);
        },
        "unexpected message box \"Delete?\"");
    EXPECT_EQ(answer, vbNo);
}

TEST(ScriptedMessages, FailsOnWrongTextTitleOrStyle)
{
    // A wrong icon is reported by naming the scripted flag.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedMessageService msgs;
            msgs.expect("Delete?", vbYesNo | vbQuestion, "", vbYes);
            MsgBox("Delete?", vbYesNo | vbExclamation);
        },
        "vbQuestion");
    // A wrong text is reported by naming the scripted text.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedMessageService msgs;
            msgs.expect("Delete?", vbYes);
            MsgBox("Remove?", vbYesNo);
        },
        "Delete?");
}

TEST(ScriptedMessages, FailsWhenScriptedBoxesWereNotShown)
{
    // The failure comes from the service's destructor at the end of the block, for a box scripted
    // but never asked.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedMessageService msgs;
            msgs.expect("Never shown");
        },
        "never shown");
}

TEST(ScriptedMessages, PutsBackThePreviousServiceWhenItGoes)
{
    // Instances stack: each scripted service restores exactly the one that was current when it was
    // made.
    MessageService* before = &MessageService::instance();
    {
        ScriptedMessageService outer;
        {
            ScriptedMessageService inner;
            EXPECT_EQ(&MessageService::instance(), &inner);
        }
        EXPECT_EQ(&MessageService::instance(), &outer);
    }
    EXPECT_EQ(&MessageService::instance(), before);
}

namespace {
// Press the button with `text` of the box that opens next.
void clickLater(const QString& text)
{
    // MsgBox blocks, so this zero-delay timer only runs once the box's own event loop is spinning.
    QTimer::singleShot(0, [text] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        for (QAbstractButton* b : box->buttons())
            if (b->text().remove('&') == text)
                return b->click();
        ADD_FAILURE() << "no button " << text.toStdString();
        // Rejecting the box keeps the test from hanging when no button matches.
        box->reject();
    });
}
}  // namespace

TEST(QtMessages, ShowsTheButtonsAndReturnsTheOnePressed)
{
    QString title;
    // Queued before clickLater's timer, so it reads the title while the box is still up.
    QTimer::singleShot(0, [&] { title = QApplication::activeModalWidget()->windowTitle(); });
    clickLater("No");
    EXPECT_EQ(MsgBox("Delete?", vbYesNoCancel | vbQuestion), vbNo);
    EXPECT_EQ(title, "Vantor");
    clickLater("Retry");
    EXPECT_EQ(MsgBox("Disk full", vbAbortRetryIgnore | vbCritical, "Backup"), vbRetry);
}

TEST(QtMessages, InputBoxGivesTheTextOrNothingWhenCancelled)
{
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->textValue(), "Goats");
        d->setTextValue("Cavies");
        d->accept();
    });
    // Accepting returns the edited text, not the default "Goats" the dialog opened with.
    EXPECT_EQ(InputBoxOpt("Type name", "", "Goats"), QString("Cavies"));
    // Closing the dialog counts as a cancel and gives nullopt.
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    EXPECT_EQ(InputBoxOpt("Type name"), std::nullopt);
}

TEST(MessageDisplayText, EveryKindOfLineBreakShowsAsOneBreak)
{
    // "\r\n", a lone "\r" and "\n" each become one "\n", so the trailing "\r\r" gives two breaks.
    EXPECT_EQ(vantor::ui::messageDisplayText("a\r\nb\rc\nd\r\r"), QString("a\nb\nc\nd\n\n"));
}

TEST(QtMessageBox, ALongTitleIsNotCut)
{
    const QString title = "Automatic Backup Reminder for the Netherland Dwarf Register";
    int width = 0;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        width = box->width();
        box->button(QMessageBox::Ok)->click();
    });
    EXPECT_EQ(MsgBox("Backup now", vbOKOnly, title), vbOK);
    // The box must be at least 60 pixels wider than the title's text in the application font.
    EXPECT_GE(width, QFontMetrics(QApplication::font()).horizontalAdvance(title) + 60);
}

// Escape answers No, Cancel or the box's escape button, OK where OK is all
// there is; a box the program's end closes answers the same, and so does
// every box asked once the end has begun (at once: the end left every
// loop), whichever service asks it and whatever it was scripted to say.
TEST(QtMessages, EscapeAndTheProgramsEndGiveTheSameAnswerAndNothingElse)
{
    const struct {
        MsgButtons buttons;
        MsgAnswer escape;
    } cases[] = {{vbOKOnly, vbOK},        {vbOKCancel, vbCancel}, {vbAbortRetryIgnore, vbAbort},
                 {vbYesNoCancel, vbCancel}, {vbYesNo, vbNo},     {vbRetryCancel, vbCancel}};
    for (const auto& c : cases) {
        SCOPED_TRACE(toString(c.buttons).toStdString());
        // escapeAnswer is checked against the table before any box is shown.
        EXPECT_EQ(escapeAnswer(c.buttons), c.escape);
        // The box's own Escape.
        QTimer::singleShot(0, [] {
            QWidget* box = QApplication::activeModalWidget();
            ASSERT_NE(box, nullptr);
            QTest::keyClick(box, Qt::Key_Escape);
            // A box still visible after Escape is closed by hand so the loop can go on.
            if (box->isVisible()) {
                ADD_FAILURE() << "Escape did not answer";
                box->close();
            }
        });
        // vbDefaultButton1 makes Yes, OK or Abort the default, so the YesNo, OKCancel and similar
        // cases show that Escape does not press the default button.
        EXPECT_EQ(MsgBox("Go on?", c.buttons | vbDefaultButton1), c.escape);
        // Closed by the end while it is up.
        QTimer::singleShot(0, [] { requestProgramEnd(0); });
        QTimer unanswered;
        unanswered.setSingleShot(true);
        QObject::connect(&unanswered, &QTimer::timeout, [] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                ADD_FAILURE() << "the end did not close the box";
                box->close();
            }
        });
        // This five-second watchdog only acts if the end fails to close the box.
        unanswered.start(5000);
        EXPECT_EQ(MsgBox("Go on?", c.buttons | vbDefaultButton1), c.escape);
        // Asked once the end has begun: answered with no box shown (one that
        // was is closed, and fails the test, as soon as it is up).
        unanswered.setSingleShot(false);
        // Repeating every 20 ms, it closes and fails any box that opens after the end has begun.
        unanswered.start(20);
        EXPECT_EQ(MsgBox("And now?", c.buttons), c.escape);
        unanswered.stop();
        {
            ScriptedMessageService msgs;
            // The first listed answer is scripted, yet the box must still give the escape answer.
            msgs.answer(answersOf(c.buttons).front());
            EXPECT_EQ(MsgBox("Scripted", c.buttons), c.escape);
            msgs.expectInput(QString("typed"));
            // Scripted input is likewise overridden once the end has begun.
            EXPECT_EQ(InputBoxOpt("Name?"), std::nullopt);
        }
        // Clears the end so the next case, and the final click, see a normal program.
        resetProgramEnd();
    }
    // The end over, the breeder's answers count again.
    clickLater("Yes");
    EXPECT_EQ(MsgBox("Delete?", vbYesNo), vbYes);
}

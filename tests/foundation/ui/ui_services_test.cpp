#include "foundation/ui/bk_omess.h"
#include "foundation/ui/scripted_ui.h"
#include "foundation/ui/ui_services.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

using namespace sonavix;

TEST(QtNameFilters, ProgramFiltersBecomeQtFilters)
{
    struct Case {
        const char* in;
        QStringList out;
    } cases[] = {
        {"*.dat|*.dat|*.*|*.*", {"*.dat (*.dat)", "*.* (*)"}},
        {"parameters (*.para)|*.para", {"parameters (*.para)"}},
        {"pictures|*.bmp;*.jpg", {"pictures (*.bmp *.jpg)"}},
        {"", {"All files (*)"}},
        {"odd|", {"odd (*)"}},
    };
    for (const auto& c : cases) EXPECT_EQ(qt_name_filters(QString::fromLatin1(c.in)), c.out) << c.in;
}

TEST(UiText, CarriageReturnsBecomeLineBreaks)
{
    EXPECT_EQ(ui_text("a\rb\r\nc"), QString("a\nb\nc"));
}

TEST(ScriptedUi, AnswersInOrderAndRecordsEveryRequest)
{
    ScriptedUi s;
    ScopedUi scope(s);
    s.answer(mb_yes).answer_save("/tmp/x.dat", 2).cancel_open().answer_folder("/tmp/f");

    ui().message("info", "hello", MsgKind::Warning);
    EXPECT_EQ(ui().question("q", "Really?", mb_yes | mb_no), mb_yes);
    FileDialogRequest req;
    req.title = "save";
    req.filter = "*.dat|*.dat";
    const FileDialogAnswer saved = ui().save_file(req);
    EXPECT_TRUE(saved.accepted);
    EXPECT_EQ(saved.file_name, QString("/tmp/x.dat"));
    EXPECT_EQ(saved.filter_index, 2);
    const FileDialogAnswer opened = ui().open_file(req);
    EXPECT_FALSE(opened.accepted);
    EXPECT_TRUE(opened.file_name.isEmpty());
    EXPECT_EQ(ui().select_folder("where", "/start", true), QString("/tmp/f"));

    ASSERT_EQ(s.asked().size(), 5u);
    EXPECT_EQ(s.asked()[0].text, QString("hello"));
    EXPECT_EQ(s.asked()[0].msg_kind, MsgKind::Warning);
    EXPECT_EQ(s.asked()[2].file.filter, QString("*.dat|*.dat"));
    EXPECT_TRUE(s.last().allow_create);
    EXPECT_EQ(s.pending(), 0u);
    EXPECT_EQ(s.unanswered(), 0);
}

TEST(ScriptedUi, WithoutFittingAnswerBehavesLikeAClosedDialog)
{
    ScriptedUi s;
    s.answer_folder("/somewhere");  // wrong kind for the question below: stays queued
    EXPECT_EQ(s.question("q", "t", mb_yes | mb_no | mb_cancel, MsgKind::Confirmation, mb_none), mb_cancel);
    EXPECT_EQ(s.question("q", "t", mb_yes | mb_no, MsgKind::Confirmation, mb_none), mb_no);
    EXPECT_EQ(s.question("q", "t", mb_ok, MsgKind::Confirmation, mb_none), mb_ok);
    int colour = 0x123456;
    EXPECT_FALSE(s.choose_colour(colour));
    EXPECT_EQ(colour, 0x123456);
    EXPECT_FALSE(s.save_file({}).accepted);
    EXPECT_EQ(s.unanswered(), 5);
    EXPECT_EQ(s.pending(), 1u);
}

TEST(ScopedUi, RestoresThePreviousServices)
{
    UiServices* qt = &ui();
    {
        ScriptedUi a;
        ScopedUi sa(a);
        {
            ScriptedUi b;
            ScopedUi sb(b);
            EXPECT_EQ(&ui(), &b);
        }
        EXPECT_EQ(&ui(), &a);
    }
    EXPECT_EQ(&ui(), qt);
}

// The start-up message stays on top of every window; a question asked meanwhile (no unit found)
// must come above it and take the keyboard, or the user cannot see it.
// After a signal nobody answers: the box that is open takes its close's answer, and later
// boxes, questions and dialogs are said or cancelled without waiting.
TEST(QtUi, UnattendedClosesTheOpenBoxAndAsksNoMore)
{
    ASSERT_TRUE(ui_is_qt());
    bool still_open = false;
    QTimer::singleShot(0, [] { set_unattended(true); });
    // Were the box left open, this answers it, so that the test fails instead of hanging.
    QTimer::singleShot(5000, [&still_open] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            still_open = true;
            box->buttons().first()->click();
        }
    });
    const MsgButton open_answer =
        ui().question(QStringLiteral("sonavix"), QStringLiteral("Repeat this scan?"), mb_yes | mb_no | mb_cancel);
    EXPECT_FALSE(still_open);
    EXPECT_EQ(open_answer, mb_cancel);
    EXPECT_TRUE(unattended());
    ui().message(QStringLiteral("sonavix"), QStringLiteral("CT canceled!"));
    EXPECT_EQ(ui().question(QStringLiteral("sonavix"), QStringLiteral("Exit?"), mb_yes | mb_no), mb_no);
    FileDialogRequest r;
    r.title = QStringLiteral("save CT data to");
    EXPECT_FALSE(ui().save_file(r).accepted);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(unattended_told(), (QStringList{QStringLiteral("sonavix: CT canceled!"), QStringLiteral("sonavix: Exit?")}));
    set_unattended(false);
    EXPECT_TRUE(unattended_told().isEmpty());
}

TEST(QtUi, QuestionsComeAboveTheStartMessageAndTakeTheKeyboard)
{
    ASSERT_TRUE(ui_is_qt());
    omessage->show(QStringLiteral(" Start"), QStringLiteral("program is starting\rmoment please"));
    ASSERT_TRUE(omessage->visible());
    struct Seen {
        bool on_top = false, active = false;
    };
    for (bool question : {true, false}) {
        Seen seen;
        // Runs inside the dialog's own loop, after everything the dialog queued at its start.
        QTimer::singleShot(0, [&] {
            QTimer::singleShot(0, [&] {
                QApplication::processEvents();
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                ASSERT_NE(box, nullptr);
                seen.on_top = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
                seen.active = box->isActiveWindow();
                box->buttons().first()->click();
            });
        });
        if (question)
            ui().question(QStringLiteral("sonavix"), QStringLiteral("Repeat Connection Check ?"), mb_yes | mb_no, MsgKind::Warning);
        else
            ui().message(QStringLiteral("sonavix"), QStringLiteral("Attention"));
        EXPECT_TRUE(seen.on_top) << question;
        EXPECT_TRUE(seen.active) << question;
    }
    omessage->close();
}

// A box asked while the stay-on-top message window is up (a close during a scan: "moment please /
// scan canceled!", then "100: Scan canceled") must not lie under it: the window steps aside while
// any dialog is open, also when something shows it meanwhile, and comes back once answered.
TEST(QtUi, MessageWindowStepsAsideWhileADialogIsOpen)
{
    ASSERT_TRUE(ui_is_qt());
    omessage->show(QStringLiteral("moment please"), QStringLiteral("scan canceled!"));
    ASSERT_TRUE(omessage->form()->isVisible());
    for (int kind = 0; kind < 3; ++kind) {
        struct Seen {
            bool box = false, message_shown = true, message_after_show = true, nested_box = false, still_hidden = true;
        } seen;
        QTimer::singleShot(0, [&] {
            QTimer::singleShot(0, [&] {
                QApplication::processEvents();
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                seen.box = box != nullptr;
                seen.message_shown = omessage->form()->isVisible();
                // A timer or a run's clean-up shows the window again while the box waits.
                omessage->show(QStringLiteral("moment please"), QStringLiteral("scan canceled!"));
                omessage->pbar(1, 2);
                seen.message_after_show = omessage->form()->isVisible();
                EXPECT_TRUE(omessage->visible()); // still up for its callers
                if (kind == 2) {
                    // A box over a box: the window stays aside until the last is answered.
                    QTimer::singleShot(0, [&] {
                        QTimer::singleShot(0, [&] {
                            auto* inner = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                            seen.nested_box = inner != nullptr && inner != box;
                            if (inner)
                                inner->buttons().first()->click();
                        });
                    });
                    ui().message(QStringLiteral("sonavix"), QStringLiteral("inner"));
                    seen.still_hidden = !omessage->form()->isVisible();
                }
                if (box)
                    box->buttons().first()->click();
            });
        });
        if (kind == 1)
            ui().question(QStringLiteral("sonavix"), QStringLiteral("Scan finished!"), mb_yes | mb_no);
        else
            ui().message(QStringLiteral("sonavix"), QStringLiteral("100: Scan canceled"), MsgKind::Error);
        EXPECT_TRUE(seen.box) << kind;
        EXPECT_FALSE(seen.message_shown) << kind;
        EXPECT_FALSE(seen.message_after_show) << kind;
        if (kind == 2) {
            EXPECT_TRUE(seen.nested_box);
            EXPECT_TRUE(seen.still_hidden);
        }
        // Answered: the window is back.
        EXPECT_TRUE(omessage->form()->isVisible()) << kind;
    }
    // Closed while a box is open: it does not come back after it.
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, [&] {
            omessage->close();
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                box->buttons().first()->click();
        });
    });
    ui().message(QStringLiteral("sonavix"), QStringLiteral("CT canceled!"));
    EXPECT_FALSE(omessage->form()->isVisible());
    EXPECT_FALSE(omessage->visible());
}


// A box counts as open from its request to its answer, nested ones too; the hook runs once no
// box is open any more (the program carries out a close given meanwhile).
TEST(UiServicesTest, BoxesCountAsOpenUntilTheLastIsAnswered)
{
    int hooked = 0;
    set_boxes_answered_hook([&] {
        ++hooked;
        EXPECT_FALSE(box_open());
    });
    ASSERT_TRUE(ui_is_qt());
    bool open_inside = false;
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, [&] {
            open_inside = box_open();
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            box->buttons().first()->click();
        });
    });
    ui().message(QStringLiteral("sonavix"), QStringLiteral("Attention"));
    EXPECT_TRUE(open_inside);
    EXPECT_FALSE(box_open());
    EXPECT_EQ(hooked, 1);

    ScriptedUi script;
    ScopedUi use(script);
    int hooked_inside = -1;
    script.while_open([&](const ScriptedUi::Asked& a) {
        EXPECT_TRUE(box_open());
        if (a.kind != ScriptedUi::Kind::Question)
            return;
        ui().message(QStringLiteral("sonavix"), QStringLiteral("inner"));
        hooked_inside = hooked;
    });
    ui().question(QStringLiteral("sonavix"), QStringLiteral("outer"), mb_yes | mb_no);
    EXPECT_EQ(hooked_inside, 1); // not after the inner box
    EXPECT_EQ(hooked, 2);
    EXPECT_FALSE(box_open());
    set_boxes_answered_hook(nullptr);
}

// A message with a short text makes a narrow box; it is widened so that the window manager can
// show its title ("sonavix") whole instead of "so...ix".
TEST(UiServicesTest, MessageBoxesAreWideEnoughForTheirTitle)
{
    for (const QString& title : {QStringLiteral("sonavix"), QStringLiteral("sonavix Start"), QStringLiteral("Preview")}) {
        QMessageBox box(QMessageBox::Information, title, QStringLiteral("ok"), QMessageBox::Ok);
        sonavix::widen_for_title(box);
        box.show();
        QApplication::processEvents();
        EXPECT_GE(box.width(), sonavix::title_bar_width(title, box.font())) << title.toStdString();
        box.hide();
    }
}

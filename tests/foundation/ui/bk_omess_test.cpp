#include "foundation/ui/bk_omess.h"
#include "platform/clock/clock.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QScreen>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class OmessageTest : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale::c()); }
    sonavix::ManualClock clock;
    sonavix::ScopedClock scoped{clock};
    omessage_tool tool;
};

TEST_F(OmessageTest, TextPartsBecomeLinesAndSizeTheBlock)
{
    tool.show("title", "a#bc#");
    Tf_mymessage* f = tool.form();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(tool.visible());
    EXPECT_EQ(f->windowTitle(), QString("title"));
    EXPECT_EQ(f->lines(), (QStringList{"", "a", "bc", ""}));
    EXPECT_EQ(f->longest(), 2);
    const QFontMetrics fm(f->Memo1->font());
    EXPECT_EQ(f->Memo1->width(), f->Memo1->font().pointSize() * (2 + 10));
    EXPECT_EQ(f->Memo1->height(), (4 + 2) * fm.height());
    EXPECT_FALSE(f->p_timer->isVisible());
    EXPECT_TRUE(f->windowFlags() & Qt::WindowStaysOnTopHint);

    // Carriage returns split like "#".
    tool.show("title", "program is closing\rsaving data");
    EXPECT_EQ(f->lines(), (QStringList{"", "program is closing", "saving data"}));
    EXPECT_EQ(f->longest(), 18);
}

TEST_F(OmessageTest, SameTextIsNotLaidOutAgainAndFixGoesTopLeft)
{
    tool.show("one", "hello");
    Tf_mymessage* f = tool.form();
    f->Memo1->setPlainText("touched");
    tool.show("fix", "hello");
    EXPECT_EQ(f->Memo1->toPlainText(), QString("touched"));
    EXPECT_EQ(f->windowTitle(), QString("fix"));
    EXPECT_EQ(f->ltitle, QString("fix"));
    EXPECT_EQ(f->pos(), f->screen()->availableGeometry().topLeft());

    // show_test always lays the text out and stores only the title.
    tool.show_test("t2", "hello");
    EXPECT_EQ(f->lines(), (QStringList{"", "hello"}));
    EXPECT_EQ(f->ltitle, QString("t2"));
}

// A failure naming a long path must not grow the window off the screen: the text wraps to the
// screen's width, the window is centred again after each change of its text and stays whole on
// the screen, also with its progress bar.
TEST_F(OmessageTest, LongTextsWrapAndTheWindowStaysWholeOnTheScreen)
{
    const QString path = QStringLiteral("/home/user/measurements/2026/december/probe-series-a/") + QString(120, u'x') +
                         QStringLiteral("/circle_2026.12.15_08.00.00.cir");
    const QString text = QStringLiteral("circle file not saved to ") + path + QStringLiteral(": No space left on device");
    tool.show("short", "moment please");
    Tf_mymessage* f = tool.form();
    const QRect area = f->screen()->availableGeometry();
    const QPoint first = f->pos();
    for (const QString& t : {text, text + QStringLiteral("#second line"), QStringLiteral("ok")}) {
        tool.show("circle file", t);
        QApplication::processEvents();
        const QRect g = f->frameGeometry();
        EXPECT_TRUE(area.contains(g)) << t.toStdString();
        // Every character is still there, in the parts the caller gave.
        EXPECT_EQ(f->lines().mid(1).join(u'#'), t);
        // Centred on the screen.
        EXPECT_LE(std::abs(f->frameGeometry().center().x() - area.center().x()), 20) << t.toStdString();
        tool.pbar(1, 2);
        EXPECT_TRUE(area.contains(f->frameGeometry())) << t.toStdString();
    }
    // A text that fits keeps its width from the point size, unwrapped.
    tool.show("short", "moment please");
    EXPECT_EQ(f->Memo1->width(), f->Memo1->font().pointSize() * (13 + 10));
    EXPECT_EQ(f->Memo1->lineWrapMode(), QTextEdit::NoWrap);
    EXPECT_EQ(f->pos(), first);
    // The wrapped block is tall enough for its wrapped lines.
    tool.show("circle file", text);
    EXPECT_GT(f->Memo1->height(), (2 + 2) * QFontMetrics(f->Memo1->font()).height());
    EXPECT_LE(f->Memo1->width(), area.width());
}

TEST_F(OmessageTest, ProgressBarPercentAndElapsedTime)
{
    tool.pbar(5, 10);  // before any window: nothing happens
    EXPECT_EQ(tool.form(), nullptr);

    tool.show("scan", "moment please");
    Tf_mymessage* f = tool.form();
    clock.advance_us(61'000'000);
    tool.pbar(5, 10);
    EXPECT_TRUE(f->p_timer->isVisible());
    EXPECT_TRUE(f->p_bar->isVisible());
    EXPECT_EQ(f->p_bar->value(), 500);
    EXPECT_EQ(f->l_proz->text(), QString("50 % "));
    EXPECT_TRUE(f->l_time->isVisible());
    EXPECT_EQ(f->l_time->text(), QString("00:01:01"));

    tool.pbar(1, 0);
    EXPECT_FALSE(f->p_bar->isVisible());
    EXPECT_FALSE(f->l_proz->isVisible());
    EXPECT_TRUE(f->l_time->isVisible());

    tool.pbar2(1, 3);
    EXPECT_EQ(f->p_bar->value(), 333);
    EXPECT_EQ(f->l_proz->text(), QString("33 % "));
    EXPECT_FALSE(f->l_time->isVisible());

    // A new show hides the progress panel and restarts the elapsed time.
    tool.show("scan", "moment please");
    EXPECT_FALSE(f->p_timer->isVisible());
    EXPECT_EQ(tool.laufz(), 0);
}

TEST_F(OmessageTest, PositionsOutsideTheTotalAreClamped)
{
    tool.show("t", "x");
    Tf_mymessage* f = tool.form();
    const struct {
        double pos, total;
        int bar;
        const char* proz;
    } cases[] = {
        {15, 10, 1000, "100 % "}, {-3, 10, 0, "0 % "}, {1, 2000, 0, "0 % "},
        {3, 2000, 2, "0 % "},     {5, -10, 0, "0 % "}, {1e300, 1e-300, 1000, "100 % "},
    };
    for (const auto& c : cases) {
        tool.pbar(c.pos, c.total);
        EXPECT_EQ(f->p_bar->value(), c.bar) << c.pos << "/" << c.total;
        EXPECT_EQ(f->l_proz->text(), QString(c.proz)) << c.pos << "/" << c.total;
    }
}

TEST_F(OmessageTest, ShowTestBeforeAnyWindowCreatesOne)
{
    tool.show_test("early", "a#b");
    ASSERT_NE(tool.form(), nullptr);
    EXPECT_TRUE(tool.visible());
    EXPECT_EQ(tool.form()->lines(), (QStringList{"", "a", "b"}));
    EXPECT_EQ(tool.form()->ltitle, QString("early"));
}

TEST_F(OmessageTest, HideCloseAndResetTimer)
{
    EXPECT_FALSE(tool.visible());
    tool.hide();
    tool.close();  // no window yet: nothing to do
    tool.reset_timer();  // creates the window hidden
    ASSERT_NE(tool.form(), nullptr);
    EXPECT_FALSE(tool.visible());
    clock.advance_us(2'500'000);
    EXPECT_EQ(tool.laufz(), 2500);
    tool.show("a", "b");
    EXPECT_TRUE(tool.visible());
    tool.hide();
    EXPECT_FALSE(tool.visible());
    tool.show("a", "b");
    tool.close();
    EXPECT_FALSE(tool.visible());
    EXPECT_NE(tool.form(), nullptr);  // closed, still allocated
}

TEST(OmessageGlobal, ExistsBeforeAnyWindowAndSchemeFailureIsIgnored)
{
    ASSERT_NE(omessage, nullptr);
    int calls = 0;
    omessage_tool::scheme_hook = [&](QWidget*) {
        ++calls;
        throw std::runtime_error("bad scheme");
    };
    omessage_tool local;
    local.show("x", "y");
    omessage_tool::scheme_hook = nullptr;
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(local.visible());
}

} // namespace

#include "stagelib/legacy/bk_omess_axo.h"

#include <QFrame>
#include <QGuiApplication>
#include <QScreen>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace {

class AxoMessageTest : public ::testing::Test {
protected:
    void TearDown() override { axo::mymessage_final(); }
};

} // namespace

TEST_F(AxoMessageTest, CreatedAtStartFreedAtEnd)
{
    EXPECT_EQ(axo::f_mymessage, nullptr);
    axo::mymessage_show("info", "nothing yet"); // no window: nothing happens
    axo::mymessage_init();
    ASSERT_NE(axo::f_mymessage, nullptr);
    Tf_mymessage* first = axo::f_mymessage;
    EXPECT_FALSE(first->isVisible());
    axo::mymessage_init(); // once
    EXPECT_EQ(axo::f_mymessage, first);
    axo::mymessage_final();
    EXPECT_EQ(axo::f_mymessage, nullptr);
    axo::mymessage_final(); // twice is harmless

    // Destroyed by anyone: the global is cleared.
    axo::mymessage_init();
    delete axo::f_mymessage;
    EXPECT_EQ(axo::f_mymessage, nullptr);
    axo::mymessage_close();
}

TEST_F(AxoMessageTest, ShowAlwaysLaysOutTheTextAndClose)
{
    axo::mymessage_init();
    Tf_mymessage* f = axo::f_mymessage;
    axo::mymessage_show("fix", "a#bb\rc");
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->windowTitle(), "fix");
    EXPECT_EQ(f->lines(), (QStringList{"", "a", "bb", "c"}));
    EXPECT_EQ(f->pos(), f->screen()->availableGeometry().topLeft());
    EXPECT_FALSE(f->p_timer->isVisible());
    EXPECT_TRUE(f->ltxt.isEmpty()); // kept by nobody here

    // The same text again is laid out again (the program's window skips it).
    f->Memo1->clear();
    axo::mymessage_show("info", "a#bb\rc");
    EXPECT_EQ(f->lines(), (QStringList{"", "a", "bb", "c"}));
    EXPECT_EQ(f->windowTitle(), "info");

    axo::mymessage_close();
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(axo::f_mymessage, f); // closed, still there
}

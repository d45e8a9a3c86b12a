// The control window inside the whole program: the measuring timer follows its draw frequency,
// and the main window's measure button follows a restart for a parameter change.
#include "tests/app/program/program_fixture.h"

namespace {

TEST_F(ProgramTest, ControlWindowDrivesTheTimerAndTheMeasureButton)
{
    start_program();
    ASSERT_TRUE(f_orvi && f_def && o_orvi);
    f_orvi->ev_timer->set_value(25);
    EXPECT_EQ(f_def->messtimer->interval(), 8);
    f_orvi->ev_timer->set_value(10);
    EXPECT_EQ(f_def->messtimer->interval(), 20);

    press_measure();
    ASSERT_TRUE(f_main->bsw_measure->Down());
    ASSERT_TRUE(o_orvi->running());
    tick();
    const int msgs = lab->orvi.param_messages();

    // A new sample rate restarts the acquisition; the button stays down.
    f_orvi->rg_samplerate->set_ItemIndex(f_orvi->rg_samplerate->ItemIndex() == 1 ? 2 : 1);
    EXPECT_GT(lab->orvi.param_messages(), msgs);
    EXPECT_TRUE(o_orvi->running());
    EXPECT_TRUE(f_main->bsw_measure->Down());

    // A restart the unit does not take releases it.
    lab->orvi.silent = true;
    f_orvi->rg_samplerate->set_ItemIndex(f_orvi->rg_samplerate->ItemIndex() == 1 ? 2 : 1);
    EXPECT_FALSE(o_orvi->running());
    EXPECT_FALSE(f_main->bsw_measure->Down());
    lab->orvi.silent = false;
}

} // namespace

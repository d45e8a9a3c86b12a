#include "acq_fixture.h"

namespace {

using sonavix::emu::OrviState;

TEST_F(AcqTest, AsynchronousRequestsAndDoubleShots)
{
    ASSERT_TRUE(drv->start_adc(2));
    EXPECT_EQ(drv->MCstatus, mcasync);
    EXPECT_EQ(aparaset.headarr.sync, 1);
    const auto& cmds = unit.commands();
    ASSERT_GE(cmds.size(), 2u);
    EXPECT_EQ(cmds[cmds.size() - 2], orvi::cmd_enter_async);
    EXPECT_EQ(cmds.back(), orvi::cmd_para_async);

    unit.clear_commands();
    EXPECT_EQ(drv->hole_Data(true), 500);
    EXPECT_EQ(unit.commands(), (std::vector<std::uint8_t>{12, 13}));
    EXPECT_EQ(newest().data[1][0], code_amplitude(2));
    EXPECT_EQ(newest().data[2][0], code_amplitude(3));
    EXPECT_EQ(newest().headrow.allz, 1); // the step number
    EXPECT_EQ(newest().headrow.leerz, 0);

    window.double_shot = true;
    unit.clear_commands();
    EXPECT_EQ(drv->hole_Data(true), 500);
    EXPECT_EQ(unit.commands(), (std::vector<std::uint8_t>{15}));
    EXPECT_EQ(newest().data[1][0], code_amplitude(2));
    EXPECT_EQ(newest().data[2][0], code_amplitude(3));
    EXPECT_EQ(newest().headrow.allz, 2);

    // A new block while running asynchronously: only command 3.
    unit.clear_commands();
    aparaset.syncpara.trig_delay = 40;
    EXPECT_TRUE(drv->restart_adc(2));
    EXPECT_EQ(unit.commands(), std::vector<std::uint8_t>{orvi::cmd_para_async});
    EXPECT_EQ(unit.params().trigger, 1000);

    unit.clear_commands();
    EXPECT_EQ(drv->async_request(6), -111);
    EXPECT_TRUE(unit.commands().empty());
    // After that error a restart starts the mode anew.
    EXPECT_TRUE(drv->restart_adc(2));
    EXPECT_EQ(unit.commands().back(), orvi::cmd_para_async);
    EXPECT_GT(unit.commands().size(), 1u);

    unit.clear_commands();
    EXPECT_EQ(drv->stop_adc(), 2);
    EXPECT_EQ(unit.commands(), std::vector<std::uint8_t>{orvi::cmd_leave_async});
    EXPECT_EQ(unit.state(), OrviState::loop);
    EXPECT_FALSE(drv->running());
}

TEST_F(AcqTest, AsynchronousStartWithOneRequest)
{
    aparaset.syncpara.channel = 2;
    ASSERT_TRUE(drv->start_adc(3));
    EXPECT_EQ(unit.commands().back(), 12);
    unit.clear_commands();
    EXPECT_EQ(drv->hole_Data(true), -1); // mode 3 fetches nothing
    EXPECT_TRUE(unit.commands().empty());
}

class SimTest : public AcqTest {
protected:
    // A simulation file of rows with the given counters, one channel of four samples.
    void write_sim(std::initializer_list<float> counters)
    {
        TOrviarr w;
        w.rawdat = drv->Tarr->simdat;
        r_paraset p;
        w.paraset2zero(&p);
        p.headarr.spl = 10;
        p.headarr.danz = 4;
        p.headarr.sc_anz = 1;
        p.headarr.sc_cha[1] = 2;
        p.rzeile.data[1].assign(4, 0.5f);
        for (float c : counters) {
            p.rzeile.headrow.allz = c;
            ASSERT_TRUE(w.save_zeile(&p));
        }
    }
    std::vector<float> steps(int n)
    {
        std::vector<float> out;
        for (int i = 0; i < n; ++i)
            out.push_back(drv->hole_Data(true) > 0 ? aparaset.rzeile.headrow.allz : -1.0f);
        return out;
    }
};

TEST_F(SimTest, StartWithoutAUnitReplaysTheSimulationFile)
{
    write_sim({10, 11});
    unit.unplug();
    ASSERT_TRUE(drv->start_adc(1));
    EXPECT_EQ(drv->adcmode(), 0);
    EXPECT_TRUE(drv->running());
    EXPECT_TRUE(drv->Tarr->simul);
    EXPECT_EQ(aparaset.headarr.danz, 4); // the file's header is the set now
    EXPECT_EQ(aparaset.headarr.triggerset, 0);
    // The start read the first row to prove the file; the steps replay it again, so that the
    // replay (and a recording of it) holds every row.
    EXPECT_EQ(steps(3), (std::vector<float>{10, 11, -1}));
    EXPECT_TRUE(drv->Tarr->simende());
    EXPECT_EQ(newest().headrow.allz, 11);
    EXPECT_EQ(drv->stop_adc(), 1);
    EXPECT_FALSE(drv->Tarr->fsimul.is_open());
}

TEST_F(SimTest, ReplayWithRepeatStartsOverAtTheEnd)
{
    write_sim({10, 11});
    drv->Tarr->simrepeat = true;
    ASSERT_TRUE(drv->start_adc(0)); // simulation asked for, unit present
    EXPECT_EQ(drv->adcmode(), 0);
    EXPECT_EQ(steps(5), (std::vector<float>{10, 11, 10, 11, 10}));
    EXPECT_EQ(drv->Tarr->simloop, 2);
    EXPECT_FALSE(drv->Tarr->simende());
}

// A parameter change restarts the acquisition; a replay goes on from where it stood, with the
// ring set up anew, whether or not its file is open.
TEST_F(SimTest, RestartOfAReplayGoesOnWhereItStood)
{
    write_sim({10, 11, 12, 13, 14});
    ASSERT_TRUE(drv->start_adc(0));
    EXPECT_EQ(steps(2), (std::vector<float>{10, 11}));
    aparaset.headarr.spl = 20;
    EXPECT_TRUE(drv->restart_adc(0));
    EXPECT_TRUE(drv->running());
    EXPECT_EQ(drv->Tarr->datarr.wpos, 0);
    EXPECT_EQ(drv->Tarr->datarr.lanz, 19); // the ring of the new length
    EXPECT_EQ(steps(1), (std::vector<float>{12}));
    unit.unplug(); // streaming asked for, but no unit: the replay goes on as well
    EXPECT_TRUE(drv->restart_adc(1));
    EXPECT_EQ(drv->adcmode(), 0);
    EXPECT_EQ(steps(1), (std::vector<float>{13}));
    drv->Tarr->fsimul.fclose(); // a scan closes it before its replay: that starts at the first row
    EXPECT_TRUE(drv->restart_adc(0));
    EXPECT_EQ(steps(2), (std::vector<float>{10, 11}));
}

TEST_F(SimTest, NoUnitAndNoFileEndsTheStart)
{
    unit.unplug();
    EXPECT_FALSE(drv->start_adc(1));
    EXPECT_FALSE(drv->running());
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), ("simulation|unable to load " + drv->Tarr->simdat + "\rsimulation finished !").toStdString());
}

} // namespace

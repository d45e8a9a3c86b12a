// Single-axis moves, stops, currents and the trigger output against the virtual controller.
#include "emulator/core/trigger_sink.h"
#include "tests/instrument/stage/stage_fixture.h"

#include <algorithm>

using namespace sonavix;

namespace {

using Bytes = std::vector<std::uint8_t>;

bool is_start(std::uint8_t b) { return b >= 1 && b <= 6; }

TEST_F(StageTest, ByteTraceOfOneMove)
{
    open_clean();
    int moved = 0;
    EXPECT_EQ(axo->move_it(100, 1, 10000000, &moved), 0);
    // init and query, step size 1/16, full current, X on and its reduction off, speed 100 %
    // (coarse 1, fine 135), 5333 steps (0x0014D5), switches, start X in motor - (direction -1),
    // status polls until idle, switches, counter, reduction on after the move.
    const Bytes head{15, 16, 29, 22, 9, 24, 7, 1, 135, 8, 0xD5, 0x14, 0x00, 17, 2, 100};
    const Bytes tail{17, 100, 19, 23};
    const Bytes& s = sent();
    ASSERT_GT(s.size(), head.size() + tail.size());
    EXPECT_EQ(Bytes(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(head.size())), head);
    EXPECT_EQ(Bytes(s.end() - static_cast<std::ptrdiff_t>(tail.size()), s.end()), tail);
    EXPECT_TRUE(std::all_of(s.begin() + static_cast<std::ptrdiff_t>(head.size()),
                            s.end() - static_cast<std::ptrdiff_t>(tail.size()), [](std::uint8_t b) { return b == 100; }));
    EXPECT_EQ(moved, 5333 * nm_per_step);
    EXPECT_EQ(axo->aktpos()[0], 5333 * nm_per_step);
    EXPECT_EQ(mc.axes[0].position, -5333);
    EXPECT_NEAR(axo->last_speed, 18.75, 0.5);
    EXPECT_TRUE(axo->ax(1).enabled);
    EXPECT_TRUE(axo->ax(1).reduced);
    EXPECT_EQ(axo->lib[0], 0xD5);

    // Inverted direction: the same + distance runs the motor back, at half speed (coarse 3).
    views->axes[0].invert = true;
    axo->value_change();
    mc.clear_received();
    EXPECT_EQ(axo->move_it(50, 1, 10000000, &moved), 0);
    EXPECT_EQ(Bytes(sent().begin() + 6, sent().begin() + 9), (Bytes{7, 3, 135}));
    EXPECT_EQ(sent()[14], 1);
    EXPECT_EQ(moved, 5333 * nm_per_step);
    EXPECT_EQ(axo->aktpos()[0], 2 * 5333 * nm_per_step);
    EXPECT_EQ(mc.axes[0].position, 0);
    EXPECT_NEAR(axo->last_speed, 9.375, 0.3);
}

TEST_F(StageTest, ALateReplyIsDroppedBeforeTheNextMove)
{
    open_clean();
    mc.late_replies = 1;
    mc.late_by_us = 1500 * 1000; // beyond the read time-out
    EXPECT_EQ(axo->get_MCstatus(), mc_noconn);
    clock.advance_us(1000 * 1000); // the late reply has arrived
    // The move starts by emptying the receive buffer; its init would read the stale byte.
    EXPECT_EQ(axo->move_it(100, 1, 1000000, nullptr), 0);
    EXPECT_EQ(axo->aktpos()[0], 533 * nm_per_step);
}

TEST_F(StageTest, ShortAndZeroMoves)
{
    open_clean();
    int moved = -1;
    EXPECT_EQ(axo->move_it(100, 2, 900, &moved), 0);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(moved, -1);
    // One step is over before the status query arrives; the counter still tells.
    EXPECT_EQ(axo->move_it(100, 2, 1000, &moved), 0);
    ASSERT_EQ(mc.move_log().size(), 1u);
    EXPECT_EQ(mc.move_log()[0].steps, 1);
    EXPECT_EQ(moved, nm_per_step);
    EXPECT_EQ(axo->aktpos()[1], nm_per_step);
    EXPECT_EQ(axo->err(), 0);
}

TEST_F(StageTest, StartAgainstAnActiveSwitchIsRefusedWithoutSending)
{
    open_clean();
    mc.force_switch(0, 1, true); // motor - end of X, met by a + move with direction -1
    int moved = -1;
    EXPECT_EQ(axo->move_it(100, 1, 10000000, &moved), 211);
    EXPECT_EQ(std::count_if(sent().begin() + 13, sent().end(), is_start), 0);
    EXPECT_EQ(sent()[13], 17);
    EXPECT_TRUE(mc.move_log().empty());
    EXPECT_EQ(moved, 0);
    EXPECT_EQ(axo->err(), 211);
    EXPECT_EQ(views->error, "error= 211\rend position reached");
    // The other way is free.
    EXPECT_EQ(axo->move_it(100, 1, -1000000, &moved), 0);
    EXPECT_EQ(moved, -533 * nm_per_step);
}

TEST_F(StageTest, SwitchReachedDuringAMoveEndsItWith211)
{
    open_clean();
    mc.axes[2].limit_minus = -1000; // Z, + move with direction -1 runs motor -
    int moved = 0;
    EXPECT_EQ(axo->move_it(100, 3, 10000000, &moved), 211);
    EXPECT_EQ(moved, 1000 * nm_per_step);
    EXPECT_TRUE(axo->eps(+3));
}

TEST_F(StageTest, AMoveAskedForDuringAMoveIsRefused)
{
    open_clean();
    int nested = 0;
    int nested_moved = 77;
    int err_then = -5;
    axo->onaktpos = [&] {
        if (axo->inmove && nested == 0 && axo->MCstatus == mc_pcf) {
            err_then = axo->err();
            nested = axo->move_it(100, 2, 5000000, &nested_moved);
            EXPECT_EQ(axo->err(), err_then);
            EXPECT_EQ(axo->move_los(100, 2, 5000000), axo_err_busy);
            EXPECT_EQ(axo->move_xy(100, 5000000, 5000000, nullptr, nullptr), axo_err_busy);
        }
    };
    int moved = 0;
    EXPECT_EQ(axo->move_it(100, 1, 2000000, &moved), 0);
    EXPECT_EQ(nested, axo_err_busy);
    EXPECT_EQ(nested_moved, 77);
    EXPECT_EQ(axo->aktpos()[1], 0);
    EXPECT_EQ(mc.move_log().size(), 1u);
    EXPECT_EQ(moved, 1067 * nm_per_step);
}

TEST_F(StageTest, StopDuringMoveToSkipsTheOtherAxesAndLaterMovesComplete)
{
    open_clean();
    int polls = 0;
    int stop_code = 0;
    axo->onaktpos = [&] {
        if (axo->inmove && axo->MCstatus == mc_pcf && ++polls == 50)
            stop_code = axo->move_stop();
    };
    EXPECT_FALSE(axo->move_to(100, int3arr{10000000, 5000000, 2000000}));
    EXPECT_EQ(stop_code, 601);
    EXPECT_EQ(axo->err(), 300);
    ASSERT_EQ(mc.move_log().size(), 1u);
    const std::int64_t x_steps = mc.move_log()[0].steps;
    EXPECT_GT(x_steps, 0);
    EXPECT_LT(x_steps, 5333);
    EXPECT_EQ(axo->aktpos()[0], x_steps * nm_per_step);
    EXPECT_EQ(axo->aktpos()[1], 0);
    EXPECT_EQ(axo->aktpos()[2], 0);
    EXPECT_EQ(mc.axes[1].position, 0);
    // Currents: all on, reduced after the X part only.
    EXPECT_TRUE(mc.axes[1].current_on && mc.axes[2].current_on);
    EXPECT_TRUE(mc.axes[0].reduced);
    EXPECT_FALSE(mc.axes[1].reduced);

    // The stop belonged to that move: the next ones run to their end.
    axo->onaktpos = nullptr;
    EXPECT_EQ(axo->move_it(100, 2, 1000000, nullptr), 0);
    EXPECT_TRUE(axo->move_to(100, int3arr{0, 0, 0}));
    EXPECT_EQ(axo->err(), 0);
    EXPECT_EQ(axo->aktpos(), (int3arr{0, 0, 0}));
    EXPECT_EQ(mc.axes[0].position, 0);
    EXPECT_EQ(mc.axes[1].position, 0);

    // A target equal to the position sends no move and keeps the code.
    mc.clear_move_log();
    EXPECT_TRUE(axo->move_to(100, axo->aktpos()));
    EXPECT_TRUE(mc.move_log().empty());
}

TEST_F(StageTest, StopCodes)
{
    open_clean();
    EXPECT_EQ(axo->move_stop(), 603);
    EXPECT_TRUE(axo->movecanceled);
    mc.refuse[20] = {0, 1};
    ASSERT_EQ(axo->move_los(100, 1, 10000000), 0);
    EXPECT_EQ(axo->move_stop(), 602);
    EXPECT_EQ(axo->move_stop(), 601);
    mc.start_manual_move(1, 1, 100000);
    EXPECT_EQ(axo->move_stop(), 604); // link reopened, controller reset
    EXPECT_EQ(mc.resets(), 1);
    EXPECT_EQ(mc.state(), emu::StageState::poll);
}

TEST_F(StageTest, StartedMoveFollowedLive)
{
    open_clean();
    ASSERT_EQ(axo->move_los(100, 1, -5000000), 0);
    EXPECT_FALSE(axo->inmove);
    std::vector<int> progress;
    while (!axo->ende_fahren())
        progress.push_back(axo->get_livepos());
    ASSERT_GT(progress.size(), 3u);
    EXPECT_TRUE(std::is_sorted(progress.rbegin(), progress.rend()));
    EXPECT_LT(progress.back(), progress.front());
    EXPECT_EQ(axo->get_livepos(), -2667 * nm_per_step);
    EXPECT_EQ(axo->aktpos()[0], -2667 * nm_per_step);

    // The controller falls silent during a move: the move counts as over.
    ASSERT_EQ(axo->move_los(100, 1, 5000000), 0);
    mc.silent = true;
    EXPECT_TRUE(axo->ende_fahren());
    EXPECT_EQ(axo->MCstatus, mc_noconn);

    // After zeroing, the live position starts from 0.
    mc.silent = false;
    clock.advance_us(1000 * 1000);
    axo->set_zero();
    EXPECT_EQ(axo->get_livepos(), 0);
    EXPECT_EQ(axo->aktpos()[0], 0);
}

TEST_F(StageTest, DriveToTheEndPositions)
{
    open_clean();
    for (auto& a : mc.axes) {
        a.limit_plus = 2000;
        a.limit_minus = -2000;
    }
    EXPECT_TRUE(axo->move_to_endlagen());
    // Z to its + end, Y and X to their - ends.
    ASSERT_EQ(mc.move_log().size(), 3u);
    EXPECT_EQ(mc.move_log()[0].axis, 2);
    EXPECT_EQ(mc.move_log()[1].axis, 1);
    EXPECT_EQ(mc.move_log()[2].axis, 0);
    EXPECT_EQ(axo->err(), 211);

    // A failing switch query: no move, the result from the stored switches.
    mc.clear_move_log();
    mc.refuse[17] = {1, -1};
    EXPECT_TRUE(axo->move_to_endlagen());
    axo->ax(1).endswitch = {false, false};
    EXPECT_FALSE(axo->move_to_endlagen());
    EXPECT_TRUE(mc.move_log().empty());
}

TEST_F(StageTest, Currents)
{
    open_clean();
    EXPECT_TRUE(axo->axes_enabled(2, true));
    EXPECT_EQ(sent(), (Bytes{11, 26}));
    EXPECT_TRUE(mc.axes[1].current_on);
    EXPECT_TRUE(axo->axes_stromreduce(2, true));
    EXPECT_TRUE(mc.axes[1].reduced);
    // Switching on again sends the stored reduction.
    mc.clear_received();
    EXPECT_TRUE(axo->axes_enabled(2, true));
    EXPECT_EQ(sent(), (Bytes{11, 25}));
    // Switching off waits 50 ms first.
    const std::int64_t t0 = clock.now_us();
    EXPECT_TRUE(axo->axes_enabled(2, false));
    EXPECT_GE(clock.now_us() - t0, 50000);
    EXPECT_FALSE(mc.axes[1].current_on);

    EXPECT_TRUE(axo->axes_current(false));
    EXPECT_FALSE(axo->vollstrom);
    EXPECT_EQ(views->vollstrom_item, 1);
    mc.refuse[22] = {1, 1};
    EXPECT_FALSE(axo->axes_current(true));
    EXPECT_FALSE(axo->vollstrom);
    EXPECT_EQ(views->vollstrom_item, -1);

    mc.refuse[13] = {1, 1};
    EXPECT_FALSE(axo->axes_enabled(3, true));
    EXPECT_EQ(axo->err(), 223);
    axo->close();
    axo->set_views(nullptr); // headless: ID "BKCT"
    EXPECT_TRUE(axo->axes_current(true)); // opens the link itself
    mc.unplug();
    axo->close();
    EXPECT_FALSE(axo->axes_current(true));
    EXPECT_EQ(axo->err(), 502);
}

TEST_F(StageTest, TriggerPulsesOfAPath)
{
    open_clean();
    emu::TriggerLine line;
    emu::TriggerLineSink sink(line);
    mc.connect_trigger(&sink);
    EXPECT_FALSE(axo->trigger_sw(0));
    EXPECT_TRUE(sent().empty());
    ASSERT_TRUE(axo->trigger_weg(1, 100 * nm_per_step));
    EXPECT_EQ(sent(), (Bytes{38, 100, 0, 0}));
    EXPECT_EQ(mc.trigger_spacing(), 100);
    ASSERT_TRUE(axo->trigger_on(true));
    // 1000 steps with a pulse every 100: the start and ten more.
    EXPECT_EQ(axo->move_it(100, 1, 1000 * nm_per_step, nullptr), 0);
    EXPECT_EQ(line.pending(), 11u);
    ASSERT_TRUE(axo->trigger_on(false));
    EXPECT_EQ(axo->move_it(100, 1, -1000 * nm_per_step, nullptr), 0);
    EXPECT_EQ(line.pending(), 11u);
}

} // namespace

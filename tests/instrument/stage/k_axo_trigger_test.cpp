// The stage's trigger pulses reach the virtual ultrasound unit, which streams one frame per
// pulse on external trigger.
#include "emulator/orvi/orvi_unit.h"
#include "tests/instrument/stage/stage_fixture.h"

using namespace sonavix;

namespace {

class TriggeredPathTest : public StageTest {
protected:
    // Synchronous streaming on external trigger, started and settled.
    void stream_on_external_trigger()
    {
        unit.external_trigger_switch = true;
        std::vector<std::uint8_t> msg(emu::orvi_param_message_size, 0);
        msg[0] = emu::orvi_cmd::param_sync;
        std::uint32_t w = 0;
        ASSERT_EQ(unit.port_b().write(msg.data(), static_cast<std::uint32_t>(msg.size()), &w), FT_OK);
        clock.advance_us(unit.echo_delay_us + 1000);
        ASSERT_TRUE(unit.streaming());
    }
    int frames_now()
    {
        unit.port_a().rx_available(); // lets the unit shoot what has been triggered
        return unit.frames_sent();
    }

    emu::OrviUnit unit;
};

TEST_F(TriggeredPathTest, EveryPulseOfAPathBecomesAFrame)
{
    struct Case {
        bool through_wire; // the lab's wiring, or the unit as the stage's sink
        int steps;
        int spacing;
        int frames; // floor(steps / spacing) + 1
    };
    const Case cases[] = {{false, 1000, 100, 11}, {true, 1000, 100, 11}, {false, 1050, 100, 11}, {true, 333, 10, 34}};
    emu::TriggerLine wire;
    emu::TriggerLineSink to_wire(wire);
    open_clean();
    stream_on_external_trigger();
    int before = frames_now();
    int sign = 1;
    for (const auto& c : cases) {
        if (c.through_wire) {
            unit.connect_external_trigger(&wire);
            mc.connect_trigger(&to_wire);
        } else {
            unit.connect_external_trigger(nullptr);
            mc.connect_trigger(&unit);
        }
        ASSERT_TRUE(axo->trigger_sw(c.spacing));
        ASSERT_TRUE(axo->trigger_on(true));
        ASSERT_EQ(axo->move_it(100, 1, sign * c.steps * nm_per_step, nullptr), 0);
        ASSERT_TRUE(axo->trigger_on(false));
        const int after = frames_now();
        EXPECT_EQ(after - before, c.frames) << c.steps << "/" << c.spacing;
        before = after;
        sign = -sign;
    }
    // No trigger output, no frames.
    ASSERT_EQ(axo->move_it(100, 1, 500 * nm_per_step, nullptr), 0);
    EXPECT_EQ(frames_now(), before);
}

TEST_F(TriggeredPathTest, AStoppedPathGivesThePulsesOfTheStepsMade)
{
    open_clean();
    stream_on_external_trigger();
    mc.connect_trigger(&unit);
    ASSERT_TRUE(axo->trigger_sw(100));
    ASSERT_TRUE(axo->trigger_on(true));
    // Started without waiting, followed live, stopped part-way (as a scan's cancel does).
    ASSERT_EQ(axo->move_los(100, 1, 2000 * nm_per_step), 0);
    int polls = 0;
    while (!axo->ende_fahren()) {
        axo->get_livepos();
        if (++polls == 60) {
            EXPECT_EQ(axo->move_stop(), 601);
        }
    }
    axo->get_livepos();
    const std::int64_t made = mc.move_log().back().steps;
    EXPECT_GT(made, 100);
    EXPECT_LT(made, 2000);
    EXPECT_EQ(frames_now(), made / 100 + 1);
    EXPECT_EQ(axo->aktpos()[0], made * nm_per_step);
}

} // namespace

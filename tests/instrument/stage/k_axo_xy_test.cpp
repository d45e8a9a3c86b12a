// The interpolated X/Y move and the command test against the virtual controller.
#include "tests/instrument/stage/stage_fixture.h"

using namespace sonavix;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Axis (0 X, 1 Y) and signed host steps of every move the controller made.
std::vector<std::pair<int, std::int64_t>> moves(const emu::StageController& mc)
{
    std::vector<std::pair<int, std::int64_t>> out;
    for (const auto& r : mc.move_log())
        out.emplace_back(r.axis, -r.dir * r.steps); // direction -1: host + is motor -
    return out;
}

TEST_F(StageTest, XYWithOneDistanceZeroIsAPlainMove)
{
    open_clean();
    int px = -1, py = -1;
    EXPECT_EQ(axo->move_xy(100, 5000000, 0, &px, &py), 0);
    EXPECT_EQ(px, 2667 * nm_per_step);
    EXPECT_EQ(py, 0);
    EXPECT_EQ(moves(mc), (std::vector<std::pair<int, std::int64_t>>{{0, 2667}}));
    EXPECT_EQ(axo->move_xy(100, 0, -1000000, &px, &py), 0);
    EXPECT_EQ(px, 0);
    EXPECT_EQ(py, -533 * nm_per_step);
}

TEST_F(StageTest, XYAlternatesPartsAndCorrectsTheRest)
{
    open_clean();
    views->xystep = 100;
    axo->value_change();
    int px = -1, py = -1;
    EXPECT_EQ(axo->move_xy(100, 10000000, 5000000, &px, &py), 0);
    EXPECT_EQ(px, 0);
    EXPECT_EQ(py, 0);
    const auto m = moves(mc);
    // One Y part, two X parts, over and over; 26 rounds, then the rests of X and Y.
    ASSERT_EQ(m.size(), 26u * 3 + 2);
    for (std::size_t i = 0; i < 26 * 3; ++i)
        EXPECT_EQ(m[i], (std::pair<int, std::int64_t>{i % 3 == 0 ? 1 : 0, 100})) << i;
    EXPECT_EQ(m[78], (std::pair<int, std::int64_t>{0, 133}));
    EXPECT_EQ(m[79], (std::pair<int, std::int64_t>{1, 67}));
    EXPECT_EQ(axo->aktpos()[0], 5333 * nm_per_step);
    EXPECT_EQ(axo->aktpos()[1], 2667 * nm_per_step);
    EXPECT_EQ(axo->err(), 0);

    // 150 X steps against 100 Y steps: X runs to 200, the correction takes 50 back.
    mc.clear_move_log();
    EXPECT_EQ(axo->move_xy(100, -150 * nm_per_step, -100 * nm_per_step, &px, &py), 0);
    EXPECT_EQ(moves(mc), (std::vector<std::pair<int, std::int64_t>>{{1, -100}, {0, -100}, {0, -100}, {0, 50}}));
    EXPECT_EQ(axo->aktpos()[0], (5333 - 150) * nm_per_step);
    EXPECT_EQ(axo->aktpos()[1], (2667 - 100) * nm_per_step);

    // More Y than X: X parts outside, Y parts inside.
    mc.clear_move_log();
    EXPECT_EQ(axo->move_xy(100, 100 * nm_per_step, 300 * nm_per_step, nullptr, nullptr), 0);
    EXPECT_EQ(moves(mc), (std::vector<std::pair<int, std::int64_t>>{{0, 100}, {1, 100}, {1, 100}, {1, 100}}));
}

TEST_F(StageTest, XYCancelAndFailures)
{
    open_clean();
    views->xystep = 100;
    axo->value_change();
    int polls = 0;
    axo->onaktpos = [&] {
        if (axo->MCstatus == mc_pcf && ++polls == 30)
            axo->move_stop();
    };
    EXPECT_EQ(axo->move_xy(100, 10000000, 5000000, nullptr, nullptr), 260);
    EXPECT_EQ(axo->err(), 260);
    axo->onaktpos = nullptr;

    // The outer Y part cannot start: 230, nothing corrected.
    mc.clear_move_log();
    mc.refuse[3] = {1, -1};
    mc.refuse[4] = {1, -1};
    EXPECT_EQ(axo->move_xy(100, 10000000, 5000000, nullptr, nullptr), 230);
    EXPECT_TRUE(mc.move_log().empty());
    mc.refuse.clear();

    // The X parts overshoot to 1100 steps; the way back meets a switch: 211 + 1000.
    mc.axes[0].limit_plus = mc.axes[0].position - 1080;
    EXPECT_EQ(axo->move_xy(100, 1050 * nm_per_step, 500 * nm_per_step, nullptr, nullptr), 1211);
}

TEST_F(StageTest, CommandTest)
{
    open_clean();
    views->states.clear();
    EXPECT_TRUE(axo->test());
    EXPECT_EQ(sent(), (Bytes{100, 22, 9, 24, 7, 1, 135, 8, 100, 0, 0}));
    EXPECT_EQ(views->states.front(), nosend); // the choice was cleared first

    mc.clear_received();
    mc.start_manual_move(0, 1, 100000);
    EXPECT_FALSE(axo->test());
    EXPECT_EQ(axo->err(), 501);
    EXPECT_EQ(sent(), (Bytes{100}));

    mc.clear_received();
    clock.advance_us(20 * 1000 * 1000);
    mc.refuse[8] = {1, 1};
    EXPECT_FALSE(axo->test());
    EXPECT_EQ(axo->err(), 225);
}

} // namespace

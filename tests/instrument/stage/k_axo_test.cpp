// Opening, the controller check and the protocol operations of the stage against the virtual
// controller.
#include "tests/instrument/stage/stage_fixture.h"

#include <cmath>

using namespace sonavix;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The ultrasound unit's two channels, as far as the device list shows them.
struct OtherUnit : emu::PortModel {
    void received(emu::TimedPort&, const std::uint8_t*, std::size_t, std::int64_t) override {}
    emu::TimedPort a{*this, emu::PortIdentity{"ORVIA", "ORVI USB A", 0x2100}};
    emu::TimedPort b{*this, emu::PortIdentity{"ORVIB", "ORVI USB B", 0x2101}};
};

TEST_F(StageTest, OpenInitialisesAFreshController)
{
    ASSERT_EQ(mc.init_state(), 2);
    EXPECT_TRUE(axo->open(true));
    EXPECT_EQ(axo->err(), 0);
    EXPECT_EQ(mc.init_state(), 3);
    EXPECT_EQ(axo->mc_var, 3);
    EXPECT_EQ(mc.resets(), 0);
    EXPECT_EQ(mc.port().baud(), Taxo::link_baud);
    // Status, switches, version, init and its query.
    EXPECT_EQ(sent(), (Bytes{100, 17, 35, 15, 16}));
    EXPECT_EQ(views->version, QString::fromUtf8("\xc2\xb5" "C version: 2.10"));
    EXPECT_TRUE(views->open);
    EXPECT_EQ(views->usbinfo, "BKCT0001\rBKCT Scanner Control");
    EXPECT_EQ(views->error, "error= 0\rOK !!!");
    EXPECT_EQ(axo->connected(), 2);

    // Already initialised: the same check, no reset.
    axo->close();
    EXPECT_EQ(axo->connected(), -1);
    mc.clear_received();
    EXPECT_TRUE(axo->open(true));
    EXPECT_EQ(sent(), (Bytes{100, 17, 35, 15, 16}));
    EXPECT_EQ(mc.resets(), 0);
}

TEST_F(StageTest, OpenResetsAControllerThatDoesNotInitialise)
{
    mc.refuse[15] = {0, 1}; // acknowledged once without effect
    EXPECT_TRUE(axo->open(true));
    EXPECT_EQ(mc.resets(), 1);
    EXPECT_EQ(axo->mc_var, 3);
    // After the pulse: init query (2), init, init query (3).
    EXPECT_EQ(sent(), (Bytes{100, 17, 35, 15, 16, 16, 15, 16}));
}

TEST_F(StageTest, OpenWithoutAController)
{
    struct Case {
        const char* what;
        QString id;
        bool silent;
        int err;
    };
    OtherUnit unit; // another adapter of the instrument
    mc.refuse[15] = {0, -1}; // never initialises
    const Case cases[] = {
        {"silent controller", "BKCT", true, 202},
        {"no init, adapter named by its serial", "BKCT", false, 202},
        {"no init, adapter found by its description only", "Scanner", false, 203},
        {"empty ID", "", false, 201},
        {"no such adapter", "NOPE", false, 201},
    };
    for (const auto& c : cases) {
        mc.silent = c.silent;
        views->id = c.id;
        EXPECT_FALSE(axo->open(true)) << c.what;
        EXPECT_EQ(axo->err(), c.err) << c.what;
        EXPECT_EQ(views->error.section('\r', 0, 0), "error= " + QString::number(c.err)) << c.what;
        EXPECT_EQ(views->error_colour, axo_colour_active);
    }
    // The empty ID picked none of the adapters present.
    EXPECT_EQ(unit.a.open_handles() + unit.b.open_handles(), 0);
    EXPECT_EQ(views->usbinfo, "no adapter open");

    mc.silent = false;
    mc.unplug();
    views->id = "BKCT";
    EXPECT_FALSE(axo->open(true));
    EXPECT_EQ(axo->err(), 201);
    EXPECT_EQ(axo->errtxt(axo->err()), "no adapter found");
}

TEST_F(StageTest, OpenFindsAMovingControllerAndLeavesItAlone)
{
    mc.start_manual_move(0, 1, 100000);
    EXPECT_TRUE(axo->open(true));
    EXPECT_EQ(views->version, "adapter found, but manual moving");
    EXPECT_EQ(sent(), (Bytes{100}));
    EXPECT_EQ(mc.init_state(), 2);
    EXPECT_EQ(axo->connected(), 0);
}

TEST_F(StageTest, ExchangesAndTheirStates)
{
    open_clean();
    EXPECT_EQ(axo->send_command(7), mc_poll);
    EXPECT_EQ(axo->send_command(0x37), mc_data);
    EXPECT_EQ(axo->send_command(0x37), mc_data);
    EXPECT_EQ(views->states.back(), mc_data);
    mc.corrupt_replies = 1;
    EXPECT_EQ(axo->get_MCstatus(), mc_undef);
    mc.silent = true;
    EXPECT_EQ(axo->get_MCstatus(), mc_noconn);
    EXPECT_EQ(axo->errtxt(211), "end position reached\rno connection to device");
    mc.silent = false;

    // The counter: idle query 19, moving query 18, three bytes low first.
    int n = -1;
    EXPECT_TRUE(axo->read_counter(n));
    EXPECT_EQ(n, 0);
    mc.start_manual_move(1, 1, 70000);
    EXPECT_FALSE(axo->read_counter(n)); // neither idle nor a PC move
    clock.advance_us(std::llround(70000 * mc.period_us()) + 1000); // the speed bytes sent above
    EXPECT_EQ(axo->get_MCstatus(), mc_poll);
    EXPECT_TRUE(axo->read_counter(n));
    EXPECT_EQ(n, 70000);

    axo->err_zero();
    EXPECT_EQ(axo->errtxt(-3), Tusb::status_text(QString(), 3));
    axo->close();
    EXPECT_EQ(axo->send_command(100), nosend);
}

TEST_F(StageTest, EndSwitchBits)
{
    open_clean();
    mc.force_switch(0, 1, true);
    mc.force_switch(2, 0, true);
    ASSERT_TRUE(axo->read_endswitches());
    EXPECT_TRUE(axo->eps_on);
    EXPECT_FALSE(axo->ax(1).endswitch[0]);
    EXPECT_TRUE(axo->ax(1).endswitch[1]);
    EXPECT_TRUE(axo->ax(3).endswitch[0]);
    // Direction -1: the + move of an axis meets its switch 1.
    EXPECT_TRUE(axo->eps(+1));
    EXPECT_FALSE(axo->eps(-1));
    EXPECT_TRUE(axo->eps(-3));
    EXPECT_EQ(axo->get_switches(1).third, axo_colour_active);
    EXPECT_EQ(axo->get_switches(1).first, axo_colour_ok);

    mc.refuse[17] = {1, -1};
    EXPECT_FALSE(axo->read_endswitches());
    EXPECT_EQ(axo->err(), 210);
    EXPECT_TRUE(axo->ax(1).endswitch[1]); // the stored state stays
}

} // namespace

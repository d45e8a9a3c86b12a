#include "emulator/orvi/orvi_unit.h"
#include "foundation/ui/bk_omess.h"
#include "instrument/orvi/k_orvi.h"
#include "platform/clock/clock.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace sonavix;
using sonavix::emu::OrviState;
using sonavix::emu::OrviUnit;

namespace {

struct FakeWindow : TOrviControl {
    int trigger = -1;
    bool get_mcinfo() override { return true; }
    void messung_anzeigen(int) override {}
    bool visible() const override { return false; }
    void set_rg_trigger(int index) override { trigger = index; }
    bool cb_double() const override { return false; }
};

class OrviTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!QApplication::instance()) {
            static int argc = 1;
            static char name[] = "test_instrument_orvi";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv);
        }
    }
    void SetUp() override
    {
        select_backend(FtdiBackend::virtual_devices);
        bytepara = r_bytepara{};
        lparaset = r_paraset{};
    }
    void TearDown() override { omessage->close(); }

    std::int64_t elapsed_us(const std::function<void()>& f)
    {
        const std::int64_t t0 = clock.now_us();
        f();
        return clock.now_us() - t0;
    }

    ManualClock clock;
    ScopedClock use{clock};
    OrviUnit unit;
    std::unique_ptr<TOrvi> drv = std::make_unique<TOrvi>();
};

TEST_F(OrviTest, OpenSetsBothChannelsUpAndReadsTheVersions)
{
    int changes = 0;
    drv->onorvichange = [&] { ++changes; };
    ASSERT_TRUE(drv->open_usb());
    EXPECT_EQ(drv->err(), 0);
    EXPECT_TRUE(drv->are_open);
    EXPECT_FALSE(drv->Tarr->simul);
    EXPECT_EQ(drv->MCstatus, mcloop);
    EXPECT_EQ(drv->adcversion, 23);
    EXPECT_EQ(drv->adcversionstr, "2.3");
    EXPECT_EQ(drv->trversionstr, "1.2");
    EXPECT_GT(changes, 0);
    EXPECT_EQ(drv->cha->serialNo, "ORVIA");
    EXPECT_EQ(drv->chb->serialNo, "ORVIB");
    std::uint8_t latency = 0;
    ASSERT_EQ(FT_GetLatencyTimer(drv->chb->fth(), &latency), FT_OK);
    EXPECT_EQ(latency, 2);
    EXPECT_EQ(drv->usbbitmode(), bitasync);

    // Known versions are not asked again.
    unit.clear_commands();
    ASSERT_TRUE(drv->open_usb());
    EXPECT_TRUE(unit.commands().empty());
}

TEST_F(OrviTest, ControllerStateFromTheStatusReply)
{
    ASSERT_TRUE(drv->open_usb());
    EXPECT_EQ(emu::orvi_reverse(251), 0xDF); // what travels on the wire
    const std::pair<OrviState, TOrvistatus> cases[] = {
        {OrviState::loop, mcloop}, {OrviState::async_mode, mcasync}, {OrviState::sync_mode, mcsync}};
    for (auto [s, expected] : cases) {
        unit.set_state(s);
        EXPECT_EQ(drv->get_MCstatus(), expected);
    }
    unit.set_state(OrviState::loop);
    unit.reply_override[orvi::cmd_status] = 0x55;
    EXPECT_EQ(drv->get_MCstatus(), mcnone);
    unit.reply_override.clear();

    unit.silent = true;
    const auto t = elapsed_us([&] { EXPECT_EQ(drv->get_MCstatus(), mcnone); });
    EXPECT_GE(t, 10000);
    EXPECT_LT(t, 10500);
}

TEST_F(OrviTest, RepliesCountOnlyInsideTheirWindow)
{
    ASSERT_TRUE(drv->open_usb());
    unit.reply_delay_us = 9000;
    EXPECT_EQ(drv->ask_byte(orvi::cmd_adc_version), 23);
    unit.reply_delay_us = 15000;
    EXPECT_EQ(drv->ask_byte(orvi::cmd_adc_version), 0);
    EXPECT_EQ(drv->err(), 0);
    // The late reply is gone from the queue before the next question.
    unit.reply_delay_us = 400;
    clock.advance_us(20000);
    EXPECT_EQ(drv->ask_byte(orvi::cmd_tr_version), 12);

    // A command's echo.
    EXPECT_EQ(drv->send_cmd(orvi::cmd_enter_async), orvi::cmd_enter_async);
    EXPECT_EQ(unit.state(), OrviState::async_mode);
    EXPECT_EQ(drv->send_cmd(orvi::cmd_leave_sync), 0); // not echoed in asynchronous mode
}

TEST_F(OrviTest, ParameterMessageBytesOnTheWire)
{
    ASSERT_TRUE(drv->open_usb());
    bytepara.prt = {0x01, 0x25};
    bytepara.getanz = {0x13, 0x98};
    bytepara.trig_delay = {0x00, 0x01};
    bytepara.samplerate = 4;
    bytepara.channel = 2;
    bytepara.adcset = 5;
    bytepara.gain = 0x40;
    bytepara.trans = 0x80;
    bytepara.rt = 9;
    bytepara.filter1 = 3;
    bytepara.filter2 = 4;
    bytepara.triggerset = 1;
    bytepara.setrefresh = 1;
    bytepara.anzsyncch = 2;
    bytepara.syncch1 = 2;
    bytepara.syncch2 = 3;
    bytepara.syncrt1 = 5;
    bytepara.syncrt2 = 9;
    EXPECT_EQ(drv->send_para(orvi::cmd_para_sync), 0);
    const std::vector<std::uint8_t> expected = {5,    0x25, 0x01, 0x98, 0x13, 0x01, 0x00, 4, 2, 5, 0x80,
                                                0x40, 9,    3,    4,    1,    1,    2,    2, 3, 0, 0,
                                                5,    9,    0,    0,    0,    0,    0,    0, 0, 0, 0};
    EXPECT_EQ(unit.last_param_message(), expected);
    EXPECT_EQ(unit.state(), OrviState::sync_mode);
    EXPECT_EQ(unit.params().prt, 0x0125);
}

TEST_F(OrviTest, ParameterEchoInAndOutOfItsWindow)
{
    ASSERT_TRUE(drv->open_usb());
    struct Case {
        std::int64_t echo_us;
        int err;
    };
    for (Case c : {Case{150000, 0}, Case{199000, 0}, Case{250000, 102}}) {
        unit.set_state(OrviState::loop);
        unit.echo_delay_us = c.echo_us;
        EXPECT_EQ(drv->send_para(orvi::cmd_para_sync), c.err) << c.echo_us;
        EXPECT_EQ(drv->err(), c.err);
        clock.advance_us(300000);
    }
    EXPECT_EQ(drv->errstr(102), "send parameter: wrong answer to 12bytes");

    unit.set_state(OrviState::loop);
    unit.echo_delay_us = 3000;
    unit.reply_override[orvi::cmd_para_sync] = 7; // a wrong echo
    EXPECT_EQ(drv->send_para(orvi::cmd_para_sync), 102);
}

TEST_F(OrviTest, FailingWritesMarkTheConnectionNotOpen)
{
    struct Case {
        std::function<void()> fault;
        std::function<int(TOrvi&)> exchange;
        int result;
        int err;
    };
    const Case cases[] = {
        {[&] { unit.port_b().set_write_failure(true); }, [](TOrvi& d) { return d.ask_byte(orvi::cmd_status); }, -1,
         110},
        {[&] { unit.port_b().set_write_failure(true); }, [](TOrvi& d) { return d.send_cmd(orvi::cmd_leave_sync); },
         -1, 110},
        {[&] { unit.port_b().set_write_failure(true); },
         [](TOrvi& d) { return d.send_para(orvi::cmd_para_sync); }, 101, 101},
        {[&] { unit.port_b().set_write_limit(12); }, [](TOrvi& d) { return d.send_para(orvi::cmd_para_sync); },
         101, 101},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(drv->open_usb());
        c.fault();
        EXPECT_EQ(c.exchange(*drv), c.result);
        EXPECT_EQ(drv->err(), c.err);
        EXPECT_FALSE(drv->are_open);
        unit.port_b().set_write_failure(false);
        unit.port_b().set_write_limit(std::nullopt);
    }
    EXPECT_EQ(drv->errstr(110), "send command: error sending 1 byte");
    EXPECT_EQ(drv->errstr(101), "send parameter: error sending 12bytes");
}

TEST_F(OrviTest, CheckLoopEscalatesUpToThePortCycle)
{
    struct Case {
        const char* name;
        std::function<void()> setup;
        int err;
        int cycles;
    };
    const Case cases[] = {
        {"in the loop", [] {}, 0, 0},
        {"streaming", [&] { unit.set_state(OrviState::sync_mode); }, 0, 0},
        {"asynchronous", [&] { unit.set_state(OrviState::async_mode); }, 0, 0},
        {"hung mode", [&] {
             unit.set_state(OrviState::sync_mode);
             unit.stuck_in_mode = true;
         }, 0, 1},
        {"silent", [&] { unit.silent = true; }, 11, 1},
        {"unplugged", [&] { unit.unplug(); }, 11, 0},
    };
    for (const auto& c : cases) {
        unit.silent = false;
        unit.stuck_in_mode = false;
        unit.plug();
        unit.set_state(OrviState::loop);
        drv = std::make_unique<TOrvi>();
        ASSERT_TRUE(drv->open_usb()) << c.name;
        const int cycles_before = unit.port_cycles();
        c.setup();
        EXPECT_EQ(drv->check_loop(), c.err) << c.name;
        EXPECT_EQ(drv->err(), c.err) << c.name;
        EXPECT_EQ(unit.port_cycles() - cycles_before, c.cycles) << c.name;
        EXPECT_EQ(drv->MCstatus, c.err == 0 ? mcloop : mcnone) << c.name;
        EXPECT_EQ(drv->connected(), c.err == 0) << c.name;
    }
    EXPECT_EQ(drv->errstr(11), "MC not in loop");
}

TEST_F(OrviTest, SilentUnitFromTheStartEndsItsOpen)
{
    unit.silent = true;
    EXPECT_TRUE(drv->open_usb()); // the adapter opened; the controller did not answer
    EXPECT_EQ(drv->err(), 11);
    EXPECT_TRUE(drv->adcversionstr.isEmpty());
    EXPECT_EQ(unit.port_cycles(), 1);
    EXPECT_FALSE(drv->get_MCversions());
    EXPECT_FALSE(drv->get_MCinfos());
}

TEST_F(OrviTest, InformationQueriesFillTheParameterSet)
{
    FakeWindow window;
    drv->f_orvi = &window;
    unit.rt_switch = 1;
    unit.output_switch = 3;
    unit.gain_switch = 2;
    unit.channel_code = 2;
    unit.external_trigger_switch = true;
    unit.probe1_raw = 50;
    unit.probe2_raw = 250;
    unit.transmit_digit = 100;
    ASSERT_TRUE(drv->open_usb());

    aparaset.syncpara.schalterset = 1; // the front switches rule
    ASSERT_TRUE(drv->get_MCinfos());
    EXPECT_EQ(drv->infobyte1, 1 + (3 << 2) + (2 << 5));
    EXPECT_EQ(drv->infobyte2, 0x82);
    const auto& row = aparaset.rzeile.headrow;
    EXPECT_EQ(aparaset.headarr.sk1, 2.0f);
    EXPECT_EQ(aparaset.headarr.sk2, 10.0f);
    EXPECT_EQ(row.ss, 100.0f); // the raw digit, as in a frame head
    EXPECT_EQ(row.rt, 1.0f);
    EXPECT_EQ(row.ioutput, 3.0f);
    EXPECT_EQ(row.igain, 2.0f);
    EXPECT_EQ(row.reserve[6], 2.0f);
    EXPECT_EQ(aparaset.headarr.triggerset, 1.0f);
    EXPECT_EQ(window.trigger, 1);
    EXPECT_EQ(TOrvi::sk_text(static_cast<int>(aparaset.headarr.sk1)), "2 MHz");

    // The program's settings override what the unit reports.
    aparaset.syncpara.schalterset = 0;
    aparaset.syncpara.rt = 3;
    aparaset.syncpara.igain = 5;
    aparaset.syncpara.itrans = 4;
    aparaset.syncpara.triggerset = 0;
    window.trigger = -1;
    ASSERT_TRUE(drv->get_MCinfos());
    EXPECT_EQ(row.rt, 3.0f);
    EXPECT_EQ(row.igain, 5.0f);
    EXPECT_EQ(row.ioutput, 4.0f);
    EXPECT_EQ(aparaset.headarr.triggerset, 0.0f);
    EXPECT_EQ(window.trigger, -1);

    // get_infos grades the change and remembers the new header and row head.
    lparaset.syncpara = aparaset.syncpara;
    EXPECT_EQ(drv->get_infos(), 0);
    aparaset.headarr.sk1 = 3;
    EXPECT_EQ(drv->get_infos(), 1);
    EXPECT_EQ(drv->get_infos(), 0);
}

TEST_F(OrviTest, ConversionsAndTexts)
{
    const std::pair<int, int> ss[] = {{255, 500}, {204, 400}, {100, 196}, {87, 171}, {1, 2},
                                      {0, 0},     {300, 0},   {256, 0},   {-1, 0}};
    for (auto [digit, volts] : ss)
        EXPECT_EQ(drv->ss_convert(digit), volts) << digit;

    const std::pair<int, const char*> sk[] = {{0, "unknown"}, {1, "1 MHz"}, {2, "2 MHz"},
                                              {3, "4 MHz"},   {10, "no probe"}, {4, "?"}};
    for (auto [code, text] : sk)
        EXPECT_EQ(TOrvi::sk_text(code), text);

    EXPECT_EQ(TOrvi::get_sps(1), 50e6f);
    EXPECT_EQ(TOrvi::get_sps(2), 25e6f);
    EXPECT_EQ(TOrvi::get_sps(3), 10e6f);
    EXPECT_EQ(TOrvi::get_sps(0), 100e6f);
    EXPECT_EQ(TOrvi::get_sps(9), 100e6f);

    const std::pair<int, const char*> texts[] = {{0, "ok"},
                                                 {10, "error set USB parameters"},
                                                 {103, "after send parameter: ftdi fifo not in sync mode"},
                                                 {111, "send command: wrong answer to 1 byte"},
                                                 {-1000, "usb closed"},
                                                 {-3, "USB not init"},
                                                 {-2, "after destroy"},
                                                 {-1, "after create"},
                                                 {5, ""}};
    for (auto [code, text] : texts)
        EXPECT_EQ(drv->errstr(code), text) << code;

    EXPECT_EQ(drv->err(), -1);
    drv->set_inverted(-7);
    EXPECT_EQ(drv->inverted(), -1);
    drv->set_inverted(0);
    EXPECT_EQ(drv->inverted(), 1);
}

TEST_F(OrviTest, EmptyIdStringIsReportedAndSwitchesToSimulation)
{
    for (auto ids : {std::pair{"", "ORVIB"}, std::pair{"ORVIA", ""}}) {
        drv->init(ids.first, ids.second);
        EXPECT_FALSE(drv->open_usb());
        EXPECT_EQ(drv->err(), -3);
        EXPECT_TRUE(drv->Tarr->simul);
        ASSERT_NE(omessage->form(), nullptr);
        EXPECT_EQ(omessage->form()->ltxt, "USB init string not set");
        EXPECT_EQ(unit.port_a().opens(), 0);
    }
}

TEST_F(OrviTest, NoAdapterAndARefusedAdapter)
{
    unit.unplug();
    EXPECT_FALSE(drv->open_usb());
    EXPECT_EQ(drv->err(), -4);
    EXPECT_TRUE(drv->Tarr->simul);
    EXPECT_EQ(drv->errstr(-4), "USB not open\rmaybe no or wrong adapter found\r(please also check inistring)");

    unit.plug();
    unit.port_a().set_open_refusal(FT_DEVICE_NOT_OPENED,
                                   "no permission to open /dev/bus/usb/003/007: read and write access is missing");
    EXPECT_FALSE(drv->open_usb());
    EXPECT_EQ(drv->err(), -4);
    EXPECT_EQ(drv->errstr(-4), "USB not open\rmaybe no or wrong adapter found\r(please also check inistring)\r"
                               "no permission to open /dev/bus/usb/003/007: read and write access is missing");
}

TEST_F(OrviTest, OpenGivesUpAfterAFewFailingSetUps)
{
    unit.port_b().set_bit_mode_failure(true);
    EXPECT_FALSE(drv->open_usb());
    EXPECT_EQ(drv->err(), 10);
    EXPECT_FALSE(drv->are_open);
    EXPECT_EQ(unit.port_a().opens(), orvi::open_tries);
    EXPECT_EQ(unit.port_b().opens(), orvi::open_tries);
}

TEST_F(OrviTest, RecycleCyclesBothPortsUnderAMessage)
{
    ASSERT_TRUE(drv->open_usb());
    unit.set_state(OrviState::sync_mode);
    const auto t = elapsed_us([&] { drv->recycle(); });
    EXPECT_GE(t, 2000000);
    EXPECT_EQ(unit.port_cycles(), 2);
    EXPECT_EQ(unit.state(), OrviState::loop);
    EXPECT_EQ(omessage->form()->ltxt, "reset MC\rmoment please");
    EXPECT_FALSE(omessage->visible());
    EXPECT_TRUE(drv->are_open);
}

TEST_F(OrviTest, CloseKeepsTheChannelsDestroyReleasesThem)
{
    ASSERT_TRUE(drv->open_usb());
    drv->close_usb();
    EXPECT_EQ(drv->err(), -1000);
    EXPECT_EQ(drv->MCstatus, mcnone);
    EXPECT_FALSE(drv->are_open);
    EXPECT_EQ(unit.port_a().open_handles(), 1);
    EXPECT_EQ(unit.port_b().open_handles(), 1);
    drv.reset();
    EXPECT_EQ(unit.port_a().open_handles(), 0);
    EXPECT_EQ(unit.port_b().open_handles(), 0);
}

} // namespace

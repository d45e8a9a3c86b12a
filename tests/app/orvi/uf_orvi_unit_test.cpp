// The control window with the virtual unit: the USB button, starting and stopping the
// acquisition, the change levels while running, the unit's information and the fetch statistics.
#include "orvi_window_fixture.h"

namespace {

using sonavix::emu::OrviState;

class OrviRunningTest : public OrviWindowTest {
protected:
    void SetUp() override
    {
        OrviWindowTest::SetUp();
        w->oninfochange = [this](QObject*) { levels.push_back(w->lastinfochange); };
    }
    // A fetch of what the unit streamed meanwhile, then the information check of the cycle.
    void fetch_and_check()
    {
        wait_us(50000);
        ASSERT_GT(o_orvi->hole_Data(true), 0);
        w->get_info();
    }
    std::vector<int> levels;
};

TEST_F(OrviWindowTest, UsbButtonOpensAndClosesTheVirtualUnit)
{
    int changes = 0;
    w->onorvichange = [&](QObject* s) {
        EXPECT_EQ(s, w);
        ++changes;
    };
    // An ID that no adapter carries: the error text and the adapters found.
    w->e_usbini1->setText(QStringLiteral("NOPE"));
    w->bsw_usb->set_Down(true);
    w->bsw_usbClick(w->bsw_usb);
    EXPECT_FALSE(o_orvi->are_open);
    EXPECT_FALSE(w->bsw_usb->Down());
    QString t = w->l_adcinfo->text();
    EXPECT_TRUE(t.startsWith(QStringLiteral("USB not open\nmaybe no or wrong adapter found"))) << t.toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("ORVIA"))) << t.toStdString();
    EXPECT_GT(changes, 0);

    w->e_usbini1->setText(QStringLiteral("ORVIA"));
    w->bsw_usb->set_Down(true);
    w->bsw_usbClick(w->bsw_usb);
    ASSERT_TRUE(o_orvi->are_open);
    EXPECT_TRUE(w->bsw_usb->Down());
    const QStringList lines = w->l_adcinfo->text().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 4) << w->l_adcinfo->text().toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("ORVIA"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("ORVIB"))) << lines[1].toStdString();
    EXPECT_EQ(lines[2], QStringLiteral("ADC-Version: 2.3"));
    EXPECT_EQ(lines[3], QStringLiteral("T/R-Version: 1.2"));

    w->bsw_usb->set_Down(false);
    w->bsw_usbClick(w->bsw_usb);
    EXPECT_FALSE(o_orvi->are_open);
    t = w->l_adcinfo->text();
    EXPECT_TRUE(t.startsWith(QStringLiteral("usb closed\n"))) << t.toStdString();
}

TEST_F(OrviWindowTest, StartAndStopStreamSynchronously)
{
    w->show();
    w->cb_dia2->setChecked(true);
    w->rg_typ->set_ItemIndex(1);
    ASSERT_TRUE(w->Start_ADC());
    EXPECT_TRUE(o_orvi->running());
    EXPECT_EQ(o_orvi->adcmode(), 1);
    EXPECT_EQ(unit.state(), OrviState::sync_mode);
    w->show_it();
    EXPECT_EQ(w->rg_MCstatus->ItemIndex(), 2);
    EXPECT_EQ(w->rg_MCstatus->title(), QStringLiteral("MCstatus:  Versions = 2.3 | 1.2"));

    wait_us(50000);
    ASSERT_EQ(o_orvi->hole_Data(true), 500);
    // The driver showed the fetch: 500 samples over a 10 MHz time axis.
    EXPECT_EQ(curve(w->fr_dia1, 0)->Count(), 500);
    EXPECT_EQ(curve(w->fr_dia1, 1)->Count(), 500);
    ASSERT_EQ(time_axis.size(), 500u);
    EXPECT_FLOAT_EQ(time_axis[10], 1.0f);
    EXPECT_EQ(curve(w->fr_dia2, 0)->Count(), o_orvi->Tarr->datarr.lanz);
    save_picture("orvi_window.png");

    w->Stop_ADC();
    EXPECT_FALSE(o_orvi->running());
    EXPECT_EQ(unit.state(), OrviState::loop);
    EXPECT_EQ(w->rg_typ->ItemIndex(), 1);
}

TEST_F(OrviWindowTest, SimulationStartTakesTheFilesParameters)
{
    w->rg_typ->set_ItemIndex(0);
    ASSERT_TRUE(w->Start_ADC());
    EXPECT_TRUE(o_orvi->Tarr->simul);
    EXPECT_EQ(o_orvi->adcmode(), 0);
    EXPECT_EQ(w->ev_danz->value(), 2000);
    EXPECT_EQ(w->ev_prt->value(), 1000);
    EXPECT_EQ(w->ev_scanz->value(), 2);
    EXPECT_EQ(w->rg_sc1->ItemIndex(), 1);
    EXPECT_EQ(w->rg_sc2->ItemIndex(), 2);
    EXPECT_EQ(time_axis.size(), 2000u);
    // While the file replays, the controls do not go into the set.
    w->ev_danz->set_value(800);
    EXPECT_EQ(aparaset.syncpara.danz, 2000);
    EXPECT_EQ(w->ev_danz->value(), 2000);

    w->Stop_ADC();
    EXPECT_EQ(w->rg_typ->ItemIndex(), 0);
}

TEST_F(OrviRunningTest, ChangeLevelsWhileRunning)
{
    w->rg_Schalter->set_ItemIndex(0); // the PC sets gain and output
    ASSERT_TRUE(w->Start_ADC());
    ASSERT_EQ(o_orvi->adcmode(), 1);
    fetch_and_check();
    levels.clear();
    const int msgs = unit.param_messages();

    // Level 1: only the probe codes changed; shown, not restarted.
    unit.probe1_raw = 75;
    fetch_and_check();
    EXPECT_EQ(levels, std::vector<int>{1});
    EXPECT_EQ(w->rg_sk1->ItemIndex(), 3);
    EXPECT_EQ(unit.param_messages(), msgs);
    EXPECT_EQ(w->lastinfochange, 0);

    // Level 2 (gain) and level 3 (sample rate): restarted with the new block.
    w->ev_gain->set_value(80);
    EXPECT_EQ(unit.param_messages(), msgs + 1);
    EXPECT_EQ(unit.params().gain, 175);
    EXPECT_TRUE(o_orvi->running());
    w->rg_samplerate->set_ItemIndex(1);
    EXPECT_EQ(unit.param_messages(), msgs + 2);
    EXPECT_EQ(unit.params().samplerate, 4);
    EXPECT_TRUE(o_orvi->running());
    EXPECT_EQ(unit.state(), OrviState::sync_mode);

    // Level 2 while stopped: nothing is started.
    w->Stop_ADC();
    w->ev_gain->set_value(90);
    EXPECT_EQ(unit.param_messages(), msgs + 2);
    EXPECT_FALSE(o_orvi->running());
}

TEST_F(OrviRunningTest, FrontKnobChangeWhileRunningRestartsWithTheKnobsValue)
{
    ASSERT_EQ(w->rg_Schalter->ItemIndex(), 1);
    ASSERT_TRUE(w->Start_ADC());
    // The start takes the knobs' positions (output 3, gain 2) into the block it sends.
    EXPECT_EQ(w->rg_gain->ItemIndex(), 2);
    EXPECT_EQ(w->rg_output->ItemIndex(), 3);
    EXPECT_EQ(w->ev_gain->value(), 73);
    EXPECT_EQ(unit.params().gain, 182);
    EXPECT_EQ(unit.params().trans, 209);
    fetch_and_check();
    levels.clear();
    const int msgs = unit.param_messages();

    unit.gain_switch = 5;
    fetch_and_check();
    // The restart's own information fetch reports first (level 0), then the check its level.
    EXPECT_EQ(levels, (std::vector<int>{0, 2}));
    EXPECT_EQ(w->rg_gain->ItemIndex(), 5);
    EXPECT_EQ(w->ev_gain->value(), 182);
    EXPECT_EQ(unit.param_messages(), msgs + 1);
    EXPECT_EQ(unit.params().gain, 73);
    EXPECT_TRUE(o_orvi->running());

    // The trigger bit a frame reports is shown; it is taken at the next information check.
    w->control()->set_rg_trigger(1);
    EXPECT_EQ(w->rg_trigger->ItemIndex(), 1);
    EXPECT_EQ(aparaset.syncpara.triggerset, 0);
    EXPECT_EQ(unit.param_messages(), msgs + 1);
    w->Stop_ADC();
}

TEST_F(OrviRunningTest, McinfoIsTrueEvenWithoutAnAnswer)
{
    unit.silent = true;
    EXPECT_TRUE(w->get_mcinfo());
    EXPECT_EQ(levels, std::vector<int>{0});

    unit.silent = false;
    unit.probe2_raw = 25;
    EXPECT_TRUE(w->get_mcinfo());
    EXPECT_EQ(w->rg_sk2->ItemIndex(), 1);
}

TEST_F(OrviRunningTest, TransmitLevelReadsTheSameBeforeAndWhileMeasuring)
{
    unit.transmit_digit = 100;
    const QString digit = QStringLiteral("digit: 100"), volts = QStringLiteral("V    : 196.0");
    EXPECT_TRUE(w->get_mcinfo());
    EXPECT_EQ(w->sv_ss->l1_text(), digit);
    EXPECT_EQ(w->sv_ss->l2_text(), volts);
    levels.clear();
    ASSERT_TRUE(w->Start_ADC());
    fetch_and_check();
    EXPECT_EQ(w->sv_ss->l1_text(), digit);
    EXPECT_EQ(w->sv_ss->l2_text(), volts);
    // The first frame's level is no change of the unit's information.
    for (int level : levels)
        EXPECT_EQ(level, 0);
    w->Stop_ADC();
}

TEST_F(OrviWindowTest, StatisticsAreRewrittenOncePerDrawPeriod)
{
    quiet([&] { w->ev_timer->set_value(10); });
    aparaset.rzeile.data[1].assign(500, 0.5f);
    w->set_time_axis();

    w->messung_anzeigen(500);
    EXPECT_EQ(curve(w->fr_dia1, 0)->Count(), 500);
    // A short fetch is only counted; the curves stay.
    const int shorts = short_count;
    wait_us(30000);
    w->messung_anzeigen(2);
    EXPECT_EQ(short_count, shorts + 1);
    EXPECT_EQ(curve(w->fr_dia1, 0)->Count(), 500);

    // Fetches every 30 ms: the statistics are rewritten every fourth, when 120 ms have passed.
    std::vector<int> shown_at;
    std::vector<QString> counts;
    for (int i = 3; i <= 30; ++i) {
        w->sv_avg->set_l1_text(QString());
        wait_us(30000);
        w->messung_anzeigen(500);
        if (!w->sv_avg->l1_text().isEmpty()) {
            shown_at.push_back(i);
            counts.push_back(w->sv_avg->l1_text());
        }
    }
    EXPECT_EQ(shown_at, (std::vector<int>{5, 9, 13, 17, 21, 25, 29}));
    ASSERT_EQ(counts.size(), 7u);
    EXPECT_EQ(counts[0], QStringLiteral("5")); // the calls since the window was made
    EXPECT_EQ(counts[6], QStringLiteral("4"));
    EXPECT_EQ(w->sv_avg->l2_text(), QStringLiteral("120ms"));
    // The mean of the last 20 call-to-call times.
    EXPECT_EQ(w->sv_time_anz->l1_text(), QStringLiteral("30.00ms"));
    EXPECT_EQ(w->sv_time_anz->l2_text(), QStringLiteral("33.33Hz"));
    EXPECT_EQ(w->sv_erranz->l2_text(), QString::number(short_count));
}

} // namespace

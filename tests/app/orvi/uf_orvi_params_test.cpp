// The control window's controls and the parameter set: limits, ring rows, front knobs, the
// double shot, the timer rate, the diagrams and what the settings keep.
#include "orvi_window_fixture.h"

namespace {

TEST_F(OrviWindowTest, ControlsAreClampedIntoTheParameterSet)
{
    // Through the handlers the set gets the block's values and the controls show them.
    w->ev_prt->set_value(60000);
    EXPECT_EQ(aparaset.syncpara.prt, 32767);
    EXPECT_EQ(w->ev_prt->value(), 32767);
    // At 10 MHz the unit delivers five samples per kept one, at most orvi_max_danz.
    w->ev_danz->set_value(20000);
    EXPECT_EQ(aparaset.syncpara.danz, orvi_max_danz / 5);
    EXPECT_EQ(w->ev_danz->value(), orvi_max_danz / 5);
    EXPECT_EQ(lparaset.syncpara, aparaset.syncpara);

    r_paraset p = aparaset;
    quiet([&] {
        w->rg_Schalter->set_ItemIndex(0);
        w->ev_prt->set_value(60000);
        w->ev_danz->set_value(20000);
        w->ev_delay->set_value(-1);
        w->ev_gain->set_value(50);
        w->ev_trans->set_value(35);
        w->controls_to_paraset(&p);
    });
    EXPECT_EQ(p.syncpara.prt, 32767);
    EXPECT_EQ(p.syncpara.danz, 16383);
    EXPECT_EQ(p.syncpara.trig_delay, 0);
    EXPECT_EQ(p.syncpara.gain, 205);
    EXPECT_EQ(p.syncpara.trans, 220);
    // Channel sources NF, HF, TGC, ? by default: codes item + 1; the first is the set's channel.
    EXPECT_EQ(p.syncpara.sc_cha[1], 2);
    EXPECT_EQ(p.syncpara.sc_cha[2], 3);
    EXPECT_EQ(p.syncpara.sc_cha[3], 1);
    EXPECT_EQ(p.syncpara.channel, 2);

    quiet([&] {
        w->ev_delay->set_value(12.5);
        w->controls_to_paraset(&p);
    });
    EXPECT_EQ(p.syncpara.trig_delay, 13); // as the field shows it
}

TEST_F(OrviWindowTest, RingRowsFollowRateDurationAndChannels)
{
    struct Case {
        int channels;
        double rows;
    };
    for (const Case c : {Case{2, 5000}, Case{3, 3333}, Case{1, 10000}}) {
        r_paraset p = aparaset;
        quiet([&] {
            w->ev_prt->set_value(100);
            w->ev_spldauer->set_value(1);
            w->ev_scanz->set_value(c.channels);
            w->controls_to_paraset(&p);
        });
        EXPECT_EQ(w->ev_prf->value(), 10000);
        EXPECT_EQ(w->ev_spl->value(), c.rows) << c.channels;
        EXPECT_EQ(p.headarr.spl, c.rows) << c.channels;
    }
    // The ring's curves keep one point per row.
    w->ev_spldauer->set_value(40);
    EXPECT_GT(w->ev_spl->value(), 1000);
    EXPECT_EQ(w->fr_dia2->Scope->PointLimit(), w->ev_spl->rvalue());
    EXPECT_EQ(w->fr_dia3->Scope->PointLimit(), w->ev_spl->rvalue());
}

TEST_F(OrviWindowTest, FrontSwitchKnobsGiveGainAndOutput)
{
    struct Case {
        int knob;
        double value;
        int byte;
    };
    // Gain knob "0" .. "35" dB.
    for (const Case c : {Case{0, 0, 255}, Case{3, 109, 146}, Case{7, 255, 0}}) {
        quiet([&] {
            w->rg_Schalter->set_ItemIndex(1);
            w->rg_gain->set_ItemIndex(c.knob);
        });
        w->para_change(nullptr);
        EXPECT_EQ(w->ev_gain->value(), c.value) << c.knob;
        EXPECT_EQ(aparaset.syncpara.gain, c.byte) << c.knob;
        EXPECT_EQ(aparaset.syncpara.igain, c.knob);
    }
    // Output knob "OFF" .. "30" dB.
    for (const Case c : {Case{0, 0, 255}, Case{3, 46, 209}, Case{6, 255, 0}}) {
        quiet([&] { w->rg_output->set_ItemIndex(c.knob); });
        w->para_change(nullptr);
        EXPECT_EQ(w->ev_trans->value(), c.value) << c.knob;
        EXPECT_EQ(aparaset.syncpara.trans, c.byte) << c.knob;
    }
    // The front T/R switch rules the first channel, which cannot be chosen then.
    quiet([&] { w->rg_rt->set_ItemIndex(2); });
    w->para_change(nullptr);
    EXPECT_EQ(w->rg_rt1->ItemIndex(), 2);
    EXPECT_FALSE(w->rg_rt1->isEnabled());
    EXPECT_EQ(aparaset.syncpara.rt, 2);
    EXPECT_FALSE(w->ev_gain->isEnabled());
    EXPECT_FALSE(w->rg_trigger->isEnabled());

    // The PC sets the values; the knobs are not looked at and the first channel's T/R rules.
    quiet([&] {
        w->rg_Schalter->set_ItemIndex(0);
        w->rg_rt1->set_ItemIndex(1);
    });
    w->ev_gain->set_value(60);
    EXPECT_EQ(w->ev_gain->value(), 60);
    EXPECT_EQ(aparaset.syncpara.gain, 195);
    EXPECT_EQ(aparaset.syncpara.schalterset, 0);
    EXPECT_EQ(w->rg_rt->ItemIndex(), 1);
    EXPECT_TRUE(w->ev_gain->isEnabled());
    EXPECT_TRUE(w->rg_trigger->isEnabled());
    EXPECT_TRUE(w->rg_gain->isHidden());
}

// The knobs panel shows only the values in use, each in its own place however often the
// source changes: the switches' positions with the front switches, the PC's numbers with the PC.
TEST_F(OrviWindowTest, KnobsPanelKeepsItsOrderAndShowsTheValuesInUse)
{
    w->show();
    const QList<QWidget*> order{w->rg_trigger, w->rg_rt, w->rg_output, w->rg_gain, w->ev_trans,
                                w->ev_gain,    w->rg_sk1, w->rg_sk2,   w->sv_ss};
    auto shown = [&] {
        QList<QWidget*> out;
        for (QWidget* c : order)
            if (!c->isHidden())
                out << c;
        return out;
    };
    for (int source : {0, 1, 0, 1, 1, 0}) {
        SCOPED_TRACE(source);
        w->rg_Schalter->set_ItemIndex(source);
        w->rg_SchalterClick(w->rg_Schalter);
        QApplication::processEvents();
        const QList<QWidget*> list = shown();
        const QList<QWidget*> expected = source == 1
            ? QList<QWidget*>{w->rg_trigger, w->rg_rt, w->rg_output, w->rg_gain, w->rg_sk1, w->rg_sk2, w->sv_ss}
            : QList<QWidget*>{w->rg_trigger, w->rg_rt, w->ev_trans, w->ev_gain, w->rg_sk1, w->rg_sk2, w->sv_ss};
        EXPECT_EQ(list, expected);
        // Stacked from the top in that order, one under the other.
        for (int i = 1; i < list.size(); ++i)
            EXPECT_EQ(list[i]->y(), list[i - 1]->y() + list[i - 1]->height()) << list[i]->objectName().toStdString();
    }
}

TEST_F(OrviWindowTest, AsyncDoubleShotForcesTwoChannelsOfOneSource)
{
    quiet([&] {
        w->ev_scanz->set_value(1);
        w->rg_sc1->set_ItemIndex(2); // TGC
    });
    w->rg_typ->set_ItemIndex(1);
    w->show_it();
    EXPECT_FALSE(w->cb_double->isEnabled());
    w->rg_typ->set_ItemIndex(2);
    for (Trg* r : w->rg_rtn)
        EXPECT_FALSE(r->isEnabled());
    w->show_it();
    ASSERT_TRUE(w->cb_double->isEnabled());

    w->cb_double->setChecked(true);
    EXPECT_EQ(w->ev_scanz->value(), 2);
    EXPECT_EQ(w->rg_sc2->ItemIndex(), 2);
    EXPECT_EQ(aparaset.syncpara.sc_anz, 2);
    EXPECT_EQ(aparaset.syncpara.sc_cha[2], aparaset.syncpara.sc_cha[1]);
    EXPECT_TRUE(w->control()->cb_double());
    // A stopped acquisition is not started by the switch.
    EXPECT_FALSE(o_orvi->running());
    EXPECT_TRUE(unit.commands().empty());

    w->rg_typ->set_ItemIndex(1);
    w->show_it();
    EXPECT_FALSE(w->control()->cb_double());
}

TEST_F(OrviWindowTest, MeasuringTimerGetsFiveTicksPerFrame)
{
    for (auto [hz, ms] : {std::pair{10, 20}, std::pair{25, 8}, std::pair{1000, 1}}) {
        w->ev_timer->set_value(hz);
        EXPECT_EQ(w->messtimer_interval(), ms) << hz;
    }
}

TEST_F(OrviWindowTest, DiagramsAreSetUpAndLaidOut)
{
    EXPECT_EQ(w->fr_dia1->Scope->Title()->Text(), QStringLiteral("tests"));
    EXPECT_EQ(w->fr_dia1->Scope->YAxis()->Label(), QStringLiteral("Amplitude [V]"));
    EXPECT_EQ(w->fr_dia2->Scope->Title()->Text(), QStringLiteral("errors"));
    EXPECT_EQ(w->fr_dia3->Scope->YAxis()->Label(), QStringLiteral("%"));
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(curve(w->fr_dia1, k)->Name(), QString::number(k + 1));
    EXPECT_TRUE(w->fr_dia1->Scope->YAxis()->Max()->AutoScale());

    w->show();
    w->cb_dia2->setChecked(true);
    EXPECT_TRUE(w->fr_dia2->isVisible());
    EXPECT_TRUE(w->fr_dia3->isVisible());
    EXPECT_EQ(sonavix::vcl::align(w->fr_dia1), sonavix::vcl::alTop);
    w->FP_diaResize(nullptr);
    ASSERT_TRUE(w->cp_memo->Collapsed());
    const int third = (w->FP_dia->ClientHeight() - 16) / 3;
    EXPECT_EQ(w->fr_dia2->height(), third);
    EXPECT_EQ(w->fr_dia1->height(), third);

    w->cb_dia2->setChecked(false);
    EXPECT_FALSE(w->fr_dia2->isVisible());
    EXPECT_EQ(sonavix::vcl::align(w->fr_dia1), sonavix::vcl::alClient);
}

TEST_F(OrviWindowTest, SettingsKeepValuesButNotTheSwitchChoice)
{
    w->ev_danz->set_value(800);
    w->rg_Schalter->set_ItemIndex(0);
    w->bp_measure->set_checked(true);
    ASSERT_EQ(w->ev_danz->value(), 800);
    delete w;
    w = nullptr;
    ASSERT_EQ(o_orvi, nullptr);

    make_window();
    EXPECT_EQ(w->ev_danz->value(), 800);
    EXPECT_EQ(w->rg_Schalter->ItemIndex(), 1);
    EXPECT_FALSE(w->bp_measure_down());
    EXPECT_EQ(aparaset.syncpara.danz, 800);
    EXPECT_EQ(o_orvi->f_orvi, w->control());
}

TEST_F(OrviWindowTest, ClosingWhileMeasuringIsRefused)
{
    w->show();
    w->bp_measure->set_checked(true);
    w->close();
    EXPECT_TRUE(w->isVisible());
    ASSERT_EQ(script.count(sonavix::ScriptedUi::Kind::Message), 1);
    EXPECT_EQ(script.last().text, QStringLiteral("Stop measure before close"));

    w->release_measure();
    EXPECT_FALSE(w->bp_measure_down());
    w->b_closeClick(nullptr);
    EXPECT_FALSE(w->isVisible());
}

} // namespace

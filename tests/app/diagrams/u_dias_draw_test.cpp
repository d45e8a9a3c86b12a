// The drawing routines on the A-scan page: the depth axis and its labels, titles and channels
// by the A-scan selection, the cursors across a sample-rate change, the curves of mode 1 and
// the colour scheme.
#include "tests/app/ascan/ascan_fixture.h"

#include <gtest/gtest.h>

using UDias = AscanPageTest;

TEST_F(UDias, DepthAxisArraysAndLabels)
{
    set_samples(4, 0.5, -1.0, 1.5);
    init_diaarrays(1);
    for (const Arrsingle* a : {&ascan_hf, &ascan_tgc, &ascan_env, &ascan_x, &ascan_in, &ascan_wline, &ascan_work1, &ascan_work2})
        EXPECT_EQ(a->size(), 5u);
    const float expected[] = {-1.5f, -0.75f, 0.0f, 0.75f, 1.5f}; // (i * dx + begin) * fak
    for (int i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(ascan_x[std::size_t(i)], expected[i]);
    EXPECT_EQ(page->fr_dia1->Scope->XAxis()->Label(), QStringLiteral("Depth [mm]"));
    EXPECT_EQ(page->fr_dia2->Scope->XAxis()->Label(), QStringLiteral("Depth [mm]"));
    EXPECT_EQ(page->fr_dia4->Scope->XAxis()->Label(), QStringLiteral("Distance | Gap | Interval [mm]"));
    // A range that starts before 0 fixes the x minimum at 0.
    for (Tfr_dia* fr : {static_cast<Tfr_dia*>(page->fr_dia1), page->fr_dia2, page->fr_dia4}) {
        EXPECT_FALSE(fr->Scope->XAxis()->Min()->AutoScale());
        EXPECT_DOUBLE_EQ(fr->Scope->XAxis()->Min()->DataValue(), 0.0);
    }

    set_samples(4, 0.5, 2.0, 1.0);
    init_diaarrays(0);
    EXPECT_FLOAT_EQ(ascan_x[4], 4.0f);
    EXPECT_EQ(page->fr_dia1->Scope->XAxis()->Label(), QStringLiteral("Depth [\u00b5s]"));
    for (Tfr_dia* fr : {static_cast<Tfr_dia*>(page->fr_dia1), page->fr_dia2, page->fr_dia4})
        EXPECT_TRUE(fr->Scope->XAxis()->Min()->AutoScale());
    init_diaarrays(7);
    EXPECT_EQ(page->fr_dia2->Scope->XAxis()->Label(), QStringLiteral("Depth"));
}

struct SelectionCase {
    int selection;
    double ymin;
    bool hf, amp;
};

TEST_F(UDias, TitlesFollowTheAscanSelection)
{
    const SelectionCase cases[] = {{0, -1, true, false}, {1, 0, false, true}, {2, -1, true, true}};
    for (const SelectionCase& c : cases) {
        main->rg_hfamp->set_ItemIndex(c.selection);
        set_diatitles();
        sonavix::PlotAxis* y = page->fr_dia1->Scope->YAxis();
        EXPECT_DOUBLE_EQ(y->Min()->DataValue(), c.ymin) << c.selection;
        double lo = 0, hi = 0;
        y->currentRange(lo, hi);
        EXPECT_DOUBLE_EQ(lo, c.ymin) << c.selection;
        EXPECT_EQ(curve(page->fr_dia1, 0)->Visible(), c.hf) << c.selection;
        EXPECT_EQ(curve(page->fr_dia1, 1)->Visible(), c.amp) << c.selection;
    }
    // FFT-range marks: shown with the "FFT range" box, light red while the filter is on.
    page->fr_dia1->cb_fftcursor->setChecked(true);
    page->bsw_fft->set_Down(true);
    set_diatitles();
    EXPECT_TRUE(page->fr_dia1->Scope->Cursors()->Items(2)->Visible());
    EXPECT_EQ(page->fr_dia1->Scope->Cursors()->Items(3)->Color(), 13158655);
    EXPECT_TRUE(page->fr_dia1->Scope->CursorLinks()->Items(0)->SelectionVisible());
    page->bsw_fft->set_Down(false);
    page->fr_dia1->cb_fftcursor->setChecked(false);
    set_diatitles();
    EXPECT_FALSE(page->fr_dia1->Scope->Cursors()->Items(2)->Visible());
    EXPECT_EQ(page->fr_dia1->Scope->CursorLinks()->Items(0)->SelectionColor(), sonavix::clSilver);

    // Before the main window is initialised nothing changes.
    main->is_init = false;
    main->rg_hfamp->set_ItemIndex(1);
    set_diatitles();
    EXPECT_TRUE(curve(page->fr_dia1, 0)->Visible());
}

TEST_F(UDias, CursorsKeepTheirSamplesAcrossASampleRateChange)
{
    set_samples(1000, 0.02, 0, 1);
    init_diaarrays(0);
    sonavix::PlotCursors* cu = page->fr_dia1->Scope->Cursors();
    cu->Items(0)->setX(ascan_x[100]);
    cu->Items(1)->setX(ascan_x[300]);
    page->fr_dia1->show_cursor(); // the page remembers the samples through the cursor event
    EXPECT_EQ(ascan_cursor_idx[0], 100);
    EXPECT_EQ(ascan_cursor_idx[1], 300);

    set_samples(2000, 0.01, 0, 1);
    init_diaarrays(0); // rewrites the read-outs: the kept samples stay
    sync_ascan_cursors(1);
    EXPECT_FLOAT_EQ(float(cu->Items(0)->X()), ascan_x[100]);
    EXPECT_FLOAT_EQ(float(cu->Items(1)->X()), ascan_x[300]);
    EXPECT_EQ(ascan_cursor_idx[0], 100);

    // Fewer samples than a kept index: the cursor goes to the last sample, nothing beyond.
    set_samples(200, 0.1, 0, 1);
    init_diaarrays(0);
    sync_ascan_cursors(1);
    EXPECT_FLOAT_EQ(float(cu->Items(1)->X()), ascan_x[200]);
}

TEST_F(UDias, ModeOneDrawsTheVisibleDiagrams)
{
    synthetic_ascan(1000);
    host->show();
    f_fft->fft(&ascan_hf, nullptr, 0, 999, float(dx_mys), false);
    f_cepstrum->fft(&f_fft->yrein, &f_fft->yraus, 0, f_fft->fanz2, float(f_fft->dfft), true);
    show_dias();
    ASSERT_EQ(curve(page->fr_dia1, 0)->Count(), 1000);
    EXPECT_DOUBLE_EQ(curve(page->fr_dia1, 0)->XData()[500], double(ascan_x[500]));
    EXPECT_DOUBLE_EQ(curve(page->fr_dia1, 0)->YData()[500], double(ascan_hf[500]));
    EXPECT_DOUBLE_EQ(curve(page->fr_dia1, 1)->YData()[500], double(ascan_env[500]));
    EXPECT_DOUBLE_EQ(curve(page->fr_dia2, 0)->YData()[999], double(ascan_tgc[999]));
    EXPECT_EQ(curve(page->fr_dia3, 0)->Count(), f_fft->fanz2);
    EXPECT_EQ(curve(page->fr_dia4, 2)->Count(), f_cepstrum->fanz2);

    // A diagram taken out of the layout is not drawn; other modes draw nothing here.
    page->cb_dia2->setChecked(false);
    aparaset.syncpara.danz = 600;
    show_dias();
    EXPECT_EQ(curve(page->fr_dia1, 0)->Count(), 600);
    EXPECT_EQ(curve(page->fr_dia2, 0)->Count(), 1000);
    mode_nr = 2;
    aparaset.syncpara.danz = 500;
    show_dias();
    EXPECT_EQ(curve(page->fr_dia1, 0)->Count(), 600);
    // More samples than the arrays hold are never read.
    mode_nr = 1;
    aparaset.syncpara.danz = 5000;
    show_dias();
    EXPECT_EQ(curve(page->fr_dia1, 0)->Count(), 1001);
}

TEST_F(UDias, ColourSchemeReachesTheReadOutAndTheRangeBox)
{
    set_diacolors(0x102030, 0xA0B0C0);
    EXPECT_EQ(page->fr_dia3->Scope->Color(), 0x102030);
    EXPECT_EQ(page->fsv_fftxsource->Color(), 0x102030);
    EXPECT_EQ(page->fsv_fftxsource->FontColor(), 0xA0B0C0);
    EXPECT_EQ(page->fsv_fftxsource->l0_color(), 0x102030);
    EXPECT_EQ(page->fr_dia1->cb_fftcursor->Color(), 0x102030);
    EXPECT_EQ(page->fr_dia1->cb_fftcursor->ColorCheck(), 0xA0B0C0);
}

// The A-scan page: layouts for the "Dia" boxes, split ratios, the filter buttons, the filter
// values in the spectrum windows, its settings while its panels live in another window, and a
// picture of the page with a synthetic A-scan.
#include "app/ascan/ascan_splitter.h"
#include "app/orvi/uf_orvi.h"
#include "instrument/orvi/k_orvi.h"

#include "ascan_fixture.h"

#include <QDir>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Drives the A-scan page through its own controls and checks what follows from them. The layout
// cases set the two shared split ratios, tick the four diagram boxes and compare widths and
// heights with the codes of a table. The other tests drag splitters, click filter buttons, enter
// values, zoom an axis or rebuild the page from its ini. Much of the page's state lives in globals
// such as the ratios, the sample arrays and the spectrum windows, so a test sets these before the
// step that reads them.
struct LayoutCase {
    const char* name;
    bool d1, d2, d3, d4;
    int mil_width, splx_width; // -1: the split ratio's share
    int dia1_height, dia3_height; // -1: the split ratio's share, -2: the whole column
    bool nothing;
};

// GoogleTest finds this through the type's namespace, so it has to stay in the same one as
// LayoutCase for a failing case to be reported by its name.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

} // namespace

class AscanLayout : public AscanPageTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(AscanLayout, ColumnsAndDiagramsFollowTheBoxes)
{
    const LayoutCase& c = GetParam();
    ascan_xratio = 0.4f;
    ascan_yratio = 0.25f;
    page->cb_dia1->setChecked(c.d1);
    page->cb_dia2->setChecked(c.d2);
    page->cb_dia3->setChecked(c.d3);
    page->cb_dia4->setChecked(c.d4);
    // Arranges explicitly: the ratios are plain globals whose assignment triggers nothing, and
    // setChecked on a box that already has the wanted state emits no signal.
    page->p_mitteResize();
    const int w = page->p_mitte->width(), h = page->p_mitte->height();
    ASSERT_EQ(w, 1000);
    ASSERT_EQ(h, 600);
    // The margin is taken from the left column's own offset, counted once for each side, so the
    // expectations hold for whatever border the page uses.
    const int margin = 2 * page->p_mil->x();
    const int share_w = int(std::nearbyint((w - margin) * 0.4));
    // Besides -1 the width knows -2: the left column is alone and fills the panel up to the
    // margin. A plain number such as 0 is compared as it stands.
    EXPECT_EQ(page->p_mil->width(), c.mil_width == -1 ? share_w : c.mil_width == -2 ? w - margin : c.mil_width);
    EXPECT_EQ(page->spl_x->width(), c.splx_width);
    // With 600 pixels and the ratio 0.25, code -1 gives 150, -2 gives 600, and 0 means that the
    // diagram is closed.
    auto height = [&](int code) { return code == -1 ? int(std::nearbyint(h * 0.25)) : code == -2 ? h : code; };
    EXPECT_EQ(page->fr_dia1->height(), height(c.dia1_height));
    EXPECT_EQ(page->fr_dia3->height(), height(c.dia3_height));
    // The host window is not shown here, so isVisible would be false in each case; isHidden tells
    // whether the label itself was switched off.
    EXPECT_EQ(!page->l_nothing->isHidden(), c.nothing);
    if (c.nothing) {
        EXPECT_EQ(page->l_nothing->geometry(), page->p_mitte->rect());
    }
    // The second diagram of a column takes what the first leaves.
    if (c.d1 || c.d2) {
        EXPECT_EQ(page->fr_dia1->height() + page->Spl_yl->height() + page->fr_dia2->height(), h);
    }
    // A left column standing alone is narrower than the panel by the margin, so the widths add up
    // to the full panel only when there is a right column.
    if (c.d3 || c.d4) {
        EXPECT_EQ(page->p_mil->width() + page->spl_x->width() + page->p_mir->width(), w);
    }
}

// The last argument turns each case's name into the test's name, so names must be unique and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    DiaBoxes, AscanLayout,
    ::testing::Values(LayoutCase{"all", true, true, true, true, -1, 3, -1, -1, false},
                      LayoutCase{"none", false, false, false, false, 0, 0, 0, 0, true},
                      LayoutCase{"only1", true, false, false, false, -2, 0, -2, 0, false},
                      LayoutCase{"only2", false, true, false, false, -2, 0, 0, 0, false},
                      LayoutCase{"only3", false, false, true, false, 0, 0, 0, -2, false},
                      LayoutCase{"only4", false, false, false, true, 0, 0, 0, 0, false},
                      LayoutCase{"d1d3", true, false, true, false, -1, 3, -2, -2, false},
                      LayoutCase{"d2d4", false, true, false, true, -1, 3, 0, 0, false},
                      LayoutCase{"d1d2d4", true, true, false, true, -1, 3, -1, 0, false}),
    [](const ::testing::TestParamInfo<LayoutCase>& i) { return std::string(i.param.name); });

TEST_F(AscanPageTest, NothingSelectedLabelText)
{
    EXPECT_EQ(page->l_nothing->text(), QStringLiteral("nothing selected, nothing to see !!!\r\n(see diagram selection)"));
    EXPECT_TRUE(page->l_nothing->alignment() & Qt::AlignHCenter);
    EXPECT_TRUE(page->l_nothing->alignment() & Qt::AlignVCenter);
}

TEST_F(AscanPageTest, SplittersSetTheRatiosTheNextArrangementUses)
{
    ascan_xratio = 0.5f;
    ascan_yratio = 0.5f;
    page->p_mitteResize();
    // The share is (1000 - 2x) * 0.5 = 500 - x, where x is the left column's offset.
    ASSERT_EQ(page->p_mil->width(), 500 - page->p_mil->x());
    // Drag the column splitter 100 pixels to the left and the right splitter 60 down.
    auto drag = [](QWidget* s, QPoint by) {
        const QPoint from = s->rect().center();
        // The three events go straight to the splitter, in the order a real drag has. The move
        // names no button as its cause but reports the left one as held, and the release reports
        // none as held.
        QMouseEvent press(QEvent::MouseButtonPress, from, s->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton, {});
        QApplication::sendEvent(s, &press);
        QMouseEvent move(QEvent::MouseMove, from + by, s->mapToGlobal(from + by), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(s, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, from + by, s->mapToGlobal(from + by), Qt::LeftButton, {}, {});
        QApplication::sendEvent(s, &release);
    };
    const int mil = page->p_mil->width();
    drag(page->spl_x, QPoint(-100, 0));
    EXPECT_EQ(page->p_mil->width(), mil - 100);
    const int margin = 2 * page->p_mil->x();
    // The ratio refers to the width without the margins, the same base the arrangement multiplies
    // by; with another base the column would jump at the next resize.
    EXPECT_FLOAT_EQ(ascan_xratio, float(double(mil - 100) / (1000 - margin)));
    drag(page->Spl_yr, QPoint(0, 60));
    // The ratio 0.5 had put the splitter at 300 of 600 pixels; 60 further down gives 360, and 360
    // / 600 is the 0.6 expected below.
    EXPECT_EQ(page->fr_dia3->height(), 360);
    EXPECT_FLOAT_EQ(ascan_yratio, 0.6f);

    // Both columns follow the shared ratio at a new size.
    size_mitte(800, 500);
    EXPECT_EQ(page->p_mil->width(), int(std::nearbyint((800 - margin) * double(ascan_xratio))));
    // Only the right splitter was dragged, yet the left column follows too: 500 * 0.6 = 300 in
    // both.
    EXPECT_EQ(page->fr_dia1->height(), 300);
    EXPECT_EQ(page->fr_dia3->height(), 300);

    // A layout with one column does not change the ratios.
    page->cb_dia3->setChecked(false);
    // With both right boxes off that column closes. Its zero sizes must not be stored as ratios,
    // or the next layout with two columns would open collapsed.
    page->cb_dia4->setChecked(false);
    EXPECT_FLOAT_EQ(ascan_yratio, 0.6f);
    EXPECT_FLOAT_EQ(ascan_xratio, float(double(mil - 100) / (1000 - margin)));
}

TEST_F(AscanPageTest, ChannelCountFollowsTheTgcDiagram)
{
    o_orvi = new TOrvi(nullptr);
    f_orvi = TFautoform::create<Tf_orvi>(nullptr);
    // Two channels are set first, so the 1 expected below can only come from the change of the
    // boxes.
    f_orvi->ev_scanz->set_value(2);
    page->cb_dia1->setChecked(false);
    page->cb_dia2->setChecked(false);
    page->cb_dia4->setChecked(false);
    EXPECT_EQ(f_orvi->ev_scanz->value(), 1); // only "Dia 3": one channel
    EXPECT_EQ(page->p_mil->width(), 0);
    EXPECT_EQ(page->fr_dia3->height(), page->p_mir->height());
    // "Dia 2" is the TGC diagram; ticking it brings the second channel back.
    page->cb_dia2->setChecked(true);
    EXPECT_EQ(f_orvi->ev_scanz->value(), 2);
    // The fixture does not know this window, so the test removes it and clears the global;
    // otherwise later tests would find a dangling pointer.
    delete f_orvi;
    f_orvi = nullptr;
}

TEST_F(AscanPageTest, AtMostOneFilterIsOn)
{
    page->bsw_cep->click();
    EXPECT_TRUE(page->bsw_cep->Down());
    page->bsw_fft->click();
    EXPECT_TRUE(page->bsw_fft->Down());
    EXPECT_FALSE(page->bsw_cep->Down());
    // "continue" shares the cepstrum button's handler, but leaves the filters as they are.
    page->bf_singleshot->click();
    EXPECT_TRUE(page->bsw_fft->Down());
    page->bsw_cep->click();
    EXPECT_TRUE(page->bsw_cep->Down());
    EXPECT_FALSE(page->bsw_fft->Down());
    // A second click on the pressed button releases it and does not press the other one, so having
    // no filter at all is a valid state.
    page->bsw_cep->click();
    EXPECT_FALSE(page->bsw_cep->Down());
    EXPECT_FALSE(page->bsw_fft->Down());
}

TEST_F(AscanPageTest, FilterValuesReachTheSpectrumWindows)
{
    // The six values all differ, so a field wired to the wrong window or the wrong partner shows
    // up.
    page->ev_fftmiddle->set_value(3.5);
    page->ev_fftwidth->set_value(1.25);
    page->ev_fftslope->set_value(-7);
    page->ev_cepmiddle->set_value(12);
    page->ev_cepwidth->set_value(4.5);
    page->ev_cepslope->set_value(30);
    EXPECT_DOUBLE_EQ(f_fft->ev_middle->value(), 3.5);
    EXPECT_DOUBLE_EQ(f_fft->ev_width->value(), 1.25);
    EXPECT_DOUBLE_EQ(f_fft->ev_slope->value(), -7);
    EXPECT_DOUBLE_EQ(f_cepstrum->ev_middle->value(), 12);
    EXPECT_DOUBLE_EQ(f_cepstrum->ev_width->value(), 4.5);
    EXPECT_DOUBLE_EQ(f_cepstrum->ev_slope->value(), 30);

    // Switching a filter on sets the windows' filter choice, the title and the warning.
    page->bsw_fft->click();
    // Index 1 is the filter switched on and 0 is off; the two windows have to change together, as
    // only one filter may act.
    EXPECT_EQ(f_fft->rg_filter->ItemIndex(), 1);
    EXPECT_EQ(f_cepstrum->rg_filter->ItemIndex(), 0);
    EXPECT_TRUE(warnings[2]);
    EXPECT_EQ(page->fr_dia1->Scope->Title()->Text(), QStringLiteral("Ascan with FFT filter"));
    EXPECT_TRUE(curve(page->fr_dia3, 1)->Visible());
    EXPECT_TRUE(curve(page->fr_dia3, 2)->Visible());
    EXPECT_FALSE(curve(page->fr_dia4, 1)->Visible());
    // Going directly from one filter to the other must also undo what the first one set: the
    // warning, the title and the third curve of "Dia 3".
    page->bsw_cep->click();
    EXPECT_EQ(f_fft->rg_filter->ItemIndex(), 0);
    EXPECT_EQ(f_cepstrum->rg_filter->ItemIndex(), 1);
    EXPECT_FALSE(warnings[2]);
    EXPECT_EQ(page->fr_dia1->Scope->Title()->Text(), QStringLiteral("Ascan"));
    EXPECT_TRUE(curve(page->fr_dia3, 1)->Visible());
    EXPECT_FALSE(curve(page->fr_dia3, 2)->Visible());
    EXPECT_TRUE(curve(page->fr_dia4, 1)->Visible());
    EXPECT_TRUE(curve(page->fr_dia4, 2)->Visible());
}

TEST_F(AscanPageTest, SettingsPersistWhileThePanelsLiveElsewhere)
{
    // The control column moves into another window's tab, as the main window's init does.
    QWidget tab;
    page->pc_scrollbox->setParent(&tab);
    // Changed after the move, so the value can only be saved if the page still reaches controls
    // that are no longer its children.
    page->ev_fftmiddle->set_value(4.25);
    page->cb_dia4->setChecked(false);
    page->fr_dia3->cb_cursor->setChecked(true);
    // Deleting the page is what writes the ini here; the value is looked up right afterwards,
    // before a new page could touch it.
    free_page();
    EXPECT_EQ(key(QStringLiteral("f_ascan"), QStringLiteral("ev_fftmiddle")), QStringLiteral("4.25"));
    make_page();
    EXPECT_DOUBLE_EQ(page->ev_fftmiddle->value(), 4.25);
    EXPECT_FALSE(page->cb_dia4->isChecked());
    EXPECT_TRUE(page->fr_dia3->cb_cursor->isChecked());
    // The globals must point into the new page, since the diagram and the field they referred to
    // before went away with the old one.
    EXPECT_EQ(fft_range_master, page->fr_dia1);
    EXPECT_EQ(fft_range_text, page->fsv_fftxsource);
}

TEST_F(AscanPageTest, ExpertPanelsFollowTheExpertFlag)
{
    EXPECT_TRUE(page->cp_singleshot->isHidden());
    EXPECT_TRUE(page->cp_autosave->isHidden());
    koenner = true;
    // Setting the flag alone changes nothing on the screen; show_it reads it and opens the panels.
    page->show_it();
    EXPECT_FALSE(page->cp_singleshot->isHidden());
    EXPECT_FALSE(page->cp_autosave->isHidden());
}

TEST_F(AscanPageTest, XZoomCouplesTheTgcDiagram)
{
    synthetic_ascan(1000);
    // 1000 samples at 0.02 make an axis from 0 to about 20, so 2 to 6 is a real section of it.
    page->fr_dia1->Scope->XAxis()->ZoomTo(2, 6);
    double lo = 0, hi = 0;
    page->fr_dia2->Scope->XAxis()->currentRange(lo, hi);
    EXPECT_DOUBLE_EQ(lo, 2);
    EXPECT_DOUBLE_EQ(hi, 6);
    page->fr_dia1->Scope->YAxis()->ZoomTo(-0.5, 0.5);
    // The coupling has to work in both directions: leaving the zoom on the A-scan must release the
    // TGC diagram as well.
    page->fr_dia1->Scope->XAxis()->ToolBar()->Buttons()->ZoomOff()->click();
    EXPECT_FALSE(page->fr_dia1->Scope->XAxis()->Zoomed());
    EXPECT_FALSE(page->fr_dia2->Scope->XAxis()->Zoomed());
    page->fr_dia1->Scope->YAxis()->currentRange(lo, hi);
    EXPECT_DOUBLE_EQ(lo, -0.5); // x zoom off leaves y alone
    EXPECT_DOUBLE_EQ(hi, 0.5);
}

TEST_F(AscanPageTest, RendersFourDiagramsWithASyntheticAscan)
{
    synthetic_ascan(1000);
    fft_from = 0;
    fft_to = 999;
    page->fr_dia1->cb_fftcursor->setChecked(true);
    main->rg_hfamp->set_ItemIndex(2);
    page->bsw_fft->click();
    page->bsw_fft->click();
    size_mitte(1200, 700);
    host->show();
    QApplication::processEvents();
    // The order matters: the cepstrum takes the results, the count and the step of this spectrum
    // as its input, and show_dias then draws both.
    f_fft->fft(&ascan_hf, nullptr, 100, 600, float(dx_mys), false);
    f_cepstrum->fft(&f_fft->yrein, &f_fft->yraus, 0, f_fft->fanz2, float(f_fft->dfft), true);
    show_dias();
    // Stops here if a curve is empty, because the picture itself is only checked for having been
    // saved, not for what it shows.
    ASSERT_EQ(curve(page->fr_dia1, 0)->Count(), 1000);
    ASSERT_GT(curve(page->fr_dia3, 0)->Count(), 0);
    QApplication::processEvents();
    const QImage img = page->p_mitte->grab().toImage();
    const QString out = qEnvironmentVariable("SONAVIX_TEST_OUTPUT", QDir::tempPath()) + QStringLiteral("/app");
    QDir().mkpath(out);
    EXPECT_TRUE(img.save(out + QStringLiteral("/ascan_page_static.png")));
}

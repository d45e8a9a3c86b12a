// The B-mode page itself in the whole program: how its three diagrams share the panel, the
// image's levels, the depth labels of the image rows and the zoom that couples the image to the
// upright diagrams.
#include "app/bmode/uf_bmode.h"
#include "app/diagrams/ufr_2dia.h"
#include "app/diagrams/ufr_dia.h"
#include "platform/plot/scope.h"
#include "platform/plot/waterfall.h"
#include "tests/app/program/program_fixture.h"

namespace {

class BmodeWindowTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        start_program();
        ASSERT_NE(f_bmode, nullptr);
        f_main->bsw_bmode->set_Down(true);
        f_main->modeshow(f_main->bsw_bmode);
        ASSERT_EQ(mode_nr, 2);
        ASSERT_GT(ascan_x.size(), 10u);
    }

    // The panel as wide as asked (the main window sized for it), its diagrams laid out again.
    void layout(int width)
    {
        for (int i = 0; i < 3 && f_bmode->p_mitte->width() != width; ++i) {
            f_main->resize(f_main->width() + width - f_bmode->p_mitte->width(), f_main->height());
            QApplication::processEvents();
        }
        ASSERT_EQ(f_bmode->p_mitte->width(), width);
        f_bmode->p_mitteResize();
    }

    int danz() const { return static_cast<int>(ascan_x.size()) - 1; }
};

TEST_F(BmodeWindowTest, DiagramsShareThePanel)
{
    Tf_bmode& b = *f_bmode;
    image_share = 0.5f;
    struct Case {
        bool img, asc, tgc;
        int w_img, w_asc, w_tgc;
    } cases[] = {
        {true, true, true, 450, 225, 219},
        {true, true, false, 450, 447, 0},
        {true, false, true, 450, 0, 447},
        {false, true, true, 0, 450, 450}, // the TGC fills the rest
        {false, false, true, 0, 0, 900},
        {true, false, false, 900, 0, 0},
        {false, false, false, 900, 0, 0}, // nothing chosen: the image
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.img << c.asc << c.tgc);
        b.cb_dia1->setChecked(c.img);
        b.cb_dia2->setChecked(c.asc);
        b.cb_dia3->setChecked(c.tgc);
        layout(900);
        EXPECT_EQ(b.fr_2dia->width(), c.w_img);
        EXPECT_EQ(b.fr_dia1->width(), c.w_asc);
        EXPECT_EQ(b.fr_dia2->width(), c.w_tgc);
        EXPECT_TRUE(b.cb_dia1->isChecked() || b.cb_dia2->isChecked() || b.cb_dia3->isChecked());
        // The TGC curve needs the unit's second channel.
        EXPECT_EQ(f_orvi->ev_scanz->value(), c.tgc ? 2 : 1);
    }
    // The splitter moved: the image's share is kept, but not at 97 % of the panel.
    b.cb_dia1->setChecked(true);
    b.cb_dia2->setChecked(true);
    b.cb_dia3->setChecked(true);
    layout(900);
    b.fr_2dia->resize(300, b.fr_2dia->height());
    b.diaselection();
    EXPECT_FLOAT_EQ(image_share, 300.0f / 900.0f);
    layout(900);
    EXPECT_EQ(b.fr_2dia->width(), 300);
    b.fr_2dia->resize(873, b.fr_2dia->height());
    b.diaselection();
    EXPECT_FLOAT_EQ(image_share, 300.0f / 900.0f);
    image_share = 0.5f;
}

TEST_F(BmodeWindowTest, LevelsAreAutomaticOrTheEditsRange)
{
    Tf_bmode& b = *f_bmode;
    sonavix::PlotAxis* levels = b.fr_2dia->wscope->Levels()->Axis();
    b.cb_levelminmax->setChecked(false);
    b.ev_levelmin->set_value(-0.4);
    b.ev_levelmax->set_value(1.2);
    b.cb_showlevel->setChecked(true);
    EXPECT_TRUE(b.ev_levelmin->isEnabled());
    EXPECT_FALSE(levels->Min()->AutoScale());
    EXPECT_DOUBLE_EQ(levels->Min()->DataValue(), -0.4);
    EXPECT_DOUBLE_EQ(levels->Max()->DataValue(), 1.2);
    EXPECT_TRUE(b.fr_2dia->wscope->Levels()->Visible());
    b.cb_levelgray->setChecked(true);
    b.cb_levelinvert->setChecked(true);
    EXPECT_EQ(b.fr_2dia->wscope->Levels()->Colors(), (QList<int>{sonavix::clWhite, sonavix::clBlack}));
    // Automatic: the edits are off and take no part.
    b.cb_levelminmax->setChecked(true);
    EXPECT_FALSE(b.ev_levelmin->isEnabled());
    EXPECT_FALSE(b.ev_levelmax->isEnabled());
    EXPECT_TRUE(levels->Min()->AutoScale());
    EXPECT_TRUE(levels->Max()->AutoScale());
}

// Image row r shows sample danz - 1 - r: its line value, its label and the depths the upright
// diagrams zoom to all say so.
TEST_F(BmodeWindowTest, RowsAreTheSamplesOfTheLinesInLabelsAndZoom)
{
    Tf_bmode& b = *f_bmode;
    sonavix::TSLWaterfall* w = b.fr_2dia->wscope;
    sonavix::PlotAxis* y = w->YAxis();
    const int n = danz();
    auto depth_text = [](double d) { return float_to_strf(d, TFloatFormat::ffFixed, 4, 1); };
    // On an empty image too: every row its own depth, one decimal.
    w->Clear();
    for (int r : {0, 1, n / 2, n - 2, n - 1}) {
        SCOPED_TRACE(r);
        EXPECT_EQ(b.image_ylabel(r), depth_text(ascan_x[std::size_t(n - 1 - r)]));
        EXPECT_EQ(y->tickText(r, 1), b.image_ylabel(r));
    }

    // The image zoomed to rows 10 .. 30: the upright diagrams show the depths of those rows.
    y->ZoomTo(10, 30);
    for (Tfr_dia* fr : {static_cast<Tfr_dia*>(b.fr_dia1), b.fr_dia2}) {
        double lo = 0, hi = 0;
        fr->Scope->YAxis()->currentRange(lo, hi);
        EXPECT_DOUBLE_EQ(lo, ascan_x[std::size_t(n - 1 - 30)]);
        EXPECT_DOUBLE_EQ(hi, ascan_x[std::size_t(n - 1 - 10)]);
    }

    // An empty image's axis spans the rows its lines will have, also after a new range: its ticks
    // read the depths to be scanned, each its own.
    y->ZoomOff();
    auto check_empty_axis = [&] {
        const int rows = danz();
        double lo = 0, hi = 0;
        y->homeRange(lo, hi);
        EXPECT_DOUBLE_EQ(lo, 0);
        EXPECT_DOUBLE_EQ(hi, rows);
        double step = 0;
        QStringList texts;
        for (double t : y->ticks(400, 30, step))
            texts << y->tickText(t, step);
        ASSERT_GE(texts.size(), 3);
        EXPECT_EQ(texts.removeDuplicates(), 0) << texts.join(u' ').toStdString();
        EXPECT_EQ(texts.front(), b.image_ylabel(0)) << "depth at the axis' foot";
    };
    check_empty_axis();
    f_main->ev_endms->set_value(f_main->ev_endms->value() + 10);
    ASSERT_NE(danz(), n);
    check_empty_axis();
}

} // namespace

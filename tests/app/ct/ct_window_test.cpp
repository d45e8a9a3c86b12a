// The CT window in the running program: the arrangement of its displays, the image levels,
// the square images, the labels of the position axis and the stage's ID check.
#include "app/ct/ct_draw.h"
#include "app/ct/u_ctcalc.h"
#include "app/ct/uf_ct.h"
#include "app/ct/ufr_ct.h"
#include "app/diagrams/u_dias.h"
#include "app/diagrams/ufr_diaf.h"
#include "instrument/stage/k_axo.h"
#include "platform/plot/scope.h"
#include "platform/plot/waterfall.h"
#include "tests/app/program/program_fixture.h"

namespace {

class CtWindowTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        start_program();
        ASSERT_NE(f_ct, nullptr);
        f_main->resize(1400, 900);
        f_main->bsw_ctmode->set_Down(true);
        f_main->modeshow(f_main->bsw_ctmode);
        QApplication::processEvents();
    }
};

TEST_F(CtWindowTest, ModeShowsThePageAndItsButtons)
{
    EXPECT_EQ(mode_nr, 4);
    EXPECT_EQ(f_main->windowTitle(), QStringLiteral("sonavix: CT-mode"));
    EXPECT_TRUE(f_ct->p_mitte->isVisible());
    EXPECT_EQ(f_main->PC_main->currentWidget(), f_main->ts_ctmode);
    EXPECT_TRUE(f_ct->fp_buttons->isVisible());
    EXPECT_EQ(f_ct->b_start->width(), 70);
    EXPECT_EQ(f_ct->b_cancel->width(), 0);
    EXPECT_EQ(f_ct->bsw_break->width(), 0);
    EXPECT_FALSE(f_ct->cp_special->isVisibleTo(f_ct->p_scrollbox));
    // Back to A-mode: the CT parts go.
    f_main->bsw_amode->set_Down(true);
    f_main->modeshow(f_main->bsw_amode);
    EXPECT_FALSE(f_ct->p_mitte->isVisible());
    EXPECT_FALSE(f_ct->fp_buttons->isVisible());
}

TEST_F(CtWindowTest, SelectionBoxesArrangeTheColumns)
{
    Tmcb* boxes[] = {f_ct->cb_dia11, f_ct->cb_dia12, f_ct->cb_dia13, f_ct->cb_dia21, f_ct->cb_dia22,
                     f_ct->cb_dia23, f_ct->cb_dia31, f_ct->cb_dia32, f_ct->cb_dia33};
    EXPECT_EQ(f_ct->cb_dia22->Caption(), QStringLiteral("Dia 22 "));
    for (Tmcb* b : boxes)
        b->set_checked(false);
    f_ct->diaselection();
    EXPECT_TRUE(f_ct->l_nothing->isVisible());
    for (QWidget* c : {static_cast<QWidget*>(f_ct->cp_mil), static_cast<QWidget*>(f_ct->cp_amp), static_cast<QWidget*>(f_ct->cp_vel)})
        EXPECT_FALSE(c->isVisible());
    // Only the velocity column, filtered image only.
    f_ct->cb_dia33->set_checked(true);
    f_ct->diaselection();
    EXPECT_FALSE(f_ct->l_nothing->isVisible());
    EXPECT_TRUE(f_ct->cp_vel->isVisible());
    EXPECT_FALSE(f_ct->cp_amp->isVisible());
    EXPECT_TRUE(f_ct->fr_vel3->isVisible());
    EXPECT_FALSE(f_ct->fr_vel1->isVisible());
    // Channel count of the unit follows the TGC diagram.
    f_ct->cb_dia12->set_checked(true);
    f_ct->diaselection();
    EXPECT_EQ(f_orvi->ev_scanz->value(), 2);
    f_ct->cb_dia12->set_checked(false);
    f_ct->diaselection();
    EXPECT_EQ(f_orvi->ev_scanz->value(), 1);
}

TEST_F(CtWindowTest, LevelsBoundTheColourScaleWithoutAutoRange)
{
    f_ct->cb_levelminmax->set_checked(false);
    f_ct->ev_levelmin->set_value(-0.5);
    f_ct->ev_levelmax->set_value(2);
    f_ct->ev_levelchanged();
    EXPECT_TRUE(f_ct->ev_levelmin->isEnabled());
    for (Tfr_ct* fr : {f_ct->fr_amp1, f_ct->fr_vel3}) {
        sonavix::PlotAxis* a = fr->wscope->Levels()->Axis();
        EXPECT_FALSE(a->Min()->AutoScale());
        EXPECT_DOUBLE_EQ(a->Min()->DataValue(), -0.5);
        EXPECT_DOUBLE_EQ(a->Max()->DataValue(), 2);
    }
    f_ct->cb_levelgray->set_checked(true);
    f_ct->cb_levelinvert->set_checked(true);
    f_ct->cb_levelminmax->set_checked(true);
    f_ct->ev_levelchanged();
    EXPECT_FALSE(f_ct->ev_levelmin->isEnabled());
    EXPECT_TRUE(f_ct->fr_amp2->wscope->Levels()->Axis()->Min()->AutoScale());
    // Gray inverted: white below, black above.
    EXPECT_EQ(f_ct->fr_amp2->wscope->Levels()->Colors(), (QList<int>{sonavix::clWhite, sonavix::clBlack}));
}

// The images themselves are square (the round cylinder stays round): the data area of each
// display, inside the tool bar band and the axes' areas, at every size of the frame and of the
// main window; the display is centred and stays inside its frame.
TEST_F(CtWindowTest, ImagesStaySquareAndCentred)
{
    auto images = [](const Tfr_ct* fr) { return fr->wscope->frame(fr->wscope->size()).plot; };
    // In the page, at the sizes users' screens give the main window.
    f_main->show();
    for (QSize s : {QSize(1366, 768), QSize(1024, 700), QSize(900, 600), QSize(1920, 1080)}) {
        SCOPED_TRACE(testing::Message() << s.width() << " x " << s.height());
        f_main->resize(s);
        QApplication::processEvents();
        for (Tfr_ct* image : {f_ct->fr_amp1, f_ct->fr_amp2, f_ct->fr_amp3, f_ct->fr_vel1, f_ct->fr_vel2, f_ct->fr_vel3}) {
            if (!image->isVisible())
                continue;
            const QRect p = images(image);
            EXPECT_GT(p.width(), 20) << image->objectName().toStdString();
            EXPECT_NEAR(p.width(), p.height(), 1) << image->objectName().toStdString();
        }
    }

    Tfr_ct* fr = f_ct->fr_amp2;
    fr->setParent(nullptr); // on its own, sized by the test
    const int header = fr->cp_main->HeaderPanel->height();
    struct Case {
        QSize frame;
        bool height_bound;
    } cases[] = {{{120, 400}, false}, {{500, 250}, true}, {{300, 300}, true}, {{260, 240}, true}, {{500, 150}, true}, {{150, 150}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frame.width() << " x " << c.frame.height());
        fr->resize(c.frame);
        fr->frameResize();
        const QRect g = fr->wscope->geometry();
        const QRect p = images(fr);
        EXPECT_GT(p.width(), 20);
        EXPECT_NEAR(p.width(), p.height(), 1);
        const int room = fr->cp_main->height() - header - 2;
        EXPECT_LE(g.height(), room);
        EXPECT_LE(g.width(), fr->cp_main->width() - 2);
        EXPECT_EQ(g.top(), header + (room - g.height()) / 2);
        EXPECT_EQ(g.left(), (fr->cp_main->width() - 2 - g.width()) / 2 + 1);
        // The bound side is filled.
        if (c.height_bound)
            EXPECT_EQ(g.height(), room);
        else
            EXPECT_EQ(g.width(), fr->cp_main->width() - 2);
    }
    delete fr;
    f_ct->fr_amp2 = nullptr;
}

TEST_F(CtWindowTest, PositionAxisRunsFromPlusToMinus)
{
    f_ct->ev_accu->set_value(0.5);
    ASSERT_TRUE(ct_prepare(0.5f, 80, 90).ok);
    QString t;
    f_ct->wscopeAxisCustomLabel(0, &t);
    EXPECT_EQ(t, QStringLiteral("40.0"));
    f_ct->wscopeAxisCustomLabel(80, &t);
    EXPECT_EQ(t, QStringLiteral("0.0"));
    f_ct->wscopeAxisCustomLabel(159.6, &t);
    EXPECT_EQ(t, QStringLiteral("-40.0"));
}

TEST_F(CtWindowTest, TheUnitsIdIsRefusedForTheStage)
{
    for (const QString& id : {QStringLiteral("ORVI"), QStringLiteral("my orviB")}) {
        script.clear();
        f_main->e_usbini_scanner->setText(id);
        EXPECT_FALSE(f_ct->check_scanner());
        EXPECT_EQ(script.count(sonavix::ScriptedUi::Kind::Message), 1);
        EXPECT_EQ(script.last().text, QStringLiteral("wrong IDstring for Scanner, please use an other one"));
        EXPECT_FALSE(f_main->bsw_openscanner->Down());
        EXPECT_TRUE(o_axo->simul);
    }
    f_main->e_usbini_scanner->setText(QStringLiteral("BKCT"));
    EXPECT_TRUE(f_ct->check_scanner());
    EXPECT_FALSE(o_axo->simul);
    EXPECT_TRUE(f_main->bsw_openscanner->Down());
}

TEST_F(CtWindowTest, DrawingHooksReachThePage)
{
    ct_colors(0x102030, 0xF0E0D0);
    EXPECT_EQ(f_ct->fr_dia3->Scope->Color(), 0x102030);
    EXPECT_EQ(f_ct->fr_vel2->wscope->Color(), 0x102030);
    EXPECT_EQ(f_ct->fr_vel2->wscope->XAxis()->Color(), 0xF0E0D0);
    ct_init_axes(QStringLiteral(" [mm]"));
    EXPECT_EQ(f_ct->fr_dia2->Scope->XAxis()->Label(), QStringLiteral("Depth [mm]"));
    ct_titles(true, 1, 0);
    EXPECT_EQ(f_ct->fr_dia1->Scope->Title()->Text(), QStringLiteral("Ascan with FFT filter"));
}

// The CT's A-scan diagram as the other modes' A-scan diagrams: titles, the program's FFT range,
// stored channels with their sources and its "FFT range" box in the scheme's colours.
TEST_F(CtWindowTest, AScanDiagramFollowsTitlesRangeStoreAndColours)
{
    Tfr_diaf* fr = f_ct->fr_dia1;
    for (bool on : {true, false}) {
        f_ascan->bsw_fft->set_Down(on);
        set_diatitles();
        EXPECT_EQ(fr->Scope->Title()->Text(), on ? QStringLiteral("Ascan with FFT filter") : QStringLiteral("Ascan"));
    }
    // The range set on the A-scan page reaches the CT diagram's marks.
    ASSERT_GT(ascan_x.size(), 200u);
    sonavix::PlotCursors* master = f_ascan->fr_dia1->Scope->Cursors();
    master->Items(2)->setX(ascan_x[50]);
    master->Items(3)->setX(ascan_x[150]);
    set_diatitles();
    EXPECT_DOUBLE_EQ(fr->Scope->Cursors()->Items(2)->X(), ascan_x[50]);
    EXPECT_DOUBLE_EQ(fr->Scope->Cursors()->Items(3)->X(), ascan_x[150]);
    // "Amp" only: the stored HF channel goes with the HF channel.
    fr->cb_showstore->setChecked(true);
    sonavix::ScopeChannels* ch = fr->Scope->Channels();
    for (int sel : {1, 0}) {
        f_main->rg_hfamp->set_ItemIndex(sel);
        set_diatitles();
        EXPECT_EQ(ch->Items(5)->Visible(), sel != 1) << sel;
        EXPECT_EQ(ch->Items(6)->Visible(), sel == 1) << sel;
        EXPECT_DOUBLE_EQ(fr->Scope->YAxis()->Min()->Value(), sel == 1 ? 0.0 : -1.0);
    }
    set_diacolors(0x203040, 0xE0D0C0);
    EXPECT_EQ(fr->cb_fftcursor->Color(), 0x203040);
    EXPECT_EQ(fr->cb_fftcursor->ColorCheck(), 0xE0D0C0);
}

} // namespace

// The FFT-range frame: its cursors and link, the range from reversed cursors, the upright
// frame, the master frame and an empty depth axis.
#include "app/diagrams/ufr_diaf.h"

#include "app/cycle/u_messen.h"
#include "app/def/uf_def.h"
#include "dia_test_util.h"
#include "foundation/controls/k_valuewins_sv.h"
#include "foundation/controls/k_valuewins_toggles.h"
#include "foundation/math/bk_mathe.h"
#include "platform/plot/scope.h"

#include <gtest/gtest.h>

using namespace sonavix;

namespace {

// Depth axis 0, 0.5, ... 100 (201 samples).
Arrsingle half_steps()
{
    Arrsingle x(201);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = float(i) * 0.5f;
    return x;
}

struct RangeFixture : ::testing::Test {
    RangeFixture()
    {
        ascan_x = half_steps();
        fft_from = fft_to = -7;
        text.set_l0_text(QStringLiteral("Cursorpos in Ascan"));
        fft_range_text = &text;
        fft_range_master = nullptr;
        frame.set_oldversion(true);
        frame.Init();
    }
    ~RangeFixture() override
    {
        fft_range_text = nullptr;
        fft_range_master = nullptr;
        ascan_x.clear();
    }
    PlotCursor* cur(Tfr_diaf& f, int i) { return f.Scope->Cursors()->Items(i); }

    Tfsv text;
    Tfr_diaf frame{nullptr, QStringLiteral("fr_dia1")};
};

TEST_F(RangeFixture, InitNamesTheRangeCursorsAndTheLink)
{
    EXPECT_EQ(cur(frame, 2)->Name(), "Cursor FFT 1");
    EXPECT_EQ(cur(frame, 3)->Name(), "Cursor FFT 2");
    EXPECT_EQ(cur(frame, 2)->Kind(), PlotEnums::ckVerticalLine);
    EXPECT_EQ(cur(frame, 3)->X(), 100);
    CursorLink* l = frame.Scope->CursorLinks()->Items(0);
    EXPECT_EQ(l->Name(), "FFT range");
    EXPECT_EQ(l->FirstIndex(), 2);
    EXPECT_EQ(l->SecondIndex(), 3);
    EXPECT_FALSE(l->MeasureLineVisible());
    // The channel links are a different thing and still ten.
    EXPECT_EQ(frame.Scope->ChannelLinks()->Count(), scope_min_items);
    EXPECT_EQ(frame.Scope->CursorLinks()->Count(), 1);

    frame.Scope->YAxis()->setReversed(true);
    frame.Init();
    EXPECT_EQ(cur(frame, 2)->Kind(), PlotEnums::ckHorizontalLine);
    EXPECT_EQ(cur(frame, 3)->Kind(), PlotEnums::ckHorizontalLine);
    EXPECT_EQ(frame.Scope->CursorLinks()->Count(), 1);
}

TEST_F(RangeFixture, ReversedCursorsGiveAnOrderedRange)
{
    cur(frame, 2)->setX(30);
    cur(frame, 3)->setX(10.2);
    frame.show_fcursor();
    EXPECT_EQ(fft_from, 20);
    EXPECT_EQ(fft_to, 60);
    EXPECT_DOUBLE_EQ(cur(frame, 2)->X(), 10.2);
    EXPECT_DOUBLE_EQ(cur(frame, 3)->X(), 30);
    EXPECT_EQ(text.l0_text(), "10.0 -> 30.0 \u00b5s");

    // Beyond the axis the indices stay on it.
    cur(frame, 3)->setX(1000);
    frame.show_fcursor();
    EXPECT_EQ(fft_to, 200);
}

TEST_F(RangeFixture, UprightFrameUsesYAndFeedsTheMaster)
{
    fft_range_master = &frame;
    Tfr_diaf upright(nullptr, QStringLiteral("fr_dia1b"));
    upright.Scope->YAxis()->setReversed(true);
    upright.set_oldversion(true);
    upright.Init();
    cur(upright, 2)->setPosition(3, 40);
    cur(upright, 3)->setPosition(99, 12.3);
    upright.show_fcursor();
    EXPECT_EQ(fft_from, 25); // 12.3 is nearest to sample 25 (12.5)
    EXPECT_EQ(fft_to, 80);
    EXPECT_DOUBLE_EQ(cur(frame, 2)->X(), 12.3);
    EXPECT_DOUBLE_EQ(cur(frame, 3)->X(), 40);
    // The upright frame's own cursors are left where the user put them.
    EXPECT_DOUBLE_EQ(cur(upright, 2)->Y(), 40);

    // Mirroring the master's range: as y values in the upright frame, x in a normal one.
    Tfr_diaf normal(nullptr, QStringLiteral("fr_dia1c"));
    normal.set_oldversion(true);
    normal.Init();
    upright.set_fcursor();
    normal.set_fcursor();
    EXPECT_DOUBLE_EQ(cur(upright, 2)->Y(), 12.3);
    EXPECT_DOUBLE_EQ(cur(upright, 3)->Y(), 40);
    EXPECT_DOUBLE_EQ(cur(normal, 2)->X(), 12.3);
    EXPECT_DOUBLE_EQ(cur(normal, 3)->X(), 40);
}

TEST_F(RangeFixture, EmptyDepthAxisMovesCursorsButKeepsTheRange)
{
    ascan_x.clear();
    cur(frame, 2)->setX(50);
    cur(frame, 3)->setX(5);
    frame.show_fcursor();
    EXPECT_EQ(fft_from, -7);
    EXPECT_EQ(fft_to, -7);
    EXPECT_EQ(text.l0_text(), "Cursorpos in Ascan");
    EXPECT_EQ(cur(frame, 2)->X(), 5);
    EXPECT_EQ(cur(frame, 3)->X(), 50);
}

TEST_F(RangeFixture, CtrlDoubleClicksSetTheRangeEnds)
{
    frame.show();
    frame.Scope->XAxis()->Max()->setDataValue(100); // the plot's middle lies on the depth axis
    const int titles = set_diatitles_calls;
    const QPoint px = frame.Scope->PlotRect().center();
    const QPointF v = frame.Scope->PixelToValue(px.x(), px.y());
    int changes = 0;
    QObject::connect(&frame, &Tfr_dia::Oncursorchange, [&] { ++changes; });

    // Ctrl without a double click does nothing.
    frame.ScopeMouseDown(frame.Scope, Qt::LeftButton, ShiftState(ssCtrl | ssLeft), px.x(), px.y());
    EXPECT_FALSE(frame.cb_fftcursor->isChecked());
    EXPECT_EQ(changes, 0);

    frame.ScopeMouseDown(frame.Scope, Qt::LeftButton, ShiftState(ssCtrl | ssLeft | ssDouble), px.x(), px.y());
    EXPECT_TRUE(frame.cb_fftcursor->isChecked());
    EXPECT_EQ(set_diatitles_calls, titles + 1);
    EXPECT_DOUBLE_EQ(cur(frame, 2)->Y(), v.y());
    EXPECT_DOUBLE_EQ(cur(frame, 2)->X(), v.x());
    EXPECT_EQ(fft_from, o_math().xtoi(float(v.x()), 0, 200, &ascan_x));
    EXPECT_FALSE(frame.cb_cursor->isChecked()); // the measuring cursors are untouched
    EXPECT_GE(changes, 1);

    // The middle button only refreshes the range.
    cur(frame, 3)->setX(80);
    frame.ScopeMouseDown(frame.Scope, Qt::MiddleButton, ShiftState(ssCtrl | ssMiddle | ssDouble), 1, 1);
    EXPECT_EQ(cur(frame, 3)->X(), 80);
    EXPECT_EQ(fft_to, 160);
    EXPECT_EQ(set_diatitles_calls, titles + 1);

    // Without Ctrl the measuring cursors take the click.
    frame.ScopeMouseDown(frame.Scope, Qt::RightButton, ShiftState(ssRight | ssDouble), px.x(), px.y());
    EXPECT_TRUE(frame.cb_cursor->isChecked());
    EXPECT_EQ(cur(frame, 3)->X(), 80);
}

TEST_F(RangeFixture, DraggingARangeCursorRefreshesTheRange)
{
    cur(frame, 2)->setX(20);
    cur(frame, 3)->setX(2);
    emit frame.Scope->Cursors()->PositionChange(3);
    EXPECT_EQ(fft_from, 4);
    EXPECT_EQ(fft_to, 40);
}

} // namespace

// The diagram frame: set-up, cursor state, read-outs, store, zoom events, save menu, printing
// and single-diagram setups.
#include "app/diagrams/ufr_dia.h"

#include "dia_test_util.h"
#include "foundation/controls/k_CollapsePanel.h"
#include "foundation/controls/k_valuewins_sv.h"
#include "foundation/controls/k_valuewins_toggles.h"
#include "foundation/globals/bktools.h"
#include "foundation/types/bkvar.h"
#include "foundation/ui/scripted_ui.h"
#include "foundation/widgets/k_zoom.h"
#include "foundation/xml/k_xmlser.h"
#include "platform/flatbutton/flatbutton.h"
#include "platform/flatpanel/flatpanel.h"
#include "platform/plot/scope.h"

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QMenu>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QToolBar>
#include <gtest/gtest.h>

#include <limits>

using namespace sonavix;

namespace {

struct FrameFixture : ::testing::Test {
    FrameFixture() : frame(nullptr, QStringLiteral("fr_dia1"))
    {
        // Init builds the zoom tools by this setting, so it has to come first.
        frame.set_oldversion(true);
        frame.Init();
    }
    ScopeChannel* ch(int i) { return frame.Scope->Channels()->Items(i); }
    PlotCursor* cur(int i) { return frame.Scope->Cursors()->Items(i); }
    Tfr_dia frame;
};

// Init fills each collection up to scope_min_items. Items that the form already holds keep their
// own colours, which is why the colour loops start at 4 for channels and at 2 for cursors. Other
// code can then address slots by fixed index, as the store does with 5 and up.
TEST_F(FrameFixture, InitGivesTenOfEveryItemKindColouredByIndex)
{
    TSLScope* s = frame.Scope;
    EXPECT_EQ(s->Channels()->Count(), scope_min_items);
    EXPECT_EQ(s->Cursors()->Count(), scope_min_items);
    EXPECT_EQ(s->ChannelLinks()->Count(), scope_min_items);
    EXPECT_EQ(s->Zones()->Count(), scope_min_items);
    EXPECT_EQ(s->Ellipses()->Count(), scope_min_items);
    EXPECT_EQ(s->Labels()->Count(), scope_min_items);
    for (int i = 0; i < scope_min_items; ++i)
        EXPECT_FALSE(ch(i)->Visible()) << i;
    // The form holds four channels; the rest come from the colour tables.
    for (int i = 4; i < scope_min_items; ++i)
        EXPECT_EQ(ch(i)->Color(), channel_colors[std::size_t(i)]) << i;
    for (int i = 2; i < scope_min_items; ++i) {
        EXPECT_EQ(cur(i)->Color(), cursor_colors[std::size_t(i)]) << i;
        EXPECT_FALSE(cur(i)->Visible()) << i;
    }
    for (int i = 0; i < scope_min_items; ++i) {
        EXPECT_FALSE(s->ChannelLinks()->Items(i)->Visible());
        EXPECT_FALSE(s->Zones()->Items(i)->Visible());
        EXPECT_FALSE(s->Ellipses()->Items(i)->Visible());
        EXPECT_FALSE(s->Labels()->Items(i)->Visible());
    }
    EXPECT_EQ(cur(0)->Name(), "Cursor 1");
    EXPECT_EQ(cur(0)->Kind(), PlotEnums::ckBothLines);
    EXPECT_EQ(cur(0)->X(), 0);
    EXPECT_EQ(cur(0)->Y(), -1);
    EXPECT_EQ(cur(1)->Name(), "Cursor 2");
    EXPECT_EQ(cur(1)->X(), 100);
    EXPECT_EQ(cur(1)->Y(), 1);
    EXPECT_EQ(s->PointLimit(), 16385);
    EXPECT_EQ(frame.zoomhw, 20);
    // The frame is not shown in this test, so isVisible would be false for every child;
    // isVisibleTo asks whether the bar would appear with its frame.
    EXPECT_FALSE(frame.tb1->isVisibleTo(&frame));
    EXPECT_TRUE(frame.cp_more->Collapsed());
    EXPECT_FALSE(vcl::visible(frame.fp_options));
    EXPECT_EQ(frame.cx_digit.format, TFloatFormat::ffFixed);
    EXPECT_EQ(frame.cx_digit.d1, 4);
    EXPECT_EQ(frame.cy_digit.d2, 2);
}

// The "more" panel opens from its header, by click or double click, so that "cursor",
// "Show Store" and "Store" can be reached, and folds again on the next click.
TEST_F(FrameFixture, MorePanelOpensFromItsHeaderAndItsControlsTakeClicks)
{
    frame.resize(450, 300);
    frame.show();
    QApplication::processEvents();
    ASSERT_TRUE(frame.cp_more->Collapsed());
    QWidget* header = frame.cp_more->HeaderPanel;
    ASSERT_TRUE(header->isVisible());
    // While the panel is folded, the box may count as visible and merely lie outside the panel's
    // rectangle, so only both conditions together would be wrong.
    EXPECT_FALSE(frame.cb_cursor->isVisible() && frame.cp_more->rect().contains(frame.cb_cursor->geometry()));

    QTest::mouseClick(header, Qt::LeftButton, {}, header->rect().center());
    EXPECT_FALSE(frame.cp_more->Collapsed());
    for (QWidget* w : {static_cast<QWidget*>(frame.cb_cursor), static_cast<QWidget*>(frame.cb_showstore),
                       static_cast<QWidget*>(frame.b_store)}) {
        EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
        EXPECT_TRUE(frame.cp_more->rect().contains(w->geometry())) << w->objectName().toStdString();
    }
    // The click goes near the left edge at half height, on the box itself and not on the middle of
    // a control that may be wider than its text.
    QTest::mouseClick(frame.cb_cursor, Qt::LeftButton, {}, QPoint(6, frame.cb_cursor->height() / 2));
    EXPECT_TRUE(frame.cb_cursor->isChecked());
    EXPECT_TRUE(frame.m_cursor->isChecked());

    QTest::mouseClick(header, Qt::LeftButton, {}, header->rect().center());
    EXPECT_TRUE(frame.cp_more->Collapsed());
    // A double click (press, release, double click, release) opens it and leaves it open.
    QTest::mouseClick(header, Qt::LeftButton, {}, header->rect().center());
    // The first click has already opened the panel. If the double click were handled as one more
    // toggle, the panel would fold again under the user's hand.
    QTest::mouseDClick(header, Qt::LeftButton, {}, header->rect().center());
    QTest::mouseRelease(header, Qt::LeftButton, {}, header->rect().center());
    EXPECT_FALSE(frame.cp_more->Collapsed());
}

TEST_F(FrameFixture, ResetKeepsExistingItemsButTheTwoCursorsAndAddsNothingTwice)
{
    // Reset puts the first two cursors back to their start values but adds only missing items, so
    // a user's colour and name on channel 7 survive and the count stays at ten.
    ch(7)->setColor(123);
    ch(7)->setName(QStringLiteral("mine"));
    cur(0)->setName(QStringLiteral("x"));
    cur(0)->setPosition(5, 5);
    frame.reset_it();
    EXPECT_EQ(ch(7)->Color(), 123);
    EXPECT_EQ(ch(7)->Name(), "mine");
    EXPECT_EQ(cur(0)->Name(), "Cursor 1");
    EXPECT_EQ(cur(0)->X(), 0);
    EXPECT_EQ(frame.Scope->Channels()->Count(), scope_min_items);
}

// The frames are built here and not by the fixture, because the version must be chosen before
// Init. The old version zooms with the mouse and the scope's own tool bars; the other one shows
// the zoom bars at the bottom and left and shifts the scope's tool bar by -30.
TEST(DiaFrame, OldVersionChoosesTheZoomTools)
{
    for (bool old : {false, true}) {
        Tfr_dia f;
        f.set_oldversion(old);
        f.Init();
        EXPECT_EQ(vcl::visible(f.pnBottom), !old);
        EXPECT_EQ(vcl::visible(f.pnLeft), !old);
        EXPECT_EQ(f.Scope->MouseZoom(), old);
        EXPECT_EQ(f.Scope->XAxis()->ToolBar()->Visible(), old);
        EXPECT_EQ(f.Scope->ToolBar()->Buttons()->ZoomIn()->Visible(), old);
        EXPECT_EQ(f.Scope->ToolBar()->Offset(), old ? 0 : -30);
        EXPECT_EQ(f.Zoomx->get_Finish(), 100);
    }
}

TEST_F(FrameFixture, RedrawAppliesTheBarThickness)
{
    // Any value other than the initial 20 will do; it lets the checks tell an applied thickness
    // from the one set up by Init.
    frame.zoomhw = 27;
    frame.redraw();
    EXPECT_EQ(frame.pnBottom->height(), 27);
    EXPECT_EQ(frame.pnLeft->width(), 27);
    EXPECT_EQ(frame.pnBlock->width(), 27);
}

TEST_F(FrameFixture, LeftDoubleClickSwitchesCursorsOnAndMovesCursorOne)
{
    frame.show();
    ASSERT_FALSE(cur(0)->Visible());
    int changes = 0;
    QObject::connect(&frame, &Tfr_dia::Oncursorchange, [&](QObject* s) {
        EXPECT_EQ(s, &frame);
        ++changes;
    });
    const QPoint px = frame.Scope->PlotRect().center();
    // The expected value is read before the click, while the axes are in the state that the click
    // will see.
    const QPointF v = frame.Scope->PixelToValue(px.x(), px.y());
    frame.ScopeMouseDown(frame.Scope, Qt::LeftButton, ShiftState(ssLeft | ssDouble), px.x(), px.y());
    EXPECT_TRUE(frame.cb_cursor->isChecked());
    EXPECT_TRUE(cur(0)->Visible());
    EXPECT_TRUE(cur(1)->Visible());
    EXPECT_TRUE(vcl::visible(frame.fp_cursors));
    EXPECT_DOUBLE_EQ(cur(0)->X(), v.x());
    EXPECT_DOUBLE_EQ(cur(0)->Y(), v.y());
    // Cursor 2 becomes visible with cursor 1 but stays at its start position; only the cursor that
    // belongs to the button moves.
    EXPECT_EQ(cur(1)->X(), 100);
    // Switching the cursors on may report a change as well as the move, so the exact number is
    // left open.
    EXPECT_GE(changes, 1);

    // The right button moves cursor 2; the middle one nothing.
    frame.ScopeMouseDown(frame.Scope, Qt::RightButton, ShiftState(ssRight | ssDouble), px.x(), px.y());
    EXPECT_DOUBLE_EQ(cur(1)->X(), v.x());
    // Both cursors get known positions away from the click point, so that a move by the middle
    // button would show.
    cur(0)->setPosition(1, 1);
    cur(1)->setPosition(2, 2);
    frame.ScopeMouseDown(frame.Scope, Qt::MiddleButton, ShiftState(ssMiddle | ssDouble), px.x(), px.y());
    EXPECT_EQ(cur(0)->X(), 1);
    EXPECT_EQ(cur(1)->X(), 2);

    // Both buttons down toggle the cursors.
    frame.ScopeMouseDown(frame.Scope, Qt::LeftButton, ShiftState(ssLeft | ssRight), 0, 0);
    EXPECT_FALSE(frame.cb_cursor->isChecked());
    EXPECT_FALSE(cur(0)->Visible());
    EXPECT_FALSE(vcl::visible(frame.fp_cursors));
}

// Cursors and read-outs are two states, and the allowed pairs are off/off, on/off and on/on. The
// steps run through on/on, on/off, off/off, on/on, a refused switch-off, on/off and off/off.
// Read-outs without cursors must not occur, since they would show positions of lines nobody sees.
TEST_F(FrameFixture, CursorStateFollowsMenuAndPanelRules)
{
    frame.cb_cursor->setChecked(true);
    ASSERT_TRUE(vcl::visible(frame.fp_cursors));

    // A click on the read-outs hides them and keeps the cursors.
    frame.fp_cursorsClick(frame.fsv_cur1);
    EXPECT_FALSE(vcl::visible(frame.fp_cursors));
    EXPECT_TRUE(cur(0)->Visible());
    // Opening the menu copies the present state into its check marks. The click on the read-outs
    // changed the state outside the menu, so the marks are refreshed before they are checked.
    frame.Pop_optionsPopup();
    EXPECT_TRUE(frame.m_cursor->isChecked());
    EXPECT_FALSE(frame.m_cursorvalues->isChecked());

    // Read-outs shown imply cursors shown.
    frame.m_cursorClick();
    EXPECT_FALSE(cur(0)->Visible());
    frame.m_cursorvaluesClick();
    EXPECT_TRUE(frame.m_cursor->isChecked());
    EXPECT_TRUE(cur(1)->Visible());
    EXPECT_TRUE(vcl::visible(frame.fp_cursors));

    // While the read-outs show, the cursors cannot be switched off.
    frame.m_cursorClick();
    EXPECT_TRUE(frame.m_cursor->isChecked());
    EXPECT_TRUE(cur(0)->Visible());
    // Hiding the read-outs first is what frees the cursors to be switched off by the next menu
    // click.
    frame.m_cursorvaluesClick();
    EXPECT_FALSE(vcl::visible(frame.fp_cursors));
    EXPECT_TRUE(cur(0)->Visible());
    frame.m_cursorClick();
    EXPECT_FALSE(cur(0)->Visible());
    EXPECT_FALSE(cur(1)->Visible());
}

TEST_F(FrameFixture, ReadoutsSplitThePanelWidthInThree)
{
    frame.show();
    frame.cb_cursor->setChecked(true);
    // Wide: one line, caption beside value; narrower: each caption above its value, as the
    // texts need; narrower still: a read-out per row, the whole width.
    for (const int width : {800, 450, 300}) {
        SCOPED_TRACE(width);
        frame.resize(width, 300);
        QApplication::processEvents();
        frame.fp_cursorsResize();
        const QMargins m = vcl::margins(frame.fsv_cur1);
        // Three read-outs share the row: two sets of margins and 5 pixels come off, and the rest
        // is divided in whole pixels. For example, a client width of 800 with margins of 3 on each
        // side gives (800 - 12 - 5) / 3 = 261.
        const int third = (frame.fp_cursors->ClientWidth() - 2 * (m.left() + m.right()) - 5) / 3;
        const int whole = frame.fp_cursors->ClientWidth() - m.left() - m.right();
        for (Tfsv* f : {frame.fsv_cur1, frame.fsv_cur2, frame.fsv_curd}) {
            EXPECT_EQ(f->width(), width == 300 ? whole : third);
            // The caption stands beside the value both in the widest layout and in the narrowest,
            // where each read-out has a whole row; only 450 stacks them.
            EXPECT_EQ(f->nebeneinander(), width != 450);
            const QFontMetrics fm = f->fl_na->fontMetrics();
            // Both labels must be at least as wide as their text in the font in use, so no layout
            // may cut off a number.
            EXPECT_GE(f->fl_na->width(), fm.horizontalAdvance(f->l0_text())) << f->l0_text().toStdString();
            EXPECT_GE(f->fl_v1->width(), fm.horizontalAdvance(f->l1_text())) << f->l1_text().toStdString();
        }
        EXPECT_EQ(frame.fp_cursors->height() == 30, width == 800);
    }
}

TEST_F(FrameFixture, ReadoutTextsUseTheDigitsAndTheLocale)
{
    // The difference is formed from the full values and rounded afterwards: 12.126 - 1.5 = 10.626
    // shows as 10.63, and 0.5 - (-0.25) as 0.75.
    cur(0)->setPosition(1.5, -0.25);
    cur(1)->setPosition(12.126, 0.5);
    frame.show_cursor();
    EXPECT_EQ(frame.fsv_cur1->l1_text(), "(1.50 : -0.25)");
    EXPECT_EQ(frame.fsv_cur2->l1_text(), "(12.13 : 0.50)");
    EXPECT_EQ(frame.fsv_curd->l1_text(), "(10.63 : 0.75)");
    EXPECT_EQ(frame.fsv_cur1->farbpanel_color(), cur(0)->Color());
    EXPECT_EQ(frame.fsv_cur2->farbpanel_color(), cur(1)->Color());

    LocaleScope de(QLocale(QLocale::German, QLocale::Germany));
    // The two axes have separate formats: x fixed with three decimals, y as an exponent with three
    // significant digits and two exponent digits. The decimal comma comes from the locale set
    // above.
    frame.set_cursordigits(TFloatFormat::ffFixed, 4, 3, TFloatFormat::ffExponent, 3, 2);
    frame.show_cursor();
    EXPECT_EQ(frame.fsv_cur1->l1_text(), "(1,500 : -2,50E-01)");
}

TEST(FloatFormat, Kinds)
{
    // p counts significant digits. d counts decimals in the fixed format but the least number of
    // exponent digits in the exponent format: 5 with d 3 gives E+000, and 1e-300 takes three
    // digits although d is 2. A small negative value that rounds to zero loses its sign.
    struct Case {
        double v;
        TFloatFormat f;
        int p, d;
        const char* text;
    } cases[] = {
        {1.5, TFloatFormat::ffFixed, 4, 2, "1.50"},
        {123.456, TFloatFormat::ffFixed, 4, 2, "123.50"},  // rounded to 4 digits first
        {-0.001, TFloatFormat::ffFixed, 4, 2, "0.00"},
        {0, TFloatFormat::ffFixed, 4, 1, "0.0"},
        {1234.5678, TFloatFormat::ffExponent, 4, 2, "1.235E+03"},
        {-0.00012346, TFloatFormat::ffExponent, 4, 2, "-1.235E-04"},
        {0, TFloatFormat::ffExponent, 4, 2, "0.000E+00"},
        {5, TFloatFormat::ffExponent, 4, 3, "5.000E+000"},
        {1e-300, TFloatFormat::ffExponent, 4, 2, "1.000E-300"},
        {0.5, TFloatFormat::ffGeneral, 15, 0, "0.5"},
        {std::numeric_limits<double>::quiet_NaN(), TFloatFormat::ffFixed, 4, 2, "NAN"},
        {-std::numeric_limits<double>::infinity(), TFloatFormat::ffExponent, 4, 2, "-INF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(float_to_strf(c.v, c.f, c.p, c.d), QString::fromLatin1(c.text)) << c.v;
}

// A live channel i is copied to slot i + 5, so HF goes from 0 to 5 and Amplitude from 1 to 6. The
// copy takes the name with a prefix and both data arrays, but keeps the colour of its own slot.
TEST_F(FrameFixture, StoreCopiesTheVisibleLiveChannels)
{
    ch(0)->setVisible(true);
    ch(1)->setVisible(true);
    ch(0)->setName(QStringLiteral("HF"));
    ch(1)->setName(QStringLiteral("Amplitude"));
    ch(0)->SetXYData(std::vector<double>{0, 1, 2}, std::vector<double>{3, 4, 5});
    ch(1)->SetXYData(std::vector<double>{0, 1}, std::vector<double>{7, 8});
    ch(2)->SetXYData(std::vector<double>{0}, std::vector<double>{9}); // hidden: not stored
    frame.b_storeClick();
    // Storing also checks the box, so the copy can be seen at once without a second click.
    EXPECT_TRUE(frame.cb_showstore->isChecked());
    EXPECT_EQ(ch(5)->Name(), "Stored_HF");
    EXPECT_EQ(ch(6)->Name(), "Stored_Amplitude");
    EXPECT_EQ(ch(5)->YData(), (std::vector<double>{3, 4, 5}));
    EXPECT_EQ(ch(6)->XData(), (std::vector<double>{0, 1}));
    EXPECT_EQ(ch(7)->Count(), 0);
    EXPECT_TRUE(ch(5)->Visible());
    EXPECT_TRUE(ch(6)->Visible());
    EXPECT_FALSE(ch(7)->Visible());
    EXPECT_EQ(ch(5)->Color(), channel_colors[5]);

    frame.cb_showstore->setChecked(false);
    EXPECT_FALSE(ch(5)->Visible());
    EXPECT_FALSE(ch(6)->Visible());

    // The stored copy follows its source's visibility.
    frame.cb_showstore->setChecked(true);
    // Changing the source alone does not touch the copy; the click handler compares the two again.
    ch(1)->setVisible(false);
    frame.cb_showstoreClick();
    EXPECT_TRUE(ch(5)->Visible());
    EXPECT_FALSE(ch(6)->Visible());

    // A second store while "Show Store" is already checked shows the new copy too.
    ch(1)->setVisible(true);
    // Hidden by hand, because the box is already checked and storing causes no change of its
    // state. The store itself has to bring the copy back.
    ch(6)->setVisible(false);
    frame.b_storeClick();
    EXPECT_TRUE(ch(6)->Visible());
}

TEST_F(FrameFixture, ZoomActionsFireOnzoom)
{
    int zooms = 0;
    QObject::connect(&frame, &Tfr_dia::Onzoom, [&](QObject* s) {
        EXPECT_EQ(s, &frame);
        ++zooms;
    });
    // A tool button may raise the event more than once, so only a lower bound is checked, while
    // ZoomTo below must raise it exactly once.
    frame.Scope->ToolBar()->Buttons()->ZoomIn()->click();
    EXPECT_GE(zooms, 1);
    const int before = zooms;
    frame.Scope->ZoomTo(0, 10, -1, 1);
    EXPECT_EQ(zooms, before + 1);
    frame.Scope->XAxis()->ToolBar()->Buttons()->ZoomOff()->click();
    EXPECT_GT(zooms, before + 1);
}

TEST_F(FrameFixture, SaveButtonPopsTheMenuUnlessAPictureWasAsked)
{
    bool handled = false;
    // The handled flag tells the scope that the frame has dealt with the click, so the scope does
    // not start its own picture save behind the menu.
    frame.ScopeToolBarButtonsSaveClick(frame.Scope, handled);
    EXPECT_TRUE(handled);
    EXPECT_TRUE(frame.Pop_save->isVisible());
    frame.Pop_save->hide();

    // "save picture" leaves exactly one click to the scope's own picture save.
    QString proposed;
    // The chooser records the proposed name, which is the diagram's title with .png. It refers to
    // a local string, so it has to be removed at the end of the test.
    set_picture_file_chooser([&](QWidget*, const QString& p) {
        proposed = p;
        return QString();
    });
    frame.Scope->Title()->setText(QStringLiteral("Ascan"));
    frame.m_savepictureClick();
    EXPECT_EQ(proposed, "Ascan.png");
    // The request counts for one click. If it stayed set, the next click on the save button would
    // go to the picture save again instead of opening the menu.
    EXPECT_FALSE(save_picture_pending);
    EXPECT_FALSE(frame.Pop_save->isVisible());
    set_picture_file_chooser({});
}

TEST_F(FrameFixture, PrintPaintsTheFrameWithTheInfoBarInTheBrightScheme)
{
    frame.show();
    std::vector<int> schemes;
    // The hook answers with 4 as the scheme in use so far. The frame must switch to 1 for the
    // print and then back to the number it was given, which makes the expected list 1, 4.
    dia_switch_scheme = [&](int s) {
        schemes.push_back(s);
        return 4;
    };
    QToolBar* filled = nullptr;
    dia_fill_infobar = [&](QToolBar* tb) { filled = tb; };
    QImage printed;
    // Both start as true, so the checks below also fail if the print hook is not called at all.
    bool tools_during = true, hit_during = true;
    dia_print_image = [&](const QImage& img) {
        printed = img;
        // Read inside the hook, because the tools are hidden only while the picture is made and
        // are back when the click returns.
        tools_during = frame.Scope->ToolBar()->Visible();
        hit_during = frame.Scope->HitPoint()->Visible();
    };
    bool handled = false;
    frame.ScopeToolBarButtonsPrintClick(frame.Scope, handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(filled, frame.tb1);
    // A bar without texts adds no rows below the frame.
    EXPECT_EQ(printed.size(), frame.size());
    EXPECT_FALSE(tools_during);
    EXPECT_FALSE(hit_during);
    EXPECT_EQ(schemes, (std::vector<int>{1, 4}));
    EXPECT_FALSE(frame.tb1->isVisible());
    EXPECT_TRUE(frame.Scope->ToolBar()->Visible());
    EXPECT_TRUE(frame.Scope->HitPoint()->Visible());
    // The three hooks refer to locals of this test, so they are replaced before those go out of
    // scope.
    dia_switch_scheme = [](int) { return -1; };
    dia_fill_infobar = {};
    dia_print_image = {};
}

TEST_F(FrameFixture, ColourScheme)
{
    // The first colour is the background, the second the foreground for grid, ticks and text. The
    // zoom trail and the colour bars of the cursor read-outs do not follow the scheme; they keep
    // the mark colour and the cursor's own colour.
    frame.set_colors(0x101010, 0xF0F0F0);
    EXPECT_EQ(frame.p_dia->Color(), 0x101010);
    EXPECT_EQ(frame.p_dia->FontColor(), 0xF0F0F0);
    EXPECT_EQ(frame.Scope->Color(), 0x101010);
    EXPECT_EQ(frame.Scope->XAxis()->GridColor(), 0xF0F0F0);
    EXPECT_EQ(frame.Scope->YAxis()->TickFontColor(), 0xF0F0F0);
    EXPECT_EQ(frame.Scope->Trails()->Color(), mark_color);
    EXPECT_EQ(frame.fp_cursors->ColorShadow(), 0x101010);
    EXPECT_EQ(frame.fsv_curd->ColorShadow(), 0xF0F0F0);
    EXPECT_EQ(frame.fsv_cur1->l1_color(), 0x101010);
    EXPECT_EQ(frame.cb_cursor->ColorCheck(), 0xF0F0F0);
    EXPECT_EQ(frame.fsv_cur2->farbpanel_color(), cur(1)->Color());
}

// ---- single-diagram setups ----

TEST_F(FrameFixture, SetupRoundTripThroughTheDialogs)
{
    QTemporaryDir dir;
    // The comma locale covers both saving and loading, so 1.5 and -2.25 show whether the numbers
    // in the file survive it.
    LocaleScope de(QLocale(QLocale::German, QLocale::Germany));
    frame.Scope->Title()->setText(QStringLiteral("Ascan"));
    ch(3)->setColor(4242);
    ch(3)->setName(QStringLiteral("\u00b5 channel"));
    cur(4)->setPosition(1.5, -2.25);
    frame.Scope->YAxis()->setLabel(QStringLiteral("Amplitude [V]"));
    frame.cb_showstore->setChecked(true);

    const QString file = dir.filePath(QStringLiteral("mine.diaxml"));
    ScriptedUi ui;
    ScopedUi scoped(ui);
    ui.answer_save(file);
    frame.savediagramsettings1Click();
    ASSERT_EQ(ui.count(ScriptedUi::Kind::SaveFile), 1);
    EXPECT_EQ(ui.last().file.filter, "all (*.*)|*.*|dia setup (*.diaxml)|*.diaxml");
    // The index counts from 1, so 2 preselects the setup files and not the entry for all files.
    EXPECT_EQ(ui.last().file.filter_index, 2);
    EXPECT_EQ(ui.last().file.file_name, "Ascan.diaxml");
    const QByteArray bytes = read_bytes(file);
    ASSERT_FALSE(bytes.isEmpty());
    // The file has CR LF line ends, no empty lines and a single-byte encoding; the micro sign
    // would take two bytes in UTF-8.
    EXPECT_TRUE(bytes.contains("\r\n"));
    EXPECT_FALSE(bytes.contains("\n\n"));
    EXPECT_TRUE(bytes.contains("\xb5 channel")); // one byte per character

    Tfr_dia other(nullptr, QStringLiteral("fr_dia1"));
    other.set_oldversion(true);
    other.Init();
    // The counter is shared by the whole program, so the checks compare with its value before the
    // load and not with zero.
    const int titles = set_diatitles_calls;
    ui.answer_open(file);
    other.loaddiagramseetings1Click();
    EXPECT_EQ(ui.last().file.filter_index, 2);
    // Loading must set the titles anew exactly once; the cancelled dialog below must not do it at
    // all.
    EXPECT_EQ(set_diatitles_calls, titles + 1);
    EXPECT_EQ(other.Scope->Title()->Text(), "Ascan");
    EXPECT_EQ(other.Scope->Channels()->Items(3)->Color(), 4242);
    EXPECT_EQ(other.Scope->Channels()->Items(3)->Name(), "\u00b5 channel");
    EXPECT_DOUBLE_EQ(other.Scope->Cursors()->Items(4)->X(), 1.5);
    EXPECT_DOUBLE_EQ(other.Scope->Cursors()->Items(4)->Y(), -2.25);
    EXPECT_EQ(other.Scope->YAxis()->Label(), "Amplitude [V]");
    EXPECT_TRUE(other.cb_showstore->isChecked());

    // Cancelled dialogs do nothing.
    ui.cancel_open();
    other.loaddiagramseetings1Click();
    EXPECT_EQ(set_diatitles_calls, titles + 1);
}

TEST_F(FrameFixture, FailedSetupSaveKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("keep.diaxml"));
    ASSERT_TRUE(write_bytes(file, "old"));
    {
        // Both hooks are static and shared by every serializer, so they are saved here and put
        // back at the end of the block. The check in between is an EXPECT, since a failing ASSERT
        // would leave the test before they are restored.
        auto saved = Txmlser::before_commit;
        auto report = Txmlser::report;
        Txmlser::report = [](const QString&, const QString&) {};
        // Refusing just before the commit is the latest point of failure: the new content is
        // written by then, but must not yet have replaced the old file.
        Txmlser::before_commit = [](QIODevice&) { return false; };
        EXPECT_FALSE(frame.save_setup(file));
        Txmlser::before_commit = saved;
        Txmlser::report = report;
    }
    EXPECT_EQ(read_bytes(file), "old");
    // With the hooks restored the same call replaces the file, so the refusal was the only
    // obstacle.
    EXPECT_TRUE(frame.save_setup(file));
    EXPECT_NE(read_bytes(file), "old");
}

} // namespace

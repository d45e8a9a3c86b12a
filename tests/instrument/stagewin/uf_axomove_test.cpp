/*
 * Drives the stage move window through its own buttons and fields against a simulated controller,
 * then checks both ends: the moves the controller logged and the texts and states the window
 * shows. The tests call open_stage() before they move or test anything; the one with the adapter
 * unplugged clicks the open button itself and expects the failure. A click returns only when its
 * move, series or loop has ended, so the checks can follow at once. Anything that must happen in
 * the middle of a run is therefore put into a callback of axo.
 */
#include "tests/instrument/stagewin/stagewin_fixture.h"

#include <QAbstractButton>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace sonavix;

namespace {

// Length of one step in nm, used to turn step counts into expected positions. One mm is 1000000 /
// 1875 = 533.3 steps, so a move ends on a whole step and not exactly on the distance entered.
constexpr int nm_per_step = 1875;

TEST_F(StageWindowTest, SingleMovesWithRepetitions)
{
    open_stage();
    EXPECT_FALSE(mv->cp_moving->isHidden());
    mv->rg_axis->set_ItemIndex(1);
    mv->rg_direction->set_ItemIndex(1);
    mv->ev_fahr[1]->set_value(12.5);
    mv->evrepeat->set_value(2);
    QTest::mouseClick(mv->b_move[1], Qt::LeftButton);
    // Two moves of Y by -12.5 mm (6667 steps); direction -1 runs the motor +.
    ASSERT_EQ(mc.move_log().size(), 2u);
    for (const auto& m : mc.move_log()) {
        EXPECT_EQ(m.axis, 1);
        EXPECT_EQ(m.dir, 1);
        EXPECT_EQ(m.steps, 6667);
    }
    // The position is the sum of the rounded moves, not the rounded sum: 12.5 mm is 6666.7 steps,
    // taken as 6667, and twice 6667 * 1875 nm gives 25001250 nm. The mm text hides the extra 1250
    // nm, the nm text shows it.
    EXPECT_EQ(axo->aktpos()[1], -2 * 6667 * nm_per_step);
    EXPECT_EQ(mv->l_moved->text(), "moved =-12.50 mm  (19 mm/s)");
    EXPECT_EQ(mv->sv_yap->l1_text(), "-25.00mm");
    EXPECT_EQ(mv->sv_yap->l2_text(), "-25001250nm");
    EXPECT_EQ(mv->rg_yreduce->ItemIndex(), 1);
    EXPECT_TRUE(mv->cb_yfix->isChecked());
    EXPECT_EQ(mv->rg_vollstrom->ItemIndex(), 0);
    EXPECT_EQ(mv->rg_MC->ItemIndex(), 0);

    // "stop move" during the first of three ends the series.
    mc.clear_move_log();
    mv->evrepeat->set_value(3);
    int polls = 0;
    axo->onaktpos = [&] {
        // Runs inside the click on b_move, which has not returned yet. Only polls in state mc_pcf
        // are counted, and comparing with == makes the stop click happen once, in the middle of
        // the first move.
        if (axo->MCstatus == mc_pcf && ++polls == 20)
            QTest::mouseClick(mv->b_stop, Qt::LeftButton);
    };
    QTest::mouseClick(mv->b_move[1], Qt::LeftButton);
    EXPECT_EQ(mc.move_log().size(), 1u);
    EXPECT_EQ(axo->err(), 300);
    EXPECT_TRUE(mv->l_error->text().endsWith("Cancel"));
}

TEST_F(StageWindowTest, OpenWithoutAdapterKeepsTheMovePanelsHidden)
{
    mc.unplug();
    mv->show();
    mv->bp_usbopen->Click();
    EXPECT_FALSE(mv->bp_usbopen->checked());
    EXPECT_TRUE(mv->cp_moving->isHidden());
    EXPECT_TRUE(mv->cp_status->isHidden());
    EXPECT_EQ(mv->l_error->text(), "error= 201\nno adapter found");
    EXPECT_EQ(def->l_error->text(), mv->l_error->text());
    EXPECT_EQ(def->l_usbinfo->text(), "no adapter open");
}

TEST_F(StageWindowTest, StatusChoiceAndVersion)
{
    open_stage();
    // The literal is split because a hex escape takes in every hex digit that follows: joined up,
    // the C of the text would become part of \xb5.
    EXPECT_EQ(mv->l_version->text(), QString::fromUtf8("\xc2\xb5" "C version: 2.10"));
    // nosend maps to -1, outside the items 0 to 5, so it also shows that the item of the state
    // before it is cleared.
    const std::pair<TMCS, int> cases[] = {{mc_poll, 0}, {mc_data, 1}, {mc_pcf, 2},       {mc_manf, 3},
                                          {mc_noconn, 4}, {mc_undef, 5}, {nosend, -1}};
    for (const auto& [state, item] : cases) {
        axo->views().show_status(state);
        EXPECT_EQ(mv->rg_MC->ItemIndex(), item) << int(state);
    }
}

TEST_F(StageWindowTest, CommandTestLoopStopsAtTheFirstFailedRound)
{
    open_stage();
    koenner = true;
    mv->FormShow();
    EXPECT_FALSE(mv->bp_test->isHidden());
    int rounds = 0;
    axo->Onshowstatus = [&] {
        // Arms the refusal from within the running loop, since Click() gives control back only
        // after the loop has ended. Three rounds pass, and the label stops at 4, the round that
        // fails.
        if (++rounds == 3)
            mc.refuse[8] = {1, -1};
    };
    mv->bp_test->Click();
    EXPECT_FALSE(mv->bp_test->checked());
    EXPECT_TRUE(mv->Label5->text().startsWith("4 : "));
    EXPECT_TRUE(mv->Label5->text().endsWith("ms"));
    EXPECT_EQ(mv->Label5->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(axo->err(), 225);
}

TEST_F(StageWindowTest, MoveXYAndMoveTo)
{
    open_stage();
    mv->evp_xy->set_val1(5);
    mv->evp_xy->set_val2(0);
    QTest::mouseClick(mv->b_movexy, Qt::LeftButton);
    // A zero y part sends no move at all, so only the X move is in the log.
    ASSERT_EQ(mc.move_log().size(), 1u);
    EXPECT_EQ(mc.move_log()[0].axis, 0);
    EXPECT_EQ(script.count(ScriptedUi::Kind::Message), 0);
    // Afterwards all currents are off.
    EXPECT_FALSE(mc.axes[0].current_on || mc.axes[1].current_on || mc.axes[2].current_on);

    mc.force_switch(1, 0, true); // where a - move of Y goes (direction -1: motor +)
    mv->evp_xy->set_val2(-3);
    QTest::mouseClick(mv->b_movexy, Qt::LeftButton);
    ASSERT_EQ(script.count(ScriptedUi::Kind::Message), 1);
    EXPECT_TRUE(script.last().text.startsWith("Error XY = 230\rXY-error: send large y"));
    mc.force_switch(1, 0, std::nullopt);

    mv->ev_xp->set_value(1);
    mv->ev_yp->set_value(-2);
    QTest::mouseClick(mv->b_moveto, Qt::LeftButton);
    // Targets are rounded to whole steps: 1 mm is 533.3 steps and becomes 533, -2 mm is -1066.7
    // and becomes -1067.
    EXPECT_EQ(axo->aktpos()[0], 533 * nm_per_step);
    EXPECT_EQ(axo->aktpos()[1], -1067 * nm_per_step);
    QTest::mouseClick(mv->b_zero, Qt::LeftButton);
    EXPECT_EQ(axo->aktpos(), (int3arr{0, 0, 0}));
}

TEST_F(StageWindowTest, ResetButtonAndSpeedLabel)
{
    open_stage();
    QTest::mouseClick(mv->b_mcreset, Qt::LeftButton);
    EXPECT_EQ(mv->l_error->text(), "reset ok\nmc_var= 3");
    EXPECT_EQ(mc.resets(), 1);
    mv->ev_speed->set_value(50);
    EXPECT_EQ(mv->l_speed->text(), "< 9.4 mm/s"); // 1875 nm per 200 us
    // The new slope applies to axis 1 only, where a step is then 1250 nm instead of 1875. The
    // label follows the chosen axis, so the axis has to be switched before the text is read.
    def->ax[1].slope->set_value(4);
    mv->ev_speed->set_value(100);
    mv->rg_axis->set_ItemIndex(1);
    EXPECT_EQ(mv->l_speed->text(), "< 12.5 mm/s"); // 1250 nm per 100 us
}

// On a large screen the window shows its panels whole and scrolls nothing; in the free area of a
// 1366 x 768 screen it lies on the screen and every button can be scrolled into view.
TEST_F(StageWindowTest, MoveTestWindowFitsLargeAndSmallScreens)
{
    const QRect avail = mv->screen()->availableGeometry();
    mv->show();
    // Low on the screen: the panels that opening shows make the window grow past its edge.
    mv->move(avail.left() + 40, avail.bottom() - 250);
    koenner = true;
    open_stage();
    QCoreApplication::processEvents();
    QScrollArea* area = mv->sa_body;
    QWidget* view = area->viewport();
    const int content = mv->cp_buttons->height() + mv->cp_status->height() + mv->cp_moving->height();
    EXPECT_TRUE(avail.contains(mv->frameGeometry()));
    EXPECT_EQ(mv->height(), mv->menuBar()->height() + content);
    EXPECT_EQ(view->geometry(), area->rect());
    EXPECT_EQ(area->widget()->size(), view->size());
    EXPECT_FALSE(area->verticalScrollBar()->isVisible());

    std::vector<QAbstractButton*> buttons;
    for (QAbstractButton* b : mv->findChildren<QAbstractButton*>())
        if (b->isVisibleTo(mv))
            buttons.push_back(b);
    // Keeps the loops below from passing on an empty or nearly empty list.
    ASSERT_GE(buttons.size(), 12u);
    // True only if the whole widget lies in the viewport; its corner is mapped to viewport
    // coordinates first, so the current scroll position counts.
    auto in_view = [&](QWidget* w) { return view->rect().contains(QRect(w->mapTo(view, QPoint(0, 0)), w->size())); };
    for (QAbstractButton* b : buttons)
        EXPECT_TRUE(in_view(b)) << b->objectName().toStdString();

    // The free area below a panel of 30 pixels, the window's frame inside it.
    const QRect small(0, 30, 1366, 738);
    // Width of the window frame on each side. fit_place works on the geometry without the frame,
    // so it needs these margins to keep the frame inside the area too.
    const QMargins frame(mv->geometry().left() - mv->frameGeometry().left(),
                         mv->geometry().top() - mv->frameGeometry().top(),
                         mv->frameGeometry().right() - mv->geometry().right(),
                         mv->frameGeometry().bottom() - mv->geometry().bottom());
    mv->setGeometry(TFautoform::fit_place(mv->geometry(), small, frame));
    // The new size reaches the layout and the scroll bars through events, which must be handled
    // before they are checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(small.contains(mv->frameGeometry()));
    EXPECT_TRUE(area->verticalScrollBar()->isVisible());
    EXPECT_EQ(area->widget()->width(), view->width()); // nothing to scroll sideways
    // Counts buttons that were out of view before being scrolled to. At least one is required,
    // otherwise the scrolling check would prove nothing.
    int hidden = 0;
    for (QAbstractButton* b : buttons) {
        hidden += in_view(b) ? 0 : 1;
        area->ensureWidgetVisible(b, 0, 0);
        EXPECT_TRUE(in_view(b)) << b->objectName().toStdString();
    }
    EXPECT_GT(hidden, 0);
}

} // namespace

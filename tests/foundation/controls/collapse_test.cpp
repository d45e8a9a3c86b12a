/*
 * Folds and unfolds the collapsible panel by click, setter, timer and stored setting, and checks
 * its height, its signal and the effect on other controls. Folding shrinks the panel to its header
 * and remembers the expanded height, so many tests go there and back on one panel and compare. The
 * numbers rest on make_panel: 200 high with an 8-point header. Hovering is imitated by sent events
 * and the timer's tick is called directly, so the automatic closing is tested without waiting. The
 * last test repeats the main points on the axo variant.
 */
#include "foundation/controls/brelk2014.h"
#include "foundation/controls/k_CollapsePanel_axo.h"
#include "foundation/controls/k_valuewins.h"
#include "tests/foundation/controls/ini_fixture.h"

#include <QApplication>
#include <QEnterEvent>
#include <QSignalSpy>
#include <QTest>

namespace {

// sendEvent delivers at once, so the panel has reacted when this returns; the real mouse pointer
// is not moved.
void mouse_enters(QWidget* w)
{
    QEnterEvent e(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(w, &e);
}

void mouse_leaves(QWidget* w)
{
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(w, &e);
}

// A panel 200 high with an 8-point header caption, no bevels and no border.
Tcp* make_panel(QWidget* parent)
{
    // Belongs to parent and is freed with it.
    auto* p = new Tcp(parent);
    // The name becomes part of the settings key, here cp_x_collapsed.
    p->setObjectName("cp_x");
    p->set_headercaption("Scanner");
    QFont f = p->headerfont();
    f.setPointSize(8);
    p->set_headerfont(f);
    p->set_Collapsedenabled(true);
    p->setProperty("Height", 200);
    return p;
}

} // namespace

using CollapseTest = IniFixture;

TEST_F(CollapseTest, CollapsesToItsHeaderAndBack)
{
    QWidget w;
    Tcp* p = make_panel(&w);
    // The header starts at 16; the first folding makes it 17, and it keeps that height when the
    // panel opens again.
    EXPECT_EQ(p->HeaderPanel->height(), 16);
    QSignalSpy fired(p, &Tcollapse::Oncollapse);
    QTest::mouseClick(p->Collapser, Qt::LeftButton);
    EXPECT_TRUE(p->Collapsed());
    EXPECT_EQ(p->ClientHeight(), 17);
    EXPECT_EQ(p->HeaderPanel->height(), 17);
    EXPECT_EQ(p->Collapser->text(), "+");
    // The header itself toggles too, not only the small button.
    QTest::mouseClick(p->HeaderPanel, Qt::LeftButton, {}, QPoint(100, 5));
    EXPECT_FALSE(p->Collapsed());
    EXPECT_EQ(p->height(), 200);
    EXPECT_EQ(p->HeaderPanel->height(), 17);
    EXPECT_EQ(p->Collapser->text(), "-");
    ASSERT_EQ(fired.count(), 2);
    EXPECT_EQ(fired[0][0].value<QObject*>(), p->Collapser); // the clicked part is the sender
    EXPECT_EQ(fired[1][0].value<QObject*>(), p->HeaderPanel);
}

// The folded header grows from 17 to 21 to make room for the frame. Border width and padding are 0
// while folded, so the header fills the client area exactly, and unfolding must bring back the 3
// and the 4s.
TEST_F(CollapseTest, BevelAndBorderEnlargeTheCollapsedHeader)
{
    QWidget w;
    Tcp* p = make_panel(&w);
    p->set_BevelOuter(sonavix::vcl::bvRaised);
    p->set_BevelWidth(1);
    p->set_BorderStyle(sonavix::vcl::bsSingle);
    p->set_BorderWidth(3);
    p->set_Padding(QMargins(4, 4, 4, 4));
    p->set_Collapsed(true);
    EXPECT_EQ(p->HeaderPanel->height(), 21);
    EXPECT_EQ(p->ClientHeight(), 21);
    EXPECT_EQ(p->BorderWidth(), 0);
    EXPECT_EQ(p->Padding(), QMargins());
    p->set_Collapsed(false);
    EXPECT_EQ(p->HeaderPanel->height(), 17);
    EXPECT_EQ(p->height(), 200);
    EXPECT_EQ(p->BorderWidth(), 3);
    EXPECT_EQ(p->Padding(), QMargins(4, 4, 4, 4));
}

TEST_F(CollapseTest, DisabledCollapsingAndSettingTheSameStateChangeNothing)
{
    QWidget w;
    Tcp* p = make_panel(&w);
    p->set_Collapsedenabled(false);
    EXPECT_TRUE(p->Collapser->isHidden());
    QSignalSpy fired(p, &Tcollapse::Oncollapse);
    QTest::mouseClick(p->HeaderPanel, Qt::LeftButton, {}, QPoint(100, 5));
    EXPECT_FALSE(p->Collapsed());
    EXPECT_EQ(p->height(), 200);
    // The click is still reported although nothing folded, so a handler cannot take the signal as
    // proof of a changed state.
    EXPECT_EQ(fired.count(), 1);

    p->set_Collapsed(false);
    EXPECT_EQ(p->height(), 200);
    p->set_Collapsed(true);
    const int h = p->height();
    p->setProperty("Collapsed", true);
    EXPECT_EQ(p->height(), h);
    // A repeated true must not store the current height as the expanded one, or the panel could
    // not get back to 200.
    EXPECT_EQ(p->FExpandedHeight, 200);
}

// With AutoClose the button becomes a pin: a click toggles whether it stays down instead of
// folding the panel.
TEST_F(CollapseTest, AutoCloseFoldsAfterTheMouseLeftUnlessPinned)
{
    QWidget w;
    Tcp* p = make_panel(&w);
    p->set_AutoClose(true);
    EXPECT_EQ(p->FCloseUpTimer->interval(), 1500);

    // Pinned: the button stays down and the panel stays open.
    QTest::mouseClick(p->Collapser, Qt::LeftButton);
    EXPECT_TRUE(p->Collapser->isChecked());
    EXPECT_FALSE(p->Collapsed());
    mouse_leaves(p);
    EXPECT_FALSE(p->FCloseUpTimer->isActive());

    // Released: leaving starts the timer; its tick folds the panel.
    QTest::mouseClick(p->Collapser, Qt::LeftButton);
    EXPECT_FALSE(p->Collapser->isChecked());
    mouse_leaves(p);
    EXPECT_TRUE(p->FCloseUpTimer->isActive());
    EXPECT_FALSE(p->Collapsed());
    // Stands in for the 1500 ms running out.
    p->CloseUpTimerTimer();
    EXPECT_TRUE(p->Collapsed());
    EXPECT_FALSE(p->FCloseUpTimer->isActive());

    // The mouse coming back opens it and stops a running timer.
    mouse_enters(p);
    EXPECT_FALSE(p->Collapsed());
    // Leaving starts the timer again, and entering before it runs out must stop it, or the panel
    // would fold under the mouse.
    mouse_leaves(p);
    mouse_enters(p);
    EXPECT_FALSE(p->FCloseUpTimer->isActive());

    p->set_AutoCloseTime(300);
    EXPECT_EQ(p->FCloseUpTimer->interval(), 300);
}

TEST_F(CollapseTest, CollapsedStateInTheSettings)
{
    {
        QWidget w;
        Tcp* p = make_panel(&w);
        p->set_Collapsed(true);
        p->regwrite(true, "Fmain");
        // key() reads the ini file itself, so the settings object is released first and the value
        // must have reached the file.
        oreg.free();
    }
    EXPECT_EQ(key("Fmain", "cp_x_collapsed"), "1");
    QWidget w;
    Tcp* p = make_panel(&w);
    // A new panel starts open; the same object name and section lead it to the stored 1.
    p->regwrite(false, "Fmain");
    EXPECT_TRUE(p->Collapsed());
    p->regwrite(false, "Nothing"); // missing key keeps the state
    EXPECT_TRUE(p->Collapsed());
}

TEST_F(CollapseTest, DisablingReachesOnlyControlsDirectlyOnThePanel)
{
    QWidget w;
    Tcp* p = make_panel(&w);
    auto* ev = new Tev(p);
    ev->set_valmax(10);
    auto* inner = new sonavix::TFlatPanel(p);
    auto* nested = new Tcb(inner);
    p->setProperty("Enabled", false);
    EXPECT_FALSE(ev->property("Enabled").toBool());
    EXPECT_TRUE(ev->UpDown->isHidden()); // refreshed
    EXPECT_FALSE(inner->property("Enabled").toBool());
    // The inner panel is disabled, but the checkbox on it keeps its own Enabled value: the change
    // is handed on one level only.
    EXPECT_TRUE(nested->property("Enabled").toBool());
    EXPECT_FALSE(p->Enabled());
    p->setProperty("Enabled", true);
    EXPECT_TRUE(ev->isEnabled());
    EXPECT_FALSE(ev->UpDown->isHidden());
}

TEST_F(CollapseTest, CollapsingMovesTheFollowingPanelsUp)
{
    sonavix::TFlatPanel host;
    // Without a bevel the top panel starts at 0, so the y of the one below equals the panel's
    // height: 200 open, 17 folded. No layout call is made here; the host has to realign within
    // set_Collapsed.
    host.set_BevelOuter(sonavix::vcl::bvNone);
    host.resize(300, 400);
    Tcp* p = make_panel(&host);
    sonavix::vcl::set_align(p, sonavix::vcl::alTop);
    auto* below = new sonavix::TFlatPanel(&host);
    below->resize(300, 50);
    sonavix::vcl::set_align(below, sonavix::vcl::alTop);
    EXPECT_EQ(below->y(), 200);
    p->set_Collapsed(true);
    EXPECT_EQ(below->y(), 17);
    p->set_Collapsed(false);
    EXPECT_EQ(below->y(), 200);
}

TEST_F(CollapseTest, EmptyCaptionHidesTheHeader)
{
    QWidget w;
    // Declared after its parent w and so destroyed first; otherwise w would try to delete an
    // object on the stack.
    Tcp p(&w);
    p.resize(100, 100);
    p.set_headercaption("Zones");
    EXPECT_FALSE(p.HeaderPanel->isHidden());
    EXPECT_EQ(p.HeaderPanel->Caption(), "Zones");
    p.set_headercaption(QString());
    EXPECT_TRUE(p.HeaderPanel->isHidden());
    EXPECT_EQ(p.HeaderPanel->height(), 0);
    // Unlike set_headercaption, this reaches the header only with the next paint, hence the
    // repaint and grab before the checks.
    p.set_Caption("Cursor");
    p.repaint();
    p.grab(); // a paint applies the panel's caption to the header
    EXPECT_EQ(p.HeaderPanel->Caption(), "Cursor");
    EXPECT_FALSE(p.HeaderPanel->isHidden());
    EXPECT_GT(p.HeaderPanel->height(), 0);
}

TEST_F(CollapseTest, StageLibraryPanelVariant)
{
    QWidget w;
    axo::Tcp p(&w);
    p.setObjectName("cp_stage");
    p.set_headercaption("Axis");
    QFont f = p.headerfont();
    f.setPointSize(8);
    p.set_headerfont(f);
    p.set_Collapsedenabled(true);
    p.set_BevelOuter(sonavix::vcl::bvRaised);
    p.set_BevelWidth(2);
    p.set_BorderStyle(sonavix::vcl::bsSingle);
    p.setProperty("Height", 120);
    auto* content = new QWidget(&p); // its bottom and the frame below it make 120
    // The content ends at 97 + 20 = 117, which leaves 3 for the frame.
    content->setGeometry(10, 97, 50, 20);
    EXPECT_EQ(p.Collapser->width(), 32); // twice the header's height at creation
    EXPECT_EQ(p.collapsspeed(), 0);

    // The label takes the clicks: header 17 + bevel 2 + border 3.
    QSignalSpy fired(&p, &axo::Tcp::Oncollapse);
    QTest::mouseClick(p.HeaderLabel, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(p.Collapsed());
    EXPECT_EQ(p.height(), 22);
    // Sizing to content is off while folded; it would pull the panel open again to fit the
    // content.
    EXPECT_FALSE(p.AutoSize());
    EXPECT_EQ(fired[0][0].value<QObject*>(), p.HeaderLabel);

    // Stepped unfolding ends at the former height; expanded, the panel sizes to its content.
    p.set_collapsspeed(7);
    // The steps finish within the click, so the full height can be checked right after it.
    QTest::mouseClick(p.Collapser, Qt::LeftButton);
    EXPECT_FALSE(p.Collapsed());
    EXPECT_EQ(p.height(), 120);
    EXPECT_TRUE(p.AutoSize());

    p.set_Collapsed(true);
    p.regwrite(true, "Fstage");
    oreg.free();
    EXPECT_EQ(key("Fstage", "cp_stage_collapsed"), "1");
}

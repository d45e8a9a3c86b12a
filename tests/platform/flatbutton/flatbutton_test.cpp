/*
 * Checks the down state, grouping and events of the flat buttons through setters, Qt properties by
 * name and simulated clicks. Buttons with the same group index under one parent act as a set:
 * pressing one releases the others, even across the two button classes. Signal spies count the
 * events, so a surplus one shows as well as a missing one.
 */
#include "platform/flatbutton/flatbutton.h"

#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using sonavix::TFlatButton;
using sonavix::TFlatSpeedButton;

TEST(TFlatButton, WithoutGroupIndexDownIsAlwaysFalseButTheEventFires)
{
    QWidget parent;
    TFlatButton b(&parent);
    QSignalSpy repaints(&b, &TFlatButton::Onmyrepaint);
    b.set_Down(true);
    EXPECT_FALSE(b.Down());
    EXPECT_EQ(repaints.count(), 1);
    // True only means that the property exists and took the value's type; the next line shows that
    // the value was not kept.
    EXPECT_TRUE(b.setProperty("Down", true));
    EXPECT_FALSE(b.property("Down").toBool());
    EXPECT_EQ(repaints.count(), 2);
}

TEST(TFlatButton, GroupReleasesSiblingsAndKeepsTheLastOneDown)
{
    QWidget parent;
    TFlatButton a(&parent), b(&parent), other_group(&parent);
    TFlatSpeedButton speed(&parent);
    // The casts give the list one element type, which the loop needs to deduce it.
    for (auto* x : {static_cast<sonavix::TFlatButtonBase*>(&a), static_cast<sonavix::TFlatButtonBase*>(&b),
                    static_cast<sonavix::TFlatButtonBase*>(&speed)})
        x->set_GroupIndex(2);
    other_group.set_GroupIndex(3);
    other_group.set_Down(true);
    QSignalSpy a_events(&a, &TFlatButton::Onmyrepaint);

    a.set_Down(true);
    EXPECT_TRUE(a.Down());
    EXPECT_EQ(a_events.count(), 1);
    b.set_Down(true);
    EXPECT_FALSE(a.Down());
    EXPECT_EQ(a_events.count(), 2);  // released by the group
    EXPECT_TRUE(b.Down());
    EXPECT_TRUE(other_group.Down());

    // Without AllowAllUp the pressed one stays down and reports nothing.
    QSignalSpy b_events(&b, &TFlatButton::Onmyrepaint);
    b.set_Down(false);
    EXPECT_TRUE(b.Down());
    EXPECT_EQ(b_events.count(), 0);

    // A speed button of the group releases the flat buttons too and passes AllowAllUp on.
    speed.set_AllowAllUp(true);
    speed.set_Down(true);
    EXPECT_FALSE(b.Down());
    EXPECT_TRUE(b.AllowAllUp());
    EXPECT_TRUE(a.AllowAllUp());
    // With AllowAllUp on, the last button down can be released, unlike b above.
    speed.set_Down(false);
    EXPECT_FALSE(speed.Down());
}

TEST(TFlatButton, UserClickTogglesGroupButtonsAndFiresOnClick)
{
    QWidget parent;
    parent.resize(300, 100);
    TFlatButton b(&parent);
    b.set_GroupIndex(1);
    b.set_AllowAllUp(true);
    QSignalSpy clicks(&b, &TFlatButton::OnClick);
    QTest::mouseClick(&b, Qt::LeftButton);
    EXPECT_TRUE(b.Down());
    QTest::mouseClick(&b, Qt::LeftButton);
    EXPECT_FALSE(b.Down());
    EXPECT_EQ(clicks.count(), 2);
    EXPECT_EQ(clicks.at(0).at(0).value<QObject*>(), &b);
    EXPECT_EQ(b.focusPolicy(), Qt::StrongFocus);
}

TEST(TFlatSpeedButton, NoFrameNoFocusAndPublishedAlign)
{
    QWidget parent;
    parent.resize(200, 100);
    TFlatSpeedButton s(&parent);
    EXPECT_EQ(s.borderwidth(), 0);
    EXPECT_EQ(s.focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(s.setProperty("borderwidth", 300));
    // 300 is held at the upper limit of 255 and does not wrap round to 44.
    EXPECT_EQ(s.borderwidth(), 255);
    EXPECT_TRUE(s.setProperty("Align", QVariant::fromValue(sonavix::vcl::alTop)));
    EXPECT_EQ(s.property("Align").value<sonavix::vcl::TAlign>(), sonavix::vcl::alTop);
    // Setting Align stretches the button to its parent's width at once, without the window being
    // shown.
    EXPECT_EQ(s.width(), parent.width());
    EXPECT_TRUE(s.setProperty("ColorDown", 0x123456));
    EXPECT_EQ(s.color_at(sonavix::TFlatSpeedButton::idx_down), 0x123456);
}

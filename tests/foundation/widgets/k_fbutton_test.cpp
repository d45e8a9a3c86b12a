/*
 * Checks a push button's colours, toggling and enabled state by calling its methods directly,
 * without showing it. Border and shadow colours serve as the visible sign of the state: they equal
 * the face colour while the button is up and the down colour while it is pressed. The group index
 * and the all-up flag decide whether doclick() leaves it down, and each doclick() here emits
 * OnClick once, whatever the resulting state.
 */
#include "foundation/widgets/k_fbutton.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

TEST(Tfbutton, NewButtonLooksFlatInItsFaceColour)
{
    Tfbutton b;
    EXPECT_EQ(b.size(), QSize(100, 30));
    EXPECT_TRUE(b.Caption().isEmpty());
    EXPECT_EQ(b.Color(), 0xC6BDB2);
    for (TColor c : {b.ColorBorder(), b.ColorFocused(), b.ColorHighLight(), b.ColorShadow()}) EXPECT_EQ(c, 0xC6BDB2);
    EXPECT_EQ(b.ColorDown(), 0xE6B911);
    EXPECT_EQ(b.property("reg_read").value<m_anaus>(), m_anaus::aus);
    EXPECT_TRUE(b.property("enabled").toBool());
}

TEST(Tfbutton, ToggleButtonTakesTheDownColourWhilePressed)
{
    // The parent must be declared before its child: locals die in reverse order, so the button
    // detaches itself before the parent would delete it.
    QWidget parent;
    Tfbutton b(&parent);
    b.set_GroupIndex(1);
    b.set_AllowAllUp(true);
    b.set_ColorDown(0x00FF00);  // released: no visible change yet
    EXPECT_EQ(b.ColorBorder(), 0xC6BDB2);
    QSignalSpy clicks(&b, &Tfbutton::OnClick);
    b.doclick();
    EXPECT_TRUE(b.Down());
    EXPECT_EQ(b.ColorBorder(), 0x00FF00);
    EXPECT_EQ(b.ColorShadow(), 0x00FF00);
    EXPECT_EQ(clicks.count(), 1);
    b.doclick();
    EXPECT_FALSE(b.Down());
    EXPECT_EQ(b.ColorBorder(), 0xC6BDB2);
    EXPECT_EQ(clicks.count(), 2);
}

TEST(Tfbutton, GroupWithoutAllowAllUpReleasesTheOtherAndKeepsOneDown)
{
    QWidget parent;
    Tfbutton a(&parent), b(&parent);
    a.set_GroupIndex(2);
    b.set_GroupIndex(2);
    a.doclick();
    EXPECT_EQ(a.ColorBorder(), a.ColorDown());
    b.doclick();
    EXPECT_FALSE(a.Down());
    EXPECT_EQ(a.ColorBorder(), a.Color());
    EXPECT_TRUE(b.Down());
    // With AllowAllUp left at its default, the last pressed button of a group refuses release, so
    // both its state and its colour stay down.
    b.set_Down(false);
    EXPECT_TRUE(b.Down());
    EXPECT_EQ(b.ColorBorder(), b.ColorDown());
}

TEST(Tfbutton, WithoutGroupNeverStaysDownButClicks)
{
    Tfbutton b;
    QSignalSpy clicks(&b, &Tfbutton::OnClick);
    b.doclick();
    EXPECT_FALSE(b.Down());
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(b.ColorBorder(), b.Color());
}

TEST(Tfbutton, DisablingRemovesTheStrikeOut)
{
    Tfbutton b;
    QFont f = b.font();
    f.setStrikeOut(true);
    b.setFont(f);
    EXPECT_TRUE(b.setProperty("enabled", false));
    EXPECT_FALSE(b.isEnabled());
    EXPECT_FALSE(b.get_enabled());
    EXPECT_FALSE(b.font().strikeOut());
    b.set_enabled(true);
    EXPECT_TRUE(b.isEnabled());
}

} // namespace

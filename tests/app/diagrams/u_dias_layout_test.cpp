// Stacking up to three diagrams in a container, and a page's "nothing selected" label.
#include "app/diagrams/u_dias.h"
#include "platform/flatpanel/vcl_control.h"

#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace {

// One selection of diagrams in a 300 by 300 container. The flags s1 to s3 choose what is shown,
// and orientation 3 puts the diagrams side by side, while the 1 used in the other cases stacks
// them downwards.
struct ArrangeCase {
    const char* name;
    bool s1, s2, s3;
    int orientation;
    // Expected (start, size) along the stacking direction of each shown diagram; -1 hidden.
    std::array<std::pair<int, int>, 3> place;
};

// Lets googletest name the case in a failure message instead of dumping the bytes of the struct.
void PrintTo(const ArrangeCase& c, std::ostream* os) { *os << c.name; }

class ArrangeDias : public ::testing::TestWithParam<ArrangeCase> {};

TEST_P(ArrangeDias, PlacesAndSizes)
{
    const ArrangeCase& c = GetParam();
    auto box = std::make_unique<QWidget>();
    sonavix::vcl::set_geometry(box.get(), QRect(0, 0, 300, 300));
    // The container is the parent of the three widgets and deletes them at the end of the test.
    std::array<QWidget*, 3> d{};
    for (QWidget*& w : d) {
        w = new QWidget(box.get());
        // No expected size is 40, so a shown diagram that was never resized fails the checks
        // below.
        w->setGeometry(0, 0, 40, 40);
    }
    arrange_dias(c.s1, c.s2, c.s3, box.get(), d[0], d[1], d[2], c.orientation);
    const bool side = c.orientation == 3;
    for (int i = 0; i < 3; ++i) {
        const bool shown = c.place[std::size_t(i)].first >= 0;
        // The container is never shown, so isVisible() would be false for all three; isHidden()
        // tells the diagrams apart by their own state.
        EXPECT_EQ(!d[std::size_t(i)]->isHidden(), shown) << "dia" << i + 1;
        if (!shown)
            continue;
        const QRect g = d[std::size_t(i)]->geometry();
        EXPECT_EQ(side ? g.x() : g.y(), c.place[std::size_t(i)].first) << "dia" << i + 1;
        EXPECT_EQ(side ? g.width() : g.height(), c.place[std::size_t(i)].second) << "dia" << i + 1;
        // Across the stacking direction a shown diagram takes the full 300 pixels.
        EXPECT_EQ(side ? g.height() : g.width(), 300) << "dia" << i + 1;
    }
}

// With three diagrams the sizes add up to 300, as 99 + 102 + 99, and the 102 goes to the second
// when stacked but to the first side by side. The pair d2 and d3 is not halved: stacked it splits
// into 145 + 155, side by side both get 145 and the second starts at 155.
INSTANTIATE_TEST_SUITE_P(
    Combinations, ArrangeDias,
    ::testing::Values(
        ArrangeCase{"all_stacked", true, true, true, 1, {{{0, 99}, {99, 102}, {201, 99}}}},
        ArrangeCase{"all_side", true, true, true, 3, {{{0, 102}, {102, 99}, {201, 99}}}},
        ArrangeCase{"only1", true, false, false, 1, {{{0, 300}, {-1, 0}, {-1, 0}}}},
        ArrangeCase{"only2", false, true, false, 1, {{{-1, 0}, {0, 300}, {-1, 0}}}},
        ArrangeCase{"only3", false, false, true, 1, {{{-1, 0}, {-1, 0}, {0, 300}}}},
        ArrangeCase{"d1d2", true, true, false, 1, {{{0, 150}, {150, 150}, {-1, 0}}}},
        ArrangeCase{"d1d3", true, false, true, 3, {{{0, 150}, {-1, 0}, {150, 150}}}},
        ArrangeCase{"d2d3_stacked", false, true, true, 1, {{{-1, 0}, {0, 145}, {145, 155}}}},
        ArrangeCase{"d2d3_side", false, true, true, 3, {{{-1, 0}, {0, 145}, {155, 145}}}}),
    [](const ::testing::TestParamInfo<ArrangeCase>& i) { return std::string(i.param.name); });

// Reuses the same widgets over three calls, so a position left by an earlier selection would show
// up. The diagram left out at first must come back above the other two.
TEST(ArrangeDiasAgain, ANewCombinationStacksInOrder)
{
    auto box = std::make_unique<QWidget>();
    sonavix::vcl::set_geometry(box.get(), QRect(0, 0, 300, 300));
    QWidget* d1 = new QWidget(box.get());
    QWidget* d2 = new QWidget(box.get());
    QWidget* d3 = new QWidget(box.get());
    arrange_dias(false, true, true, box.get(), d1, d2, d3, 1);
    arrange_dias(true, true, true, box.get(), d1, d2, d3, 1);
    EXPECT_EQ(d1->geometry(), QRect(0, 0, 300, 99));
    EXPECT_EQ(d2->geometry(), QRect(0, 99, 300, 102));
    EXPECT_EQ(d3->geometry(), QRect(0, 201, 300, 99));
    arrange_dias(true, false, true, box.get(), d1, d2, d3, 1);
    EXPECT_TRUE(d2->isHidden());
    EXPECT_EQ(d1->geometry(), QRect(0, 0, 300, 150));
    EXPECT_EQ(d3->geometry(), QRect(0, 150, 300, 150));
}

TEST(NothingLabel, HiddenCentredAndFillingItsParent)
{
    auto parent = std::make_unique<QWidget>();
    sonavix::vcl::set_geometry(parent.get(), QRect(0, 0, 400, 200));
    auto* l = new QLabel(parent.get());
    init_nothing_label(l);
    EXPECT_EQ(l->text(), QStringLiteral("nothing selected, nothing to see !!!\r\n(see diagram selection)"));
    EXPECT_TRUE(l->isHidden());
    EXPECT_EQ(l->alignment(), Qt::AlignCenter);
    l->show();
    // The size is checked only after show(), so the test does not fix the geometry of the hidden
    // label.
    EXPECT_EQ(l->geometry(), QRect(0, 0, 400, 200));
}

} // namespace

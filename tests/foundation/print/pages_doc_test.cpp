// The page layout's document side: tab stops, wrapping, headers and footers, groups, columns
// and the layout's own errors, inspected in the pages' display lists.
#include "foundation/print/pages.h"
#include "print_test_util.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace sonavix;

namespace {

// The tests lay text, columns and shapes out into the shared TPages and then read back what a page
// recorded, comparing texts and pixel positions instead of drawing anything. SetUp has already
// called BeginDoc, so a test starts on an open, empty document; a test that needs another one
// calls BeginDoc again. Positions are given in millimetres and go through px before they are
// compared, and error_of turns a raised layout error into its text.
class PagesDoc : public ::testing::Test {
protected:
    // Members are built in the order of their declaration, so this scope is in force before TPages
    // is constructed and ends after TPages is destroyed. Keep it above pages.
    NoPrinterScope no_printer;
    TPages pages;
    void SetUp() override { pages.BeginDoc(); }
    // Rounds to the nearest pixel: at 96 dpi 10 mm is 37.8 and gives 38. The horizontal resolution
    // serves for vertical positions too, which holds as long as both resolutions are equal.
    int px(int mm) const { return int(std::lround(mm * pages.PrinterPxPerInch().x() / 25.4)); }
    std::vector<text_run> texts(int page = 0) const { return texts_of(pages.page(page)); }
};

// Returns an empty string when f raises nothing, so comparing with an expected text also fails if
// the error is missing. Exceptions of a type unrelated to EPages pass through to the test.
std::string error_of(const std::function<void()>& f)
{
    try {
        f();
    } catch (const EPages& e) {
        return e.what();
    }
    return {};
}

} // namespace

TEST_F(PagesDoc, WithoutPrinterTheDocumentIsA4AtScreenResolutionWithZeroMargins)
{
    EXPECT_FALSE(pages.HasPrinterInstalled());
    EXPECT_EQ(pages.PaperSize(), QPoint(210, 297));
    EXPECT_EQ(pages.rand, QPoint(0, 0));
    EXPECT_EQ(pages.PageMargins(), QMargins(10, 10, 10, 10));
    // BeginDoc in SetUp was the sole call so far, so opening a document already gives it its first
    // page.
    EXPECT_EQ(pages.PageCount(), 1);
}

TEST_F(PagesDoc, TabStopsTable)
{
    struct tab_case {
        std::vector<int> stops;
        int second_at_mm;  // where "x\tB" puts B (the first stop beyond the margin + "x ")
    };
    // The left margin is 10 mm: a stop at 10 mm lies before "x " ends, so the next one counts.
    const tab_case cases[] = {{{25}, 25}, {{10, 0, 0}, 20}, {{}, 20}, {{30, 40}, 30}, {{12, 40}, 40}};
    // With {12, 40} the stop at 12 mm is 2 mm past the margin, less than "x " takes, so 40 counts.
    // With {} and {10, 0, 0} no given stop is left and B goes to 20 mm all the same.
    for (const tab_case& c : cases) {
        pages.BeginDoc();
        pages.SetTabStops(c.stops);
        pages.DrawText(QStringLiteral("x\tB"));
        const auto t = texts();
        // The tab itself is not recorded; it splits the text into two runs. The assertion stops
        // the test before t[1] is read from a shorter list.
        ASSERT_EQ(t.size(), 2u);
        EXPECT_EQ(t[1].text, QStringLiteral("B"));
        EXPECT_EQ(t[1].x, px(c.second_at_mm)) << c.stops.size();
        EXPECT_EQ(t[0].y, t[1].y);
    }
    EXPECT_EQ(error_of([&] { pages.SetTabStops({20, 10}); }), "Tabs stops must be in ascending order");
    // A zero in front of a real stop raises, while the trailing zeros of {10, 0, 0} in the table
    // above are accepted.
    EXPECT_EQ(error_of([&] { pages.SetTabStops({0, 10}); }), "Tabs stops must be greater than 0.");
    // The stops before the failing one stay set.
    pages.BeginDoc();
    EXPECT_EQ(error_of([&] { pages.SetTabStops({30, 60, 50}); }), "Tabs stops must be in ascending order");
    pages.DrawText(QStringLiteral("a\tb\tc"));
    const auto t = texts();
    ASSERT_EQ(t.size(), 3u);
    // 30 and 60 were taken before 50 broke the order, so b lands on the first and c on the second.
    EXPECT_EQ(t[1].x, px(30));
    EXPECT_EQ(t[2].x, px(60));
}

TEST_F(PagesDoc, ATabWithoutStopBeforeTheRightEdgeEndsTheLine)
{
    pages.SetTabStops({20, 30});
    pages.DrawText(QStringLiteral("a\tb\tc\td"));
    const auto t = texts();
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[0].x, px(10));
    // A run followed by a tab on its line ends in a blank, and that blank counts towards where the
    // next stop is searched. The last run of the line, "c", has none.
    EXPECT_EQ(t[1].text, QStringLiteral("b "));
    EXPECT_EQ(t[1].x, px(20));
    EXPECT_EQ(t[2].text, QStringLiteral("c"));
    EXPECT_EQ(t[2].x, px(30));
    EXPECT_EQ(t[2].y, t[0].y);
    // Stops at 20 and 30 are used up: "d" starts the next line at the margin.
    EXPECT_EQ(t[3].text, QStringLiteral("d"));
    EXPECT_EQ(t[3].x, px(10));
    EXPECT_GT(t[3].y, t[0].y);
}

TEST_F(PagesDoc, WrappingBreaksAtBlanksAndSplitsOverlongWords)
{
    pages.set_PageMargins(QMargins(10, 10, 150, 10));  // 50 mm of text width
    pages.DrawText(QStringLiteral("alpha beta gamma delta epsilon zeta eta theta"));
    auto t = texts();
    ASSERT_GE(t.size(), 2u);
    for (const text_run& r : t) {
        EXPECT_FALSE(r.text.startsWith(u' ')) << r.text.toStdString();
        EXPECT_FALSE(r.text.endsWith(u' ')) << r.text.toStdString();
    }
    // The blank at a line break is in neither run, so joining the runs with one blank restores the
    // text exactly when no word was lost, repeated or cut.
    QString joined;
    for (const text_run& r : t)
        joined += (joined.isEmpty() ? QString() : QStringLiteral(" ")) + r.text;
    EXPECT_EQ(joined, QStringLiteral("alpha beta gamma delta epsilon zeta eta theta"));

    pages.BeginDoc();
    pages.set_PageMargins(QMargins(10, 10, 150, 10));
    // Sixty letters without a blank cannot fit into about 189 pixels, so the word has to be split.
    // The pieces are joined without a separator, because a split must not swallow or add a
    // character.
    const QString word(60, u'W');
    pages.DrawText(word);
    t = texts();
    ASSERT_GE(t.size(), 2u);
    QString all;
    for (const text_run& r : t)
        all += r.text;
    EXPECT_EQ(all, word);
}

TEST_F(PagesDoc, AColumnTooNarrowForOneCharacterStillPutsOnePerLine)
{
    // 1 mm of width at 96 dpi: no "W" fits. Each line takes one character and the text ends.
    pages.set_PageMargins(QMargins(100, 10, 109, 10));
    // The layout must move on even when nothing fits: if it waited for room before taking a
    // character, this call would not return.
    pages.DrawText(QStringLiteral("WWW WW"));
    const auto t = texts();
    QString all;
    for (const text_run& r : t) {
        EXPECT_EQ(r.text.size(), 1) << r.text.toStdString();
        all += r.text;
    }
    // The six characters give five runs, since the blank between the words is dropped at the break
    // and does not get a line of its own.
    EXPECT_EQ(all, QStringLiteral("WWWWW"));
}

TEST_F(PagesDoc, HeadersAndFootersCarryPageNumbersOnEveryPage)
{
    // The header writes the placeholder in mixed case and the footer in lower case; both are
    // replaced, so its case does not matter.
    pages.AddTextToHeader(QStringLiteral("Report page <<PageNumber>>"));
    pages.AddLineToHeader(false);
    pages.AddTextToFooter(QStringLiteral("first footer line"));
    pages.AddTextToFooter(QStringLiteral("- <<pagenumber>> -"));
    for (int i = 0; i < 120; ++i)
        pages.DrawText(QStringLiteral("line %1").arg(i));
    pages.EndDoc();
    ASSERT_GE(pages.PageCount(), 3);
    const int paper_h = pages.PhysicalSizePx().y();
    const int bottom = px(10);
    for (int p = 0; p < pages.PageCount(); ++p) {
        const auto t = texts(p);
        ASSERT_FALSE(t.empty());
        // The header text is the first run in the page's list and the footer lines are the last
        // two, which is what the indexes in this loop rely on.
        EXPECT_EQ(t.front().text, QStringLiteral("Report page %1").arg(p + 1));
        EXPECT_EQ(t.back().text, QStringLiteral("- %1 -").arg(p + 1));
        EXPECT_EQ(t[t.size() - 2].text, QStringLiteral("first footer line"));
        // The two footer lines end at the bottom margin; the body stays above them.
        const int footer_top = t[t.size() - 2].y;
        // The distance between the two footer lines serves as the line height, so the test needs
        // no font size. The check below allows a quarter of a line plus one pixel of overshoot.
        const int lh = t.back().y - footer_top;
        EXPECT_LE(t.back().y + lh, paper_h - bottom + lh / 4 + 1);
        // Run 0 is the header and the last two are the footer. The bound is written as i + 2 <
        // size because subtracting from an unsigned size could wrap round.
        for (std::size_t i = 1; i + 2 < t.size(); ++i)
            EXPECT_LT(t[i].y + lh, footer_top) << "page " << p << " " << t[i].text.toStdString();
        // The header rule lies under the header text.
        bool rule = false;
        // The document draws no other line, so a line item that starts below the header text's
        // position can come from AddLineToHeader alone.
        for (const page_item& it : pages.page(p).items)
            if (it.kind == page_item::Line && it.p1.y() > t.front().y)
                rule = true;
        EXPECT_TRUE(rule);
    }
}

TEST_F(PagesDoc, VirtualPageNumberSetByTheCallerContinues)
{
    pages.AddTextToHeader(QStringLiteral("P<<pagenumber>>"));
    pages.DrawText(QStringLiteral("one"));
    // The number is set while page one is open. That page still reads P1, and the next one counts
    // on from 10 to P11.
    pages.set_VirtualPageNum(10);
    pages.NewPage();
    pages.DrawText(QStringLiteral("two"));
    pages.EndDoc();
    ASSERT_EQ(pages.PageCount(), 2);
    EXPECT_EQ(texts(0).front().text, QStringLiteral("P1"));
    EXPECT_EQ(texts(1).front().text, QStringLiteral("P11"));
}

TEST_F(PagesDoc, AnEmptyLastPageIsDroppedUnlessItIsTheOnlyOne)
{
    pages.DrawText(QStringLiteral("text"));
    pages.NewPage();
    // NewPage left a second page without content. EndDoc removes it and the current page is 1
    // again; a document without any content still keeps its one page.
    pages.EndDoc();
    EXPECT_EQ(pages.PageCount(), 1);
    EXPECT_EQ(pages.Page(), 1);
    pages.BeginDoc();
    pages.EndDoc();
    EXPECT_EQ(pages.PageCount(), 1);
}

TEST_F(PagesDoc, AGroupThatWouldCrossTheFooterMovesWholeWithTheColumnHeaders)
{
    pages.AddColumn(10, 60, caLeft);
    pages.AddColumn(70, 100, caRight);
    pages.AddColumnHeaders({QStringLiteral("Name"), QStringLiteral("Value")});
    int rows = 0;
    // Rows are added until fewer than three lines are free, so the group of five rows below cannot
    // fit on page one, whatever the font's line height is.
    while (pages.HasSpaceForLines(3)) {
        pages.DrawTextAcrossCols({QStringLiteral("row %1").arg(rows), QString::number(rows)});
        ++rows;
    }
    pages.BeginGroup();
    for (int i = 0; i < 5; ++i)
        pages.DrawTextAcrossCols({QStringLiteral("group %1").arg(i), QString::number(i)});
    pages.EndGroup();
    pages.DrawTextAcrossCols({QStringLiteral("after"), QStringLiteral("1")});
    pages.EndDoc();
    ASSERT_EQ(pages.PageCount(), 2);
    for (const text_run& r : texts(0))
        EXPECT_FALSE(r.text.startsWith(QStringLiteral("group"))) << "the group was split";
    const auto t = texts(1);
    // Two header cells, five group rows of two cells and the row after them make 14 runs. Within a
    // row the value comes before the name, so "group i" is run 3 + 2 * i: group 0 is 3, group 4 is
    // 11, and "after" is 13.
    ASSERT_GE(t.size(), 14u);
    // Column headers first (cells are drawn from the last column back), then the group rows.
    EXPECT_EQ(t[0].text, QStringLiteral("Value"));
    EXPECT_EQ(t[1].text, QStringLiteral("Name"));
    EXPECT_EQ(t[3].text, QStringLiteral("group 0"));
    EXPECT_LT(t[1].y, t[3].y);
    for (int i = 1; i < 5; ++i)
        EXPECT_GT(t[std::size_t(3 + 2 * i)].y, t[std::size_t(1 + 2 * i)].y);
    EXPECT_EQ(t[13].text, QStringLiteral("after"));
    EXPECT_GT(t[13].y, t[11].y);
}

TEST_F(PagesDoc, AGroupThatFitsStaysInPlace)
{
    pages.DrawText(QStringLiteral("before"));
    pages.BeginGroup();
    pages.DrawText(QStringLiteral("g1"));
    pages.DrawText(QStringLiteral("g2"));
    pages.EndGroup();
    pages.DrawText(QStringLiteral("after"));
    pages.EndDoc();
    const auto t = texts();
    ASSERT_EQ(t.size(), 4u);
    // The step from "before" to "g1" is the reference. The next two steps must equal it, so
    // neither the start nor the end of a group that fits adds space.
    const int lh = t[1].y - t[0].y;
    EXPECT_GT(lh, 0);
    EXPECT_EQ(t[2].y - t[1].y, lh);
    EXPECT_EQ(t[3].y - t[2].y, lh);
}

TEST_F(PagesDoc, LayoutErrorsAreRaisedWithTheirTexts)
{
    pages.DrawText(QStringLiteral("x"));
    pages.BeginGroup();
    // Both refused calls leave the open group intact: EndGroup below still finds it and raises
    // nothing.
    EXPECT_EQ(error_of([&] { pages.NewPage(); }), "Cannot call NewPage within a group block.");
    EXPECT_EQ(error_of([&] { pages.BeginGroup(); }), "Group already started!");
    pages.EndGroup();
    pages.AddColumn(10, 90, caLeft);
    EXPECT_EQ(error_of([&] { pages.AddColumn(50, 80, caLeft); }), "Columns overlap!");
    // Index 1 is out of range because the overlapping column was refused as a whole and not added;
    // column 0 is the one from 10 to 90.
    EXPECT_EQ(error_of([&] { pages.GetColumnInfo(1); }), "GetColumnInfo: index out of range");
    EXPECT_EQ(error_of([&] { pages.GetColumnInfo(-1); }), "GetColumnInfo: index out of range");
    const TColRec c = pages.GetColumnInfo(0);
    EXPECT_EQ(c.ColLeft, 10);
    EXPECT_EQ(c.ColRight, 90);
    EXPECT_EQ(error_of([&] { pages.DrawBMP({10, 10, 50, 50}, QImage()); }), "The bitmap is empty.");
}

TEST_F(PagesDoc, CurrencyCellsLineUpWithNegativesInParentheses)
{
    pages.NegsToParenthesesInCurrCols = true;
    pages.AddColumn(20, 80, caCurrency);
    pages.DrawTextAcrossCols({QStringLiteral("1234.50")});
    pages.DrawTextAcrossCols({QStringLiteral("-12.50")});
    const auto t = texts();
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[1].text, QStringLiteral("(12.50)"));
    QFontMetrics fm(pages.page(0).items[1].font);
    const int right = px(80);
    // Cells end one pixel left of the column's edge. At 96 dpi 80 mm is pixel 302, so the digits
    // end at 301.
    EXPECT_EQ(t[0].x + fm.horizontalAdvance(t[0].text), right - 1);
    // The ")" stands right of the column's edge, the digits end where the positive ones do.
    EXPECT_EQ(t[1].x + fm.horizontalAdvance(QStringLiteral("(12.50")), right - 1);
    // The clip area has to reach past the column's edge, or the closing parenthesis standing there
    // would be cut off.
    EXPECT_GT(pages.page(0).items[1].clip.right(), right);
}

TEST_F(PagesDoc, ArrowsBoxesAndBitmapsAreRecordedInPagePixels)
{
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(Qt::red);
    EXPECT_NE(pages.DrawBMP({10, 20, 110, 70}, img), 0);
    // The lowest byte of the colour number is red, so 0x0000FF is expected back as Qt::red and not
    // as blue.
    pages.DrawBoxFilled(10, 100, 60, 120, 0x0000FF);
    pages.DrawArrow({10, 150}, {60, 150}, 3, true);
    pages.DrawArrow({80, 150}, {80, 150}, 3, true);  // no direction: a line, no head
    const auto& items = pages.page(0).items;
    // One image, one box, two items for the arrow and one for the arrow without length. The
    // arrow's head comes after its line, which puts it at index 3 with its tip as the first point.
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0].kind, page_item::Image);
    // A QRect built from two points includes the second one, so the far edges are one pixel less:
    // 110 mm is 416 and the last column is 415.
    EXPECT_EQ(items[0].rect, QRect(QPoint(px(10), px(20)), QPoint(px(110) - 1, px(70) - 1)));
    EXPECT_EQ(items[1].kind, page_item::Rect);
    EXPECT_TRUE(items[1].filled);
    EXPECT_EQ(items[1].brush, QColor(Qt::red));
    EXPECT_EQ(items[3].kind, page_item::Polygon);
    EXPECT_EQ(items[3].polygon.at(0), QPoint(px(60), px(150)));
    EXPECT_EQ(items[4].kind, page_item::Line);
}

TEST_F(PagesDoc, WordsMissingFromTheDictionaryAreListedWithTheirPage)
{
    const QStringList dict{QStringLiteral("the"), QStringLiteral("probe"), QStringLiteral("is")};
    // The entry left from before must be gone after BeginDoc; otherwise the size below would be 2.
    // The list and the dictionary are handed over by address and have to live as long as text is
    // being drawn.
    std::vector<std::pair<QString, int>> out{{QStringLiteral("old"), 9}};
    pages.SpellCheckDictionary = &dict;
    pages.SpellCheckOutput = &out;
    pages.BeginDoc();
    // "The" is found through the entry "the", so upper and lower case are not told apart.
    pages.DrawText(QStringLiteral("The probe is warm-- 12x 'tis"));
    // Trailing hyphens go; words starting with a digit or an apostrophe are skipped.
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].first, QStringLiteral("warm"));
    EXPECT_EQ(out[0].second, 1);
}

TEST_F(PagesDoc, HangingIndentAndJustifiedLines)
{
    const QString text = QStringLiteral("alpha beta gamma delta epsilon zeta eta theta iota kappa lambda");
    // With 5 the first line starts at 10 mm and the others at 15; with -5 it is the other way
    // round.
    for (int hang : {5, -5}) {
        pages.BeginDoc();
        pages.set_PageMargins(QMargins(10, 10, 150, 10));  // text from 10 to 60 mm
        pages.set_HangIndent(hang);
        pages.set_TextAlign(taJustified);
        pages.DrawText(text);
        const auto t = texts();
        const QFontMetrics fm(pages.page(0).items.at(0).font);
        // A justified line can consist of several runs, so runs with the same y are gathered into
        // one line before its two ends are measured.
        std::vector<std::vector<text_run>> lines;
        for (const text_run& r : t) {
            if (lines.empty() || lines.back().front().y != r.y)
                lines.emplace_back();
            lines.back().push_back(r);
        }
        // At least three lines are needed to have a first, a middle and a last one, for which
        // different rules are checked.
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines[0].front().x, px(hang < 0 ? 15 : 10)) << hang;
        for (std::size_t i = 1; i < lines.size(); ++i)
            EXPECT_EQ(lines[i].front().x, px(hang > 0 ? 15 : 10)) << hang;
        // Every line but the paragraph's last ends at the right margin.
        for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
            const text_run& last = lines[i].back();
            EXPECT_NEAR(last.x + fm.horizontalAdvance(last.text), px(60), 1) << hang << " line " << i;
        }
        const text_run& end = lines.back().back();
        // The paragraph's last line is not stretched, so it must end more than two pixels short of
        // the margin.
        EXPECT_LT(end.x + fm.horizontalAdvance(end.text), px(60) - 2);
    }
}

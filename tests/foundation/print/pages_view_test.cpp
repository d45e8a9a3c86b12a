// The page layout's preview and printing: page navigation, zoom steps, the zoom repeat timer,
// keys, paper names, and printing to a PDF printer and to a PDF file.
#include "foundation/print/pages.h"
#include "print_test_util.h"

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QSet>
#include <QWheelEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace sonavix;

namespace {

// The tests use TPages as a widget and as a printing source: they set the page or zoom, send
// mouse, key and wheel events or call the timer's handler directly, and then read page, zoom and
// scroll position back. Printing is judged by the number of pages in the PDF file that comes out.
// A printer scope is created before the TPages it is meant for. The shared document calls NewPage
// between pages and not before the first, so it has exactly three; the final test skips the widget
// and paints a hand-made page.
void three_pages(TPages& p)
{
    p.BeginDoc();
    for (int i = 0; i < 3; ++i) {
        if (i)
            p.NewPage();
        p.DrawText(QStringLiteral("page %1").arg(i + 1));
    }
    p.EndDoc();
}

} // namespace

TEST(PagesView, PageIsClampedAndAnnounced)
{
    NoPrinterScope none;
    TPages p;
    p.set_Page(2);
    EXPECT_EQ(p.Page(), 0);  // empty document: nothing changes
    // The handler is set before the document is built, so the building is counted too: all three
    // pages together announce one change.
    int changes = 0;
    p.OnPreviewPageChanged = [&](QObject*) { ++changes; };
    three_pages(p);
    EXPECT_EQ(p.Page(), 1);
    EXPECT_EQ(changes, 1);
    p.set_Page(9);
    EXPECT_EQ(p.Page(), 3);
    p.set_Page(0);
    EXPECT_EQ(p.Page(), 1);
    p.set_Page(1);
    // One change from building, one for 9 clamped to 3 and one for 0 clamped to 1. Setting page 1
    // while it is shown adds none.
    EXPECT_EQ(changes, 3);  // no change, no event
}

TEST(PagesView, ZoomStepsAroundThePointer)
{
    NoPrinterScope none;
    TPages p;
    p.resize(600, 400);
    p.show();
    three_pages(p);
    std::vector<std::pair<int, TZoomStatus>> seen;
    p.OnZoomChanged = [&](QObject*, int z, TZoomStatus s) { seen.emplace_back(z, s); };
    // Starts off the ten-percent grid: zooming in from 95 goes to 100, the next multiple of ten,
    // and not to 105.
    p.set_Zoom(95);
    p.ZoomAt({300, 200}, true);
    EXPECT_EQ(p.Zoom(), 100);
    p.ZoomAt({300, 200}, true);
    EXPECT_EQ(p.Zoom(), 110);
    p.ZoomAt({300, 200}, false);
    EXPECT_EQ(p.Zoom(), 100);
    // 95, 100, 110 and 100 again. The handler was set after the document was built, so no earlier
    // change is in the list.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen.back(), std::make_pair(100, zsPercent));
    // Outside the accepted values: ignored.
    p.set_Zoom(5);
    p.set_Zoom(201);
    p.set_Zoom(0);
    // Values out of range are dropped, not clamped: 201 does not become 200, and no event is sent.
    EXPECT_EQ(p.Zoom(), 100);
    EXPECT_EQ(seen.size(), 4u);
    // The box follows the zoom: the paper at screen scale plus a 10-pixel frame.
    EXPECT_EQ(p.PreviewSurface()->width(), p.screen_x(p.PhysicalSizePx().x()) + 20);
}

TEST(PagesView, ZoomRepeatTimerRunsWhileTheButtonIsHeldAndStopsAtTheLimits)
{
    NoPrinterScope none;
    TPages p;
    p.resize(600, 400);
    p.show();
    three_pages(p);
    p.set_Zoom(180);
    QWidget* box = p.PreviewSurface();
    // The left button zooms in by one step at once and starts the repeat; the right button further
    // down does the same outwards.
    QTest::mousePress(box, Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_EQ(p.Zoom(), 190);
    EXPECT_TRUE(p.ZoomTimer()->isActive());
    EXPECT_EQ(p.ZoomTimer()->interval(), 200);
    // Calling the handler directly keeps the test independent of the 200 ms interval, provided the
    // event loop does not run in between.
    p.ZoomTimerTimer();  // a tick, without waiting for it
    EXPECT_EQ(p.Zoom(), 200);
    // The tick before reached 200. This one finds no further step, leaves the zoom alone and must
    // switch the timer off, although the button is still down.
    p.ZoomTimerTimer();
    EXPECT_EQ(p.Zoom(), 200);
    EXPECT_FALSE(p.ZoomTimer()->isActive());  // at 200 % the repeat stops
    QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(50, 50));

    p.set_Zoom(30);
    QTest::mousePress(p.PreviewSurface(), Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(p.Zoom(), 20);
    EXPECT_TRUE(p.ZoomTimer()->isActive());
    // Above the limit it is the release that ends the repeat.
    QTest::mouseRelease(p.PreviewSurface(), Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_FALSE(p.ZoomTimer()->isActive());
    QTest::mousePress(p.PreviewSurface(), Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(p.Zoom(), 20);
    // The press at 20 changes nothing, and the next tick stops the timer. Zooming with the pointer
    // ends at 20, whereas fitting a page can go down to 10.
    p.ZoomTimerTimer();
    EXPECT_EQ(p.Zoom(), 20);
    EXPECT_FALSE(p.ZoomTimer()->isActive());  // at 20 % zooming out stops the repeat
}

TEST(PagesView, FitPageAndFitWidth)
{
    NoPrinterScope none;
    TPages p;
    // The window is smaller than the 20 pixels of frame around the page, so no room is left from
    // which a zoom could be computed.
    p.resize(15, 15);
    p.show();
    three_pages(p);
    p.set_Zoom(-2);
    EXPECT_EQ(p.ZoomStatus(), zsFit);
    EXPECT_EQ(p.Zoom(), 10);  // a window below 20 pixels gives the lower limit
    p.resize(400, 2000);
    p.set_Zoom(-1);
    EXPECT_EQ(p.ZoomStatus(), zsWidth);
    // The frame takes 10 pixels on both sides, and the result is cut, not rounded: a viewport of
    // 400 pixels and paper about 794 pixels wide give 380 * 100 / 794 = 47.
    const int expected = int(double(p.viewport()->width() - 20) * 100 / p.PhysicalSizePx().x());
    EXPECT_EQ(p.Zoom(), expected);
    // Fit follows the window's size.
    p.set_Zoom(-2);
    const int before = p.Zoom();
    // The window is so tall that its width decides the fit, so widening it must raise the zoom. Qt
    // delivers the resize event of a visible widget during this call, and the value can be read
    // straight away.
    p.resize(800, 2000);
    EXPECT_GT(p.Zoom(), before);
}

TEST(PagesView, KeysScrollAndTurnPages)
{
    NoPrinterScope none;
    TPages p;
    p.resize(500, 300);
    p.show();
    three_pages(p);
    p.set_Zoom(100);
    QScrollBar* v = p.verticalScrollBar();
    // At 100 % an A4 page is far taller than the 300-pixel window. Without a scroll range the
    // steps below would turn pages at once and prove nothing.
    ASSERT_GT(v->maximum(), 0);
    QTest::keyClick(&p, Qt::Key_Down);
    EXPECT_GT(v->value(), 0);
    v->setValue(v->maximum());
    QTest::keyClick(&p, Qt::Key_Down);  // at the bottom: the next page, at its top
    EXPECT_EQ(p.Page(), 2);
    EXPECT_EQ(v->value(), 0);
    QTest::keyClick(&p, Qt::Key_Up);  // at the top: the previous page, at its bottom
    EXPECT_EQ(p.Page(), 1);
    EXPECT_EQ(v->value(), v->maximum());
    // With Ctrl the page keys go to the ends of the document, from 1 to 3 and back, not one page
    // at a time.
    QTest::keyClick(&p, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(p.Page(), 3);
    QTest::keyClick(&p, Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(p.Page(), 1);
    // The wheel turned towards the user scrolls down like the Down key.
    v->setValue(0);
    // An angle of -120 is one notch of an ordinary wheel, turned towards the user.
    QWheelEvent wheel(QPointF(10, 10), p.mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(p.viewport(), &wheel);
    EXPECT_GT(v->value(), 0);
    // An accepted event is not passed on to a parent widget, which might otherwise scroll as well.
    EXPECT_TRUE(wheel.isAccepted());
    // Plus of the keypad or of the main keyboard (shifted or not), and minus, with Ctrl held.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        // Zoom after this key. The entries build on each other from the 100 set above, so their
        // order matters; the last one lacks Ctrl and must leave 130 as it is.
        int zoom;
    } keys[] = {{Qt::Key_Plus, Qt::ControlModifier, 110},
                {Qt::Key_Equal, Qt::ControlModifier, 120},
                {Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier, 130},
                {Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier, 140},
                {Qt::Key_Minus, Qt::ControlModifier, 130},
                {Qt::Key_Equal, Qt::NoModifier, 130}};
    for (const auto& k : keys) {
        QTest::keyClick(&p, k.key, k.mods);
        EXPECT_EQ(p.Zoom(), k.zoom) << k.key << " " << k.mods.toInt();
    }
}

TEST(PagesView, PaperNames)
{
    EXPECT_EQ(paper_name(210, 297), QStringLiteral("A4 (210 x 297mm)"));
    // Turned paper is still recognised as A4, and the sizes are shown in the order given.
    EXPECT_EQ(paper_name(297, 210), QStringLiteral("A4 (297 x 210mm)"));
    EXPECT_EQ(paper_name(216, 279), QString::fromUtf8("Letter (8\u00bd x 11\")"));
    EXPECT_EQ(paper_name(100, 150), QStringLiteral("Custom (100 x 150mm)"));
    {
        NoPrinterScope none;
        // Without a printer there is no paper to ask for, and the size of zero goes through the
        // same naming as an unknown format.
        EXPECT_EQ(CurrentPaperName(), QStringLiteral("Custom (0 x 0mm)"));
        EXPECT_EQ(CurrentPrinterName(), QString());
    }
    PdfPrinterScope pdf(print_output_dir() + QStringLiteral("/unused.pdf"));
    EXPECT_EQ(CurrentPaperName(), QStringLiteral("A4 (210 x 297mm)"));
    EXPECT_EQ(CurrentPrinterName(), QStringLiteral("Test PDF printer"));
}

TEST(PagesView, PrintingWithoutPrinterRaises)
{
    NoPrinterScope none;
    TPages p;
    three_pages(p);
    try {
        p.PrintPages(1, 1);
        // Without this line a call that returned quietly would pass the test. FAIL records the
        // failure and leaves the test function.
        FAIL() << "no exception";
    } catch (const EPages& e) {
        EXPECT_STREQ(e.what(), "No printer driver is currently installed.");
    }
}

TEST(PagesView, PrintPagesOnAPrinterTakesItsMetricsAndPrintsTheRange)
{
    const QString file = print_output_dir() + QStringLiteral("/pages_range.pdf");
    // A file from an earlier run could satisfy the page count, so it is removed before printing,
    // here and before the second range.
    QFile::remove(file);
    PdfPrinterScope pdf(file, 300, 5);
    TPages p;
    three_pages(p);
    EXPECT_TRUE(p.HasPrinterInstalled());
    EXPECT_EQ(p.PrinterPxPerInch(), QPoint(300, 300));
    EXPECT_EQ(p.rand, QPoint(5, 5));
    EXPECT_EQ(p.PaperSize(), QPoint(210, 297));
    // A last page of 0 means up to the end, so this prints pages 2 and 3.
    p.PrintPages(2, 0);
    EXPECT_EQ(pdf_page_count(file), 2);
    QFile::remove(file);
    p.PrintPages(1, 1);
    EXPECT_EQ(pdf_page_count(file), 1);
}

TEST(PagesView, ADocumentPrintedOnAnotherPrinterIsScaledToItsPaper)
{
    const QString file = print_output_dir() + QStringLiteral("/pages_other_printer.pdf");
    PdfPrinterScope first(file, 300, 5, QStringLiteral("first"));
    TPages p;
    three_pages(p);
    EXPECT_EQ(p.PrinterName(), QStringLiteral("first"));
    QFile::remove(file);
    {
        // The document was laid out for 300 dpi on A4. Printing it here has to go through a change
        // of both resolution and paper, after which p reports the second printer's name and size.
        PdfPrinterScope second(file, 150, 5, QStringLiteral("second"));
        second.printer.setPageSize(QPageSize(QPageSize::A5));
        p.PrintPages(1, 0);
        EXPECT_EQ(p.PrinterName(), QStringLiteral("second"));
        EXPECT_EQ(p.PaperSize(), QPoint(148, 210));
    }
    // Counted after the block, when the second printer object is gone. Scaling must not add or
    // lose a page.
    EXPECT_EQ(pdf_page_count(file), 3);
}

TEST(PagesView, PrintToPdfFileAtTheDocumentsPaperSize)
{
    NoPrinterScope none;
    TPages p;
    three_pages(p);
    const QString file = print_output_dir() + QStringLiteral("/pages_file.pdf");
    QFile::remove(file);
    p.PrintPagesPdf(file, 1, 0);
    EXPECT_EQ(pdf_page_count(file), 3);
}

TEST(PagesView, ADocumentWithHeaderFooterAndColumnsRasterises)
{
    const QString file = print_output_dir() + QStringLiteral("/pages_document.pdf");
    QFile::remove(file);
    PdfPrinterScope pdf(file, 300, 5);
    TPages p;
    p.BeginDoc();
    p.set_FontSize(10);
    p.AddTextToHeader(QStringLiteral("Measurement report - page <<pagenumber>>"));
    p.AddLineToHeader(true);
    p.AddLineToFooter(false);
    p.AddTextToFooter(QStringLiteral("footer of page <<pagenumber>>"));
    p.set_TextAlign(taJustified);
    for (int i = 0; i < 3; ++i)
        p.DrawText(QStringLiteral("The probe was moved across the plate in steps of one millimetre while the "
                                  "echoes were recorded; every row below holds one position and its amplitude."));
    p.set_TextAlign(taLeft);
    p.NewLine();
    p.AddColumn(20, 70, caLeft);
    p.AddColumn(80, 120, caCurrency);
    p.NegsToParenthesesInCurrCols = true;
    p.AddColumnHeaders({QStringLiteral("Position"), QStringLiteral("Amplitude")});
    // The amplitudes run from -3.75 to 3.75 in steps of 1.25, so the currency column gets
    // negative, zero and positive cells. Seventy rows also carry the table over to a second page.
    for (int i = 0; i < 70; ++i)
        p.DrawTextAcrossCols({QStringLiteral("x = %1 mm").arg(i), QString::number((i % 7 - 3) * 1.25, 'f', 2)});
    p.DrawLinesInCurrencyCols(true);
    p.DrawArrow({30, 250}, {90, 230}, 4, true);
    p.DrawBox(20, 240, 120, 260);
    p.EndDoc();
    ASSERT_GE(p.PageCount(), 2);
    p.PrintPages(1, 0);
    ASSERT_EQ(pdf_page_count(file), p.PageCount());
    // The page count of the PDF is checked before this point, so that part of the test also runs
    // where the tool is absent.
    if (!have_pdftoppm())
        GTEST_SKIP() << "pdftoppm is not installed";
    const QString prefix = print_output_dir() + QStringLiteral("/pages_document");
    // The pictures listed by the first run are deleted and the file is rasterised again, so the
    // count does not rest on images already lying under this prefix.
    for (const QString& old : rasterise_pdf(file, prefix))
        QFile::remove(old);
    EXPECT_EQ(rasterise_pdf(file, prefix).size(), p.PageCount());
}

// A small picture laid out large keeps its pixels as sharp blocks on paper (and in a PDF file,
// which carries no instruction to smooth it); the screen's reduced view may smooth.
TEST(PagesView, EnlargedPicturesKeepSharpPixelBlocks)
{
    // Enlarged from 4 to 400 pixels, one source pixel becomes a block of 100 by 100.
    QImage checker(4, 4, QImage::Format_RGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            checker.setPixel(x, y, (x + y) % 2 ? qRgb(200, 30, 30) : qRgb(20, 40, 220));
    page_display page;
    page_item it;
    it.kind = page_item::Image;
    it.rect = QRect(0, 0, 400, 400);
    it.image = checker;
    page.items.push_back(it);

    QImage paper(400, 400, QImage::Format_RGB32);
    paper.fill(Qt::white);
    QPainter p(&paper);
    paint_page(p, page);
    p.end();
    // Smoothing would add mixed colours along the block edges, and an uncovered spot would add
    // white. Exactly two colours therefore show sharp blocks as well as full cover.
    QSet<QRgb> colours;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 400; ++x)
            colours.insert(paper.pixel(x, y));
    EXPECT_EQ(colours.size(), 2) << "the enlarged blocks were blended";

    const QString file = print_output_dir() + QStringLiteral("/sharp_blocks.pdf");
    QPdfWriter pdf(file);
    QPainter pp(&pdf);
    paint_page(pp, page);
    // Ending the painter finishes the PDF document; the file must be complete before it is read
    // back.
    pp.end();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // This is the entry of a PDF image that asks a viewer to smooth it when enlarging, so its
    // presence would undo the sharp blocks on other people's screens.
    EXPECT_FALSE(f.readAll().contains("/Interpolate true"));
}

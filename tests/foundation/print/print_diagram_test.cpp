// A diagram frame's print button: the frame's bitmap goes through the print preview (the
// frames' default printing) and, without a printer, into a PDF file that shows the diagram.
#include "app/diagrams/ufr_dia.h"
#include "foundation/print/uf_preview.h"
#include "foundation/ui/scripted_ui.h"
#include "platform/plot/scope.h"
#include "platform/plot/scope_channel.h"
#include "print_test_util.h"

#include <QFile>
#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QToolBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace sonavix;

// The click is driven without a user: a replaced modal runner stands in for the preview dialog, a
// scripted answer names the file, and the PDF is then checked by page count and, where the tool is
// present, by its pixels.
TEST(PrintDiagram, TheFramesPrintButtonPrintsThroughThePreviewIntoAPdf)
{
    NoPrinterScope none;
    ScriptedUi ui;
    ScopedUi use(ui);
    Tfr_dia frame(nullptr, QStringLiteral("fr_dia1"));
    frame.set_oldversion(true);
    frame.Init();
    frame.resize(640, 420);
    // A damped sine of 400 points: x runs from 0 to 997.5, and the envelope falls to about 0.14 at
    // the last point, since exp(-399 * 0.005) = exp(-1.995).
    std::vector<double> x, y;
    for (int i = 0; i < 400; ++i) {
        x.push_back(i * 2.5);
        y.push_back(std::sin(i * 0.08) * std::exp(-i * 0.005));
    }
    ScopeChannel* ch = frame.Scope->Channels()->Items(0);
    ch->setVisible(true);
    ch->setColor(0x00FFFF);  // yellow on the dark scheme
    ch->SetXYData(x, y);
    frame.show();

    const QString pdf = print_output_dir() + QStringLiteral("/diagram_frame.pdf");
    // A PDF left from an earlier run would otherwise satisfy the page count even if nothing were
    // printed now.
    QFile::remove(pdf);
    QSize shown;
    const auto saved = Tf_Preview::modal_runner;
    // The runner is shared by all previews and this lambda refers to locals of the test, so the
    // saved one goes back right after the click, before an ASSERT can leave the function.
    Tf_Preview::modal_runner = [&](Tf_Preview* f) {
        shown = f->bitmap ? f->bitmap->size() : QSize();
        // The answer has to be in place before the print click, which asks for the file name while
        // no printer is listed.
        ui.answer_save(pdf, 1);
        f->BtnPrintClick();
    };
    bool handled = false;
    frame.ScopeToolBarButtonsPrintClick(frame.Scope, handled);
    Tf_Preview::modal_runner = saved;

    EXPECT_TRUE(handled);
    EXPECT_EQ(shown, frame.size());
    EXPECT_EQ(ui.last().text, QStringLiteral("Image succesfull printed to \r") + pdf);
    ASSERT_EQ(pdf_page_count(pdf), 1);
    if (!have_pdftoppm())
        GTEST_SKIP() << "pdftoppm is not installed";
    const QString prefix = print_output_dir() + QStringLiteral("/diagram_frame");
    // The first pass overwrites or adds pages and lists every PNG with this prefix, stale ones
    // included. All are deleted, so the second pass returns only pages of the present PDF.
    for (const QString& old : rasterise_pdf(pdf, prefix))
        QFile::remove(old);
    const QStringList pngs = rasterise_pdf(pdf, prefix);
    ASSERT_EQ(pngs.size(), 1);
    const QImage page(pngs.front());
    ASSERT_FALSE(page.isNull());
    // The frame covers the page's width between the borders: much of the upper part is inked.
    qint64 inked = 0;
    for (int yy = 0; yy < page.height() / 2; ++yy)
        for (int xx = 0; xx < page.width(); ++xx)
            if (page.pixelColor(xx, yy) != QColor(Qt::white))
                ++inked;
    // Only the upper half was counted, so the area is halved too: a 700 x 500 page gives 175000
    // pixels, of which more than 35000 must not be white.
    EXPECT_GT(double(inked) / (qint64(page.width()) * page.height() / 2), 0.2);
}

// The information bar of a narrow frame is printed whole: its texts go on as many rows as the
// frame's width needs, below the frame.
TEST(PrintDiagram, TheInformationBarOfANarrowFramePrintsAllItsTexts)
{
    const QStringList texts = {QStringLiteral("12/17/26"),       QStringLiteral("7:05:07 PM UTC"),
                               QStringLiteral("A-mode"),         QString::fromUtf8("Start: 0 \xc2\xb5s"),
                               QString::fromUtf8("Stop: 50 \xc2\xb5s"), QStringLiteral("1480 m/s"),
                               QStringLiteral("reflection"),     QStringLiteral("Probe1: 2 MHz"),
                               QStringLiteral("Probe2: offen"),  QStringLiteral("Workplace 3, water tank")};
    const QFontMetrics fm(QApplication::font());
    const std::vector<QRect> cells = dia_infobar_layout(texts, fm, 451);
    // Stops here on a mismatch, because the loop indexes cells by the position of the text.
    ASSERT_EQ(cells.size(), std::size_t(texts.size()));
    int rows_bottom = 0;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const QRect& r = cells[std::size_t(i)];
        EXPECT_GE(r.left(), 0) << texts[i].toStdString();
        // QRect::right() is left + width - 1, so 450 is the last column of a bar 451 pixels wide.
        EXPECT_LE(r.right(), 450) << texts[i].toStdString();
        EXPECT_GE(r.width(), fm.horizontalAdvance(texts[i])) << texts[i].toStdString();
        // Comparing with the earlier cells only still covers each pair once.
        for (qsizetype j = 0; j < i; ++j)
            EXPECT_FALSE(r.intersects(cells[std::size_t(j)])) << texts[i].toStdString();
        rows_bottom = std::max(rows_bottom, r.bottom());
    }
    EXPECT_GT(rows_bottom, 2 * fm.height()) << "all texts in one row cannot fit 451 pixels";

    NoPrinterScope none;
    Tfr_dia frame(nullptr, QStringLiteral("fr_dia1"));
    frame.set_oldversion(true);
    frame.Init();
    frame.resize(451, 305);
    frame.show();
    const auto saved_fill = dia_fill_infobar;
    const auto saved_print = dia_print_image;
    dia_fill_infobar = [&](QToolBar* tb) {
        // Adds only the actions that are lacking, so that the loop below can index one for each
        // text.
        while (tb->actions().size() < texts.size())
            tb->addAction(QString());
        for (qsizetype i = 0; i < texts.size(); ++i)
            tb->actions()[i]->setText(QLatin1Char(' ') + texts[i] + QLatin1Char(' '));
    };
    QImage printed;
    // Keeps the image after the call returns, so it can be examined once the hooks are restored.
    dia_print_image = [&](const QImage& img) { printed = img; };
    bool handled = false;
    frame.ScopeToolBarButtonsPrintClick(frame.Scope, handled);
    // Both hooks hold references to locals here, so they are restored before the ASSERT below can
    // return early.
    dia_fill_infobar = saved_fill;
    dia_print_image = saved_print;
    ASSERT_FALSE(printed.isNull());
    EXPECT_EQ(printed.width(), 451);
    // Below the frame: the rows of the bar, with text on each of them.
    ASSERT_GT(printed.height(), 305 + 2 * fm.height());
    // The bottom left pixel serves as the bar's background colour; a pixel that differs from it
    // counts as text.
    const QRgb back = printed.pixel(0, printed.height() - 1);
    auto inked_row = [&](int top, int bottom) {
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < printed.width(); ++x)
                if (printed.pixel(x, y) != back)
                    return true;
        return false;
    };
    // Splits the part below the frame into two halves. With an image 361 high, band is 28 and the
    // checks cover rows 305 to 332 and 333 to 360.
    const int band = (printed.height() - 305) / 2;
    EXPECT_TRUE(inked_row(305, 305 + band));
    EXPECT_TRUE(inked_row(305 + band, printed.height()));
}

// Printing from the running program (offscreen, virtual instrument): the main window's print
// item and a diagram frame's print button go through the print preview; without a printer
// the preview writes a PDF file, which is rasterised so the page can be looked at.
#include "foundation/print/uf_preview.h"
#include "print_test_util.h"
#include "tests/app/program/program_fixture.h"

#include "app/ct/u_ctcalc.h"
#include "app/ct/uf_ct.h"
#include "app/ct/ufr_ct.h"
#include "app/diagrams/ufr_dia.h"
#include "platform/flatbutton/flatbutton.h"

#include <QFile>
#include <QImage>

#include <algorithm>

namespace {

class PrintProgram : public ProgramTest {
protected:
    NoPrinterScope no_printer;
    std::function<void(Tf_Preview*)> saved_runner;
    int runs = 0;
    QSize picture;
    bool main_hidden = false;
    int scheme_during = -1;

    void SetUp() override
    {
        ProgramTest::SetUp();
        saved_runner = Tf_Preview::modal_runner;
    }
    void TearDown() override
    {
        Tf_Preview::modal_runner = saved_runner;
        ProgramTest::TearDown();
    }
    // The preview prints into file and records what it showed.
    void print_to(const QString& file)
    {
        QFile::remove(file);
        Tf_Preview::modal_runner = [this, file](Tf_Preview* f) {
            ++runs;
            picture = f->bitmap ? f->bitmap->size() : QSize();
            main_hidden = !f_main->isVisible();
            scheme_during = f_main->rg_diacolors->ItemIndex();
            script.answer_save(file, 1);
            f->BtnPrintClick();
        };
    }
    // Share of pixels of the page image that are not white.
    static double inked(const QImage& page)
    {
        qint64 n = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                if (page.pixelColor(x, y).lightness() < 200)
                    ++n;
        return double(n) / (qint64(page.width()) * page.height());
    }
    void check_raster(const QString& pdf, const QString& name)
    {
        ASSERT_EQ(pdf_page_count(pdf), 1);
        if (!have_pdftoppm())
            GTEST_SKIP() << "pdftoppm is not installed";
        const QString prefix = print_output_dir() + QLatin1Char('/') + name;
        for (const QString& old : rasterise_pdf(pdf, prefix))
            QFile::remove(old);
        const QStringList pngs = rasterise_pdf(pdf, prefix);
        ASSERT_EQ(pngs.size(), 1);
        const QImage page(pngs.front());
        ASSERT_FALSE(page.isNull());
        EXPECT_GT(inked(page), 0.01) << "the page is blank: " << pngs.front().toStdString();
    }
};

} // namespace

TEST_F(PrintProgram, MainWindowPrintsThroughThePreviewToPdf)
{
    start_program();
    f_main->show();
    const QString pdf = print_output_dir() + QStringLiteral("/main_window.pdf");
    print_to(pdf);
    f_main->m_printClick();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(main_hidden);
    EXPECT_TRUE(f_main->isVisible());
    EXPECT_EQ(picture, f_main->size());
    EXPECT_EQ(script.last().text, QStringLiteral("Image succesfull printed to \r") + pdf);
    check_raster(pdf, QStringLiteral("main_window"));
}

TEST_F(PrintProgram, DiagramFramePrintsThroughThePreviewToPdf)
{
    start_program();
    f_main->show();
    ASSERT_NE(f_ascan, nullptr);
    f_ascan->show();
    Tfr_dia* frame = f_ascan->fr_dia2;
    ASSERT_NE(frame, nullptr);
    const QString pdf = print_output_dir() + QStringLiteral("/diagram.pdf");
    print_to(pdf);
    bool handled = false;
    const int scheme = f_main->rg_diacolors->ItemIndex();
    frame->ScopeToolBarButtonsPrintClick(frame, handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(runs, 1);
    // Printed in "Bright", the chosen scheme back afterwards.
    EXPECT_EQ(scheme_during, 1);
    EXPECT_EQ(f_main->rg_diacolors->ItemIndex(), scheme);
    // The frame with the rows of the information bar below it.
    EXPECT_EQ(picture.width(), frame->width());
    EXPECT_GT(picture.height(), frame->height());
    EXPECT_EQ(script.last().text, QStringLiteral("Image succesfull printed to \r") + pdf);
    check_raster(pdf, QStringLiteral("diagram"));
}

// A CT image prints at the page's resolution: its frame is drawn with finer pixels, so that,
// laid out on the page, it has about 300 pixels per inch and its cells print as sharp blocks.
TEST_F(PrintProgram, CtImageFramePrintsAtThePagesResolution)
{
    start_program();
    f_main->show();
    ASSERT_NE(f_ct, nullptr);
    f_main->bsw_ctmode->set_Down(true);
    f_main->modeshow(f_main->bsw_ctmode);
    Tfr_ct* frame = f_ct->fr_amp1;
    ASSERT_NE(frame, nullptr);
    RealMatrix m;
    m.resize(8, 8);
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            m.at(r, c) = (r + c) % 2;
    frame->show_image(m);
    QApplication::processEvents();
    const QString pdf = print_output_dir() + QStringLiteral("/ct_image.pdf");
    print_to(pdf);
    bool handled = false;
    frame->wscopeToolBarButtonsPrintClick(handled);
    EXPECT_EQ(runs, 1);
    ASSERT_GT(frame->width(), 0);
    // Laid out on A4 landscape between borders of 10 mm (277 x 190 mm), as the preview lays it
    // out: at least 250 pixels per inch.
    ASSERT_GT(picture.height(), 0);
    const double ratio = double(picture.width()) / picture.height();
    const double across_mm = 277 / ratio > 190 ? 190 * ratio : 277;
    EXPECT_GE(picture.width() / (across_mm / 25.4), 250) << picture.width() << "x" << picture.height()
                                                          << " for a frame of " << frame->width() << "x"
                                                          << frame->height();
    EXPECT_EQ(script.last().text, QStringLiteral("Image succesfull printed to \r") + pdf);
    check_raster(pdf, QStringLiteral("ct_image"));
}

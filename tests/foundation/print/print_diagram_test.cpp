// A diagram frame's print button: the frame's bitmap goes through the print preview (the
// frames' default printing) and, without a printer, into a PDF file that shows the diagram.
#include "app/diagrams/ufr_dia.h"
#include "foundation/print/uf_preview.h"
#include "foundation/ui/scripted_ui.h"
#include "platform/plot/scope.h"
#include "platform/plot/scope_channel.h"
#include "print_test_util.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>

using namespace sonavix;

TEST(PrintDiagram, TheFramesPrintButtonPrintsThroughThePreviewIntoAPdf)
{
    NoPrinterScope none;
    ScriptedUi ui;
    ScopedUi use(ui);
    Tfr_dia frame(nullptr, QStringLiteral("fr_dia1"));
    frame.set_oldversion(true);
    frame.Init();
    frame.resize(640, 420);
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
    QFile::remove(pdf);
    QSize shown;
    const auto saved = Tf_Preview::modal_runner;
    Tf_Preview::modal_runner = [&](Tf_Preview* f) {
        shown = f->bitmap ? f->bitmap->size() : QSize();
        ui.answer_save(pdf, 1);
        f->BtnPrintClick();
    };
    bool handled = false;
    frame.ScopeToolBarButtonsPrintClick(frame.Scope, handled);
    Tf_Preview::modal_runner = saved;

    EXPECT_TRUE(handled);
    EXPECT_EQ(shown, frame.size());
    EXPECT_EQ(ui.last().text, QStringLiteral("Image succesfull printed"));
    ASSERT_EQ(pdf_page_count(pdf), 1);
    if (!have_pdftoppm())
        GTEST_SKIP() << "pdftoppm is not installed";
    const QString prefix = print_output_dir() + QStringLiteral("/diagram_frame");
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
    EXPECT_GT(double(inked) / (qint64(page.width()) * page.height() / 2), 0.2);
}

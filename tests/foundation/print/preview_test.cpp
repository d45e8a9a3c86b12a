// The print preview window: laying the picture out, borders, orientation, zoom buttons,
// saving, printing (to a PDF printer and, without printer, to a PDF file) and the retries
// after failed page builds. The modal runs are scripted.
#include "foundation/print/bk_special.h"
#include "foundation/print/uf_preview.h"
#include "foundation/controls/brelk2014.h"
#include "foundation/controls/k_valuewins_evp.h"
#include "foundation/controls/k_valuewins_toggles.h"
#include "foundation/tools/bk_fileseam.h"
#include "foundation/ui/scripted_ui.h"
#include "print_test_util.h"
#include "tests/file_size_limit.h"
#include "tests/foundation/controls/ini_fixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cmath>
#include <memory>

using namespace sonavix;

namespace {

// The tests hand a drawn picture to print_bitmap and act on the preview window from inside its
// modal runs. The fixture replaces Tf_Preview::modal_runner, so where the window would wait for a
// user, the next function from runs operates it. A refresh or a printer setup ends the current run
// and leads to another one, which is why results of a rebuild are read in the following function.
// File dialogs and messages go to a scripted interface that holds prepared answers and keeps what
// was shown; two tests use the real event loop instead.
QImage test_picture(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setPen(QPen(Qt::black, 3));
    p.drawRect(2, 2, w - 5, h - 5);
    p.setBrush(Qt::blue);
    p.drawEllipse(QRect(w / 4, h / 4, w / 2, h / 2));
    p.setFont(QFont(QStringLiteral("DejaVu Sans"), 20));
    p.drawText(QRect(0, 0, w, h / 4), Qt::AlignCenter, QStringLiteral("print preview"));
    return img;
}

// Gives fewer bytes when the file is shorter and none when it cannot be opened, so a comparison
// with an expected signature fails in both cases.
QByteArray head_of(const QString& file, int n)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.read(n) : QByteArray();
}

// Sets up the scripted windows for one test. The runner is a static member shared by the whole
// program, so it has to be put back afterwards.
class Preview : public IniFixture {
protected:
    // Declared before scope, so it is still alive when the scope that refers to it is destroyed.
    ScriptedUi ui;
    std::unique_ptr<ScopedUi> scope;
    // One function per modal run, in order. A test that calls print_bitmap again must set
    // run_count back to 0, or the new functions are picked from the wrong index.
    std::vector<std::function<void(Tf_Preview*)>> runs;
    int run_count = 0;
    std::function<void(Tf_Preview*)> saved_runner;

    void SetUp() override
    {
        IniFixture::SetUp();
        scope = std::make_unique<ScopedUi>(ui);
        saved_runner = Tf_Preview::modal_runner;
        Tf_Preview::modal_runner = [this](Tf_Preview* f) {
            // The count goes up before the function runs, and also when no function is left, so
            // tests can compare it with the number of times the preview was really shown.
            const int i = run_count++;
            if (i < int(runs.size()))
                runs[std::size_t(i)](f);
            else
                f->BtnCloseClick();  // a script that ran out ends the preview
        };
    }
    void TearDown() override
    {
        // The replaced runner holds a pointer to this fixture, so it must not stay installed once
        // the test is over.
        Tf_Preview::modal_runner = saved_runner;
        scope.reset();
        IniFixture::TearDown();
    }
    // The picture's place on the page in mm.
    static QRect picture_mm(Tf_Preview* f)
    {
        const page_display& pg = f->Pages1->page(0);
        const page_item& it = pg.items.at(0);
        // Millimetres per pixel, taken from the horizontal resolution for both directions. At 96
        // dpi pixel 38 is 10.05 mm and rounds to 10.
        const double k = 25.4 / f->Pages1->PrinterPxPerInch().x();
        // The pixel rectangle includes its last row and column, so 1 is added to get the far edge.
        // The result merely carries two corner points in millimetres: read topLeft and
        // bottomRight, not its width or height.
        return QRect(QPoint(int(std::lround(it.rect.left() * k)), int(std::lround(it.rect.top() * k))),
                     QPoint(int(std::lround((it.rect.right() + 1) * k)), int(std::lround((it.rect.bottom() + 1) * k))));
    }
};

} // namespace

TEST_F(Preview, AnEmptyBitmapIsRefusedAtOnce)
{
    NoPrinterScope none;
    print_image(QImage());
    // An image with a height but no width counts as empty too. Both calls end in a message before
    // a window is run.
    print_image(QImage(0, 30, QImage::Format_RGB32));
    EXPECT_EQ(run_count, 0);
    ASSERT_EQ(ui.count(ScriptedUi::Kind::Message), 2);
    EXPECT_EQ(ui.last().text, QStringLiteral("The image is empty and cannot be printed."));
}

TEST_F(Preview, ThePictureKeepsItsAspectFillingWidthOrHeight)
{
    NoPrinterScope none;
    struct layout_case {
        QSize bitmap;
        bool landscape;
        QRect mm;  // left, top, right + 1, bottom + 1 as points
    };
    const layout_case cases[] = {
        {{400, 100}, false, QRect(QPoint(10, 10), QPoint(200, 58))},  // 190 / 4 = 47.5 -> 48
        {{100, 400}, false, QRect(QPoint(10, 10), QPoint(79, 287))},  // too tall: 277 high, 69 wide
        {{400, 100}, true, QRect(QPoint(10, 10), QPoint(287, 79))},   // landscape: 277 wide
    };
    // Portrait leaves 190 by 277 mm between the borders. The 100 x 400 picture would be 760 mm
    // high at full width, so the height decides: 277 / 4 = 69.25 wide, with its right edge at 79.
    // In landscape the 400 x 100 picture is 277 wide and 69.25 high.
    for (const layout_case& c : cases) {
        run_count = 0;
        QRect got;
        QPoint paper;
        // The first function changes the orientation and thereby ends its run; the second measures
        // the page that was rebuilt.
        runs = {[&](Tf_Preview* f) {
                    f->rg_orie->set_ItemIndex(c.landscape ? 1 : 0);
                    f->rg_orieClick();  // refresh with that orientation
                },
                [&](Tf_Preview* f) {
                    got = picture_mm(f);
                    paper = f->Pages1->PaperSize();
                    f->BtnCloseClick();
                }};
        const QImage img = test_picture(c.bitmap.width(), c.bitmap.height());
        // Returns after the last run, so the values captured by reference are filled in from here
        // on.
        print_bitmap(img);
        EXPECT_EQ(paper, c.landscape ? QPoint(297, 210) : QPoint(210, 297));
        EXPECT_EQ(got.topLeft(), c.mm.topLeft());
        EXPECT_EQ(got.bottomRight(), c.mm.bottomRight()) << c.bitmap.width() << "x" << c.bitmap.height();
    }
}

TEST_F(Preview, BordersBelowThePrintersMarginsAreRaised)
{
    QPoint with_printer, without_printer;
    {
        // This printer has margins of 5 mm. The inner block ends its scope before the same steps
        // are repeated without a printer.
        PdfPrinterScope pdf(print_output_dir() + QStringLiteral("/unused_borders.pdf"), 300, 5);
        runs = {[](Tf_Preview* f) {
                    f->evp_border->set_val1(2);
                    f->evp_border->set_val2(3);
                    f->btnrefreshClick();
                },
                [&](Tf_Preview* f) {
                    // Read in the second run because the correction becomes visible with the
                    // rebuild that the refresh causes.
                    with_printer = QPoint(f->evp_border->rval1(), f->evp_border->rval2());
                    f->BtnCloseClick();
                }};
        print_bitmap(test_picture(200, 100));
    }
    NoPrinterScope none;
    run_count = 0;
    runs = {[](Tf_Preview* f) {
                f->evp_border->set_val1(2);
                f->evp_border->set_val2(3);
                f->btnrefreshClick();
            },
            [&](Tf_Preview* f) {
                without_printer = QPoint(f->evp_border->rval1(), f->evp_border->rval2());
                // With no printer there is no margin to respect, so 2 and 3 mm stay and the
                // picture really starts there.
                EXPECT_EQ(picture_mm(f).topLeft(), QPoint(2, 3));
                f->BtnCloseClick();
            }};
    print_bitmap(test_picture(200, 100));
    EXPECT_EQ(with_printer, QPoint(5, 5));
    EXPECT_EQ(without_printer, QPoint(2, 3));
}

TEST_F(Preview, RefreshAndPrinterSetupRebuildAtTheSamePlace)
{
    NoPrinterScope none;
    const QRect place(40, 50, 700, 500);
    QRect seen;
    QPoint paper_after_setup;
    runs = {[&](Tf_Preview* f) {
                f->setGeometry(place);
                // The prepared answer has to be in place before the click, since the dialog is
                // answered during that call. With false the next run finds portrait paper.
                ui.answer_printer_setup(false);
                f->btnPrintsetupClick();
            },
            [&](Tf_Preview* f) {
                seen = f->geometry();
                paper_after_setup = f->Pages1->PaperSize();
                EXPECT_EQ(f->rg_orie->ItemIndex(), 0);
                // Cancelling still rebuilds the preview, which is why a third function follows and
                // three runs are counted.
                ui.cancel_printer_setup();
                f->btnPrintsetupClick();  // cancelled: the orientation in rg_orie stays
            },
            [&](Tf_Preview* f) {
                EXPECT_EQ(f->Pages1->PaperSize(), QPoint(210, 297));
                f->BtnCloseClick();
            }};
    print_bitmap(test_picture(300, 200));
    EXPECT_EQ(run_count, 3);
    // Just the size of the window is compared, not its position on the screen.
    EXPECT_EQ(seen.size(), place.size());
    EXPECT_EQ(paper_after_setup, QPoint(210, 297));
    EXPECT_EQ(ui.count(ScriptedUi::Kind::PrinterSetup), 2);
}

TEST_F(Preview, ZoomButtonsStepFromTheFitAndStopAtTheEnds)
{
    NoPrinterScope none;
    runs = {[&](Tf_Preview* f) {
        EXPECT_EQ(f->Pages1->ZoomStatus(), zsFit);
        f->grab().save(print_output_dir() + QStringLiteral("/preview_window.png"));
        EXPECT_EQ(f->StatusPanel[1]->text(), QStringLiteral("Fit"));
        const int fit = f->Pages1->Zoom();
        const int* steps = Tf_Preview::zoom_steps;
        int idx = 0;
        // Finds the first step that is not below the fitted zoom, and stops at the last index, 5.
        // A fit of 25 or less gives 0.
        while (idx < 5 && fit > steps[idx])
            ++idx;
        EXPECT_EQ(f->ZoomIndex, idx);
        f->btnZoomInClick();
        // One click moves to the step after that index, not to the nearest one above the fit; at
        // the last step it stays.
        EXPECT_EQ(f->Pages1->Zoom(), steps[std::min(idx + 1, 5)]);
        // Seven clicks are more than there are steps, so the surplus ones must leave the zoom at
        // its end. The same holds for zooming out below.
        for (int i = 0; i < 7; ++i)
            f->btnZoomInClick();
        EXPECT_EQ(f->Pages1->Zoom(), 200);
        EXPECT_EQ(f->StatusPanel[1]->text(), QStringLiteral("200%"));
        for (int i = 0; i < 7; ++i)
            f->btnZoomOutClick();
        EXPECT_EQ(f->Pages1->Zoom(), 25);
        EXPECT_EQ(f->ZoomIndex, 0);
        // One page: the page buttons are all disabled.
        EXPECT_FALSE(f->btnNext->isEnabled());
        EXPECT_FALSE(f->btnPrev->isEnabled());
        f->BtnCloseClick();
    }};
    print_bitmap(test_picture(300, 200));
    EXPECT_EQ(run_count, 1);
}

TEST_F(Preview, SavingChoosesTheFormatByTheExtension)
{
    NoPrinterScope none;
    const QString dir = tmp.path() + QStringLiteral("/pictures");
    struct save_case {
        // Name given in the file dialog. Without an extension the chosen filter decides, 1 for jpg
        // and 2 for bmp; the third case shows that a typed .png wins over filter 1.
        QString answer;
        int filter;
        QString file;
        QByteArray magic;
    };
    const save_case cases[] = {
        {dir + "/shot", 2, dir + "/shot.bmp", "BM"},
        {dir + "/shot", 1, dir + "/shot.jpg", "\xff\xd8"},
        {dir + "/shot.png", 1, dir + "/shot.png", "\x89PNG"},
    };
    ASSERT_TRUE(QDir().mkpath(dir));
    const QImage img = test_picture(120, 80);
    for (const save_case& c : cases) {
        run_count = 0;
        bool closed = false;
        runs = {[&](Tf_Preview* f) {
            ui.answer_save(c.answer, c.filter);
            f->btnsaveClick();
            // Asked inside the run, while the window certainly exists. A successful save has
            // closed it by then.
            closed = !f->isVisible();
        }};
        print_bitmap(img);
        EXPECT_TRUE(closed);
        EXPECT_EQ(ui.last().text, QStringLiteral("Image saved to \r") + c.file);
        // The first bytes prove the format of the contents; the name alone would also be right if
        // a JPEG had been written into a .bmp file.
        EXPECT_EQ(head_of(c.file, int(c.magic.size())), c.magic) << c.file.toStdString();
    }
    // A failed save keeps the preview open.
    run_count = 0;
    // No file can be created under this path, whatever rights the test runs with, because /proc
    // takes none.
    runs = {[&](Tf_Preview* f) {
        ui.answer_save(QStringLiteral("/proc/no/such/shot.bmp"), 1);
        f->btnsaveClick();
        EXPECT_TRUE(f->isVisible());
        EXPECT_TRUE(ui.last().text.startsWith(QStringLiteral("Error saving \r/proc/no/such/shot.bmp\r")));
        f->BtnCloseClick();
    }};
    print_bitmap(img);
    EXPECT_EQ(run_count, 1);
    // Nor does it make folders the user did not choose: a folder that is gone is said.
    run_count = 0;
    // Two folder levels are missing. The check at the end looks for the upper one, so making even
    // a part of the path would be noticed.
    const QString gone = dir + QStringLiteral("/gone/sub/pic.png");
    runs = {[&](Tf_Preview* f) {
        ui.answer_save(gone, 1);
        f->btnsaveClick();
        EXPECT_TRUE(f->isVisible());
        EXPECT_EQ(ui.last().text, QStringLiteral("Error saving \r") + gone + QStringLiteral("\rNo such file or directory"));
        f->BtnCloseClick();
    }};
    print_bitmap(img);
    EXPECT_EQ(run_count, 1);
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/gone")));
}

TEST_F(Preview, PrintingOnAPrinterPrintsPageOneAndCloses)
{
    const QString file = print_output_dir() + QStringLiteral("/preview_printer.pdf");
    QFile::remove(file);
    PdfPrinterScope pdf(file, 300, 5);
    runs = {[&](Tf_Preview* f) {
        // The picture is wider than high, and the preview opens with the paper in landscape
        // without being told to.
        EXPECT_EQ(f->StatusPanel[2]->text(), QStringLiteral("Test PDF printer  -  A4 (297 x 210mm)"));
        f->BtnPrintClick();
    }};
    print_bitmap(test_picture(640, 400));
    EXPECT_EQ(run_count, 1);
    EXPECT_EQ(ui.last().text, QStringLiteral("Image succesfull printed"));
    EXPECT_EQ(pdf_page_count(file), 1);
}

TEST_F(Preview, AFailedPrintIsReportedAndThePreviewClosesAllTheSame)
{
    // The printer's output path cannot be created, so the print job fails at its start.
    PdfPrinterScope pdf(QStringLiteral("/proc/no/such/folder/out.pdf"), 300, 5);
    runs = {[&](Tf_Preview* f) { f->BtnPrintClick(); }};
    print_bitmap(test_picture(640, 400));
    // A single run: the failure does not bring the preview back for another try.
    EXPECT_EQ(run_count, 1);
    // It says why.
    EXPECT_EQ(ui.last().text, QStringLiteral("error\rImage was not printed\rThe printer could not be started."));
}

// Printing into a PDF file that cannot be written (no write access to the folder, a disk that
// takes only the first bytes) says which file and why, and leaves no broken or partial file:
// an older file of that name is kept as it was.
TEST_F(Preview, APdfFileThatCannotBeWrittenIsNamedWithTheReasonAndLeavesNoBrokenFile)
{
    NoPrinterScope none;
    struct Case {
        const char* name;
        bool read_only; // else the disk is full
        bool old_file;
        const char* reason;
    };
    const Case cases[] = {
        {"read_only", true, false, "Permission denied"},
        {"full_disk", false, false, "File too large"},
        {"full_disk_over_old", false, true, "File too large"},
    };
    for (const Case& c : cases) {
        // Adds the case's name to failure messages, which would otherwise look the same for all
        // rows.
        SCOPED_TRACE(c.name);
        const QString dir = print_output_dir() + QStringLiteral("/unwritable_") + QString::fromLatin1(c.name);
        // The folder's contents are compared as a whole further down, so leftovers of an earlier
        // test run have to go.
        QDir(dir).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(dir));
        const QString file = dir + QStringLiteral("/fullpage.pdf");
        const QByteArray old = "an older printout";
        if (c.old_file) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(old);
        }
        // Forgets the messages of the case before, so the last message really belongs to this one.
        ui.clear();
        run_count = 0;
        runs = {[&](Tf_Preview* f) {
            ui.answer_save(dir + QStringLiteral("/fullpage"), 1); // the extension is added
            if (c.read_only) {
                // Denial is simulated by path, since real folder permissions would not stop a
                // process running as root. The slash at the end of the prefix keeps a folder whose
                // name merely begins the same from matching.
                write_denied_hook() = [dir](const QString& p) { return p.startsWith(dir + u'/'); };
                f->BtnPrintClick();
                // The hook is shared by the whole process and must be cleared before other code
                // writes files.
                write_denied_hook() = nullptr;
            } else {
                // The process may write files of 8 KiB at most: as a disk that is full.
                std::signal(SIGXFSZ, SIG_IGN);
                // With the signal ignored, a write past the limit fails with the error "File too
                // large"; by default the signal would end the test program.
                rlimit saved{};
                getrlimit(RLIMIT_FSIZE, &saved);
                rlimit lim = saved;
                // Only the soft limit is lowered. The hard limit stays, so the process may raise
                // the soft one again afterwards without special rights.
                lim.rlim_cur = 8192;
                setrlimit(RLIMIT_FSIZE, &lim);
                f->BtnPrintClick();
                // Restored right after the click, because the limit applies to any file the
                // process writes, including the test's own output.
                setrlimit(RLIMIT_FSIZE, &saved);
            }
        }};
        print_bitmap(test_picture(640, 400));
        EXPECT_EQ(run_count, 1);
        EXPECT_EQ(ui.last().msg_kind, MsgKind::Error);
        EXPECT_EQ(ui.last().text.toStdString(), (QStringLiteral("error\rImage was not printed to \r") + file +
                                                  QStringLiteral("\r") + QString::fromLatin1(c.reason)).toStdString());
        // Hidden files are listed too, so a temporary file whose name starts with a dot would be
        // found as well.
        const QStringList left = QDir(dir).entryList(QDir::Files | QDir::Hidden);
        if (c.old_file) {
            EXPECT_EQ(left, QStringList{QStringLiteral("fullpage.pdf")});
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            // Equal contents show that the older file was neither cut short nor replaced before
            // the new one had failed.
            EXPECT_EQ(f.readAll(), old);
        } else {
            EXPECT_TRUE(left.isEmpty()) << left.join(u' ').toStdString();
        }
    }
}

TEST_F(Preview, WithoutPrinterPrintingWritesAPdfFileThatShowsThePicture)
{
    NoPrinterScope none;
    const QString file = print_output_dir() + QStringLiteral("/preview_no_printer.pdf");
    QFile::remove(file);
    runs = {[&](Tf_Preview* f) {
        EXPECT_EQ(f->StatusPanel[2]->text(), QStringLiteral("no printer found: printing writes a PDF file"));
        ui.answer_save(file, 1);
        f->BtnPrintClick();
    }};
    print_bitmap(test_picture(640, 400));
    // The file dialog takes the place of the missing printer and is shown once.
    EXPECT_EQ(ui.count(ScriptedUi::Kind::SaveFile), 1);
    EXPECT_EQ(ui.asked().front().title, QStringLiteral("No printer found - print to a PDF file"));
    // The message names the file the picture went to.
    EXPECT_EQ(ui.last().text, QStringLiteral("Image succesfull printed to \r") + file);
    ASSERT_EQ(pdf_page_count(file), 1);
    if (!have_pdftoppm())
        GTEST_SKIP() << "pdftoppm is not installed";
    const QString prefix = print_output_dir() + QStringLiteral("/preview_no_printer");
    // Pictures listed by the first run are deleted, so the single page counted below comes from
    // the second one.
    for (const QString& old : rasterise_pdf(file, prefix))
        QFile::remove(old);
    const QStringList pngs = rasterise_pdf(file, prefix);
    ASSERT_EQ(pngs.size(), 1);
    const QImage page(pngs.front());
    ASSERT_FALSE(page.isNull());
    // Landscape A4 at 60 dpi; the picture's blue ellipse lies inside the upper left part.
    EXPECT_GT(page.width(), page.height());
    int blue = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            // Mixed pixels at the edge of the ellipse, the black frame and the white paper all
            // fall outside these bounds.
            if (c.blue() > 200 && c.red() < 80 && c.green() < 80)
                ++blue;
        }
    // The picture is about 277 by 173 mm and the ellipse half of that in both directions, which at
    // 60 dpi is about 327 by 204 pixels or some 52000 blue ones. The bound is far lower, so slight
    // shifts in scaling do not matter.
    EXPECT_GT(blue, 1000);
}

TEST_F(Preview, RepeatedBuildFailuresWriteThePictureAndOfferRetryOrCancel)
{
    NoPrinterScope none;
    // At a height of 277 mm this picture would be 277 / 20000 = 0.014 mm wide, far less than one
    // pixel at 96 dpi.
    const QImage sliver = test_picture(1, 20000);  // too thin to be laid out between the borders
    // Removed first, so that the file found below was written by this failure.
    QFile::remove(last_print_error_file());
    // Both start with the opposite of what is expected, so the checks would also fail if the
    // function did not run.
    bool panel = false, toolbar = true;
    runs = {[&](Tf_Preview* f) {
        panel = f->cp_selection->isVisible();
        toolbar = f->ToolBar1->isVisible();
        // Entry 1 gives up and entry 0 tries again; the choice is read when the window closes.
        f->rg_selection->set_ItemIndex(1);
        f->close();
    }};
    print_bitmap(sliver);
    EXPECT_EQ(run_count, 1);
    EXPECT_TRUE(panel);
    EXPECT_FALSE(toolbar);
    // The picture that could not be laid out is kept as a bitmap file, recognised by its first two
    // bytes.
    EXPECT_EQ(head_of(last_print_error_file(), 2), QByteArray("BM"));
    EXPECT_TRUE(last_print_error_file().startsWith(oreg_tool::default_tmpinipath()));

    // Retry shows the preview once more, then the builds fail again up to the panel.
    run_count = 0;
    runs = {[&](Tf_Preview* f) {
                f->rg_selection->set_ItemIndex(0);
                f->close();
            },
            [&](Tf_Preview* f) {
                // After a retry the window first comes up as a normal preview, without the panel.
                // Closing it does not end the call here, because the build has still failed.
                EXPECT_FALSE(f->cp_selection->isVisible());
                f->close();
            },
            [&](Tf_Preview* f) {
                // Once the builds have failed repeatedly again the panel is back, and this time
                // the choice ends the call.
                EXPECT_TRUE(f->cp_selection->isVisible());
                f->rg_selection->set_ItemIndex(1);
                f->close();
            }};
    print_bitmap(sliver);
    EXPECT_EQ(run_count, 3);
}

TEST_F(Preview, TheModalRunEndsWhenTheWindowClosesWithoutEndingTheProgram)
{
    NoPrinterScope none;
    // With the real runner print_bitmap blocks until the window closes, so the steps have to be
    // queued beforehand.
    Tf_Preview::modal_runner = saved_runner;  // the real event loop
    bool was_modal = false, quits_on_close = true;
    // Waits in the queue until the preview's own event loop picks it up, at which point the window
    // is visible. The captured variables are still alive then, since print_bitmap has not
    // returned.
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<Tf_Preview*>(w); f && f->isVisible()) {
                was_modal = f->isModal();
                // The main window is hidden meanwhile: the preview must not count as the last window.
                quits_on_close = f->testAttribute(Qt::WA_QuitOnClose);
                // Without this click the modal loop would go on and the test would hang.
                f->btnClose->click();
            }
    });
    print_bitmap(test_picture(200, 100));
    EXPECT_TRUE(was_modal);
    EXPECT_FALSE(quits_on_close);
}

// Saving the picture where it cannot go (a full disk, a folder that takes no file, a folder that
// cannot be made) says which file and why, leaves no partial file, keeps an older file of that
// name as it was, and leaves the preview open.
TEST_F(Preview, AFailedSaveNamesTheFileAndTheReasonAndKeepsTheOlderFile)
{
    NoPrinterScope none;
    enum class Fault { full_disk, read_only, no_folder };
    const struct {
        const char* name;
        Fault fault;
        bool old_file;
        const char* why;
    } cases[] = {
        {"full_disk", Fault::full_disk, false, "File too large"},
        {"full_disk_over_old", Fault::full_disk, true, "File too large"},
        {"read_only_over_old", Fault::read_only, true, "Permission denied"},
        {"no_folder", Fault::no_folder, false, "Not a directory"},
    };
    const QImage img = test_picture(640, 400);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString dir = tmp.path() + QStringLiteral("/save_") + QString::fromLatin1(c.name);
        ASSERT_TRUE(QDir().mkpath(dir));
        // A folder under a plain file can never be made.
        const QString folder = c.fault == Fault::no_folder ? dir + QStringLiteral("/plain/sub") : dir;
        // A plain file stands where a folder would have to be, which gives a different error from
        // a folder that is just missing.
        if (c.fault == Fault::no_folder) {
            QFile plain(dir + QStringLiteral("/plain"));
            ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
        }
        const QString file = folder + QStringLiteral("/shot.jpg");
        const QByteArray old = "an older picture";
        if (c.old_file) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(old);
        }
        ui.clear();
        run_count = 0;
        bool open_after = false;
        runs = {[&](Tf_Preview* f) {
            ui.answer_save(folder + QStringLiteral("/shot"), 1);
            // The limit is set for the save alone; 1024 bytes are too few for a JPEG of 640 x 400
            // pixels.
            sonavix_test::FileSizeLimit limit;
            if (c.fault == Fault::full_disk)
                limit.set(1024);
            if (c.fault == Fault::read_only)
                write_denied_hook() = [dir](const QString& p) { return p.startsWith(dir + u'/'); };
            f->btnsaveClick();
            // Hook and limit are both undone before anything else happens, in the cases too where
            // they were not set.
            write_denied_hook() = nullptr;
            limit.lift();
            open_after = f->isVisible();
            f->BtnCloseClick();
        }};
        print_bitmap(img);
        EXPECT_TRUE(open_after);
        // Exactly one message: the error is not followed by a report of success or by a second
        // error.
        EXPECT_EQ(ui.count(ScriptedUi::Kind::Message), 1);
        EXPECT_EQ(ui.last().msg_kind, MsgKind::Error);
        EXPECT_EQ(ui.last().text.toStdString(),
                  (QStringLiteral("Error saving \r") + file + QStringLiteral("\r") + QString::fromLatin1(c.why)).toStdString());
        const QStringList left = QDir(dir).entryList(QDir::Files | QDir::Hidden);
        if (c.old_file) {
            EXPECT_EQ(left, QStringList{QStringLiteral("shot.jpg")});
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), old);
        } else {
            // In the case without a folder the plain file made above is expected to remain, and
            // nothing besides it.
            EXPECT_EQ(left, c.fault == Fault::no_folder ? QStringList{QStringLiteral("plain")} : QStringList{})
                << left.join(u' ').toStdString();
        }
    }
}

namespace {

// Message boxes as the program shows them: real windows, here closed as soon as they are up.
// A box with no window to stay above is a window of its own, as when the file dialog has
// just closed.
class BoxesUi final : public UiServices {
public:
    // Holds the answers and the record of what was asked; apart from showing real message boxes,
    // this class passes its calls on to it.
    ScriptedUi script;
    void message(const QString& title, const QString& text, MsgKind kind) override
    {
        // Recorded before the box opens, so the test can still examine the text after the box has
        // closed.
        script.message(title, text, kind);
        QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, nullptr);
        // Queued before exec, which blocks, and carried out by the loop that exec starts. Naming
        // the box as context drops the call if the box is gone by then.
        QTimer::singleShot(0, &box, [&box] { box.accept(); });
        box.exec();
    }
    MsgButton question(const QString& title, const QString& text, MsgButtons buttons, MsgKind kind,
                       MsgButton default_button) override
    {
        return script.question(title, text, buttons, kind, default_button);
    }
    FileDialogAnswer open_file(const FileDialogRequest& r) override { return script.open_file(r); }
    FileDialogAnswer save_file(const FileDialogRequest& r) override { return script.save_file(r); }
    QString select_folder(const QString& t, const QString& s, bool c) override { return script.select_folder(t, s, c); }
    bool choose_colour(int& colour) override { return script.choose_colour(colour); }
    bool printer_setup(QPrinter& printer) override { return script.printer_setup(printer); }
};

// Counts requests to end the program's event loop (and keeps them from ending it).
class QuitWatch : public QObject {
public:
    int asked = 0;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        // Qt asks the application object to quit when it takes a closed window for the last one.
        // Returning true stops the event here, so the loop goes on and the test can count the
        // requests.
        if (o == qApp && e->type() == QEvent::Quit) {
            ++asked;
            return true;
        }
        return false;
    }
};

} // namespace

// The callers hide the main window while the preview is up. A failed save's message box
// closing over the preview must not end the program as if it had been the last window.
TEST_F(Preview, AMessageBoxClosingOverThePreviewDoesNotEndTheProgram)
{
    NoPrinterScope none;
    BoxesUi boxes;
    // Replaces the fixture's scripted interface until the test ends, so messages and answers are
    // found in boxes.script and not in ui.
    ScopedUi use(boxes);
    Tf_Preview::modal_runner = saved_runner; // the real event loop
    QWidget main_window;
    main_window.show();
    main_window.hide(); // as the callers do
    QuitWatch watch;
    // Installed after the main window was hidden, so the count covers what happens while the
    // preview is up.
    qApp->installEventFilter(&watch);
    const QImage img = test_picture(200, 100);
    bool still_open = false;
    // Two levels are needed: the outer call runs in the program's loop and blocks in print_bitmap,
    // and the inner one then runs in the preview's loop, with the window visible.
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* f = qobject_cast<Tf_Preview*>(w); f && f->isVisible()) {
                    boxes.script.answer_save(QStringLiteral("/proc/no/such/shot.jpg"), 1);
                    f->btnsaveClick();
                    // A request to quit would be posted and not carried out at once, so pending
                    // events are delivered while the preview is still open.
                    QCoreApplication::processEvents();
                    still_open = f->isVisible();
                    f->btnClose->click();
                }
        });
        print_bitmap(img);
        // Ends the outer loop directly. This does not send the event that the watch counts, so the
        // test's own ending is not mistaken for a request.
        QCoreApplication::exit(0);
    });
    QApplication::exec();
    // Taken off before the later checks, after the loop has ended and no more requests are of
    // interest.
    qApp->removeEventFilter(&watch);
    EXPECT_TRUE(still_open);
    ASSERT_EQ(boxes.script.count(ScriptedUi::Kind::Message), 1);
    EXPECT_TRUE(boxes.script.last().text.startsWith(QStringLiteral("Error saving \r/proc/no/such/shot.jpg\r")));
    // Neither the closing message box nor the closing preview may have asked the program to end.
    EXPECT_EQ(watch.asked, 0);
    EXPECT_TRUE(QGuiApplication::quitOnLastWindowClosed()); // given back afterwards
}

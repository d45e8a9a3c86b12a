// The waterfall frame: row <-> sample mapping, cursor read-outs at and beyond the image
// edges, level colours, cursor events and the text export.
#include "app/diagrams/ufr_2dia.h"
#include "foundation/print/print_env.h"

#include "app/def/uf_def.h"
#include "app/diagrams/ufr_dia.h"
#include "dia_test_util.h"
#include "foundation/controls/k_valuewins_sv.h"
#include "foundation/controls/k_valuewins_toggles.h"
#include "foundation/tools/bk_fileseam.h"
#include "foundation/ui/scripted_ui.h"
#include "platform/flatpanel/flatpanel.h"
#include "platform/plot/waterfall.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QToolBar>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace sonavix;

namespace {

// Rows count down from the last sample: the row is rounded, half to even, and the sample is danz -
// 1 - row. With danz 5, y 1 gives sample 3, and 3.5 rounds to row 4 and gives sample 0. Anything
// that rounds outside 0 to danz - 1, and NaN, gives -1, so a caller must check before indexing.
TEST(WaterfallRows, RowToSampleAndBack)
{
    const int danz = 5; // ascan_x has 6 elements, a line 5 values
    struct Case {
        double y;
        int sample;
    } cases[] = {
        {0, 4},   {4, 0},    {1, 3},    {4.4, 0},  {-0.4, 4}, {2.5, 2}, // 2.5 rounds to the even row 2
        {3.5, 0}, {4.6, -1}, {-0.6, -1}, {5, -1},  {1e300, -1},
        {std::numeric_limits<double>::quiet_NaN(), -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(waterfall_row_to_sample(c.y, danz), c.sample) << c.y;
    // Both directions must stay exact inverses for whole samples; a change to one of them alone
    // fails here.
    for (int i = 0; i < danz; ++i)
        EXPECT_EQ(waterfall_row_to_sample(waterfall_sample_to_row(i, danz), danz), i);
    // With no values in a line there is no valid row, so even row 0 gives -1.
    EXPECT_EQ(waterfall_row_to_sample(0, 0), -1);
    EXPECT_EQ(waterfall_row_to_sample(0, -1), -1);
}

struct WaterfallFixture : ::testing::Test {
    WaterfallFixture()
    {
        // The version has to be set before Init, which builds the zoom tools according to it.
        frame.set_oldversion(true);
        frame.Init();
    }
    // The depth table and the write hook are globals that outlive the fixture, so they are emptied
    // here to keep one test's data and faults out of the next.
    ~WaterfallFixture() override
    {
        ascan_x.clear();
        write_denied_hook() = {};
    }
    PlotCursor* cur(int i) { return frame.wscope->Cursors()->Items(i); }
    Tfr_2dia frame{nullptr, QStringLiteral("fr_2dia")};
};

// The y read-out is a depth looked up in ascan_x through the row mapping, not the cursor's own y.
// Row 0 is sample 4 and shows 40, row 4 is sample 0 and shows 0. The sixth element, 50, belongs to
// no row.
TEST_F(WaterfallFixture, ReadoutShowsTheDepthOfTheRowAndNeverReadsOutside)
{
    ascan_x = {0, 10, 20, 30, 40, 50}; // danz 5
    cur(0)->setPosition(2, 0);
    cur(1)->setPosition(5, 4);
    frame.show_cursor();
    EXPECT_EQ(frame.fsv_cur1->l1_text(), "(2.00 : 40.00)");
    EXPECT_EQ(frame.fsv_cur2->l1_text(), "(5.00 : 0.00)");
    // The difference is cursor 2 minus cursor 1, taken from the depths and not the rows: 5 - 2 = 3
    // and 0 - 40 = -40.
    EXPECT_EQ(frame.fsv_curd->l1_text(), "(3.00 : -40.00)");
    EXPECT_EQ(frame.fsv_cur1->farbpanel_color(), 2995300);
    EXPECT_EQ(frame.fsv_cur2->farbpanel_color(), 47257);

    // Rows beyond the image keep the previous texts.
    for (double y : {-1.0, 5.0, 1e9}) {
        cur(1)->setY(y);
        frame.show_cursor();
        EXPECT_EQ(frame.fsv_cur2->l1_text(), "(5.00 : 0.00)") << y;
    }
    // One element means danz 0, so row 0 has no sample either and the text stays as it was.
    ascan_x = {7};
    cur(1)->setY(0);
    frame.show_cursor();
    EXPECT_EQ(frame.fsv_cur2->l1_text(), "(5.00 : 0.00)");

    LocaleScope de(QLocale(QLocale::German, QLocale::Germany));
    // Now danz is 2, so row 0 is sample 1 with depth 0.5. The text changes again, which shows that
    // the earlier refusals did not block later updates. X is still 5 from the start of the test.
    ascan_x = {0, 0.5, 1};
    cur(1)->setY(0);
    frame.show_cursor();
    EXPECT_EQ(frame.fsv_cur2->l1_text(), "(5,00 : 0,50)");
}

TEST_F(WaterfallFixture, LevelColourTable)
{
    struct Case {
        bool gray, inverted;
        QList<int> colours;
    } cases[] = {
        {false, false, {clBlue, clLime, clYellow, clRed}},
        {false, true, {clRed, clYellow, clLime, clBlue}},
        {true, false, {clBlack, clWhite}},
        {true, true, {clWhite, clBlack}},
    };
    for (const Case& c : cases) {
        // Gray scale is switched on first so that the check below proves scopecolor turns it off.
        // Gray images also get their colours from the explicit list, here two entries instead of
        // four.
        frame.wscope->Levels()->setGrayScale(true);
        frame.scopecolor(c.gray, c.inverted);
        EXPECT_EQ(frame.wscope->Levels()->Colors(), c.colours) << c.gray << c.inverted;
        EXPECT_FALSE(frame.wscope->Levels()->GrayScale());
        EXPECT_EQ(frame.wscope->Trails()->Color(), mark_color);
    }
}

TEST_F(WaterfallFixture, CursorsAndTheirEvents)
{
    frame.show();
    frame.cb_cursor->setChecked(true);
    int changes = 0;
    QObject* sender = nullptr;
    // Connected after the cursors are switched on, so the count starts with the mouse click. The
    // sender passed on is the scope, whereas Tfr_dia passes the frame itself.
    QObject::connect(&frame, &Tfr_2dia::Oncursorchange, [&](QObject* s) {
        sender = s;
        ++changes;
    });
    const QPoint px = frame.wscope->PlotRect().center();
    const QPointF v = frame.wscope->PixelToValue(px.x(), px.y());
    frame.ScopeMouseDown(frame.wscope, Qt::RightButton, ShiftState(ssRight | ssDouble), px.x(), px.y());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(sender, frame.wscope);
    // This frame stores the clicked position in single precision, so the expected value is
    // narrowed in the same way; comparing with the plain double could fail in the last digits.
    EXPECT_DOUBLE_EQ(cur(1)->X(), double(float(v.x())));
    EXPECT_DOUBLE_EQ(cur(1)->Y(), double(float(v.y())));
    emit frame.wscope->Cursors()->PositionChange(1);
    EXPECT_EQ(changes, 2);

    // A click on the read-outs hides them and keeps the cursors; "cursor" shows them again.
    frame.fp_cursorsClick(frame.fsv_cur1);
    EXPECT_FALSE(vcl::visible(frame.fp_cursors));
    EXPECT_TRUE(cur(0)->Visible());
    frame.cb_cursor->setChecked(false);
    EXPECT_FALSE(cur(0)->Visible());
    frame.cb_cursor->setChecked(true);
    EXPECT_TRUE(vcl::visible(frame.fp_cursors));
    EXPECT_TRUE(cur(1)->Visible());

    // Left and right held together toggle the cursors, which are on at this point, so they go off.
    frame.ScopeMouseDown(frame.wscope, Qt::LeftButton, ShiftState(ssLeft | ssRight), 0, 0);
    EXPECT_FALSE(frame.cb_cursor->isChecked());
}

TEST_F(WaterfallFixture, ZoomAndPrint)
{
    frame.show();
    int zooms = 0;
    QObject::connect(&frame, &Tfr_2dia::Onzoom, [&](QObject* s) {
        EXPECT_EQ(s, &frame);
        ++zooms;
    });
    frame.wscope->ZoomTo(0, 10, 0, 10);
    EXPECT_EQ(zooms, 1);

    QImage printed;
    // The hook takes the image in place of a printer. It holds a reference to the local image, so
    // it must be emptied before the test ends.
    dia_print_image = [&](const QImage& img) { printed = img; };
    frame.wscope->ToolBar()->Buttons()->Print()->click();
    // An image frame is drawn with the finer pixels of the printed page.
    const double scale = sonavix::print_picture_scale(frame.size());
    EXPECT_GT(scale, 1.0);
    EXPECT_EQ(printed.width(), int(std::lround(frame.width() * scale)));
    EXPECT_EQ(printed.height(), int(std::lround(frame.height() * scale)));
    EXPECT_FALSE(frame.tb1->isVisible());
    dia_print_image = {};
}

// 3 image columns of 4 values: each text line holds a column in sample order.
struct ExportFixture2 : WaterfallFixture {
    ExportFixture2()
    {
        for (int c = 0; c < 3; ++c) {
            // Column c holds c * 10 + n + 0.25. A quarter is exact in a float, so the three
            // decimals in the expected text do not depend on rounding.
            std::vector<float> line;
            for (int n = 0; n < 4; ++n)
                line.push_back(float(c * 10 + n) + 0.25f);
            frame.wscope->AddLine(line);
        }
    }
    QTemporaryDir dir;
    ScriptedUi ui;
    ScopedUi scoped{ui};
};

TEST_F(ExportFixture2, GoldenBytesInBothDecimalConventions)
{
    // A line added to the waterfall starts with the last sample, so the export writes it
    // backwards: the first column 0.25 to 3.25 begins with 3.250. Each value is followed by a tab,
    // also the last one, and lines end with CR LF.
    const QByteArray dot = "3.250\t2.250\t1.250\t0.250\t\r\n"
                           "13.250\t12.250\t11.250\t10.250\t\r\n"
                           "23.250\t22.250\t21.250\t20.250\t\r\n";
    QByteArray comma = dot;
    comma.replace('.', ',');
    struct Case {
        QLocale locale;
        QByteArray bytes;
    } cases[] = {{QLocale::c(), dot}, {QLocale(QLocale::German, QLocale::Germany), comma}};
    for (const Case& c : cases) {
        LocaleScope l(c.locale);
        // The name has no extension, so .dat is added. The second locale writes over the first
        // file, which also covers replacing an existing file; the folder check shows that no
        // temporary file remains.
        const QString name = dir.filePath(QStringLiteral("img"));
        EXPECT_TRUE(frame.save_diadata(name));
        EXPECT_EQ(read_bytes(name + ".dat"), c.bytes);
        EXPECT_EQ(ui.last().text, "OK, data saved to: " + name + ".dat");
        EXPECT_EQ(folder_files(dir.path()), QStringList{"img.dat"});
    }
}

TEST_F(ExportFixture2, EmptyLinesWriteNothingAndFailuresKeepTheOldFile)
{
    frame.wscope->Clear();
    // Empty lines around the data must not leave blank rows in the text. The values 1, 2 come out
    // as 2, 1 because of the reversed order.
    frame.wscope->AddEmptyLine();
    frame.wscope->AddLine(std::vector<float>{1, 2});
    frame.wscope->AddEmptyLine();
    const QString name = dir.filePath(QStringLiteral("img.txt"));
    ASSERT_TRUE(frame.save_diadata(name));
    EXPECT_EQ(read_bytes(name), "2.000\t1.000\t\r\n");

    // Only this one path is refused. The image has gained a line by now, so unchanged bytes prove
    // that the old file was kept and not rewritten.
    write_denied_hook() = [name](const QString& p) { return p == name; };
    frame.wscope->AddLine(std::vector<float>{3, 4});
    EXPECT_FALSE(frame.save_diadata(name));
    write_denied_hook() = {};
    EXPECT_EQ(ui.last().text, "Error saving datat to: " + name + ": Permission denied");
    EXPECT_EQ(read_bytes(name), "2.000\t1.000\t\r\n");
    EXPECT_EQ(folder_files(dir.path()), QStringList{"img.txt"});
}

TEST_F(ExportFixture2, DataToAsciiAsksForTheName)
{
    ui.answer_save(dir.filePath(QStringLiteral("menu")));
    frame.m_save2asciiClick();
    // The dialog is the first request; a later one is the message about the saved file, so last()
    // would not be the dialog.
    EXPECT_EQ(ui.asked()[0].file.filter_index, 1);
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("menu.dat"))));
}

} // namespace

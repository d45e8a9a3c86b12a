// The navigable diagram: bars, navigation, autoscale, export of the data and the definitions
// dialog.
#include "lib_settings_fixture.h"

#include "foundation/controls/k_valuewins_toggles.h"
#include "foundation/tools/bk_fileseam.h"
#include "foundation/types/bkvar.h"
#include "stagelib/diagram/k_diaxn.h"
#include "stagelib/diagram/uf_diadef.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMainWindow>

#include <gtest/gtest.h>

namespace vcl = sonavix::vcl;

namespace {

// Drives the navigation bar alone first, then a whole diagram in a form. A bar click passes the
// before-event, changes the axis and ends in the after-event; the tests hook these events and read
// the axis back. Ctrl with the left mouse button exports the visible series, Ctrl with the right
// one opens the definitions dialog. The Diaxn fixture builds a fresh diagram on temporary settings
// and resets the global hooks afterwards, because they outlive a single test.
TEST(NaviBar, StartsHorizontalAtTheBottomWithAllTenButtons)
{
    TNavi_n0 bar;
    EXPECT_TRUE(bar.waagerecht());
    EXPECT_EQ(bar.vcl_Align(), vcl::alBottom);
    EXPECT_EQ(bar.size(), QSize(250, 18));
    // One bit per button: 1023 is ten set bits, for buttons 0 to 9.
    EXPECT_EQ(bar.VisibleButtons(), 1023);
    EXPECT_TRUE(bar.Flat());
    EXPECT_EQ(bar.button(0)->vcl_Hint(), QStringLiteral("screen left"));
    // Turning the bar also moves it to the right edge and changes the hints of the same buttons.
    bar.set_waagerecht(false);
    EXPECT_EQ(bar.vcl_Align(), vcl::alRight);
    EXPECT_EQ(bar.button(0)->vcl_Hint(), QStringLiteral("screen up"));
    EXPECT_EQ(bar.button(4)->vcl_Hint(), QStringLiteral("zoom div in"));
    EXPECT_TRUE(bar.button(5)->autoRepeat());
    EXPECT_FALSE(bar.button(6)->autoRepeat());
}

TEST(NaviBar, SpreadsTheRemainderOverTheButtons)
{
    QWidget parent;
    // The parent widget owns the bar and deletes it.
    auto* bar = new TNavi_n0(&parent);
    parent.show();
    bar->set_VisibleButtons(0b1111);
    // Without an alignment the bar keeps the size given by resize: 100 pixels over four buttons is
    // 25 each.
    bar->set_Align(vcl::alNone);
    bar->resize(100, 18);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(bar->button(i)->width(), 25) << i;
    bar->set_Align(vcl::alBottom);
    parent.resize(103, 40);
    // Applies the bottom alignment to the new parent size before the widths are read.
    vcl::realign(&parent);
    ASSERT_EQ(bar->width(), 103);
    int wide = 0, sum = 0;
    for (int i = 0; i < 4; ++i) {
        wide += bar->button(i)->width() == 26;
        sum += bar->button(i)->width();
    }
    // 103 is 4 * 25 with 3 left over, so three buttons get 26 pixels and one keeps 25.
    EXPECT_EQ(wide, 3);
    EXPECT_EQ(sum, 103);
    EXPECT_GT(bar->button(7)->x(), bar->width()); // hidden buttons lie out of sight
}

TEST(NaviBar, ArrowKeysMoveTheFocusAndSpaceClicks)
{
    TNavi_n0 bar;
    bar.set_VisibleButtons(int(TNavi_n0::default_buttons)); // 1, 2, 4, 5, 6
    int clicked = -1;
    bar.OnClick = [&](QObject*, int b) { clicked = b; };
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QApplication::sendEvent(&bar, &right);
    EXPECT_EQ(bar.focused_button(), 1);
    QApplication::sendEvent(&bar, &right);
    QApplication::sendEvent(&bar, &right);
    // The third key press goes from 2 to 4, because button 3 is hidden and is skipped.
    EXPECT_EQ(bar.focused_button(), 4);
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    QApplication::sendEvent(&bar, &space);
    EXPECT_EQ(clicked, 4);
    bar.designing = true;
    // Still 4 from the space key; it is reset so that a click let through in design mode would
    // show.
    clicked = -1;
    bar.click(2);
    EXPECT_EQ(clicked, -1);
}

class Diaxn : public LibSettingsFixture {
protected:
    // The base class comes first, so the settings already point into the temporary folder when the
    // diagram is made. The object names matter: regwrite builds its keys from "dia", and the
    // dialog test finds its values under "f_scan".
    void SetUp() override
    {
        LibSettingsFixture::SetUp();
        form = std::make_unique<QMainWindow>();
        form->setObjectName(QStringLiteral("f_scan"));
        d = new TNiax(form.get());
        d->setObjectName(QStringLiteral("dia"));
        form->setCentralWidget(d);
        form->resize(400, 300);
        d->resize(400, 300);
        // The division is the range over the tick count plus one: 10 / (4 + 1) = 2. The navigation
        // table relies on this start.
        d->x_Achse().set_Maximum(10); // x 0..10, 4 ticks: division 2
        d->y_Achse().set_Maximum(10);
        d->redraw();
    }
    void TearDown() override
    {
        // The form owns the diagram, so d dangles from here on.
        form.reset();
        koenner = false;
        write_denied_hook() = nullptr;
        // The tests install lambdas that capture their locals by reference; leaving one in place
        // would let a later dialog call into a finished test.
        Tdiaxn_n0::modal_runner = [](QDialog* dlg) { return dlg->exec(); };
        LibSettingsFixture::TearDown();
    }
    // Fills a series with n points at (x0 + i * dx, y0 + i) and makes it visible, since autoscale
    // and export pass over hidden series.
    void fill(int series, int n, double x0, double dx, double y0)
    {
        TDaten& s = d->Daten(series);
        s.set_Punktanzahl(n);
        for (int i = 0; i < n; ++i) {
            s.x[std::size_t(i)] = x0 + i * dx;
            s.y[std::size_t(i)] = y0 + i;
        }
        s.set_visible(true);
    }
    std::unique_ptr<QMainWindow> form;
    TNiax* d = nullptr;
};

TEST_F(Diaxn, BarsShowTheFiveNavigationButtons)
{
    // 118 is 2 + 4 + 16 + 32 + 64, so buttons 1, 2, 4, 5 and 6 are shown.
    EXPECT_EQ(d->navx_visibleButtons(), 118);
    EXPECT_EQ(d->navy_visibleButtons(), 118);
    EXPECT_EQ(d->navx_align(), vcl::alBottom);
    EXPECT_EQ(d->navy_align(), vcl::alRight);
    EXPECT_EQ(d->navx()->height(), 18);
    EXPECT_EQ(d->navy()->width(), 18);
    // The plot area leaves room for both bars.
    EXPECT_LE(d->area()->geometry().bottom(), d->navx()->geometry().top());
    EXPECT_LE(d->area()->geometry().right(), d->navy()->geometry().left());
}

struct NavCase {
    bool x_bar;
    int button;
    double lo, hi;
    int ticks;
};

// Shown in the test's listing in place of the struct's raw bytes, padding included.
void PrintTo(const NavCase& c, std::ostream* os) { *os << (c.x_bar ? "x" : "y") << " button " << c.button; }

class Navigation : public Diaxn, public ::testing::WithParamInterface<NavCase> {};

TEST_P(Navigation, MovesAndZoomsTheAxis)
{
    const NavCase c = GetParam();
    TAchse& a = c.x_bar ? static_cast<TAchse&>(d->x_Achse()) : static_cast<TAchse&>(d->y_Achse());
    // Switched on first so that the last check proves that navigating switches it off.
    a.set_autoscale(true);
    bool after = false, changed = false;
    (c.x_bar ? d->OnNavXClick : d->OnNavYClick) = [&](QObject*, int, bool& ch) {
        after = true;
        changed = ch;
    };
    (c.x_bar ? d->navx() : d->navy())->click(c.button);
    EXPECT_TRUE(after);
    EXPECT_TRUE(changed);
    EXPECT_NEAR(a.Minimum(), c.lo, 1e-9);
    EXPECT_NEAR(a.Maximum(), c.hi, 1e-9);
    EXPECT_EQ(a.Tickanzahl(), c.ticks);
    EXPECT_FALSE(a.autoscale());
}

// A div step moves by 2, a screen step by the whole range of 10. The y bar runs the other way
// round: button 0 lowers x but raises y. Zooming in to 0..8 with 4 ticks would give divisions of
// 1.6, so the count becomes 7 and the division 1; 0..12 with 5 ticks keeps divisions of 2.
INSTANTIATE_TEST_SUITE_P(Table, Navigation,
                         ::testing::Values(NavCase{true, 2, 2, 12, 4},    // div right
                                           NavCase{true, 1, -2, 8, 4},    // div left
                                           NavCase{true, 0, -10, 0, 4},   // screen left
                                           NavCase{true, 3, 10, 20, 4},   // screen right
                                           NavCase{true, 4, 0, 8, 7},     // zoom div in: ticks re-snapped
                                           NavCase{true, 5, 0, 12, 5},    // zoom div out
                                           NavCase{false, 0, 10, 20, 4},  // screen up raises y
                                           NavCase{false, 1, 2, 12, 4},   // div up
                                           NavCase{false, 3, -10, 0, 4})); // screen down

TEST_F(Diaxn, LogarithmicAxisIgnoresNavigation)
{
    d->y_Achse().set_Art(logarithmisch);
    // Starts as true, so the false below must come from the event, which is still raised for an
    // ignored click.
    bool changed = true;
    d->OnNavYClick = [&](QObject*, int, bool& ch) { changed = ch; };
    d->navy()->click(0);
    EXPECT_FALSE(changed);
    EXPECT_EQ(d->y_Achse().Minimum(), 1);
    EXPECT_EQ(d->y_Achse().Maximum(), 10);
}

TEST_F(Diaxn, BeforeEventCanSuppressTheNavigation)
{
    bool after = false;
    // Clearing the flag stops both the axis change and the after-event; otherwise button 2 would
    // give 2..12.
    d->onNavXClickbefore = [](QObject*, int, bool& ch) { ch = false; };
    d->OnNavXClick = [&](QObject*, int, bool&) { after = true; };
    d->navx()->click(2);
    EXPECT_FALSE(after);
    EXPECT_EQ(d->x_Achse().Minimum(), 0);
}

TEST_F(Diaxn, AutoscaleButtonNeedsVisibleData)
{
    // With no visible series the click changes neither the range nor the autoscale flag.
    d->navx()->click(6);
    EXPECT_EQ(d->x_Achse().Maximum(), 10);
    EXPECT_FALSE(d->x_Achse().autoscale());
    fill(1, 4, 0.013, 0.01, 0); // x 0.013 .. 0.043
    // Here the range is replaced and rounded: 0..10 shrinks to 0.01..0.05 around the data.
    d->navx()->click(6);
    EXPECT_NEAR(d->x_Achse().Minimum(), 0.01, 1e-12);
    EXPECT_NEAR(d->x_Achse().Maximum(), 0.05, 1e-12);
    EXPECT_EQ(d->x_Achse().Dezimalstellen(), 2);
    EXPECT_TRUE(d->x_Achse().autoscale());
}

TEST_F(Diaxn, AxisAutoscaleOnlyGrowsTheRange)
{
    fill(1, 3, -1.5, 1, 4); // x -1.5 .. 0.5, y 4 .. 6
    // Unlike the button, this call joins the data to the present range without rounding: -1.5
    // widens the minimum, while 0.5 lies inside and leaves the maximum at 10. The y data 4..6 lies
    // wholly inside, so y stays as it is.
    d->xautoscale();
    EXPECT_EQ(d->x_Achse().Minimum(), -1.5);
    EXPECT_EQ(d->x_Achse().Maximum(), 10);
    d->yautoscale();
    EXPECT_EQ(d->y_Achse().Minimum(), 0);
    EXPECT_EQ(d->y_Achse().Maximum(), 10);
}

TEST_F(Diaxn, AutoscaleYinXScalesToTheVisibleXRangeAndClampsTheIndex)
{
    fill(1, 100, 0, 0.5, 0); // x 0..49.5, y = index
    std::vector<double> xs(100);
    for (int i = 0; i < 100; ++i)
        xs[std::size_t(i)] = i * 0.5;
    d->y_Achse().set_autoscale(true);
    // x = 10 is index 10 / 0.5 = 20, and y equals the index, so the y axis becomes 0..20 rather
    // than 0..99.
    d->autoscale_yinx(99, xs); // x 0..10: indexes 0..20
    EXPECT_EQ(d->y_Achse().Minimum(), 0);
    EXPECT_EQ(d->y_Achse().Maximum(), 20);
    EXPECT_FALSE(d->y_Achse().autoscale());
    // Indexes beyond either array, or negative, read nothing outside them.
    d->autoscale_yinx(1 << 30, xs);
    EXPECT_EQ(d->y_Achse().Maximum(), 20);
    // A negative index and an empty x list must both leave the y range as it was.
    d->autoscale_yinx(-4, xs);
    d->autoscale_yinx(5, {});
    EXPECT_EQ(d->y_Achse().Maximum(), 20);
}

TEST_F(Diaxn, ExportWritesTheVisibleSeriesWithTheLongestXColumn)
{
    fill(1, 100, 0, 1, 0);
    // The longest visible series, so its x values fill the first column, starting at 0.5.
    fill(3, 120, 0.5, 1, 1000);
    d->Daten(2).set_Punktanzahl(50); // hidden: not exported
    const QString file = tmp.path() + QStringLiteral("/out.dat");
    // The answer must be queued before the click, because the save dialog asks for it during the
    // call.
    ui.answer_save(file);
    d->datenbox_mouse_down(Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier, {5, 5});
    ASSERT_EQ(ui.count(sonavix::ScriptedUi::Kind::SaveFile), 1);
    EXPECT_EQ(ui.asked()[0].file.filter, QStringLiteral("*.dat|*.dat|*.*|*.*"));
    EXPECT_EQ(ui.last().text, QStringLiteral("Ok, data saved to \r") + file);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    // Splitting at LF leaves the CR on each line and an empty last element, hence 122 parts.
    ASSERT_EQ(lines.size(), 1 + 120 + 1); // header, data lines, nothing after the last CR LF
    EXPECT_EQ(lines[0], QByteArray("nr\tY1\tY3\t\t(X-values from longest column!!!\r"));
    EXPECT_EQ(lines[1], QByteArray("5.000E-01\t0.000E+00\t1.000E+03\t\r"));
    EXPECT_EQ(lines[120], QByteArray("1.195E+02\t0.000E+00\t1.119E+03\t\r")); // series 1 ended: zeros
}

TEST_F(Diaxn, ExportReportsEveryOutcome)
{
    // Each failing outcome has its own code and message: 1 without visible data, 2 after a
    // cancelled dialog, 3 when the file cannot be created.
    EXPECT_EQ(d->export_data(), 1);
    EXPECT_EQ(ui.last().text, QStringLiteral("no data to save"));
    fill(1, 3, 0, 1, 0);
    ui.cancel_save();
    EXPECT_EQ(d->export_data(), 2);
    EXPECT_EQ(ui.last().text, QStringLiteral("no file selected"));
    const QString file = tmp.path() + QStringLiteral("/locked/out.dat");
    // Refuses writing to paths that contain "/locked/"; TearDown removes the hook.
    write_denied_hook() = [](const QString& p) { return p.contains(QStringLiteral("/locked/")); };
    ui.answer_save(file);
    EXPECT_EQ(d->export_data(), 3);
    EXPECT_EQ(ui.last().text, QStringLiteral("error creating file:\r") + file);
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(Diaxn, StoresTheBarAlignmentsUnderItsName)
{
    d->set_navx_align(vcl::alTop);
    // True stores and false loads. Both alignments are written, also that of the y bar, which was
    // not changed.
    d->regwrite(true, QStringLiteral("f_scan"));
    EXPECT_EQ(key(QStringLiteral("f_scan"), QStringLiteral("dia_navx-align")), QStringLiteral("alTop"));
    EXPECT_EQ(key(QStringLiteral("f_scan"), QStringLiteral("dia_navy-align")), QStringLiteral("alRight"));
    // Upper case on purpose: the stored name is read without regard to case.
    put(QStringLiteral("f_scan"), QStringLiteral("dia_navy-align"), QStringLiteral("ALLEFT"));
    d->regwrite(false, QStringLiteral("f_scan"));
    EXPECT_EQ(d->navy_align(), vcl::alLeft);
    EXPECT_EQ(diax_regwrite_component(d, true, QStringLiteral("x")), true);
    QObject other;
    // The return value tells whether the object is a diagram; a plain QObject is left to the
    // caller.
    EXPECT_FALSE(diax_regwrite_component(&other, true, QStringLiteral("x")));
}

TEST_F(Diaxn, DefinitionsDialogMovesTheBarsAndStartsFromItsOwnSettingsEachTime)
{
    int runs = 0;
    // Stands in for the modal loop, so the lambda plays the user while the dialog is open. The
    // cast below is unchecked and relies on the dialog being a Tf_diadef.
    Tdiaxn_n0::modal_runner = [&](QDialog* dlg) {
        auto* f = static_cast<Tf_diadef*>(dlg);
        dlg->show();
        ++runs;
        // Every run starts from the sample's own stored alignments: bottom and right.
        EXPECT_EQ(f->rg_navxalign->ItemIndex(), 0);
        EXPECT_EQ(f->rg_navyalign->ItemIndex(), 1);
        EXPECT_FALSE(f->rg_linestyle->isVisibleTo(f)); // expert mode off
        EXPECT_EQ(f->windowTitle(), QStringLiteral("diagram definitions"));
        // In the x group 0 is bottom and 1 is top; in the y group 0 is left and 1 is right.
        f->rg_navxalign->set_ItemIndex(1);
        f->rg_navyalign->set_ItemIndex(0);
        f->set_values();
        f->b_closeClick();
        return 0;
    };
    // A marker style: it must survive the dialog, since no line style is picked there.
    d->Daten(4).set_lineStyle(LuP);
    d->datenbox_mouse_down(Qt::RightButton, Qt::RightButton, Qt::ControlModifier, {5, 5});
    EXPECT_EQ(d->navx_align(), vcl::alTop);
    EXPECT_EQ(d->navy_align(), vcl::alLeft);
    EXPECT_EQ(key(QStringLiteral("f_scan"), QStringLiteral("dia_navx-align")), QStringLiteral("alTop"));
    EXPECT_EQ(d->Daten(4).lineStyle(), LuP); // no style chosen: kept
    // The second run must again find bottom and right, although the first one moved the diagram's
    // bars to top and left.
    d->datenbox_mouse_down(Qt::RightButton, Qt::RightButton, Qt::ControlModifier, {5, 5});
    // Also proves that the checks inside the lambda ran.
    EXPECT_EQ(runs, 2);
}

TEST_F(Diaxn, DefinitionsDialogSetsTheLineStyleInExpertMode)
{
    // Must be set before the dialog opens, as it decides whether the line style group is offered.
    koenner = true;
    Tdiaxn_n0::modal_runner = [&](QDialog* dlg) {
        auto* f = static_cast<Tf_diadef*>(dlg);
        // isVisibleTo works although the dialog is never shown here; isVisible would be false.
        EXPECT_TRUE(f->rg_linestyle->isVisibleTo(f));
        EXPECT_EQ(f->rg_linestyle->ItemIndex(), -1);
        f->rg_linestyle->set_ItemIndex(1);
        return 0;
    };
    d->open_definitions();
    // The style reaches series 1 to 10 without a call to set_values, and none of them had been
    // made visible.
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(d->Daten(i).lineStyle(), Punkt) << i;
}

} // namespace

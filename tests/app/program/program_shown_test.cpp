// What the main window shows is what the program uses: the display parameters after the control
// window changed the unit, the averaging count, raw saving at the start, diagram setups loaded
// into another mode's diagram, and the spectrum's title beside its range read-out.
#include "tests/app/program/program_fixture.h"
#include "tests/app/program/text_fit.h"

#include "app/bmode/uf_bmode.h"
#include "app/diagrams/ufr_dia.h"
#include "platform/flatbutton/flatbutton.h"
#include "platform/plot/scope.h"

#include <QFile>
#include <QMenu>

#include <cmath>

namespace {

QStringList export_lines(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"));
}

// The x values of the first two rows of a diagram export's table.
std::pair<double, double> first_two_x(const QStringList& lines)
{
    std::vector<double> x;
    bool table = false;
    for (const QString& l : lines) {
        if (table && !l.isEmpty())
            x.push_back(l.section(QLatin1Char('\t'), 0, 0).toDouble());
        if (l.startsWith(QStringLiteral("Depth")) || l.startsWith(QStringLiteral("Time")))
            table = true;
        if (x.size() == 2)
            break;
    }
    return x.size() == 2 ? std::pair{x[0], x[1]} : std::pair{0.0, 0.0};
}

// The control window changes the unit under a running A-scan: the main window takes the
// values the unit works with, so that the Params tab, the axes and the exports agree with the
// data, and a restart of the A-scan keeps them.
TEST_F(ProgramTest, ControlWindowChangesOfTheUnitReachTheMainWindow)
{
    start_program();
    f_main->ev_beginms->set_value(0);
    f_main->ev_endms->set_value(50);
    ASSERT_EQ(f_main->rg_samplerate->ItemIndex(), 1);
    ASSERT_EQ(f_orvi->ev_danz->rvalue(), 2500);
    press_measure();
    tick(20000);

    f_orvi->rg_samplerate->set_ItemIndex(2); // 25 MHz
    EXPECT_TRUE(f_main->bsw_measure->Down());
    EXPECT_EQ(f_main->rg_samplerate->ItemIndex(), 2);
    EXPECT_DOUBLE_EQ(dx_mys, 0.04);
    EXPECT_DOUBLE_EQ(f_main->ev_endms->value(), 100);
    tick(200000);
    tick(200000);
    ASSERT_EQ(ascan_x.size(), 2501u);
    EXPECT_NEAR(ascan_x[1] - ascan_x[0], 0.04, 1e-6);
    EXPECT_NEAR(ascan_x[2500], 100, 1e-3);
    const QString file = tmp.path() + QStringLiteral("/ascan.dat");
    ASSERT_TRUE(f_ascan->fr_dia1->save_diadata(file));
    const QStringList lines = export_lines(file);
    EXPECT_TRUE(lines.contains(QStringLiteral("samplerate=2"))) << lines.join(QLatin1Char('|')).left(600).toStdString();
    const auto [x0, x1] = first_two_x(lines);
    EXPECT_NEAR(x1 - x0, 0.04, 1e-4);

    auto measure = [](bool on) {
        f_main->bsw_measure->set_Down(on);
        f_main->bsw_measureClick();
    };
    // A restart of the A-scan keeps the unit's sample rate.
    measure(false);
    ASSERT_FALSE(f_main->bsw_measure->Down());
    measure(true);
    EXPECT_EQ(f_orvi->rg_samplerate->ItemIndex(), 2);
    EXPECT_EQ(aparaset.syncpara.samplerate, 2);
    EXPECT_EQ(f_main->rg_samplerate->ItemIndex(), 2);

    // Fewer samples: the range ends where the data end.
    f_orvi->rg_samplerate->set_ItemIndex(1);
    f_orvi->ev_danz->set_value(1000);
    EXPECT_DOUBLE_EQ(f_main->ev_endms->value(), 20);
    EXPECT_EQ(ascan_x.size(), 1001u);
    EXPECT_NEAR(ascan_x[1000], 20, 1e-4);
    measure(false);
    measure(true);
    EXPECT_EQ(f_orvi->ev_danz->rvalue(), 1000);
    EXPECT_DOUBLE_EQ(f_main->ev_endms->value(), 20);
}

// "Averaging" beyond the ring's rows: the field, the status panel and the ring buffer all
// hold the count in use, also when the control window limits or changes it.
TEST_F(ProgramTest, AveragingShowsTheCountInUse)
{
    start_program();
    press_measure();
    tick(20000);
    const int limit = f_orvi->ev_spl->rvalue();
    ASSERT_LT(limit, 100);
    f_main->ev_average->set_value(100);
    EXPECT_EQ(f_main->ev_average->rvalue(), limit);
    EXPECT_EQ(f_orvi->ev_average->rvalue(), limit);
    EXPECT_EQ(o_orvi->Tarr->average_anz, limit);
    EXPECT_EQ(f_main->sv_average->l1_text(), QString::number(limit) + QStringLiteral(" x"));
    EXPECT_TRUE(warnings[5]);

    // Changed in the control window: the main window follows.
    f_orvi->ev_average->set_value(1);
    EXPECT_EQ(f_main->ev_average->rvalue(), 1);
    EXPECT_EQ(f_main->sv_average->l1_text(), QStringLiteral("off"));
    EXPECT_FALSE(warnings[5]);
    f_orvi->ev_average->set_value(7);
    EXPECT_EQ(f_main->ev_average->rvalue(), 7);
    EXPECT_EQ(f_main->sv_average->l1_text(), QStringLiteral("7 x"));
}

// Expert mode starts off; raw saving and "single shot show", whose controls only expert mode
// shows, start off with it, whatever the last session left.
TEST_F(ProgramTest, RawSavingStartsOffLikeExpertMode)
{
    start_program();
    f_main->m_koenner->trigger();
    ASSERT_TRUE(koenner);
    f_main->m_rawsaveClick();
    ASSERT_TRUE(f_orvi->cb_rawsave->isChecked());
    ASSERT_TRUE(f_main->fb_rawsave->isVisible() && f_main->fb_rawsave->Down());
    f_ascan->cb_singleshot->setChecked(true);
    close_program();
    ASSERT_EQ(ini_value(QStringLiteral("f_orvi"), QStringLiteral("cb_rawsave_checked")), QStringLiteral("1"));
    ASSERT_EQ(ini_value(QStringLiteral("f_ascan"), QStringLiteral("cb_singleshot_checked")), QStringLiteral("1"));

    koenner = false;
    start_program();
    f_main->show();
    EXPECT_FALSE(f_main->m_special->menuAction()->isVisible());
    EXPECT_FALSE(f_orvi->cb_rawsave->isChecked());
    EXPECT_FALSE(o_orvi->Tarr->rawsave);
    EXPECT_FALSE(f_main->fb_rawsave->isVisible());
    EXPECT_FALSE(f_main->fb_rawsave->Down());
    EXPECT_FALSE(f_main->m_rawsave->isChecked());
    // The hidden "single shot show" would hold the measurement at its first shot.
    EXPECT_FALSE(f_ascan->cp_singleshot->isVisible());
    EXPECT_FALSE(f_ascan->cb_singleshot->isChecked());
    // A recording the user starts outside expert mode (Ctrl+R) is shown while it runs.
    f_main->m_rawsaveClick();
    EXPECT_TRUE(f_main->fb_rawsave->isVisible());
    EXPECT_TRUE(f_main->fb_rawsave->Down());
}

// A setup saved from A-mode's Ascan diagram and loaded into B-mode's: it brings how the
// diagram looks and leaves both pages' layouts as they are; the axes and cursors of a diagram
// turned the other way stay the diagram's own (depth down the B-mode diagrams, along the
// A-mode ones), and the user is told. A setup of another kind of diagram is refused with a
// message box, also while the A-scan runs (the cycle closes the message window on each frame),
// and changes nothing.
TEST_F(ProgramTest, DiagramSetupsCarryTheLookNeverThePlace)
{
    start_program();
    Tfr_dia* a = f_ascan->fr_dia1;
    Tfr_dia* b = f_bmode->fr_dia1;
    QWidget* a_home = a->parentWidget();
    QWidget* b_home = b->parentWidget();
    QWidget* tgc_home = f_ascan->fr_dia2->parentWidget();
    ASSERT_NE(a_home, b_home);
    a->Scope->setColor(0x123456);
    a->Scope->Channels()->Items(1)->setColor(0x00ff00);
    const QString setup = tmp.path() + QStringLiteral("/Ascan.diaxml");
    ASSERT_TRUE(a->save_setup(setup));
    const QString b_setup = tmp.path() + QStringLiteral("/BAscan.diaxml");
    b->Scope->Channels()->Items(0)->setColor(0x0000ff);
    ASSERT_TRUE(b->save_setup(b_setup));

    f_main->bsw_bmode->set_Down(true);
    f_main->modeshow(f_main->bsw_bmode);
    ASSERT_EQ(mode_nr, 2);
    struct Axes {
        QString x_label, y_label;
        double y_min, y_max;
        bool y_reversed;
        bool operator==(const Axes&) const = default;
    };
    auto axes = [](Tfr_dia* f) {
        sonavix::PlotAxis* y = f->Scope->YAxis();
        return Axes{f->Scope->XAxis()->Label(), y->Label(), y->Min()->DataValue(), y->Max()->DataValue(), y->Reversed()};
    };
    const Axes b_axes = axes(b);
    ASSERT_TRUE(b_axes.y_reversed);
    script.clear();
    script.answer_open(setup);
    b->loaddiagramseetings1Click(nullptr);
    EXPECT_EQ(b->Scope->Color(), 0x123456);
    EXPECT_EQ(b->Scope->Channels()->Items(1)->Color(), 0x00ff00);
    EXPECT_TRUE(axes(b) == b_axes) << axes(b).x_label.toStdString() << " / " << axes(b).y_label.toStdString();
    EXPECT_EQ(script.last().kind, sonavix::ScriptedUi::Kind::Message);
    EXPECT_EQ(script.last().text, setup + QStringLiteral("\ris the setup of a diagram turned the other way\r"
                                                         "its axes and cursors were not loaded"));
    EXPECT_EQ(b->parentWidget(), b_home);
    EXPECT_EQ(a->parentWidget(), a_home);
    EXPECT_EQ(f_ascan->fr_dia2->parentWidget(), tgc_home);
    EXPECT_TRUE(b->isVisibleTo(f_main));
    for (QObject* c : a_home->children())
        EXPECT_NE(c, b);
    // Back in A-mode the TGC quadrant holds its own diagram.
    f_main->bsw_amode->set_Down(true);
    f_main->modeshow(f_main->bsw_amode);
    EXPECT_TRUE(f_ascan->fr_dia2->isVisibleTo(f_main));
    EXPECT_FALSE(b->isVisibleTo(f_main));

    // B-mode's setup into A-mode's Ascan: its look, A-mode's axes.
    const Axes a_axes = axes(a);
    ASSERT_FALSE(a_axes.y_reversed);
    script.answer_open(b_setup);
    a->loaddiagramseetings1Click(nullptr);
    EXPECT_EQ(a->Scope->Channels()->Items(0)->Color(), 0x0000ff);
    EXPECT_TRUE(axes(a) == a_axes) << axes(a).x_label.toStdString() << " / " << axes(a).y_label.toStdString();

    // The spectrum's and the TGC's setups are of another kind than the Ascan diagram's, also
    // with the A-scan running.
    const int a_colour = a->Scope->Color();
    press_measure();
    tick(20000);
    for (Tfr_dia* other : {f_ascan->fr_dia3, f_ascan->fr_dia2}) {
        const QString file = tmp.path() + QStringLiteral("/") + other->objectName() + QStringLiteral(".diaxml");
        other->Scope->setColor(0x654321);
        ASSERT_TRUE(other->save_setup(file));
        script.clear();
        script.answer_open(file);
        a->loaddiagramseetings1Click(nullptr);
        tick(20000);
        EXPECT_EQ(script.count(sonavix::ScriptedUi::Kind::Message), 1);
        EXPECT_EQ(script.last().text, file + QStringLiteral("\ris the setup of another kind of diagram\rnot loaded"));
        EXPECT_EQ(script.last().msg_kind, sonavix::MsgKind::Error);
        EXPECT_EQ(a->Scope->Color(), a_colour);
        EXPECT_EQ(a->parentWidget(), a_home);
    }
}

// The spectrum's title stays clear of its range read-out at the widths a user's screen gives
// the main window.
TEST_F(ProgramTest, SpectrumTitleClearOfTheRangeReadOut)
{
    start_program();
    f_main->show();
    ASSERT_EQ(mode_nr, 1);
    for (int width : {1200, 1280, 1366}) {
        SCOPED_TRACE(width);
        f_main->resize(width, 740);
        QApplication::processEvents();
        QApplication::processEvents();
        sonavix::PlotWidget* spectrum = f_ascan->fr_dia3->Scope;
        ASSERT_TRUE(spectrum->isVisible());
        ASSERT_EQ(spectrum->Title()->Text(), QStringLiteral("Spectrum FFT"));
        ASSERT_TRUE(f_ascan->fsv_fftxsource->isVisible());
        for (const std::string& p : text_fit::problems(f_main, QStringLiteral("main window")))
            EXPECT_EQ(p.find("Spectrum FFT"), std::string::npos) << p;
        // The title lies beside or below the read-out, never under it.
        const sonavix::PlotFrame f = spectrum->frame(spectrum->size());
        EXPECT_FALSE(f.title.intersects(f_ascan->fsv_fftxsource->geometry())) << width;
    }
}

} // namespace

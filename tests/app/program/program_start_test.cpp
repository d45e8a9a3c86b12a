#include "tests/app/program/program_fixture.h"

#include "app/diagrams/ufr_dia.h"
#include "instrument/orvi/k_orvi.h"
#include "app/program/command_line.h"
#include "app/program/display_check.h"
#include "app/program/ui_map.h"
#include "platform/plot/scope.h"

#include <QDirIterator>
#include <QImage>

namespace {

void save_picture(QWidget* w, const QString& name)
{
    const QString out = qEnvironmentVariable("SONAVIX_TEST_OUTPUT", QStringLiteral("test-output")) + QStringLiteral("/app");
    QDir().mkpath(out);
    w->grab().toImage().save(out + QLatin1Char('/') + name);
}

} // namespace

TEST_F(ProgramTest, StartsInOrderGoesOnlineAndShutsDownWritingItsSettings)
{
    start_program();
    // Progress of the start, in order, and its texts.
    std::vector<double> positions;
    for (const Trace& t : trace)
        if (t.what == "pbar")
            positions.push_back(t.pos);
    EXPECT_EQ(positions, (std::vector<double>{5, 10, 20, 30, 40, 45, 50, 55, 60, 65, 70, 75, 80, 90}));
    EXPECT_TRUE(traced("show", "sonavix Start", "program is starting\rmoment please"));
    EXPECT_TRUE(traced("show", "sonavix Start", "loading colors\rmoment please"));
    EXPECT_TRUE(traced("show", "sonavix Start", "loading diagrams\rmoment please"));
    EXPECT_FALSE(omessage->visible());

    ASSERT_TRUE(f_main->isVisible());
    EXPECT_EQ(f_main->windowTitle(), QStringLiteral("sonavix: A-mode"));
    EXPECT_EQ(mode_nr, 1);
    EXPECT_TRUE(f_orvi && f_fft && f_hilbert && f_cepstrum && f_ascan && o_orvi);
    EXPECT_FALSE(f_orvi->isVisible());
    // The virtual unit answers: online, no simulation, no question asked.
    EXPECT_EQ(script.count(sonavix::ScriptedUi::Kind::Question), 0);
    EXPECT_EQ(f_main->rg_ascanonline->ItemIndex(), 0);
    EXPECT_TRUE(f_main->rg_ascanonline->isEnabled());
    EXPECT_FALSE(o_orvi->Tarr->simul);
    EXPECT_FALSE(warnings[1]);
    EXPECT_FALSE(f_main->l_simulation->isVisible());
    // Without "Auto load" nothing is read from conf/, and the folder is not made at start.
    EXPECT_FALSE(QFileInfo::exists(prog + QStringLiteral("conf")));

    f_main->cb_diaautosave->setChecked(true);
    trace.clear();
    close_program();
    EXPECT_EQ(f_main, nullptr);
    EXPECT_EQ(f_orvi, nullptr);
    EXPECT_EQ(o_orvi, nullptr);
    EXPECT_TRUE(traced("show", "sonavix Close", "program is closing\rsaving data"));
    EXPECT_TRUE(traced("show", "sonavix Close", "program is closing\rmoment please"));
    // Auto save wrote the A-scan page's setups; every window wrote its settings.
    EXPECT_TRUE(QFileInfo::exists(prog + QStringLiteral("conf/diaas.xml")));
    for (const char* section : {"f_main", "f_orvi", "f_ascan", "f_def"})
        EXPECT_NE(ini_value(QString::fromLatin1(section), QStringLiteral("width")), QStringLiteral("<none>")) << section;
    EXPECT_EQ(ini_value(QStringLiteral("f_main"), QStringLiteral("cb_diaautosave")).isEmpty(), false);
}

// A copy of the whole program folder (cp -a p1 p2) replays its own simulation files: the
// settings keep files inside the program folder relative to it. The main window restored from
// a size of 1 x 1 comes back at a size to work with.
TEST_F(ProgramTest, CopiedProgramFolderUsesItsOwnFilesAndATinyWindowComesBackUsable)
{
    start_program();
    close_program();
    QFile ini(prog + QStringLiteral("sonavix.ini"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QString folder = QDir::cleanPath(prog);
    for (const QString& line : QString::fromUtf8(ini.readAll()).split(QStringLiteral("\r\n")))
        // What the program is and where it was installed is said as it is.
        if (line.contains(folder) && !line.startsWith(QStringLiteral("fname=")) && !line.startsWith(QStringLiteral("orgname=")) &&
            !line.startsWith(QStringLiteral("Install-Path=")))
            ADD_FAILURE() << line.toStdString();
    ini.close();
    EXPECT_EQ(ini_value(QStringLiteral("f_orvi"), QStringLiteral("sv_simamode_txt2")), QStringLiteral("data/simamode.barr"));
    oreg.free();
    oreg.set_is_init(false);

    // The copy, its main window left at 1 x 1.
    const QString copy = tmp.path() + QStringLiteral("/copy/");
    for (QDirIterator it(prog, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
        const QString from = it.next();
        const QString to = copy + from.mid(prog.size());
        QDir().mkpath(QFileInfo(to).absolutePath());
        ASSERT_TRUE(QFile::copy(from, to)) << from.toStdString();
    }
    {
        TBmeminifile f(copy + QStringLiteral("sonavix.ini"));
        f.WriteInteger(QStringLiteral("f_main"), QStringLiteral("width"), 1);
        f.WriteInteger(QStringLiteral("f_main"), QStringLiteral("height"), 1);
        ASSERT_TRUE(f.UpdateFile());
    }
    oreg_env().file_name = copy + QStringLiteral("sonavix");
    for (QString* n : {&rawdat_file, &simamode_file, &simbmode_file, &simmmode_file, &simctmode_file})
        *n = QFileInfo(*n).fileName();
    start_program();
    EXPECT_EQ(f_orvi->sv_simamode->l2_text(), copy + QStringLiteral("data/simamode.barr"));
    EXPECT_EQ(simamode_file, copy + QStringLiteral("data/simamode.barr"));
    EXPECT_GE(f_main->width(), 160);
    EXPECT_GE(f_main->height(), 100);
    close_program();
    TBmeminifile kept(copy + QStringLiteral("sonavix.ini"));
    EXPECT_GE(kept.ReadInteger(QStringLiteral("f_main"), QStringLiteral("width"), 0), 160);
}

TEST_F(ProgramTest, LiveAScansStreamWithSpectraAndEnvelope)
{
    start_program();
    f_main->resize(1200, 760);
    press_measure();
    ASSERT_TRUE(f_main->bsw_measure->Down());
    ASSERT_TRUE(o_orvi->running());
    for (int i = 0; i < 40; ++i)
        tick(10000);
    // A measured row reached the shared arrays, the spectra and the envelope.
    ASSERT_GT(ascan_hf.size(), 100u);
    float peak = 0;
    for (float v : ascan_hf)
        peak = std::max(peak, std::fabs(v));
    EXPECT_GT(peak, 0.05f);
    EXPECT_GT(f_fft->fanz2, 0);
    float env = 0;
    for (float v : ascan_env)
        env = std::max(env, v);
    EXPECT_GT(env, 0.05f);
    EXPECT_TRUE(f_main->sv_warnframerate->l1_text().endsWith(QStringLiteral(" Hz")));
    // The four diagrams carry the curves.
    EXPECT_GT(f_ascan->fr_dia1->Scope->Channels()->Items(0)->Count(), 100);
    EXPECT_GT(f_ascan->fr_dia3->Scope->Channels()->Items(0)->Count(), 10);
    EXPECT_GT(f_ascan->fr_dia4->Scope->Channels()->Items(0)->Count(), 10);
    save_picture(f_ascan->p_mitte, QStringLiteral("ascan_page.png"));
    save_picture(f_main, QStringLiteral("main_window_offscreen.png"));

    f_main->bsw_measure->set_Down(false);
    f_main->bsw_measureClick();
    EXPECT_FALSE(o_orvi->running());
    EXPECT_FALSE(f_def->messtimer->isActive());
}

// Before the first A-scan the diagrams show the set range, the spectrum its frequencies up to
// half the sample rate, and the cursors lie on the depth axis; the first A-scans keep them.
TEST_F(ProgramTest, DiagramsShowTheSetRangeBeforeTheFirstAScan)
{
    start_program();
    f_main->resize(1366, 740);
    struct Range {
        double lo, hi;
    };
    auto x_range = [](Tfr_dia* fr) {
        sonavix::PlotAxis* x = fr->Scope->XAxis();
        return Range{x->Min()->Value(), x->Max()->Value()};
    };
    const double begin = f_main->ev_beginms->value(), end = f_main->ev_endms->value();
    ASSERT_LT(begin, end);
    const double nyquist = TOrvi::get_sps(aparaset.syncpara.samplerate) / 2e6;
    auto check = [&](double tolerance) {
        for (Tfr_dia* fr : {static_cast<Tfr_dia*>(f_ascan->fr_dia1), f_ascan->fr_dia2}) {
            SCOPED_TRACE(fr->Scope->Title()->Text().toStdString());
            EXPECT_NEAR(x_range(fr).lo, begin, tolerance);
            EXPECT_NEAR(x_range(fr).hi, end, tolerance);
        }
        EXPECT_NEAR(x_range(f_ascan->fr_dia3).lo, 0, tolerance);
        EXPECT_NEAR(x_range(f_ascan->fr_dia3).hi, nyquist, nyquist * 0.01);
        for (int k = 0; k < 2; ++k) {
            const double at = f_ascan->fr_dia1->Scope->Cursors()->Items(k)->X();
            EXPECT_GE(at, begin) << k;
            EXPECT_LE(at, end) << k;
        }
    };
    {
        SCOPED_TRACE("before");
        check(1.5 * dx_mys);
    }
    press_measure();
    for (int i = 0; i < 10; ++i)
        tick(10000);
    ASSERT_GT(f_ascan->fr_dia1->Scope->Channels()->Items(0)->Count(), 100);
    {
        SCOPED_TRACE("measuring");
        check(1.5 * dx_mys);
    }
    f_main->bsw_measure->set_Down(false);
    f_main->bsw_measureClick();
}

TEST_F(ProgramTest, DiagramSetupsRoundTripThroughTheirFiles)
{
    start_program();
    sonavix::TSLScope* scope = f_ascan->fr_dia1->Scope;
    scope->Channels()->Items(0)->setColor(0x123456);
    scope->Title()->setFontSize(14);
    f_main->bsw_diassaveClick();
    ASSERT_TRUE(QFileInfo::exists(prog + QStringLiteral("conf/diaas.xml")));
    scope->Channels()->Items(0)->setColor(0x000001);
    scope->Title()->setFontSize(8);
    f_main->bsw_diasloadClick();
    EXPECT_EQ(scope->Channels()->Items(0)->Color(), 0x123456);
    EXPECT_EQ(scope->Title()->FontSize(), 14);
    EXPECT_TRUE(f_main->isVisible());
    EXPECT_EQ(mode_nr, 1);
}

TEST_F(ProgramTest, DriverTimeOutsFollowTheControlWindow)
{
    start_program();
    f_orvi->ev_paratout->set_value(150);
    f_orvi->ev_latenz_fast->set_value(5);
    f_orvi->ev_latenz_slow->set_value(9);
    EXPECT_EQ(o_orvi->para_tout, 150);
    EXPECT_EQ(o_orvi->latenz_fast, 5);
    EXPECT_EQ(o_orvi->latenz_slow, 9);
}

TEST(CommandLine, HelpUnknownOptionsAndWhatGoesOnToTheProgram)
{
    using K = command_line_action::Kind;
    struct Case {
        QStringList args;
        K kind;
        const char* option;
    } cases[] = {
        {{}, K::run, ""},
        {{"--help"}, K::help, ""},
        {{"-h"}, K::help, ""},
        {{"config", "--help"}, K::help, ""},
        {{"--bogus", "--help"}, K::help, ""},
        // A first argument that names "config" in any case, with or without dashes.
        {{"Config"}, K::run, ""},
        {{"-CONFIG"}, K::run, ""},
        {{"myconfig.txt"}, K::run, ""},
        // Qt's own options, with their values.
        {{"-style", "Fusion", "-platform", "xcb", "--reverse"}, K::run, ""},
        {{"config", "-style=Fusion", "-geometry", "800x600"}, K::run, ""},
        {{"--bogus"}, K::unknown, "--bogus"},
        {{"-x"}, K::unknown, "-x"},
        {{"config", "--config"}, K::unknown, "--config"},
        {{"-style", "Fusion", "-v"}, K::unknown, "-v"},
    };
    for (const Case& c : cases) {
        const command_line_action a = read_command_line(c.args);
        EXPECT_EQ(a.kind, c.kind) << c.args.join(u' ').toStdString();
        EXPECT_EQ(a.option, QString::fromLatin1(c.option)) << c.args.join(u' ').toStdString();
    }
    const QString usage = usage_text(QStringLiteral("/opt/lab/sonavix"));
    for (const char* part : {"SONAVIX_FTDI=virtual", "/opt/lab/", "sonavix.ini", "conf/", "data/", "config"})
        EXPECT_TRUE(usage.contains(QLatin1String(part))) << part;
}

// Which X display a start checks before Qt opens it: only a start that can end on X alone, the
// display named by -display or else DISPLAY; other platforms are left to Qt.
TEST(CommandLine, TheDisplayCheckedBeforeTheStart)
{
    struct Case {
        QStringList args;
        QList<QPair<QString, QString>> env;
        bool check;
        const char* source;
        const char* name;
    } cases[] = {
        {{}, {{"DISPLAY", ":3"}}, true, "DISPLAY", ":3"},
        {{}, {}, true, "DISPLAY", ""},
        {{"config"}, {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", "host:1.0"}}, true, "DISPLAY", "host:1.0"},
        {{}, {{"QT_QPA_PLATFORM", "xcb:nograb"}}, true, "DISPLAY", ""},
        {{"-display", ":7"}, {{"DISPLAY", ":3"}}, true, "-display", ":7"},
        {{"--display=:8"}, {}, true, "-display", ":8"},
        {{"-platform", "xcb"}, {{"QT_QPA_PLATFORM", "offscreen"}}, true, "DISPLAY", ""},
        // Platforms that need no X display, or may start without one.
        {{}, {{"QT_QPA_PLATFORM", "offscreen"}}, false, "", ""},
        {{}, {{"QT_QPA_PLATFORM", "offscreen:configfile=x.json"}, {"DISPLAY", ":3"}}, false, "", ""},
        {{"-platform", "offscreen"}, {{"QT_QPA_PLATFORM", "xcb"}}, false, "", ""},
        {{"-platform=minimal"}, {}, false, "", ""},
        {{}, {{"QT_QPA_PLATFORM", "wayland;xcb"}}, false, "", ""},
        {{}, {{"WAYLAND_DISPLAY", "wayland-0"}}, false, "", ""},
        {{}, {{"XDG_SESSION_TYPE", "wayland"}, {"DISPLAY", ":0"}}, false, "", ""},
    };
    for (const Case& c : cases) {
        QProcessEnvironment env;
        for (const auto& [k, v] : c.env)
            env.insert(k, v);
        const x_display_target t = x_display_to_check(c.args, env);
        const std::string what = c.args.join(u' ').toStdString() + " / " + env.toStringList().join(u' ').toStdString();
        EXPECT_EQ(t.check, c.check) << what;
        EXPECT_EQ(t.source, QString::fromLatin1(c.source)) << what;
        EXPECT_EQ(t.name, QByteArray(c.name)) << what;
    }
}

// The map that tests driving the program through X read: the main window under its title, the
// controls on the screen with their captions, states and places in the window, a plot by its
// title and data area; a page that is not shown is not listed.
TEST_F(ProgramTest, MapOfWhatTheScreenShows)
{
    start_program();
    const QStringList lines = ui_map_text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    auto line_of = [&](const QString& kind, const QString& text) {
        for (const QString& l : lines)
            if (l.startsWith(kind + QLatin1Char('\t')) && l.endsWith(QLatin1Char('\t') + text))
                return l.split(QLatin1Char('\t'));
        return QStringList();
    };
    const QStringList window = line_of(QStringLiteral("window"), QStringLiteral("sonavix: A-mode"));
    ASSERT_EQ(window.size(), 4) << lines.join(u'\n').toStdString();
    EXPECT_EQ(window[1], QString::number(f_main->winId()));

    const QStringList amode = line_of(QStringLiteral("button"), QStringLiteral("&A-mode"));
    ASSERT_EQ(amode.size(), 5);
    EXPECT_EQ(amode[2], QStringLiteral("enabled,down"));
    EXPECT_TRUE(amode[3].endsWith(QStringLiteral("fp_mode/bsw_amode"))) << amode[3].toStdString();
    const QRect at(f_main->bsw_measure->mapTo(f_main, QPoint(0, 0)), f_main->bsw_measure->size());
    EXPECT_EQ(line_of(QStringLiteral("button"), QStringLiteral("&Start A-scan")).value(1),
              QStringLiteral("%1 %2 %3 %4").arg(at.x()).arg(at.y()).arg(at.width()).arg(at.height()));
    EXPECT_EQ(line_of(QStringLiteral("button"), QStringLiteral("&Freeze")).value(2), QStringLiteral("disabled"));
    EXPECT_EQ(line_of(QStringLiteral("plot"), QStringLiteral("Ascan")).size(), 5);
    EXPECT_TRUE(line_of(QStringLiteral("button"), QStringLiteral("Start CT")).isEmpty()) << "the CT page is hidden";
}

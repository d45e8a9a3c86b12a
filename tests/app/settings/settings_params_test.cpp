// Parameter files, the settings window and the configuration window in the running program.
#include "tests/app/program/program_fixture.h"

#include "app/diagrams/ufr_dia.h"
#include "app/settings/uf_config.h"
#include "app/settings/uf_params.h"
#include "app/settings/uf_presets.h"
#include "foundation/tools/bk_fileseam.h"
#include "platform/plot/scope.h"

#include <QToolBar>

namespace {

// Snapshot of the controls that put() sets and get() reads. The member order matters: get(),
// written and other fill it by position, so a new member has to go into all of them and into
// PrintTo.
struct Para {
    int sel, rate, begin, end, speed, unit;
    bool fft;
    double fmid, fwid, fgate;
    bool cep;
    double cmid, cwid, cgate;
    // Doubles are compared exactly. That works here because the test values, such as 2.5, 1.25 and
    // 0.75, have exact binary forms and short decimal ones.
    bool operator==(const Para&) const = default;
};

// GoogleTest finds this by argument-dependent lookup when EXPECT_EQ fails, so it has to stay in
// the same namespace as Para. Without it a failure would show raw bytes instead of the values.
void PrintTo(const Para& p, std::ostream* os)
{
    *os << p.sel << " " << p.rate << " " << p.begin << " " << p.end << " " << p.speed << " " << p.unit << " " << p.fft << " "
        << p.fmid << " " << p.fwid << " " << p.fgate << " " << p.cep << " " << p.cmid << " " << p.cwid << " " << p.cgate;
}

// Writes through the live controls, so their change handlers can run just as after user input. The
// program must be started first, because f_main and f_ascan are used unchecked.
void put(const Para& p)
{
    f_main->rg_hfamp->set_ItemIndex(p.sel);
    f_main->rg_samplerate->set_ItemIndex(p.rate);
    f_main->ev_beginms->set_value(p.begin);
    f_main->ev_endms->set_value(p.end);
    f_main->ev_soundspeed->set_value(p.speed);
    f_main->rg_unit->set_ItemIndex(p.unit);
    f_ascan->bsw_fft->set_Down(p.fft);
    f_ascan->ev_fftmiddle->set_value(p.fmid);
    f_ascan->ev_fftwidth->set_value(p.fwid);
    // fgate and cgate live in the controls called "slope". get() reads the same two, so change
    // both functions together.
    f_ascan->ev_fftslope->set_value(p.fgate);
    f_ascan->bsw_cep->set_Down(p.cep);
    f_ascan->ev_cepmiddle->set_value(p.cmid);
    f_ascan->ev_cepwidth->set_value(p.cwid);
    f_ascan->ev_cepslope->set_value(p.cgate);
}

Para get()
{
    // Braced initialisation forbids narrowing: the int members take rvalue(), the double members
    // value().
    return {f_main->rg_hfamp->ItemIndex(), f_main->rg_samplerate->ItemIndex(), f_main->ev_beginms->rvalue(),
            f_main->ev_endms->rvalue(), f_main->ev_soundspeed->rvalue(), f_main->rg_unit->ItemIndex(),
            f_ascan->bsw_fft->Down(), f_ascan->ev_fftmiddle->value(), f_ascan->ev_fftwidth->value(),
            f_ascan->ev_fftslope->value(), f_ascan->bsw_cep->Down(), f_ascan->ev_cepmiddle->value(),
            f_ascan->ev_cepwidth->value(), f_ascan->ev_cepslope->value()};
}

// The two sets differ in all fourteen members, so a member that loading leaves out shows up as a
// difference. The fractions in "written" bring the decimal separator into play.
const Para written{2, 2, 3, 80, 1500, 1, true, 2.5, 1.25, 7, true, 0.75, 12.5, 3};
const Para other{1, 1, 0, 50, 1480, 0, false, 2, 2, 5, false, 0, 20, 20};

// A file that cannot be opened gives an empty string, so a contains() check on it fails as an
// ordinary expectation.
QString file_text(const QString& name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The pictures are for looking at, not for comparing. The results of mkpath() and save() are not
// checked, so a picture that cannot be written does not fail the test.
void save_picture(QWidget* w, const QString& name)
{
    const QString out = qEnvironmentVariable("SONAVIX_TEST_OUTPUT", QStringLiteral("test-output")) + QStringLiteral("/app");
    QDir().mkpath(out);
    w->grab().toImage().save(out + QLatin1Char('/') + name);
}

// Visible and enabled are separate states of a tab: a page can be shown and still be disabled, as
// the configuration test expects for the USB tab.
bool tab_visible(QWidget* t) { return f_main->PC_main->isTabVisible(f_main->PC_main->indexOf(t)); }
bool tab_enabled(QWidget* t) { return f_main->PC_main->isTabEnabled(f_main->PC_main->indexOf(t)); }

} // namespace

TEST_F(ProgramTest, ParameterFilesRoundTripUnderCommaAndPointLocalesAndInAFreshProgram)
{
    start_program();
    struct Case {
        QLocale writer, reader;
        const char* middle; // the "fft middle" line as written
    };
    // Each file is read under the opposite locale to the one it was written in: "2,5" under a
    // point locale, "2.5" under a comma locale. Loading therefore has to accept either separator,
    // whatever the current default is.
    const Case cases[] = {{QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::English, QLocale::UnitedStates), "fft middle=2,5"},
                          {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German, QLocale::Germany), "fft middle=2.5"}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.middle);
        QLocale::setDefault(c.writer);
        put(written);
        f_main->sv_probe1->set_l1_text(QStringLiteral("4 MHz"));
        // The base name has no extension and save_params adds ".para", which gives probe0.para and
        // probe1.para. The first is loaded again after the restart below.
        const QString base = prog + QStringLiteral("probe") + QString::number(n++);
        ASSERT_EQ(f_def->save_params(base), 0);
        EXPECT_TRUE(file_text(base + QStringLiteral(".para")).contains(QLatin1String(c.middle)));
        QLocale::setDefault(c.reader);
        // Overwrites all the values before loading, so that a match with "written" can come only
        // from the file. The probe text is not part of Para and is cleared and checked separately.
        put(other);
        f_main->sv_probe1->set_l1_text(QString());
        ASSERT_EQ(f_def->load_params(base + QStringLiteral(".para")), 0);
        EXPECT_EQ(get(), written);
        EXPECT_EQ(f_main->sv_probe1->l1_text(), QStringLiteral("4 MHz"));
    }
    // A name with an extension keeps it.
    ASSERT_EQ(f_def->save_params(prog + QStringLiteral("probe.txt")), 0);
    EXPECT_TRUE(QFileInfo::exists(prog + QStringLiteral("probe.txt")));
    EXPECT_FALSE(QFileInfo::exists(prog + QStringLiteral("probe.txt.para")));

    close_program();
    start_program();
    put(other);
    ASSERT_EQ(f_def->load_params(prog + QStringLiteral("probe0.para")), 0);
    EXPECT_EQ(get(), written);
}

TEST_F(ProgramTest, ParameterFileFailuresAreReportedNotTakenForSuccess)
{
    start_program();
    // A final write that fails: result 1 and a message, no file.
    const QString locked = prog + QStringLiteral("locked.para");
    // The hook makes writes to this one path fail. It holds "locked" by reference, so it has to be
    // reset before that string goes out of scope, and before later saves that should work.
    write_denied_hook() = [&](const QString& p) { return p == locked; };
    EXPECT_EQ(f_def->save_params(locked), 1);
    // Answers are queued before the click, because the dialog takes its answer from the script
    // while the click is still being handled.
    script.answer_save(locked);
    f_main->bsw_parasaveClick();
    write_denied_hook() = {};
    EXPECT_EQ(script.last().kind, sonavix::ScriptedUi::Kind::Message);
    EXPECT_EQ(script.last().text, QStringLiteral("parameters not saved to ") + locked + QStringLiteral(": Permission denied"));
    EXPECT_FALSE(QFileInfo::exists(locked));
    // The last entry is the error message, so the save dialog is the one before it, at size() - 2.
    EXPECT_EQ(script.asked().at(script.asked().size() - 2).file.filter_index, 2);

    // Loading: a file that cannot be read, a missing file and a value that is no number.
    QDir().mkpath(prog + QStringLiteral("folder.para"));
    // A folder with the right name: the path exists, but there is no file content to read.
    EXPECT_EQ(f_def->load_params(prog + QStringLiteral("folder.para")), 1);
    script.answer_open(prog + QStringLiteral("missing.para"));
    f_main->bsw_paraloadClick();
    EXPECT_EQ(script.last().text, QStringLiteral("parameters not loaded from:\r") + prog + QStringLiteral("missing.para"));
    {
        TBmeminifile f(prog + QStringLiteral("bad.para"));
        f.WriteString(QStringLiteral("ascan"), QStringLiteral("fft width"), QStringLiteral("wide"));
        ASSERT_TRUE(f.UpdateFile());
    }
    EXPECT_EQ(f_def->load_params(prog + QStringLiteral("bad.para")), 1);
    // A good file through the button: no message.
    ASSERT_EQ(f_def->save_params(prog + QStringLiteral("good")), 0);
    const auto before = script.asked().size();
    script.answer_open(prog + QStringLiteral("good.para"));
    f_main->bsw_paraloadClick();
    // The open dialog accounts for one new entry; an error message would make it two.
    EXPECT_EQ(script.asked().size(), before + 1); // the dialog only
}

TEST_F(ProgramTest, SettingsWindowPicksTheEnvelopeBandAndSizesTheMainWindow)
{
    struct Row {
        int rt, sk1, sk2, row;
    };
    // Columns are rt, sk1, sk2 and the expected row. The last three cases hold a code beyond those
    // used above (rt 4, sk1 7, sk2 -1) and expect row 0.
    const Row rows[] = {{2, 3, 0, 4}, {0, 1, 3, 1}, {1, 3, 2, 2}, {3, 0, 3, 4}, {4, 1, 1, 0}, {0, 7, 1, 0}, {1, 1, -1, 0}};
    for (const Row& r : rows)
        EXPECT_EQ(Tf_params::hilbert_row(r.rt, r.sk1, r.sk2), r.row) << r.rt << " " << r.sk1 << " " << r.sk2;

    start_program();
    ASSERT_NE(f_params, nullptr);
    // "T2 - R1" with probe 1 code 3: the 4 MHz row.
    f_orvi->rg_rt->set_ItemIndex(2);
    f_orvi->rg_sk1->set_ItemIndex(3);
    f_orvi->rg_sk2->set_ItemIndex(1);
    // A value no row is expected to give, so the 4 checked below must come from update_infos().
    f_hilbert->ev_width->set_value(9);
    f_main->update_infos(nullptr);
    EXPECT_DOUBLE_EQ(f_hilbert->ev_width->value(), 4);
    EXPECT_DOUBLE_EQ(f_hilbert->ev_slope->value(), 5);
    EXPECT_EQ(f_hilbert->rg_filter->ItemIndex(), 1);
    EXPECT_DOUBLE_EQ(f_hilbert->ev_middle->value(), 0);
    EXPECT_DOUBLE_EQ(f_hilbert->ev_slopefak->value(), 1);
    // A changed row applies at once.
    f_params->evp_4MHz->set_val1(3.5);
    EXPECT_DOUBLE_EQ(f_hilbert->ev_width->value(), 3.5);

    // Window size: a fixed item, "free selection" with its pair, a changed pair.
    f_params->rg_wsize->set_ItemIndex(2);
    EXPECT_EQ(f_main->size(), QSize(1024, 720));
    f_params->rg_wsize->set_ItemIndex(5);
    EXPECT_EQ(f_main->size(), QSize(960, 562));
    EXPECT_EQ(f_params->sv_wsize->l0_text(), QStringLiteral("960"));
    EXPECT_EQ(f_params->sv_wsize->l1_text(), QStringLiteral("562"));
    // Leaves "free selection" first, so that the edit of the pair is seen to switch back to item
    // 5. Only the first value changes: 960 x 562 becomes 1000 x 562.
    f_params->rg_wsize->set_ItemIndex(0);
    f_params->evp_freesize->set_val1(1000);
    EXPECT_EQ(f_params->rg_wsize->ItemIndex(), 5);
    EXPECT_EQ(f_main->size(), QSize(1000, 562));

    // The overrun offset of the cycle is this window's.
    f_params->ev_overrunoffset->set_value(25);
    EXPECT_DOUBLE_EQ(overrun_offset_us(), 25);

    // Preset window width: a 40-character item gives 260 pixels, shorter ones 215.
    EXPECT_EQ(preset_window_width(40), 260);
    EXPECT_EQ(preset_window_width(32), 215);
    // 36 letters and ".ini" make the 40 characters of the wide case.
    f_presets->strlist[0] = prog + QString(36, QLatin1Char('a')) + QStringLiteral(".ini");
    f_presets->show_list();
    EXPECT_EQ(f_presets->width(), 260);
    f_presets->strlist[0] = prog + QStringLiteral("short.ini");
    f_presets->show_list();
    EXPECT_EQ(f_presets->width(), 215);

    // Pictures of the three windows as the user sees them.
    for (TFautoform* w : {static_cast<TFautoform*>(f_params), static_cast<TFautoform*>(f_config), static_cast<TFautoform*>(f_presets)}) {
        w->show();
        // Lets the pending show and layout events run before the window is grabbed.
        QApplication::processEvents();
        save_picture(w, QStringLiteral("settings_") + w->objectName() + QStringLiteral(".png"));
        w->hide();
    }
}

TEST_F(ProgramTest, AutoLoadFormsBoxAdvancesTheStartBar)
{
    {
        // The setting has to be in the file before start_program(), since the box is to take
        // effect during the start itself.
        TBmeminifile f(prog + QStringLiteral("sonavix.ini"));
        f.WriteString(QStringLiteral("f_params"), QStringLiteral("fcb_autoforms_checked"), QStringLiteral("1"));
        ASSERT_TRUE(f.UpdateFile());
    }
    start_program();
    std::vector<double> positions;
    for (const Trace& t : trace)
        if (t.what == "pbar")
            positions.push_back(t.pos);
    // 85 comes between loading the diagrams (80) and the last objects (90).
    const auto at80 = std::find(positions.begin(), positions.end(), 80.0);
    ASSERT_NE(at80, positions.end());
    // Compares the whole tail from 80 on, so a missing, extra or reordered step fails as well.
    EXPECT_EQ(std::vector<double>(at80, positions.end()), (std::vector<double>{80, 85, 90}));
}

TEST_F(ProgramTest, ConfigurationSwitchesActAtOnce)
{
    start_program();
    ASSERT_NE(f_config, nullptr);
    EXPECT_FALSE(tab_visible(f_main->ts_presets));
    EXPECT_TRUE(tab_visible(f_main->ts_usb));
    f_config->cb_usbvis->setChecked(false);
    EXPECT_FALSE(tab_visible(f_main->ts_usb));
    // Shown again before it is disabled, so that the next two checks can tell a disabled tab from
    // a hidden one.
    f_config->cb_usbvis->setChecked(true);
    f_config->cb_usben->setChecked(false);
    EXPECT_TRUE(tab_visible(f_main->ts_usb));
    EXPECT_FALSE(tab_enabled(f_main->ts_usb));
    f_config->cb_drawvis->setChecked(false);
    EXPECT_FALSE(tab_visible(f_main->ts_draw));
    f_config->cb_drawvis->setChecked(true);
    f_config->cb_drawen->setChecked(false);
    EXPECT_FALSE(tab_enabled(f_main->ts_draw));
    f_config->cb_preset->setChecked(true);
    EXPECT_TRUE(tab_visible(f_main->ts_presets));
    f_config->cb_diavis->setChecked(false);
    EXPECT_FALSE(f_ascan->fr_dia1->Scope->ToolBar()->Visible());
    EXPECT_FALSE(f_ascan->fr_dia4->Scope->ToolBar()->Visible());
    // The main window's init applies the same settings.
    f_main->init();
    EXPECT_FALSE(tab_enabled(f_main->ts_usb));
    EXPECT_TRUE(tab_visible(f_main->ts_presets));

    // Workplace and the information toolbar; tball copies it onto a print bar.
    f_config->ed_workplace->setText(QStringLiteral("lab 3"));
    EXPECT_EQ(f_main->l_workplace->text(), QStringLiteral("lab 3"));
    f_main->ev_beginms->set_value(2.6);
    // The toolbar is refilled after the new start value is set; 2.6 appears rounded as "Start: 3".
    f_config->fill_infobar();
    const QList<QAction*> a = f_main->tb1->actions();
    // Guards the indexes up to 9 used below.
    ASSERT_GE(a.size(), 10);
    EXPECT_EQ(a[2]->text(), QStringLiteral("A-mode"));
    EXPECT_EQ(a[3]->text(), QString::fromUtf8("Start: 3 \xc2\xb5s"));
    EXPECT_EQ(a[5]->text(), QStringLiteral("1480 m/s"));
    EXPECT_EQ(a[9]->text(), QStringLiteral("lab 3"));
    QMainWindow host;
    // The host window owns the bar as its parent and deletes it. The bar is not docked here, so
    // its place at the bottom is the work of dia_fill_infobar.
    auto* bar = new QToolBar(&host);
    ASSERT_TRUE(dia_fill_infobar);
    dia_fill_infobar(bar);
    ASSERT_EQ(bar->actions().size(), a.size());
    EXPECT_EQ(bar->actions()[9]->text(), QStringLiteral(" lab 3 "));
    EXPECT_EQ(host.toolBarArea(bar), Qt::BottomToolBarArea);

    // "auto save ini file" off: the windows leave the settings file alone at the end; "Save"
    // writes all of them at once all the same.
    f_config->cb_save2ini->setChecked(false);
    EXPECT_FALSE(f_main->save2ini);
    EXPECT_FALSE(f_orvi->save2ini);
    EXPECT_FALSE(f_def->save2ini);
    f_main->ev_prf->set_value(120);
    f_config->fb_saveClick();
    EXPECT_EQ(ini_value(QStringLiteral("f_main"), QStringLiteral("ev_prf")), QStringLiteral("120"));
    // 130 must never reach the file: the next save is denied, and closing does not write with
    // automatic saving off. The file keeps the 120 saved before.
    f_main->ev_prf->set_value(130);
    // A "Save" that cannot write says so.
    const QString ini = prog + QStringLiteral("sonavix.ini");
    write_denied_hook() = [&](const QString& p) { return p == ini; };
    f_config->fb_saveClick();
    // Writing is allowed again before the program closes, so the unchanged 120 is due to the
    // switch and not to the hook.
    write_denied_hook() = {};
    EXPECT_TRUE(script.last().text.startsWith(QStringLiteral("settings not saved:\r") + ini));
    close_program();
    EXPECT_EQ(ini_value(QStringLiteral("f_main"), QStringLiteral("ev_prf")), QStringLiteral("120"));
    EXPECT_EQ(ini_value(QStringLiteral("f_config"), QStringLiteral("cb_save2ini_checked")), QStringLiteral("0"));
}

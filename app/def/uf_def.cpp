/*
 * Creates and frees the program's windows and per-run objects, drives the measuring timer, and
 * loads and saves the diagram settings and parameter files. FormCreate fills the global pointers
 * through which the other units reach these objects, and FormClose takes them down again, each
 * pointer set to null before its object is deleted. In between, messtimer calls do_messung through
 * a handler that refuses nested ticks. Diagram settings go through the shared serializer xmlser in
 * xml_paras, while save_params and load_params exchange the main window's and the A-scan page's
 * values with an ini file under matching keys.
 */
#include "app/def/uf_def.h"

#include "app/ascan/uf_ascan.h"
#include "app/bmode/uf_bmode.h"
#include "app/diagrams/ufr_2dia.h"
#include "app/ct/uf_ct.h"
#include "app/ct/ufr_ct.h"
#include "app/diagrams/u_dias.h"
#include "app/diagrams/ufr_dia.h"
#include "app/diagrams/ufr_diaf.h"
#include "app/main/uf_main.h"
#include "app/orvi/uf_orvi.h"
#include "app/settings/uf_config.h"
#include "app/settings/uf_params.h"
#include "app/settings/uf_presets.h"
#include "app/sfs/uf_sfs.h"
#include "app/spectra/uf_fft.h"
#include "app/cycle/u_messen.h"
#include "foundation/about/k_about.h"
#include "foundation/controls/k_valuewins.h"
#include "foundation/ui/ui_services.h"
#include "foundation/tools/bk_oreg.h"
#include "foundation/ui/wait_events.h"
#include "foundation/xml/k_xmlser.h"
#include "instrument/orvi/k_orvi.h"
#include "instrument/stage/k_axo.h"
#include "platform/clock/clock.h"
#include "platform/files/whole_file.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <cmath>

bool config_mode = false;
// Apart from f_def and f_main, the window pointers are set by FormCreate and cleared by FormClose,
// so code that can run outside that span has to test them.
Tf_orvi* f_orvi = nullptr;
TOrvi* o_orvi = nullptr;
Tf_def* f_def = nullptr;
Tf_main* f_main = nullptr;
Tf_fft* f_fft = nullptr;
Tf_fft* f_hilbert = nullptr;
Tf_fft* f_cepstrum = nullptr;
Tf_params* f_params = nullptr;
Tf_ascan* f_ascan = nullptr;
Tf_bmode* f_bmode = nullptr;
Tf_ct* f_ct = nullptr;
Tf_sfs* f_sfs = nullptr;
Tf_config* f_config = nullptr;
Tf_presets* f_presets = nullptr;
int mode_nr = 0;
int last_mode = 0;
Arrsingle ascan_hf;
Arrsingle ascan_tgc;
// Number of valid values at the start of ascan_tgc; get_messzeile sets it to 0 for a row without a
// TGC channel.
int ascan_tgc_n = 0;
Arrsingle ascan_env;
Arrsingle ascan_x;
// The row before the spectra filter. calc_analysis makes ascan_hf from it, so it must not be
// overwritten with filtered values.
Arrsingle ascan_in;
Arrsingle ascan_wline;
Arrsingle ascan_work1;
Arrsingle ascan_work2;
double dx_mys = 0;
// Factor from microseconds to the unit of ascan_x; 1.0 leaves the axis in microseconds.
double depth_fak = 1.0;
double begin_mys = 0;
QString product_name;
bool dia_oldversion = false;

QString imaging_exe = QStringLiteral("RQImageView");
// This name and the simulation names are relative at first. FormCreate puts data_path in front of
// those that still are, so an absolute path set before it runs is kept.
QString rawdat_file = QStringLiteral("rawdat.barr");
QString simamode_file = QStringLiteral("simamode.barr");
QString simbmode_file = QStringLiteral("simbmode.barr");
QString simmmode_file = QStringLiteral("simmmode.barr");
QString simctmode_file = QStringLiteral("simctmode.barr");
QString simanglescan_file = QStringLiteral("simanglescan.barr");
QString simlinescan_file = QStringLiteral("simlinescan.barr");
QString colors_file = QStringLiteral("colors.xml");
QString data_dir = QStringLiteral("data/");
QString conf_dir = QStringLiteral("conf/");

QString program_folder()
{
    // Taken from the program file's path and not from the working directory. The result ends in a
    // slash, so callers append a name directly; a root folder already has its slash and gets no
    // second one.
    QString f = QFileInfo(oreg_env().file_name).absolutePath();
    if (!f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    return f;
}

Tf_def::Tf_def(QWidget* owner) : TFautoform(owner)
{
    setObjectName(QStringLiteral("f_def"));
    setWindowTitle(QStringLiteral("start program"));
    messtimer = new QTimer(this);
    messtimer->setObjectName(QStringLiteral("messtimer"));
    connect(messtimer, &QTimer::timeout, this, [this] { messtimerTimer(); });
    // Both dialogs are shared with the rest of the program and only referenced here, so the filter
    // and the folder callbacks set below apply to their other users as well.
    SaveDialog = shared_savedialog;
    OpenDialog = shared_opendialog;
    const QString filter = QStringLiteral(
        "all (*.*)|*.*|measure para (*.para)|*.para|dia data (*.diadata)|*.diadata|dia setup (*.diaxml)|*.diaxml|*.bmp|*.bmp|*.jpg|*.jpg");
    SaveDialog->Filter = filter;
    OpenDialog->Filter = filter;
    sv_path = new Tsv(client());
    sv_path->setObjectName(QStringLiteral("sv_path"));
    sv_path->set_l0_text(QStringLiteral("dialogs path"));
    sv_path->setGeometry(8, 8, 400, 24);
    resize(420, 60);
    // The callbacks capture this, which is why the destructor has to take them off the dialogs
    // again.
    SaveDialog->OnFolderChange = [this](const QString& folder) { SaveDialogFolderChange(folder); };
    OpenDialog->OnFolderChange = [this](const QString& folder) { OpenDialogFolderChange(folder); };
}

Tf_def::~Tf_def()
{
    // The shared dialogs outlive this window.
    SaveDialog->OnFolderChange = nullptr;
    OpenDialog->OnFolderChange = nullptr;
}

// A QTimer with interval 0 fires whenever the event loop has nothing else to do and would keep the
// processor busy, so 1 ms is the least.
void Tf_def::set_messtimer_interval(int ms) { messtimer->setInterval(std::max(1, ms)); }

void Tf_def::FormCreate()
{
    // Product name and the start message.
    oabout->get_info();
    // Read before the first message, which already carries the name in its title.
    product_name = oabout->ProductName;
    omessage->show(product_name + QStringLiteral(" Start"), QStringLiteral("program is starting\rmoment please"));

    if (f_main)
        f_main->hide();
    hide();
    // Off until start_messung starts it, so no measuring step meets windows that are still being
    // created.
    messtimer->stop();
    mode_nr = 0;
    dia_oldversion = true;

    const QString prog = program_folder();
    conf_path = prog + conf_dir;
    data_path = prog + data_dir;
    QDir().mkpath(data_path);
    SaveDialog->InitialDir = data_path;
    OpenDialog->InitialDir = data_path;
    for (QString* name : {&rawdat_file, &simamode_file, &simbmode_file, &simmmode_file, &simctmode_file,
                          &simanglescan_file, &simlinescan_file}) {
        // On a second run the names are absolute already and are skipped, so the folder is not put
        // in front twice.
        if (QFileInfo(*name).isRelative())
            *name = data_path + *name;
    }
    // Beside the program, not wherever the program was started from.
    if (QFileInfo(colors_file).isRelative())
        colors_file = prog + colors_file;
    omessage->pbar(5, 100);

    // Per-run objects: freed explicitly by FormClose, in its order.
    o_orvi = new TOrvi(nullptr);
    // An axis object that exists already is kept. FormClose deletes it in either case.
    if (!o_axo)
        o_axo = new Taxo(nullptr);
    f_orvi = TFautoform::create<Tf_orvi>(nullptr);
    f_orvi->hide();
    // Set after the loop above, so that the driver gets the name with its folder.
    o_orvi->Tarr->rawdat = rawdat_file;
    // f_orvi is looked up when the callback runs, not captured: FormClose sets it to null before
    // it deletes the window, and a late report is then dropped.
    o_orvi->Tarr->raw_stopped = [](const QString& text) {
        if (f_orvi)
            f_orvi->raw_saving_stopped(text);
    };
    omessage->pbar(10, 100);

    // Three objects of one class because their results are needed side by side: calc_analysis
    // feeds the spectrum held by f_fft into f_cepstrum, and f_hilbert makes the envelope.
    f_fft = TFautoform::create<Tf_fft>(nullptr, QStringLiteral("f_fft"));
    f_hilbert = TFautoform::create<Tf_fft>(nullptr, QStringLiteral("f_hilbert"));
    f_cepstrum = TFautoform::create<Tf_fft>(nullptr, QStringLiteral("f_cepstrum"));
    omessage->pbar(20, 100);

    f_bmode = TFautoform::create<Tf_bmode>(nullptr);
    f_bmode->hide();
    omessage->pbar(30, 100);
    f_ct = TFautoform::create<Tf_ct>(nullptr);
    f_ct->hide();
    omessage->pbar(40, 100);
    f_sfs = TFautoform::create<Tf_sfs>(nullptr);
    f_sfs->hide();
    omessage->pbar(45, 100);
    f_ascan = TFautoform::create<Tf_ascan>(nullptr);
    // The spectra filter with the bands the A-scan page shows from the start, not only after
    // the first change of one.
    f_ascan->filters_to_spectra();
    omessage->pbar(50, 100);
    f_fft->setWindowTitle(QStringLiteral("FFT"));
    f_fft->hide();
    omessage->pbar(55, 100);
    f_hilbert->setWindowTitle(QStringLiteral("Hilbert"));
    f_hilbert->hide();
    omessage->pbar(60, 100);
    f_cepstrum->setWindowTitle(QStringLiteral("Cepstrum"));
    f_cepstrum->hide();
    omessage->pbar(65, 100);

    f_params = TFautoform::create<Tf_params>(nullptr);
    f_config = TFautoform::create<Tf_config>(nullptr);
    f_presets = TFautoform::create<Tf_presets>(nullptr);

    omessage->show(product_name + QStringLiteral(" Start"), QStringLiteral("loading colors\rmoment please"));
    omessage->pbar(70, 100);
    if (f_main) {
        xmlser.clear_arr();
        xmlser.colors_comp(f_main, colors_file, false);
    }

    omessage->show(product_name + QStringLiteral(" Start"), QStringLiteral("loading diagrams\rmoment please"));
    omessage->pbar(75, 100);
    // Comes after the A-scan, B-mode and CT windows have been created, because xml_paras loads
    // into their frames and skips a window that does not exist.
    if (f_main && f_main->cb_diaautoload && f_main->cb_diaautoload->isChecked())
        xml_paras(true);
    omessage->pbar(80, 100);
    if (f_params && f_params->fcb_autoforms->isChecked())
        omessage->pbar(85, 100);

    dtimer = new o_timer();
    omean = new o_mw();
    // Collects the frame periods of do_messung for the frame rate display. Until it exists, the
    // measuring functions skip it.
    frame_mean = new o_mw();
    // A flag left set would make messtimerTimer return on each tick, and no measurement would run.
    messtimerakt = false;
    losts = 0;
    if (f_main && f_params)
        f_params->show_wsize(f_main->width(), f_main->height());
    omessage->pbar(90, 100);
}

// rein gives the direction: true loads the settings from the files, false saves them. Each window
// has a file of its own in conf_path.
void Tf_def::xml_paras(bool rein)
{
    // Told in a box of its own: the callers' progress texts would hide a message in the window.
    xml_reports reports;
    QDir().mkpath(conf_path);
    auto run = [&](const QString& name, const QList<QObject*>& frames) {
        // xmlser is one object for the whole program, so the frames of the file before have to
        // leave its list first.
        xmlser.clear_arr();
        for (QObject* o : frames)
            if (o)
                xmlser.add_arr(o, true);
        // With nothing registered the file is left alone; a save would otherwise replace it with
        // one that holds no frames.
        if (xmlser.compol == 0)
            return;
        if (rein)
            xmlser.load_arr(conf_path + name);
        else
            xmlser.Save_arr(conf_path + name);
    };
    if (f_ascan)
        run(QStringLiteral("diaas.xml"), {f_ascan->fr_dia1, f_ascan->fr_dia2, f_ascan->fr_dia3, f_ascan->fr_dia4});
    if (f_bmode)
        run(QStringLiteral("diabm.xml"), {static_cast<QObject*>(f_bmode->fr_dia1), f_bmode->fr_dia2, f_bmode->fr_2dia});
    if (f_ct)
        run(QStringLiteral("diact.xml"), {static_cast<QObject*>(f_ct->fr_dia1), f_ct->fr_dia2, f_ct->fr_dia3, f_ct->fr_amp1,
                                          f_ct->fr_amp2, f_ct->fr_amp3, f_ct->fr_vel1, f_ct->fr_vel2, f_ct->fr_vel3});
    set_diatitles();
    // One box for all the files, shown after the last of them and only if something was reported.
    if (const QString said = reports.text(); !said.isEmpty())
        sonavix::ui().message(product_name, said, sonavix::MsgKind::Error);
}

void Tf_def::messtimerTimer()
{
    // do_messung can process events, as in its single shot wait, and the timer may fire again in
    // there. Such a nested tick returns at once and does not start a second step inside the first.
    if (messtimerakt)
        return;
    messtimerakt = true;
    do_messung();
    messtimerakt = false;
}

bool Tf_def::imaging_available() const { return QFileInfo::exists(program_folder() + imaging_exe); }

void Tf_def::run_imaging()
{
    if (!imaging_available()) {
        sonavix::ui().message(product_name, QStringLiteral("imaging modul not found\r") + imaging_exe);
        return;
    }
    // Started with its working folder set and waited for; the GUI keeps painting meanwhile.
    QProcess p;
    p.setWorkingDirectory(program_folder());
    p.setProgram(program_folder() + imaging_exe);
    p.start();
    // Blocks for up to five seconds. False also covers a program that failed to start, and then
    // there is no end to wait for.
    if (!p.waitForStarted(5000)) {
        sonavix::ui().message(product_name, QStringLiteral("imaging modul could not be started\r") + imaging_exe);
        return;
    }
    // Like a box: a close given meanwhile (a signal) is kept until the module has ended.
    const sonavix::BoxOpen open;
    // p is a local object, and QProcess kills a program that still runs when it is destroyed, so
    // the function has to stay here until the module has ended.
    sonavix::wait_events([&p] { return p.state() == QProcess::NotRunning; });
}

void Tf_def::OpenDialogFolderChange(const QString& folder) { sv_path->set_l0_text(folder); }
void Tf_def::SaveDialogFolderChange(const QString& folder) { sv_path->set_l0_text(folder); }

void Tf_def::FormClose(QObject* /*Sender*/, TCloseAction& Action)
{
    // The window is only being hidden and the program goes on, so nothing may be freed.
    if (Action == TCloseAction::caHide)
        return;
    if (f_main)
        f_main->hide();
    omessage->show(product_name + QStringLiteral(" Close"), QStringLiteral("program is closing\rsaving data"));
    // Has to come before the windows are freed, because the settings are read from their frames.
    if (f_main && f_main->cb_diaautosave && f_main->cb_diaautosave->isChecked())
        xml_paras(false);
    omessage->show(product_name + QStringLiteral(" Close"), QStringLiteral("program is closing\rmoment please"));
    // Stopped before the first delete, so that no further tick runs a measuring step on objects
    // that are going away.
    messtimer->stop();
    close_steps = 0;
    // Takes the global pointer by reference and clears it before the delete, so code that runs
    // during the destructor finds null and not a half-destroyed object. The step is counted after
    // the delete has returned.
    auto free_window = [this](auto*& w) {
        auto* p = w;
        w = nullptr;
        delete p;
        ++close_steps;
    };
    // close_steps tells in the message below how far the closing came: a value of 3 means that
    // f_sfs, f_ct and f_ascan are gone.
    try {
        free_window(f_sfs);
        free_window(f_ct);
        free_window(f_ascan);
        free_window(f_bmode);
        free_window(f_params);
        free_window(f_fft);
        free_window(f_hilbert);
        free_window(f_cepstrum);
        {
            auto* c = f_config;
            f_config = nullptr;
            delete c;
            auto* p = f_presets;
            f_presets = nullptr;
            delete p;
            auto* t = dtimer;
            dtimer = nullptr;
            delete t;
            ++close_steps; // the group f_config, f_presets, dtimer
        }
        free_window(omean);
        free_window(frame_mean);
        {
            auto* a = o_axo;
            o_axo = nullptr;
            delete a;
            ++close_steps;
        }
        // Last, so that the driver outlives the other windows, which may still use it while they
        // close.
        free_window(f_orvi); // frees the driver
    } catch (...) {
        sonavix::ui().message(product_name, QStringLiteral("error = ") + QString::number(close_steps) +
                                                QStringLiteral("\rMeldung wieder rausnehmen (siehe f_def.formclose)"));
    }
    omessage->close();
}

// Parameter files: the main window's display values, the front-panel read-out and the A-scan
// page's filter settings as an ini file.
int Tf_def::save_params(const QString& dat, QString* why)
{
    // The name "probe" becomes "probe.para", while "probe.txt" stays as it is. load_params adds
    // nothing and needs the full name.
    QString name = dat;
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".para");
    int result = 0;
    // Starts from what the file already holds, so sections and keys that are not written below
    // survive the save.
    TBmeminifile ini(name);
    // Writing back what could not be read would wipe the rest of the file.
    if (ini.load_failed()) {
        if (why)
            *why = QStringLiteral("the file cannot be read");
        return 1;
    }
    // The values are collected in memory here and reach the disk in write_whole. After an
    // exception those set so far are still written, and the result is 1.
    try {
        if (f_main) {
            // Section and key names have to match those in load_params, which keeps the current
            // value for a key it does not find. A name changed on one side only would therefore go
            // unnoticed.
            ini.WriteString(QStringLiteral("front_panel"), QStringLiteral("mode"), f_main->sv_rt->l1_text());
            ini.WriteString(QStringLiteral("front_panel"), QStringLiteral("output"), f_main->sv_output->l1_text());
            ini.WriteString(QStringLiteral("front_panel"), QStringLiteral("gain"), f_main->sv_gain->l1_text());
            ini.WriteString(QStringLiteral("front_panel"), QStringLiteral("probe1"), f_main->sv_probe1->l1_text());
            ini.WriteString(QStringLiteral("front_panel"), QStringLiteral("probe2"), f_main->sv_probe2->l1_text());
            ini.WriteInteger(QStringLiteral("measure"), QStringLiteral("selection"), f_main->rg_hfamp->ItemIndex());
            ini.WriteInteger(QStringLiteral("measure"), QStringLiteral("samplerate"), f_main->rg_samplerate->ItemIndex());
            ini.WriteInteger(QStringLiteral("measure"), QStringLiteral("begin"), f_main->ev_beginms->rvalue());
            ini.WriteInteger(QStringLiteral("measure"), QStringLiteral("end"), f_main->ev_endms->rvalue());
            ini.WriteInteger(QStringLiteral("measure"), QStringLiteral("sound speed"), f_main->ev_soundspeed->rvalue());
            ini.WriteInteger(QStringLiteral("measure"), QStringLiteral("units"), f_main->rg_unit->ItemIndex());
        }
        if (f_ascan) {
            ini.WriteBool(QStringLiteral("ascan"), QStringLiteral("fft filter"), f_ascan->bsw_fft->Down());
            ini.WriteFloat(QStringLiteral("ascan"), QStringLiteral("fft middle"), f_ascan->ev_fftmiddle->value());
            ini.WriteFloat(QStringLiteral("ascan"), QStringLiteral("fft width"), f_ascan->ev_fftwidth->value());
            // The key says gate, the value comes from the slope edit. load_params uses the same
            // pair, and so does the cepstrum below.
            ini.WriteFloat(QStringLiteral("ascan"), QStringLiteral("fft gate"), f_ascan->ev_fftslope->value());
            ini.WriteBool(QStringLiteral("ascan"), QStringLiteral("cepstrum filter"), f_ascan->bsw_cep->Down());
            ini.WriteFloat(QStringLiteral("ascan"), QStringLiteral("cepstrum middle"), f_ascan->ev_cepmiddle->value());
            ini.WriteFloat(QStringLiteral("ascan"), QStringLiteral("cepstrum width"), f_ascan->ev_cepwidth->value());
            ini.WriteFloat(QStringLiteral("ascan"), QStringLiteral("cepstrum gate"), f_ascan->ev_cepslope->value());
        }
    } catch (...) {
        result = 1;
    }
    // Written whole or not at all: a failed write leaves an older file as it was.
    QString reason;
    // A write error takes precedence in why, since then nothing was stored. The text about missing
    // parameters is used only when the file itself was written.
    if (!sonavix::write_whole(name, TBmeminifile::encode_text(ini.GetStrings()), &reason)) {
        result = 1;
        if (why)
            *why = reason;
    } else if (result != 0 && why) {
        *why = QStringLiteral("not all parameters could be written");
    }
    return result;
}

int Tf_def::load_params(const QString& dat)
{
    // The result is 0 when the values were taken over and 1 for a missing or unreadable file, a
    // file without a known section, or an exception on the way.
    if (!QFileInfo::exists(dat))
        return 1;
    try {
        TBmeminifile ini(dat);
        // A file that cannot be read is a failure, not a file without keys.
        if (ini.load_failed())
            return 1;
        // Empty, or another kind of file: nothing here is a parameter set.
        if (!ini.SectionExists(QStringLiteral("front_panel")) && !ini.SectionExists(QStringLiteral("measure")) &&
            !ini.SectionExists(QStringLiteral("ascan")))
            return 1;
        if (f_main) {
            // The text shown now is the default for each key, as it is for the numbers and
            // switches below. A file with only some of the keys changes just those settings.
            auto label = [&](Tsv* sv, const char* key) {
                sv->set_l1_text(ini.ReadString(QStringLiteral("front_panel"), QString::fromLatin1(key), sv->l1_text()));
            };
            label(f_main->sv_rt, "mode");
            label(f_main->sv_output, "output");
            label(f_main->sv_gain, "gain");
            label(f_main->sv_probe1, "probe1");
            label(f_main->sv_probe2, "probe2");
            const QString m = QStringLiteral("measure");
            f_main->rg_hfamp->set_ItemIndex(ini.ReadInteger(m, QStringLiteral("selection"), f_main->rg_hfamp->ItemIndex()));
            f_main->rg_samplerate->set_ItemIndex(ini.ReadInteger(m, QStringLiteral("samplerate"), f_main->rg_samplerate->ItemIndex()));
            f_main->ev_beginms->set_value(ini.ReadInteger(m, QStringLiteral("begin"), f_main->ev_beginms->rvalue()));
            f_main->ev_endms->set_value(ini.ReadInteger(m, QStringLiteral("end"), f_main->ev_endms->rvalue()));
            f_main->ev_soundspeed->set_value(ini.ReadInteger(m, QStringLiteral("sound speed"), f_main->ev_soundspeed->rvalue()));
            f_main->rg_unit->set_ItemIndex(ini.ReadInteger(m, QStringLiteral("units"), f_main->rg_unit->ItemIndex()));
        }
        if (f_ascan) {
            const QString a = QStringLiteral("ascan");
            f_ascan->bsw_fft->set_Down(ini.ReadBool(a, QStringLiteral("fft filter"), f_ascan->bsw_fft->Down()));
            f_ascan->ev_fftmiddle->set_value(ini.ReadFloat(a, QStringLiteral("fft middle"), f_ascan->ev_fftmiddle->value()));
            f_ascan->ev_fftwidth->set_value(ini.ReadFloat(a, QStringLiteral("fft width"), f_ascan->ev_fftwidth->value()));
            f_ascan->ev_fftslope->set_value(ini.ReadFloat(a, QStringLiteral("fft gate"), f_ascan->ev_fftslope->value()));
            f_ascan->bsw_cep->set_Down(ini.ReadBool(a, QStringLiteral("cepstrum filter"), f_ascan->bsw_cep->Down()));
            f_ascan->ev_cepmiddle->set_value(ini.ReadFloat(a, QStringLiteral("cepstrum middle"), f_ascan->ev_cepmiddle->value()));
            f_ascan->ev_cepwidth->set_value(ini.ReadFloat(a, QStringLiteral("cepstrum width"), f_ascan->ev_cepwidth->value()));
            f_ascan->ev_cepslope->set_value(ini.ReadFloat(a, QStringLiteral("cepstrum gate"), f_ascan->ev_cepslope->value()));
        }
    } catch (...) {
        // Values set before the exception stay in the controls; nothing is rolled back.
        return 1;
    }
    return 0;
}

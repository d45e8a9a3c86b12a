#pragma once
// The definitions window: hidden, it creates, holds and frees every per-run object and tool
// window of the program, runs the measuring timer and loads and saves the diagram setups. Its
// unit's globals are what all measurement code shares.
#include "foundation/forms/k_autoform.h"
#include "foundation/globals/bktools.h"
#include "foundation/types/bkvar.h"

#include <QString>
#include <QTimer>

#include <functional>

class TOrvi;
class Taxo;
class Tf_orvi;
class Tf_main;
class Tf_def;
class Tf_fft;
class Tf_ascan;
class Tsv;
class QWidget;

// The windows are null before the definitions window creates them and after it frees them;
// code that can run then checks for null.
class Tf_bmode;
class Tf_ct;
class Tf_sfs;
class Tf_params;
class Tf_config;
class Tf_presets;

// --- globals of the definitions unit ---
extern bool config_mode;  // first command-line parameter contains "config" (any case)
extern Tf_orvi* f_orvi;   // ORVI control window
extern TOrvi* o_orvi;     // ORVI driver (freed by the control window)
extern Tf_def* f_def;
extern Tf_main* f_main;
extern Tf_fft* f_fft;
extern Tf_fft* f_hilbert;
extern Tf_fft* f_cepstrum;
extern Tf_params* f_params;
extern Tf_ascan* f_ascan;
extern Tf_bmode* f_bmode;
extern Tf_ct* f_ct;
extern Tf_sfs* f_sfs;
extern Tf_config* f_config;
extern Tf_presets* f_presets;
extern int mode_nr;   // 1 A-mode, 2 B-mode, 3 M-mode, 4 CT, 5 Imaging, 6 SFS; 0 before the first switch
extern int last_mode;
// The shared A-scan rows, each danz + 1 elements (sized by init_diaarrays).
extern Arrsingle ascan_hf;
extern Arrsingle ascan_tgc;
// Samples of ascan_tgc that came with the rows shown: 0 while they carry no TGC channel (a
// scan of one channel) or since the depth axis changed.
extern int ascan_tgc_n;
extern Arrsingle ascan_env;
extern Arrsingle ascan_x;
extern Arrsingle ascan_in;
extern Arrsingle ascan_wline;
extern Arrsingle ascan_work1;
extern Arrsingle ascan_work2;
extern double dx_mys;    // sample spacing in us
extern double depth_fak; // 1 for us, sound velocity * 0.001 / (sound mode + 1) for mm
extern double begin_mys; // start of the measuring range in us
extern QString product_name;
// Copied into every diagram frame's oldversion before its Init; true from start-up on.
extern bool dia_oldversion;

// File names (the raw-data names become absolute in the data folder at start).
extern QString imaging_exe;
extern QString rawdat_file;
extern QString simamode_file;
extern QString simbmode_file;
extern QString simmmode_file;
extern QString simctmode_file;
extern QString simanglescan_file;
extern QString simlinescan_file;
extern QString colors_file;
extern QString data_dir;
extern QString conf_dir;

// Action of a window close, as the platform passes it to a close handler.
enum class TCloseAction { caNone, caHide, caFree, caMinimize };

class Tf_def : public TFautoform {
    Q_OBJECT
public:
    explicit Tf_def(QWidget* owner = nullptr);
    ~Tf_def() override;

    // The ordered shutdown; does nothing with caHide.
    void FormClose(QObject* Sender, TCloseAction& Action);
    // Loads (rein) or saves the three diagram setup files.
    void xml_paras(bool rein);
    // Parameter files (ini format): 0 when written or read, 1 on an error. save_params appends
    // ".para" to a name without extension, keeps other content of an existing file and writes
    // the file whole or not at all; on an error *why gives the reason.
    int save_params(const QString& dat, QString* why = nullptr);
    int load_params(const QString& dat);
    // The measuring timer's tick.
    void messtimerTimer();
    // The imaging module exists in the program folder.
    bool imaging_available() const;
    // Starts the imaging module and waits for it; tells the user when it is missing.
    void run_imaging();
    // A folder entered in the shared dialogs: shown in sv_path.
    void OpenDialogFolderChange(const QString& folder);
    void SaveDialogFolderChange(const QString& folder);

    // Interval of the measuring timer; never 0 ms (a zero timer spins).
    void set_messtimer_interval(int ms);

    QTimer* messtimer = nullptr;
    TSharedFileDialog* SaveDialog = nullptr; // the shared dialogs of the tools
    TSharedFileDialog* OpenDialog = nullptr;
    Tsv* sv_path = nullptr;

    bool messtimerakt = false; // a tick is running
    float alz = 0, lastlz = 0, dz = 0;
    o_mw* omean = nullptr;
    o_mw* frame_mean = nullptr; // frame periods of the measuring cycle, us
    o_timer* dtimer = nullptr;
    int losts = 0;
    QString data_path; // program folder + data_dir
    QString conf_path; // program folder + conf_dir
    bool owntimer_ente = false;

    // Steps done by the last FormClose (13 when everything was freed).
    int close_steps = 0;

protected:
    void FormCreate() override;
};

// The program folder (with trailing "/"): the executable's folder, injectable for tests.
QString program_folder();

// Creates the main window and, through it, everything else (the application's start after
// the single-instance check). The window is shown at the end of its creation.
Tf_main* create_program();

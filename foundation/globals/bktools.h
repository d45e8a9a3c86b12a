#pragma once
// The program's global tool objects, created once before any window and never freed; the
// shared open and save dialogs with their file-name helpers; the single-instance check; and
// bringing a window to the front.
//
// oreg, oversion and ostring are objects of their own units; the others are created here by
// create_tools (omessage already exists when its unit is linked).
#include <QHash>
#include <QString>

#include <functional>

#include "foundation/math/bk_mathe.h"
#include "foundation/services/bk_api.h"
#include "foundation/stopwatch/bk_otimer.h"
#include "foundation/tools/bk_files.h"
#include "foundation/tools/bk_oreg.h"
#include "foundation/tools/bk_ostrings.h"
#include "foundation/tools/bk_oversion.h"
#include "foundation/ui/bk_omess.h"

class QWidget;

// A file dialog that keeps its title, folder, filter, file name and options between runs.
// Runs through the UI services seam.
class TSharedFileDialog {
public:
    enum Kind { Open, Save };
    explicit TSharedFileDialog(Kind kind) : fkind(kind) {}

    QString Title;
    QString InitialDir;
    QString Filter;       // "text|pattern|text|pattern"
    int FilterIndex = 1;  // 1-based
    QString FileName;     // proposed before, chosen after a confirmed run
    QString DefaultExt;
    bool OverwritePrompt = true;
    // Told every folder the user enters while the dialog runs.
    std::function<void(const QString&)> OnFolderChange;

    // True when the user chose a file (FileName and FilterIndex then hold the choice).
    bool Execute();
    Kind kind() const { return fkind; }

    // Readies the dialog for a use of its own, whatever an earlier use of this shared dialog
    // left in it: the title, the folder a use of this title chose last (the first time
    // `folder`) and the proposed name (a bare name, or empty for none). Filter and index stay
    // the caller's.
    void prepare_use(const QString& title, const QString& folder, const QString& name);

private:
    Kind fkind;
    QHash<QString, QString> use_folders_; // folder chosen last, by title
};

extern o_math* omath;
extern o_fft* offt;
extern o_mw* omw;
extern o_fchar* ofchar;
extern o_timer* otimer;
extern o_api* oapi;
extern TSharedFileDialog* shared_savedialog;
extern TSharedFileDialog* shared_opendialog;
extern TLinearRegression* linreg;
extern bool tools_created;

// Creates the tools once (runs when this unit is initialized).
void create_tools();

// Save dialog titled title in folder (empty: the program folder) offering filter and "*.*"
// (empty filter: "*.*" only; a single blank keeps the previous filter). The chosen name, or
// empty when cancelled.
QString get_savename_titled(const QString& title, const QString& folder, const QString& filter);
// As above, keeping the dialog's title (a single blank is a filter like any other).
QString get_savename(const QString& folder, const QString& filter);
QString get_openname_titled(const QString& title, const QString& folder, const QString& filter);
QString get_openname(const QString& folder, const QString& filter);
// prepare_use, then the dialog: the chosen file, or empty when cancelled.
QString run_dialog_use(TSharedFileDialog* dlg, const QString& title, const QString& folder, const QString& name);

// True (after telling the user "<title> is already running!!!!!") when another process of
// the same user holds the instance lock of this application title. The lock is kept until
// the process ends, so the next start works as soon as this one is gone. True as well, after
// saying so, when no lock can be taken: the program does not run unguarded.
bool already_running();
// The lock file of an application title: the title made safe as a file name, in the lock
// folder (default: the private per-user temporary folder).
QString instance_lock_file(const QString& title);
void set_instance_lock_folder(const QString& folder);  // empty: the default

// Restores a minimized window and brings it to the front; true when it is the active
// window afterwards.
bool force_foreground(QWidget* window);

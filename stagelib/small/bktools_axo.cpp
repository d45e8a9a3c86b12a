/*
 * Starts and ends the library's small units and passes its settings to the shared oreg.
 * settings_start forms the names in the object from settings() and copies them field by field.
 * units_init builds the globals and the comment record and fills the callback slots; units_final
 * ends the settings and frees the records.
 */
#include "stagelib/small/bktools_axo.h"

#include "foundation/ui/ui_services.h"
#include "stagelib/small/bk_mathe_axo.h"
#include "stagelib/small/bk_soundspeed.h"
#include "stagelib/small/bk_var.h"
#include "stagelib/small/u_comment_form.h"
#include "stagelib/small/uf_7zexe.h"
#include "sonavix_version_info.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace axo {

bktools_state& bktools()
{
    static bktools_state s;
    return s;
}

void get_savename(const QString& folder, const QString& filter, QString& name)
{
    name.clear();
    // A reference to the shared request, so folder and filter stay in it after the dialog.
    sonavix::FileDialogRequest& r = bkv().savedialog;
    r.folder = folder.isEmpty() ? oreg.programpath : folder;
    // The filter "*.bmp" becomes "*.bmp|*.bmp|*.*|*.*".
    r.filter = filter.isEmpty() ? QStringLiteral("*.*|*.*")
                                : filter + QLatin1Char('|') + filter + QStringLiteral("|*.*|*.*");
    r.file_name.clear();
    const sonavix::FileDialogAnswer a = sonavix::ui().save_file(r);
    if (a.accepted)
        name = a.file_name;
}

oreg_environment library_environment()
{
    oreg_environment env;
    // The link leads to the running host program; canonicalFilePath resolves it to the real path.
    env.file_name = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    env.version.insert(QStringLiteral("ProductName"), QStringLiteral("axo"));
    env.version.insert(QStringLiteral("ProductVersion"), QStringLiteral(SONAVIX_VI_PRODUCT_VERSION));
    env.version.insert(QStringLiteral("FileVersion"), QStringLiteral(SONAVIX_VI_FILE_VERSION));
    env.temp_root = QDir::tempPath();
    return env;
}

oreg_lib_tool& settings()
{
    static oreg_lib_tool s;
    return s;
}

void settings_start()
{
    oreg_lib_tool& s = settings();
    s.free();
    // Clearing the flag lets a repeated start form the names anew.
    s.set_is_init(false);
    s.init();
    s.free();
    oreg.free();
    // A window that opens the settings after a settings-file command makes `oreg` form its
    // names anew: with the library's rules, never the program's ini and rename.
    oreg.set_library_rules(true);
    // oreg takes the names as they stand after s.init(). A setting missing from this list would
    // not reach oreg, so a new field needs its line here.
    oreg.ininame = s.ininame;
    oreg.is_substitute = s.is_substitute;
    oreg.tmpinipath = s.tmpinipath;
    oreg.deltempini = s.deltempini;
    oreg.installpath = s.installpath;
    oreg.programpath = s.programpath;
    oreg.binipath = s.binipath;
    oreg.helppath = s.helppath;
    oreg.helpdat = s.helpdat;
    oreg.lexpdat = s.lexpdat;
    oreg.exppath = s.exppath;
    oreg.expfilter = s.expfilter;
    oreg.exptz = s.exptz;
    oreg.expext = s.expext;
    oreg.excelexp = s.excelexp;
    oreg.excelshow = s.excelshow;
    oreg.exceldat = s.exceldat;
    oreg.simpath = s.simpath;
    oreg.simdat = s.simdat;
    oreg.simfilter = s.simfilter;
    oreg.prod_name = s.prod_name;
    oreg.prod_version = s.prod_version;
    oreg.file_version = s.file_version;
    oreg.file_name = s.file_name;
    oreg.org_fname = s.org_fname;
    oreg.spnr = s.spnr;
    // The shared object must not form the program's names (ini and swap file) in the library.
    oreg.set_is_init(true);
}

void settings_end()
{
    // oreg lets go of the settings before ente() deletes a temporary copy that both may use.
    oreg.free();
    settings().ente();
    oreg.set_library_rules(false);
}

void units_init()
{
    bk_var_init();
    // A record that already exists is kept, so a repeated start does not lose its texts.
    if (!o_comment)
        o_comment = new o_comment_tool;
    uf_7zexe_init();
    bktools_state& t = bktools();
    t.sound_speed = sound_speed_0;
    t.gaussian = gauss;
    t.handle = nullptr;
    // The record's constructor leaves the count at 0; 12 is the number of labels it fills.
    o_comment->set_comment_count(12);
}

void units_final()
{
    bktools_state& t = bktools();
    if (t.handle) {
        // Deleting a QLibrary does not unload it, so unload() has to come first.
        t.handle->unload();
        delete t.handle;
        t.handle = nullptr;
    }
    settings_end();
    delete o_comment;
    // The null pointer makes the next units_init create a new record.
    o_comment = nullptr;
    uf_7zexe_final();
    bk_var_final();
}

} // namespace axo

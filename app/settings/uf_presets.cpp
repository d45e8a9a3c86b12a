/*
 * Saves and loads the settings of up to nine windows as ini text, and keeps a list of preset files
 * for the main window's tab. For each window, save() and load() place a settings object held in
 * memory in oreg.reg, run regwrite on it and free it, so the window's own code need not know about
 * presets. Since oreg is shared, its name is redirected for the loop and set back with an empty
 * name afterwards. The list lives in strlist as full paths: read_list fills it, write_list stores
 * it and show_list displays it. Both save() and load() explain a false result in last_error.
 */
#include "app/settings/uf_presets.h"

#include "app/ascan/uf_ascan.h"
#include "app/bmode/uf_bmode.h"
#include "app/ct/uf_ct.h"
#include "app/sfs/uf_sfs.h"
#include "app/def/uf_def.h"
#include "app/main/app_build.h"
#include "app/main/uf_main.h"
#include "app/orvi/uf_orvi.h"
#include "app/settings/uf_config.h"
#include "app/settings/uf_params.h"
#include "foundation/tools/bk_meminifile.h"
#include "foundation/tools/bk_oreg.h"
#include "foundation/ui/ui_services.h"
#include "platform/files/whole_file.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QRadioButton>

#include <algorithm>
#include <exception>
#include <memory>

using namespace sonavix::vcl;
using appbuild::add;

namespace {

const QString ini_filter = QStringLiteral("*.ini|*.ini");

// What one window writes lands in lines held here; they survive the settings object's free,
// so that the preset file is written once, in one piece, and its failure is seen.
class PresetWriter final : public TBmeminifile {
public:
    // Starts from the text the previous windows left, so the sections add up from one writer to
    // the next.
    explicit PresetWriter(QStringList& lines) : TBmeminifile(QString()), lines_(lines) { SetStrings(lines); }
    // The text goes back to the caller when the object is destroyed. lines_ refers to the caller's
    // list, which therefore has to outlive the writer.
    ~PresetWriter() override { lines_ = GetStrings(); }

private:
    QStringList& lines_;
};

// One window reads from the lines read once at the start; numbers that do not convert are
// noted (the window's walker skips that control and goes on).
class PresetReader final : public TBmeminifile {
public:
    PresetReader(const QStringList& lines, QStringList& bad) : TBmeminifile(QString()), bad_(bad) { SetStrings(lines); }
    double ReadFloat(const QString& Section, const QString& Ident, double Default) const override
    {
        try {
            return TBmeminifile::ReadFloat(Section, Ident, Default);
        } catch (const EConvertError&) {
            // The text is read again as a string so that the message can quote it: x=abc in
            // section S is noted as "[S] x=abc is not a number".
            bad_ << QStringLiteral("[") + Section + QStringLiteral("] ") + Ident + QStringLiteral("=") +
                        ReadString(Section, Ident, QString()) + QStringLiteral(" is not a number");
            throw;
        }
    }

private:
    QStringList& bad_;
};

QString error_text(const std::exception& e) { return QString::fromLocal8Bit(e.what()); }

// The file a name stands for: links followed, "." and ".." gone; a file yet to be made is
// named by its folder's real path.
QString real_name(const QString& name)
{
    QFileInfo fi(name);
    // The limit of 40 ends the walk when links point at each other in a circle.
    for (int i = 0; i < 40 && fi.isSymLink(); ++i)
        fi = QFileInfo(fi.symLinkTarget());
    if (fi.exists())
        return fi.canonicalFilePath();
    // canonicalFilePath() is empty for something that does not exist, so a new file is resolved
    // through its folder: /a/../b/x.ini becomes /b/x.ini. If the folder is missing too, the path
    // is only tidied as text.
    const QString dir = QFileInfo(fi.absolutePath()).canonicalFilePath();
    return (dir.isEmpty() ? QDir::cleanPath(fi.absolutePath()) : dir) + u'/' + fi.fileName();
}

} // namespace

// Returns an empty text if the name is free for a preset, otherwise the reason to show the user.
// Both sides of each comparison go through real_name, so a link or a roundabout path to a kept
// file is recognised.
QString kept_file_reason(const QString& name)
{
    // In save() an empty name means the program's own settings file, so it must not be refused
    // here.
    if (name.isEmpty())
        return {};
    // Has to come first, as the names compared below are taken from oreg.
    oreg.init();
    const QString target = real_name(name);
    const QString ini = oreg.org_ini();
    const QString own = QStringLiteral("the program keeps its settings in this file");
    for (const QString& f : {ini, oreg.ininame, oreg.swap_name(), oreg.tmpinipath + QFileInfo(ini).fileName()})
        if (!f.isEmpty() && real_name(f) == target)
            return own;
    // The copies of a damaged settings file: ".damaged", ".damaged1" ...
    const QFileInfo t(target);
    const QString damaged = QFileInfo(ini).fileName() + QStringLiteral(".damaged");
    // The folder must match as well; a file of the same name elsewhere is free to use.
    if (!ini.isEmpty() && t.fileName().startsWith(damaged) && real_name(QFileInfo(ini).absolutePath()) == t.absolutePath()) {
        const QString rest = t.fileName().mid(damaged.size());
        // all_of is true for an empty rest, so plain ".damaged" counts. ".damaged2" is kept too,
        // while ".damaged-old" is not.
        if (std::all_of(rest.begin(), rest.end(), [](QChar c) { return c.isDigit(); }))
            return QStringLiteral("the program keeps a damaged settings file here");
    }
    // Without the f_def window the folder is put together from the program folder and conf_dir.
    const QString conf = f_def ? f_def->conf_path : program_folder() + conf_dir;
    for (const QString& setup : {QStringLiteral("diaas.xml"), QStringLiteral("diabm.xml"), QStringLiteral("diact.xml")})
        if (real_name(conf + setup) == target)
            return QStringLiteral("the program keeps its diagram setups in this file");
    if (real_name(colors_file) == target)
        return QStringLiteral("the program keeps its diagram colours in this file");
    return {};
}

// Six pixels per character plus 20, but at least 215: 30 characters stay at 215, 50 give 320.
int preset_window_width(int longest) { return std::max(215, 6 * longest + 20); }

// aktnumbers maps a tab position to its index in strlist, with -1 for no entry. If only entries 0
// and 2 exist as files, the items are "default" and two names, with aktnumbers[1] = 0 and
// aktnumbers[2] = 2; position 0 keeps -1.
QStringList preset_tab_items(const QStringList& strlist, QVector<int>& aktnumbers)
{
    QStringList items{QStringLiteral("default")};
    aktnumbers.fill(-1, strlist.size() + 1);
    for (int i = 0; i < strlist.size(); ++i) {
        const QString& f = strlist.at(i);
        if (f.isEmpty() || !QFileInfo(f).isFile())
            continue;
        // items.size() is the position the next name will get, so this must stand before the
        // append.
        aktnumbers[items.size()] = i;
        items << QFileInfo(f).completeBaseName();
    }
    return items;
}

Tf_presets::Tf_presets(QWidget* owner) : TFautoform(owner)
{
    setObjectName(QStringLiteral("f_presets"));
    setWindowTitle(QStringLiteral("Presets"));
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    QWidget* c = client();
    l_info = appbuild::label(c, "l_info", QStringLiteral("save actual parameters to a preset file, (use a sensefull filename) "), alTop, 36);
    fb_savepreset = appbuild::button(c, "fb_savepreset", QStringLiteral("Save actual parameter to file"), alTop, 28);
    connect(fb_savepreset, &Tb::OnClick, this, [this] { fb_savepresetClick(); });
    auto* sel = appbuild::panel(c, "cp_selection", QStringLiteral("Preset selection"), 440);
    sel->set_Collapsedenabled(false);
    cb_path = appbuild::check(sel, "cb_path", QStringLiteral("show path"), false);
    connect(cb_path, &Tcb::OnClick, this, [this] {
        if (is_init())
            show_list();
    });
    QStringList items{QStringLiteral("&1")};
    for (int i = 2; i <= 10; ++i)
        items << QString::number(i);
    rg_presets = appbuild::choice(sel, "rg_presets", QStringLiteral("preset list"), items, -1, alTop, 270);
    appbuild::not_stored(rg_presets);
    l_note = appbuild::label(sel, "l_note", QStringLiteral("( only  existing entries are shown in main window )"), alTop, 20);
    b_select = appbuild::button(sel, "b_select", QStringLiteral("Change selected entry"), alTop, 28);
    b_clear = appbuild::button(sel, "b_clear", QStringLiteral("Clear selected entry"), alTop, 28);
    connect(b_select, &Tb::OnClick, this, [this] { b_selectClick(); });
    connect(b_clear, &Tb::OnClick, this, [this] { b_clearClick(); });
    b_close = appbuild::button(c, "b_close", QStringLiteral("Close"), alBottom, 28);
    connect(b_close, &Tb::OnClick, this, [this] { b_closeClick(); });
    resize(215, 620);
}

Tf_presets::~Tf_presets()
{
    if (f_presets == this)
        f_presets = nullptr;
}

void Tf_presets::FormCreate()
{
    // The number of entries follows from the captions made in the constructor, ten at present. It
    // also sets how many keys read_list and write_list use.
    stranz = static_cast<int>(rg_presets->Items().size());
    aktnumbers.fill(-1, stranz + 1);
    strlist.clear();
    // The slots must exist before read_list, which assigns by index and passes the present entry
    // as the default.
    for (int i = 0; i < stranz; ++i)
        strlist << QString();
    read_list();
    show_list();
}

void Tf_presets::showEvent(QShowEvent* e)
{
    TFautoform::showEvent(e);
    show_list();
}

void Tf_presets::closeEvent(QCloseEvent* e)
{
    write_list();
    TFautoform::closeEvent(e);
}

bool Tf_presets::eventFilter(QObject* o, QEvent* e)
{
    // A filter sees the clicks of a disabled list too: they load nothing.
    if (e->type() == QEvent::MouseButtonDblClick && (o == rg_presets || qobject_cast<QRadioButton*>(o)) &&
        static_cast<QWidget*>(o)->isEnabled()) {
        rg_presetsDblClick();
        // Consumed here, so the radio button does not handle the double click as well.
        return true;
    }
    return TFautoform::eventFilter(o, e);
}

QList<TFautoform*> Tf_presets::preset_windows()
{
    // The order here is the order of saving and loading. This window is left out, so loading a
    // preset does not replace the list of presets.
    QList<TFautoform*> all{f_orvi, f_def, f_main, f_params, f_ascan, f_bmode, f_ct, f_sfs, f_config};
    // Callers use each pointer without a test, so windows that do not exist are dropped here.
    all.removeAll(nullptr);
    return all;
}

// An empty dat means the program's own settings file. False does not always mean that nothing was
// written: if single windows fail, the file still holds the others and last_error names the failed
// ones.
bool Tf_presets::save(const QString& dat)
{
    last_error.clear();
    oreg.init();
    // A preset never replaces a file of the program's own (its settings above all).
    if (const QString kept = kept_file_reason(dat); !kept.isEmpty()) {
        last_file = dat;
        last_error = kept + QStringLiteral(": choose another name for the preset");
        return false;
    }
    oreg.free(); // what is pending for the settings file goes there first
    last_file = dat.isEmpty() ? oreg.ininame : dat;
    TBmeminifile file(last_file);
    // The existing text is the base for the new one, so sections that no window writes survive. If
    // it cannot be read, going on would overwrite them.
    if (file.load_failed()) {
        last_error = QStringLiteral("the file cannot be read");
        return false;
    }
    QStringList lines = file.GetStrings();
    QStringList failed;
    oreg.subst_ininame(dat);
    for (TFautoform* w : preset_windows()) {
        // A preset holds every window, whether or not it saves itself at the end.
        const bool keep = w->save2ini;
        w->save2ini = true;
        oreg.reg = std::make_unique<PresetWriter>(lines);
        try {
            w->regwrite(true);
        } catch (const std::exception& e) {
            failed << w->objectName() + QStringLiteral(": ") + error_text(e);
        } catch (...) {
            failed << w->objectName();
        }
        // The free makes the writer hand its text back to lines, so it must come before the next
        // writer starts and before lines is used below. It also runs after an exception, which
        // keeps what the window wrote up to then.
        oreg.free();
        // Reached after a failure too, since the handlers above let no exception out.
        w->save2ini = keep;
    }
    oreg.subst_ininame(QString());
    file.SetStrings(lines);
    if (dat.isEmpty()) {
        // The program's own settings file keeps its own writer.
        if (!file.UpdateFile()) {
            last_error = QStringLiteral("the file cannot be written");
            return false;
        }
    } else {
        // A preset file is written whole or not at all: an older one stays as it was.
        QString why;
        // The bytes are encoded in memory first, and why receives the reason if the write fails.
        if (!sonavix::write_whole(last_file, TBmeminifile::encode_text(file.GetStrings()), &why)) {
            last_error = why;
            return false;
        }
    }
    // Reached only once the file is written, so false here means an incomplete file, not a missing
    // one.
    if (!failed.isEmpty()) {
        last_error = QStringLiteral("not saved: ") + failed.join(QStringLiteral(", "));
        return false;
    }
    return true;
}

// False can also follow a partial load: windows and values that could be read have been applied,
// and last_error lists the rest.
bool Tf_presets::load(const QString& dat)
{
    last_error.clear();
    oreg.init();
    oreg.free();
    last_file = dat.isEmpty() ? oreg.ininame : dat;
    if (!QFileInfo(last_file).isFile()) {
        last_error = QStringLiteral("the file does not exist");
        return false;
    }
    QStringList lines;
    bool cut = false;
    {
        TBmeminifile file(last_file);
        if (file.load_failed()) {
            last_error = QStringLiteral("the file cannot be read");
            return false;
        }
        // Empty, or another kind of file: no window's settings, nothing to load.
        bool any = false;
        // One known section is enough to accept the file; it need not cover every window.
        for (TFautoform* w : preset_windows())
            any = any || file.SectionExists(w->objectName());
        if (!any) {
            last_error = QStringLiteral("the file holds no settings");
            return false;
        }
        lines = file.GetStrings();
        // Copied out because the file object ends with this block. The load goes on and the
        // warning is added at the end.
        cut = file.cut_short();
    }
    // Collects two kinds of entry: the reader adds each bad number, and the handlers below add
    // each window that threw.
    QStringList failed;
    oreg.subst_ininame(dat);
    for (TFautoform* w : preset_windows()) {
        // Each window reads the same text, read once: the file may change meanwhile.
        oreg.reg = std::make_unique<PresetReader>(lines, failed);
        // Caught per window, so that one failure does not keep the remaining windows from loading.
        try {
            w->regwrite(false);
        } catch (const std::exception& e) {
            failed << w->objectName() + QStringLiteral(": ") + error_text(e);
        } catch (...) {
            failed << w->objectName() + QStringLiteral(": not loaded");
        }
        oreg.free();
    }
    oreg.subst_ininame(QString());
    // What the file holds is loaded; the windows' settings beyond its end keep their values.
    if (cut)
        failed << QStringLiteral("the file ends in the middle of a line and may be cut short; "
                                 "settings missing from it keep their values");
    if (!failed.isEmpty()) {
        last_error = failed.join(QStringLiteral("\r"));
        return false;
    }
    return true;
}

void Tf_presets::read_list()
{
    oreg.auto_open();
    const QString section = objectName();
    // Keys run from preset0 to preset9 with ten entries. A missing key leaves the entry as it is.
    for (int i = 0; i < stranz; ++i)
        strlist[i] = oreg.path_from_store(oreg.reg->ReadString(section, QStringLiteral("preset") + QString::number(i), strlist.at(i)));
    oreg.free();
}

void Tf_presets::write_list()
{
    if (!is_init())
        return;
    oreg.auto_open();
    const QString section = objectName();
    // path_to_store is the counterpart of path_from_store in read_list; a change to the stored
    // form has to cover both.
    for (int i = 0; i < stranz; ++i)
        oreg.reg->WriteString(section, QStringLiteral("preset") + QString::number(i), oreg.path_to_store(strlist.at(i)));
    oreg.free();
}

void Tf_presets::show_list()
{
    QStringList items;
    laenge = 0;
    for (int i = 0; i < stranz; ++i) {
        const QString& f = strlist.at(i);
        // Only the display is shortened: strlist keeps the full path whether or not it is shown.
        const QString text = cb_path->isChecked() ? f : QFileInfo(f).fileName();
        laenge = std::max(laenge, static_cast<int>(text.size()));
        items << text;
    }
    // The index is put back after the texts are replaced, so an entry just changed stays selected.
    const int keep = rg_presets->ItemIndex();
    rg_presets->set_Items(items);
    rg_presets->set_ItemIndex(keep);
    rg_presets->installEventFilter(this);
    // Repeated on each call in case set_Items has made new buttons. Installing the same filter
    // again does not make it run twice.
    for (int i = 0; i < items.size(); ++i)
        if (QRadioButton* b = rg_presets->button(i))
            b->installEventFilter(this);
    resize(preset_window_width(laenge), height());
}

void Tf_presets::refresh_main_tab()
{
    if (f_main)
        f_main->ts_presetsShow();
}

void Tf_presets::fb_savepresetClick()
{
    // The window is set to stay on top and could cover the file dialog, so it is hidden until the
    // answer is handled.
    hide();
    sonavix::FileDialogRequest req;
    req.title = QStringLiteral("select filename to save preset");
    req.folder = program_folder();
    req.filter = ini_filter;
    const sonavix::FileDialogAnswer a = sonavix::ui().save_file(req);
    if (a.accepted && !a.file_name.isEmpty()) {
        QString name = a.file_name;
        // "setup" becomes "setup.ini", while "setup.txt" keeps its own ending. This precedes
        // save(), so the check for kept files sees the final name.
        if (QFileInfo(name).suffix().isEmpty())
            name += QStringLiteral(".ini");
        if (!save(name))
            sonavix::ui().message(product_name, sonavix::not_saved_text(QStringLiteral("preset"), last_file, last_error),
                                  sonavix::MsgKind::Error);
    }
    show();
}

void Tf_presets::rg_presetsDblClick() { b_selectClick(); }

void Tf_presets::b_selectClick()
{
    const int i = rg_presets->ItemIndex();
    // The index is -1 while nothing is selected, which is the state the list starts in.
    if (i < 0 || i >= stranz) {
        sonavix::ui().message(product_name, QStringLiteral("Which entry?"));
        return;
    }
    hide();
    sonavix::FileDialogRequest req;
    req.title = QStringLiteral("Select preset file");
    // The dialog opens where the present file lies; an empty entry starts in the program folder.
    req.folder = strlist.at(i).isEmpty() ? program_folder() : QFileInfo(strlist.at(i)).absolutePath();
    req.file_name = strlist.at(i);
    req.filter = ini_filter;
    const sonavix::FileDialogAnswer a = sonavix::ui().open_file(req);
    if (a.accepted && !a.file_name.isEmpty()) {
        // Only the path is noted; the file is neither read nor checked here. The list is stored
        // before it is shown, as in b_clearClick.
        strlist[i] = a.file_name;
        write_list();
        show_list();
    }
    show();
    // Runs after a cancelled dialog as well, which also drops files deleted meanwhile from the tab
    // if it is rebuilt through preset_tab_items.
    refresh_main_tab();
}

void Tf_presets::b_clearClick()
{
    const int i = rg_presets->ItemIndex();
    if (i < 0 || i >= stranz) {
        sonavix::ui().message(product_name, QStringLiteral("Which entry?"));
        return;
    }
    const QString text = rg_presets->Items().value(i);
    if (sonavix::ui().question(product_name, QStringLiteral("Really delete ") + text + QStringLiteral(" from list?"),
                               sonavix::mb_yes | sonavix::mb_no) != sonavix::mb_yes)
        return;
    // Clears the entry only; the preset file stays on disk. The slot itself remains, so the other
    // entries keep their numbers and keys.
    strlist[i].clear();
    // Written at once: the program may end without this window being closed.
    write_list();
    show_list();
    refresh_main_tab();
}

void Tf_presets::b_closeClick() { close(); }

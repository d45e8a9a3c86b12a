#pragma once
// Program settings: the ini next to the executable, its versioned swap file and the
// fallback copy in a private temporary folder when the program folder is not writable.
// Boxes and dialogs go through the UI services seam (foundation/ui/ui_services.h).
#include "foundation/tools/bk_fileseam.h"
#include "foundation/tools/bk_meminifile.h"
#include "foundation/tools/bk_oversion.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>

class QObject;

// Where the settings live and what the program is called. Set by tests (and by the stage
// library for its host); the defaults describe the running executable.
struct oreg_environment {
    QString file_name;               // full name of the executable (the host for the library)
    QMap<QString, QString> version;  // its version strings, by key ("ProductVersion" ...)
    QString temp_root;               // system temporary location (base of the private folder)
};
oreg_environment& oreg_env();
oreg_environment default_oreg_environment();

namespace sonavix {
// The system's temporary folder: Qt's, or /tmp when TMPDIR names a folder that is not there.
QString system_temp_folder();
// Points TMPDIR at /tmp when it names a folder that is not there, before the application is
// made (Qt would make its own folders at the root); true when it did.
bool settle_temp_folder();
} // namespace sonavix

class oreg_tool {
public:
    virtual ~oreg_tool() = default;

    QString ininame;            // settings file in use
protected:
    QString orgini;             // ini name as first formed
    bool fis_init = false;
public:
    bool is_substitute = false; // the file in use is the temporary copy
    std::unique_ptr<TBmeminifile> reg; // open settings file, null while closed
    QString tmpinipath;         // folder of the fallback copy (with trailing "/")
    bool deltempini = true;
    QString installpath;
    QString programpath;        // folder of the executable, with trailing "/"
    QString binipath;           // folder of the settings file in use
    QString helppath;
    QString helpdat;
    QString lexpdat;
    QString exppath;
    QString expfilter;
    QString exptz;              // one character
    QString expext;             // at most three characters
    bool excelexp = false;
    bool excelshow = false;
    QString exceldat;
    QString simpath;
    QString simdat;
    QString simfilter;
    QString prod_name;
    QString prod_version;
    QString file_version;
    QString file_name;
    QString org_fname;
    int spnr = 2;

    const QString& org_ini() const { return orgini; }
    bool is_init() const { return fis_init; }
    void set_is_init(bool v) { fis_init = v; }

    // The stage library's naming rules: the settings file is the host folder + the host's
    // original file stem + its product version + ".bni" (no ini, no rename of that file), and
    // `read` closes the file at its end. Kept through every later init, so a window that opens
    // the settings after a settings-file command forms the library's name again.
    void set_library_rules(bool on) { library_rules_ = on; }
    bool library_rules() const { return library_rules_; }

    void init();
    void auto_open();
    void free();
    void write();
    void read();
    QString readregstr(const QString& section, const QString& bezeichner, const QString& vorgabe);
    // A name to use instead of the ini; an empty name goes back to the one in use before.
    void subst_ininame(const QString& dat);
    bool check_access();
    bool change_tmppath();
    // owner: the window asking (the dialog seam places the dialog itself).
    bool select_simdat(QObject* owner, const QString& nam, const QString& filt);
    bool check_exppath();
    bool select_exppath();
    QString get_exptz(QString& tmp);
    QString get_expext(QString& tmp);
    void set_exptz(QStringList& list) const;
    void set_expext(QStringList& list) const;
    void ente();
    bool copy_to_tmp();

    // The private per-user temporary folder (created 0700 when needed), with trailing "/".
    static QString default_tmpinipath();
    // The name of the temporary copy's own folder inside tmpinipath: one per program folder
    // (a hash of its canonical path) and, with per_process, one per process as well.
    static QString copy_key(const QString& program_folder, bool per_process);
    // The versioned swap file that replaces the ini at the next start (after init).
    QString swap_name() const;

    // How a file or folder name is stored in the settings: relative to the program folder when
    // it lies inside it (a copied program folder then uses its own files), else as it is.
    QString path_to_store(const QString& path) const;
    // A stored name back: relative ones lie in the program folder; absolute ones (also those
    // of older settings files) and empty ones stay as they are.
    QString path_from_store(const QString& stored) const;

protected:
    void build_ininame();
    // Stem followed by the product version, blanks removed, "," and "." made "_".
    QString versioned_name(const QString& stem) const;

private:
    void build_library_ininame();
    void set_defaults();
    bool library_rules_ = false;
    QString subst_saved_;
    bool subst_active_ = false;
    QString session_copy_; // copy made by this process, never overwritten again
    bool told_copy_ = false; // the start said where this run's settings changes go
};

// The stage library's settings object: an oreg_tool with the library's rules.
class oreg_lib_tool : public oreg_tool {
public:
    oreg_lib_tool() { set_library_rules(true); }
};

extern oreg_tool oreg;

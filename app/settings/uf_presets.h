#pragma once
// The preset window: a list of ten preset files, each a full copy of the settings of the
// program's windows, which the main window's Presets tab loads. The list lives in the
// settings ini (section of this window, keys "preset0" to "preset9").
#include "foundation/controls/k_valuewins.h"
#include "foundation/forms/k_autoform.h"

#include <QLabel>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

class Tf_presets : public TFautoform {
    Q_OBJECT
public:
    explicit Tf_presets(QWidget* owner = nullptr);
    ~Tf_presets() override;

    // Writes (save) or reads (load) the windows' persisted values into or from the file dat;
    // an empty name means the program's own settings file. A save keeps what else the file
    // holds and replaces it in one piece. False on a failure, with last_file and last_error
    // telling which file and why; a load keeps what it could read.
    bool save(const QString& dat);
    bool load(const QString& dat);

    void fb_savepresetClick();
    void rg_presetsDblClick();
    void b_selectClick();
    void b_clearClick();
    void b_closeClick();
    // Items from strlist (full names with "show path", else file names) and the window width.
    void show_list();
    // The list into the settings ini now.
    void write_list();

    // The windows whose settings a preset holds, in the order they are written and read.
    static QList<TFautoform*> preset_windows();

    QLabel* l_info = nullptr;
    Tb* fb_savepreset = nullptr;
    Tcb* cb_path = nullptr;
    Trg* rg_presets = nullptr;
    QLabel* l_note = nullptr;
    Tb* b_select = nullptr;
    Tb* b_clear = nullptr;
    Tb* b_close = nullptr;

    int stranz = 0;          // entries = list items (10)
    QStringList strlist;     // one file name per entry, empty when unused
    QVector<int> aktnumbers; // entry of each item of the main window's preset list, -1 when none
    int laenge = 0;          // length of the longest list text

    QString last_file;  // file of the last save or load
    QString last_error; // why it failed; empty after success

protected:
    void FormCreate() override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void read_list();
    void refresh_main_tab();
};

// Why a preset may not be written to the file name: it names (through links and "..") the
// program's settings file, its swap file or temporary copy, a kept copy of a damaged settings
// file, a diagram setup or the colour file. Empty for any other file.
QString kept_file_reason(const QString& name);

// The preset window's width for its longest item text: max(215, 6 x length + 20).
int preset_window_width(int longest);
// The main window's preset list: "default", then the name (no folder, no extension) of each
// entry whose file exists; aktnumbers[item] gets the entry (-1 for "default").
QStringList preset_tab_items(const QStringList& strlist, QVector<int>& aktnumbers);

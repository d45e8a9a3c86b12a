#pragma once
// The settings window: the envelope band for each probe frequency, the main window's size
// and the overrun offset of the measuring cycle.
#include "foundation/controls/k_CollapsePanel.h"
#include "foundation/controls/k_valuewins.h"
#include "foundation/forms/k_autoform.h"

#include <QSize>

class Tf_params : public TFautoform {
    Q_OBJECT
public:
    explicit Tf_params(QWidget* owner = nullptr);
    ~Tf_params() override;

    // Picks the band row for the receiving probe of the control window and applies it.
    void hilbert_changed(QObject* Sender = nullptr);
    // nr 1, 2 or 4 (MHz): that row; any other number the "? MHz" row.
    void set_hilbert(int nr);
    void rg_wsizeClick();
    void evp_freesizevalue();
    void b_closeClick();
    // The main window's size as its resize handler reports it.
    void show_wsize(int width, int height);

    // Row (1, 2, 4 or 0 for "? MHz") for a transmitter/receiver item and the two probe codes.
    static int hilbert_row(int rt, int sk1, int sk2);
    // Size of a fixed "window size" item; an invalid size for "free selection".
    static QSize fixed_wsize(int item);

    Tsv* sv_hilbert = nullptr;
    Tevp* evp_1mhz = nullptr;
    Tevp* evp_2MHz = nullptr;
    Tevp* evp_4MHz = nullptr;
    Tevp* evp_0MHZ = nullptr;
    Trg* rg_wsize = nullptr;
    Tsv* sv_wsize = nullptr;
    Tevp* evp_freesize = nullptr;
    Tev* ev_overrunoffset = nullptr;
    Tcollapse* cp_koenner = nullptr;
    Tfcb* fcb_autoforms = nullptr;
    Tb* b_close = nullptr;

protected:
    void FormCreate() override;
    void showEvent(QShowEvent* e) override;
    void walk_controls(bool raus, const QString& section) override;

private:
    bool restoring_ = false; // values come from the settings: the size handlers wait
};

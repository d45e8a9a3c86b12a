#pragma once
// The A-scan page: the A-mode view with four diagrams (the A-scan with the FFT range, the TGC
// curve, the spectrum and the cepstrum), their arrangement by check boxes and splitters, the
// band-filter settings of the spectra, an expert single-shot mode and the automatic A-scan
// recorder. The page itself is never shown: the main window takes its diagram panel p_mitte
// into its centre and its control column pc_scrollbox into its "A-mode" tab.
#include "app/ascan/ascan_record.h"
#include "foundation/controls/k_CollapsePanel.h"
#include "foundation/controls/k_valuewins.h"
#include "foundation/forms/k_autoform.h"
#include "foundation/widgets/k_fbutton.h"
#include "platform/flatbutton/flatbutton.h"
#include "platform/flatpanel/flatpanel.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>

class Tfr_dia;
class Tfr_diaf;
class Tsplitter;

// Share of the left column in the width and of the upper diagrams in the height; they live
// for the process and are not stored.
extern float ascan_xratio;
extern float ascan_yratio;

class Tf_ascan : public TFautoform {
    Q_OBJECT
public:
    explicit Tf_ascan(QWidget* owner = nullptr);
    ~Tf_ascan() override;

    // Filter values into the spectrum windows, then analysis, titles and diagrams again.
    void filter_changed(QObject* Sender = nullptr);
    // The spectrum windows' filter bands := this page's (the FFT and cepstrum fields).
    void filters_to_spectra();
    // Arranges the diagrams by the "Dia" boxes and the split ratios (also each "Dia" box).
    void p_mitteResize(QObject* Sender = nullptr);
    // A splitter was moved: the split ratios are taken from the panel.
    void diaselection(QObject* Sender = nullptr);
    // At most one band filter is on.
    void bsw_cepClick(QObject* Sender = nullptr);
    void bsw_fftClick(QObject* Sender = nullptr);
    // Recorder.
    void fb_autosaveClick(QObject* Sender = nullptr);
    void autosavetimerTimer();
    void ev_autosavevaluechanged(QObject* Sender = nullptr);
    // X zoom off on the A-scan diagram, its y range kept, the TGC diagram coupled.
    void fr_dia1ScopeXAxisZoomOffClick(QObject* Sender = nullptr);
    void reset_xzoom() { fr_dia1ScopeXAxisZoomOffClick(this); }
    // The TGC diagram takes the A-scan diagram's x range; its y zoom is reset.
    void couple_xzoom(QObject* Sender = nullptr);
    // The expert panels follow the expert flag.
    void show_it();

    // The recorder's folder (empty: the working folder).
    QString autosave_folder;
    Tascan_recorder recorder;

    // Diagram panel.
    sonavix::TFlatPanel* p_mitte = nullptr;
    sonavix::TFlatPanel* p_mil = nullptr;
    sonavix::TFlatPanel* p_mir = nullptr;
    Tfr_diaf* fr_dia1 = nullptr; // A-scan with the FFT range
    Tfr_dia* fr_dia2 = nullptr;  // TGC
    Tfr_dia* fr_dia3 = nullptr;  // spectrum
    Tfr_dia* fr_dia4 = nullptr;  // cepstrum
    Tsplitter* spl_x = nullptr;
    Tsplitter* Spl_yl = nullptr;
    Tsplitter* Spl_yr = nullptr;
    QLabel* l_nothing = nullptr;
    Tfsv* fsv_fftxsource = nullptr;

    // Control column.
    QScrollArea* pc_scrollbox = nullptr;
    sonavix::TFlatPanel* p_scrollbox = nullptr; // the column's content
    Tcollapse* cp_cepfilter = nullptr;
    Tev* ev_cepwidth = nullptr;
    Tev* ev_cepslope = nullptr;
    Tev* ev_cepmiddle = nullptr;
    sonavix::TFlatSpeedButton* bsw_cep = nullptr;
    Tcollapse* cp_fftfilter = nullptr;
    Tev* ev_fftslope = nullptr;
    Tev* ev_fftwidth = nullptr;
    Tev* ev_fftmiddle = nullptr;
    sonavix::TFlatSpeedButton* bsw_fft = nullptr;
    Tcollapse* cp_diaselection = nullptr;
    Tcb* cb_dia1 = nullptr;
    Tcb* cb_dia2 = nullptr;
    Tcb* cb_dia3 = nullptr;
    Tcb* cb_dia4 = nullptr;
    Tcollapse* cp_singleshot = nullptr; // expert
    Tcb* cb_singleshot = nullptr;
    Tfbutton* bf_singleshot = nullptr;
    QLabel* l_singleinfo = nullptr;
    QLabel* l_singlenote = nullptr;
    Tcollapse* cp_autosave = nullptr; // expert
    Tfbutton* fb_autosave = nullptr;
    Tev* ev_autosave = nullptr;
    QTimer* autosavetimer = nullptr;

protected:
    void FormCreate() override;
    // The panels are moved into the main window: they are walked as the page's own.
    void walk_controls(bool raus, const QString& section) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void build_mitte();
    void build_controls();
    void setup_frames();
    void take_ratios();

    bool arranging_ = false;
    QWidget* spectrum_scope_ = nullptr; // compared only: it may be gone before the page
    // The panels the main window takes over; guarded, as they live in its widgets then.
    QPointer<QWidget> own_mitte_;
    QPointer<QWidget> own_scrollbox_;
};

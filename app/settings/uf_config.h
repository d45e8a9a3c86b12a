#pragma once
// The configuration window: saving of window settings, permissions, the workplace
// description, visibility of tabs and diagram toolbars, and the information toolbar that
// heads printouts.
#include "foundation/controls/k_valuewins.h"
#include "foundation/forms/k_autoform.h"

#include <QString>

class QToolBar;

class Tf_config : public TFautoform {
    Q_OBJECT
public:
    explicit Tf_config(QWidget* owner = nullptr);
    ~Tf_config() override;

    // Applies everything: information toolbar, the main window's tabs, saving on destroy of
    // the program's windows, the toolbars of the page diagrams.
    void fb_setClick();
    // Fills the main window's information toolbar.
    void fill_infobar();
    // Fills the information toolbar and copies it onto toolbar, docked at the bottom.
    void tball(QToolBar* toolbar);
    void fb_closeClick();
    // Writes the settings of all windows into the program's settings file now.
    void fb_saveClick();

    Tcb* cb_save2ini = nullptr;
    Tcb* cb_paramsenable = nullptr;
    Tcb* cb_simulenabled = nullptr;
    Ted* ed_workplace = nullptr;
    Tcb* cb_diavis = nullptr;
    Tcb* cb_drawen = nullptr;
    Tcb* cb_drawvis = nullptr;
    Tcb* cb_usbvis = nullptr;
    Tcb* cb_usben = nullptr;
    Tcb* cb_preset = nullptr;
    Tb* fb_close = nullptr;
    Tb* fb_save = nullptr;

    QString mode_titel; // name of the current mode, set by the main window

    static constexpr int infobar_buttons = 10;

protected:
    void FormCreate() override;
    void closeEvent(QCloseEvent* e) override;
};

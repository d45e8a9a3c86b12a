#pragma once
// Tf_diadef: the diagram definitions dialog. The user chooses where the navigator bars sit
// (x bar bottom or top, y bar left or right) and, in expert mode, the line style of the
// curves. The dialog keeps the choices in its own controls and in a hidden sample diagram;
// the calling diagram takes them over after the dialog has closed.
#include <QDialog>

class QLabel;
class QMenu;
class Tb;
class Tdiaxn_n0;
class TNiax;
class Trg;
namespace axo {
class Tcp;
}

class Tf_diadef : public QDialog {
    Q_OBJECT
public:
    explicit Tf_diadef(QWidget* owner);

    Trg* rg_linestyle = nullptr;
    QLabel* l_info = nullptr;
    axo::Tcp* cp_navigation = nullptr;
    Trg* rg_navxalign = nullptr;
    Trg* rg_navyalign = nullptr;
    Tb* b_close = nullptr;
    TNiax* dia_dummy = nullptr;
    QMenu* popup = nullptr;

    void FormCreate();
    void FormShow();
    void set_values();
    void b_closeClick();

protected:
    void showEvent(QShowEvent* e) override;
};

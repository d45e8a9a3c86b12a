#pragma once
// Building windows from aligned controls: a control named as in the window's design, aligned
// in its parent with the given height (top/bottom) or width (left/right).
#include "foundation/controls/k_CollapsePanel.h"
#include "foundation/controls/k_valuewins.h"
#include "foundation/controls/k_valuewins_toggles.h"
#include "foundation/widgets/k_fbutton.h"
#include "platform/flatbutton/flatbutton.h"
#include "platform/flatpanel/flatpanel.h"
#include "platform/flatpanel/vcl_control.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QString>
#include <QStringList>

#include <initializer_list>

namespace appbuild {

using sonavix::vcl::TAlign;

template <class T>
T* add(QWidget* parent, const char* name, TAlign align, int size)
{
    auto* w = new T(parent);
    w->setObjectName(QString::fromLatin1(name));
    if (align == sonavix::vcl::alLeft || align == sonavix::vcl::alRight)
        sonavix::vcl::set_width(w, size);
    else if (align != sonavix::vcl::alClient)
        sonavix::vcl::set_height(w, size);
    sonavix::vcl::set_align(w, align);
    return w;
}

sonavix::TFlatPanel* row(QWidget* parent, const char* name, int height);
// A panel without a bevel.
sonavix::TFlatPanel* plain_panel(QWidget* parent, const char* name, TAlign align, int size);
// A flat button; a latching one goes down or up on each click.
Tfbutton* flat_button(QWidget* parent, const char* name, const QString& caption, TAlign align, int size,
                      bool latching);
// A check box on a flat panel, on top; without a caption it keeps its own.
Tmcb* check_panel(QWidget* parent, const char* name, bool checked, const QString& caption = QString());
QLabel* label(QWidget* parent, const char* name, const QString& text, TAlign align, int size);
Tcollapse* panel(QWidget* parent, const char* name, const QString& caption, int height);
Tev* number(QWidget* parent, const char* name, const QString& caption, double lo, double hi, int decimals,
            double step, double value, TAlign align = sonavix::vcl::alTop, int size = 24);
Trg* choice(QWidget* parent, const char* name, const QString& caption, const QStringList& items, int index,
            TAlign align, int size, int columns = 1);
Tsv* display(QWidget* parent, const char* name, const QString& t0, const QString& t1 = {},
             TAlign align = sonavix::vcl::alTop, int size = 22);
Tb* button(QWidget* parent, const char* name, const QString& caption, TAlign align, int size);
Tcb* check(QWidget* parent, const char* name, const QString& caption, bool checked,
           TAlign align = sonavix::vcl::alTop, int size = 20);
// A latching flat button (down / up on each click).
sonavix::TFlatSpeedButton* toggle(QWidget* parent, const char* name, const QString& caption, TAlign align,
                                  int size, int group = 0);
// A value display that is not stored in the settings.
void not_stored(QWidget* w);
// A page's control column: a scroll area "pc_scrollbox" of the given width at the left and the
// panel "p_scrollbox" it scrolls, which is returned.
sonavix::TFlatPanel* scrollbox(QWidget* parent, QScrollArea*& area, int width);
// Makes a control column as tall as its shown panels and controls, so its scroll area reaches
// them all.
void fit_to_contents(QWidget* column);
// A page's button bar as wide as its shown buttons; a button given a width (not 0) gets at
// least the room of its caption.
void fit_button_bar(QWidget* bar);
// Frees the parts a page lent to the main window (those no longer inside the page): they go
// with the page wherever they sit.
void free_lent(const QWidget* page, std::initializer_list<QPointer<QWidget>> parts);

} // namespace appbuild

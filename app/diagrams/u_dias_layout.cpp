// Stacking the diagrams of a page and its "nothing selected" label.
#include "app/diagrams/u_dias.h"

#include "platform/flatpanel/vcl_control.h"

#include <QLabel>

using namespace sonavix::vcl;

namespace {

enum class place { first, fills, last };

} // namespace

void arrange_dias(bool show1, bool show2, bool show3, QWidget* container, QWidget* dia1, QWidget* dia2,
                  QWidget* dia3, int orientation)
{
    if (!container)
        return;
    const bool side = orientation == 3;
    const TAlign first = side ? alLeft : alTop;
    const TAlign last = side ? alRight : alBottom;
    const int c = side ? container->width() : container->height();
    const int half = c / 2, third = c / 3;

    // Place and size (-1: kept) of each diagram by the combination shown.
    place p[3] = {place::first, place::fills, place::last};
    int size[3] = {-1, -1, -1};
    const int code = (show1 ? 1 : 0) + (show2 ? 2 : 0) + (show3 ? 4 : 0);
    switch (code) {
    case 1: p[0] = place::fills; p[1] = place::first; break;
    case 3: size[0] = half; break;
    case 4: p[1] = place::first; p[2] = place::fills; break;
    case 5: size[0] = half; p[1] = place::first; p[2] = place::fills; break;
    case 6:
        p[1] = place::first;
        size[1] = half - 5;
        if (side)
            size[2] = half - 5;
        else
            p[2] = place::fills;
        break;
    case 7:
        if (side) {
            p[0] = place::fills;
            p[1] = place::last;
            size[1] = third - 1;
            size[2] = third - 1;
        } else {
            size[0] = third - 1;
            size[2] = third - 1;
        }
        break;
    default: // none, or only dia2: the order of the form
        break;
    }

    QWidget* dias[3] = {dia1, dia2, dia3};
    const bool shows[3] = {show1, show2, show3};
    // Realigned from scratch so the diagrams stack in their order: those at the first edge
    // outermost first, those at the last edge innermost first.
    for (QWidget* d : dias)
        if (d)
            set_align(d, alNone);
    for (int i = 0; i < 3; ++i) {
        QWidget* d = dias[i];
        if (!d)
            continue;
        d->setVisible(shows[i]);
        if (size[i] >= 0) {
            if (side)
                set_width(d, size[i]);
            else
                set_height(d, size[i]);
        }
    }
    for (int i = 0; i < 3; ++i)
        if (dias[i] && p[i] == place::first)
            set_align(dias[i], first);
    for (int i = 2; i >= 0; --i)
        if (dias[i] && p[i] == place::last)
            set_align(dias[i], last);
    for (int i = 0; i < 3; ++i)
        if (dias[i] && p[i] == place::fills)
            set_align(dias[i], alClient);
    realign(container);
}

void init_nothing_label(QLabel* label)
{
    if (!label)
        return;
    label->setText(QStringLiteral("nothing selected, nothing to see !!!\r\n(see diagram selection)"));
    label->hide();
    label->setAlignment(Qt::AlignCenter);
    set_align(label, alClient);
}

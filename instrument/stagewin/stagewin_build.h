#pragma once
// Small helpers for building the stage windows from aligned controls.
#include "platform/flatpanel/flatpanel.h"
#include "platform/flatpanel/vcl_control.h"

#include <QLabel>
#include <QString>

namespace stagewin {

// A control named name on parent, aligned, with the height (alTop/alBottom) or width
// (alLeft/alRight) given.
template <class T>
T* add(QWidget* parent, const char* name, sonavix::vcl::TAlign align, int size)
{
    auto* w = new T(parent);
    w->setObjectName(QString::fromLatin1(name));
    if (align == sonavix::vcl::alLeft || align == sonavix::vcl::alRight)
        sonavix::vcl::set_width(w, size);
    else
        sonavix::vcl::set_height(w, size);
    sonavix::vcl::set_align(w, align);
    return w;
}

// A borderless panel that holds a row or a group of controls.
inline sonavix::TFlatPanel* row(QWidget* parent, const char* name, int height)
{
    auto* p = add<sonavix::TFlatPanel>(parent, name, sonavix::vcl::alTop, height);
    p->set_BevelOuter(sonavix::vcl::bvNone);
    p->set_ParentColor(true);
    return p;
}

inline QLabel* label(QWidget* parent, const char* name, const QString& text, sonavix::vcl::TAlign align, int size)
{
    auto* l = add<QLabel>(parent, name, align, size);
    l->setText(text);
    l->setWordWrap(true);
    return l;
}

// Text colour of a label as a TColor.
void set_label_colour(QLabel* l, TColor c);

} // namespace stagewin

/*
 * Keeps border, focus, highlight and shadow in the colour of the current state, so the whole
 * button changes with Down. recolour does the work; the constructor, Click and the Onmyrepaint
 * signal call it.
 */
#include "foundation/widgets/k_fbutton.h"

Tfbutton::Tfbutton(QWidget* parent) : sonavix::TFlatButton(parent)
{
    fenabled = isEnabled();
    set_Caption(QString());
    set_Color(sonavix::clSilver);
    fcolor = sonavix::to_tcolor(palette().color(QPalette::ButtonText));
    resize(100, 30);
    set_Color(face_colour);
    set_ColorBorder(face_colour);
    set_ColorDown(down_colour);
    set_ColorFocused(face_colour);
    set_ColorHighLight(face_colour);
    set_ColorShadow(face_colour);
    connect(this, &sonavix::TFlatButton::Onmyrepaint, this, &Tfbutton::recolour);
    recolour();
}

void Tfbutton::set_enabled(bool v)
{
    fenabled = v;
    setEnabled(v);
    QFont f = font();
    f.setStrikeOut(false);
    setFont(f);
}

void Tfbutton::recolour()
{
    const TColor c = Down() ? ColorDown() : Color();
    set_ColorBorder(c);
    set_ColorFocused(c);
    set_ColorHighLight(c);
    set_ColorShadow(c);
    repaint();
}

void Tfbutton::doclick()
{
    // Turned first, because Click recolours from Down() and the button would otherwise show the
    // old state.
    set_Down(!Down());
    Click();
}

void Tfbutton::Click()
{
    recolour();
    repaint();
    sonavix::TFlatButton::Click();
}

/*
 * Lays out and draws the diagram panel and turns mouse events of its boxes into ruler actions or
 * handler calls. A change in an axis or series arrives through OnChange and marks the panel dirty
 * without drawing; the picture is made in redraw(), reached from a paint of the data box or a
 * direct call. A dirty drawing runs measure() before place(), since text sizes decide the boxes,
 * and then paints the axes. The series go into fbuffer, the data box gets that image, and the
 * ruler is painted last.
 */
#include "stagelib/diagram/k_diax.h"

#include "foundation/tools/bk_oreg.h"
#include "platform/clock/clock.h"

#include <QFrame>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using sonavix::to_qcolor;
namespace vcl = sonavix::vcl;

// ---- number texts -------------------------------------------------------------------------

namespace {

QLocale plain_locale()
{
    QLocale l;
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l;
}

// Exponent notation with `precision` significant digits and at least two exponent digits.
QString exponent_text(double v, int precision)
{
    // The 'E' format counts digits after the decimal point, so precision 3 asks for two decimals.
    // A precision below 1 is treated as 1.
    return plain_locale().toString(v, 'E', std::max(precision, 1) - 1);
}

// Fixed notation with `digits` decimals; values with more than `precision` digits before the
// decimal point go to exponent notation.
QString fixed_text(double v, int precision, int digits)
{
    if (!std::isfinite(v))
        return plain_locale().toString(v);
    // The magnitude is compared, so the sign plays no part: with precision 5, 99999 stays in fixed
    // notation and -100000 becomes an exponent.
    if (std::fabs(v) >= std::pow(10.0, std::max(precision, 1)))
        return exponent_text(v, precision);
    return plain_locale().toString(v, 'f', digits);
}

} // namespace

// ---- boxes --------------------------------------------------------------------------------

TDiaxBox::TDiaxBox(Tdiax_n0* diagram, QWidget* parent) : QWidget(parent), dia_(diagram)
{
    setMouseTracking(true);
}

void TDiaxBox::paintEvent(QPaintEvent*)
{
    // The drawing comes first because it replaces image, which is painted just below; the other
    // boxes show the image they already hold.
    if (this == dia_->datenbox())
        dia_->datenbox_paint();
    QPainter g(this);
    if (!image.isNull())
        g.drawImage(0, 0, image);
}

void TDiaxBox::mousePressEvent(QMouseEvent* e)
{
    // buttons() already includes the button just pressed, which lets the ruler recognise left and
    // right held together.
    if (this == dia_->datenbox())
        dia_->datenbox_mouse_down(e->button(), e->buttons(), e->modifiers(), e->position().toPoint());
}

void TDiaxBox::mouseMoveEvent(QMouseEvent* e)
{
    if (this == dia_->datenbox())
        dia_->datenbox_mouse_move(e->buttons(), e->modifiers(), e->position().toPoint());
    else
        dia_->box_mouse_move(this, e->modifiers(), e->position().toPoint());
}

void TDiaxBox::mouseReleaseEvent(QMouseEvent* e)
{
    if (this == dia_->datenbox())
        dia_->datenbox_mouse_up(e->button(), e->modifiers(), e->position().toPoint());
}

// ---- creation -----------------------------------------------------------------------------

namespace {
// Mouse moves over the diagram area reach the panel's handler with the area as sender.
class TDiaxArea : public QWidget {
public:
    TDiaxArea(Tdiax_n0* d, QWidget* parent) : QWidget(parent), dia_(d) { setMouseTracking(true); }

protected:
    void mouseMoveEvent(QMouseEvent* e) override { dia_->box_mouse_move(this, e->modifiers(), e->position().toPoint()); }

private:
    Tdiax_n0* dia_;
};
} // namespace

Tdiax_n0::Tdiax_n0(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    fx = std::make_unique<TAchsex>();
    fy = std::make_unique<TAchsex>();
    fx->OnChange = [this] { axis_changed(); };
    fy->OnChange = [this] { axis_changed(); };
    for (auto& d : fdaten) {
        d = std::make_unique<TDatenX>();
        d->clear();
        d->OnChange = [this] { series_changed(); };
    }
    // The area and the boxes are all children of the panel, so place() can use the area's geometry
    // without converting it. The boxes, created later, lie above the area.
    farea = new TDiaxArea(this, this);
    farea->setObjectName(QStringLiteral("area"));
    vcl::set_align(farea, vcl::alClient);
    fbox_x = new TDiaxBox(this, this);
    fbox_y = new TDiaxBox(this, this);
    fbox_data = new TDiaxBox(this, this);
    fbox_ycap = new TDiaxBox(this, this);
    fbox_xcap = new TDiaxBox(this, this);
    fbox_x->setObjectName(QStringLiteral("xbox"));
    fbox_y->setObjectName(QStringLiteral("ybox"));
    fbox_data->setObjectName(QStringLiteral("datenbox"));
    fbox_ycap->setObjectName(QStringLiteral("ycaptionbox"));
    fbox_xcap->setObjectName(QStringLiteral("xcaptionbox"));

    fruler_panel = new QFrame(this);
    fruler_panel->setFrameShape(QFrame::Box);
    fruler_panel->setLineWidth(1);
    auto* lay = new QVBoxLayout(fruler_panel);
    lay->setContentsMargins(5, 5, 5, 5);
    fruler_label = new QLabel(fruler_panel);
    fruler_label->setWordWrap(false);
    QPalette pal = fruler_label->palette();
    pal.setColor(QPalette::WindowText, to_qcolor(sonavix::clRed));
    fruler_label->setPalette(pal);
    lay->addWidget(fruler_label);
    fruler_panel->hide();

    set_Color(sonavix::clWhite);
    resize(150, 150);
    fdirty = true;
}

Tdiax_n0::~Tdiax_n0() = default;

void Tdiax_n0::Loaded() { fdirty = true; }

// ---- properties ---------------------------------------------------------------------------

void Tdiax_n0::series_changed()
{
    fanzahl = 0;
    for (int i = series_count; i >= 1; --i) {
        if (Daten(i).visible()) {
            fanzahl = i;
            break;
        }
    }
    fdirty = true;
}

void Tdiax_n0::set_Diagrammart(Tdiagrammart v)
{
    fdiagrammart = v;
    paint_now();
}

void Tdiax_n0::set_Rahmen(bool v)
{
    frahmen = v;
    fdirty = true;
}

void Tdiax_n0::set_Rand(int v)
{
    frand = std::clamp(v, 0, 65535);
    fdirty = true;
    measure();
    place();
}

void Tdiax_n0::set_Color(TColor v)
{
    fcolor = v;
    QPalette pal = palette();
    pal.setColor(QPalette::Window, to_qcolor(v));
    setPalette(pal);
    QPalette rp = fruler_label->palette();
    rp.setColor(QPalette::Window, to_qcolor(v));
    fruler_label->setPalette(rp);
    fdirty = true;
}

vcl::TAlign Tdiax_n0::AlignDia() const { return vcl::align(farea); }

void Tdiax_n0::set_AlignDia(vcl::TAlign v)
{
    vcl::set_align(farea, v);
    fdirty = true;
}

void Tdiax_n0::set_yexp(int v) { fyexp = std::clamp(v, 0, 255); }

void Tdiax_n0::set_x_Achse_visible(bool v)
{
    fx_visible = v;
    fdirty = true;
}

void Tdiax_n0::set_y_Achse_visible(bool v)
{
    fy_visible = v;
    fdirty = true;
}

void Tdiax_n0::set_x_Achse_Font(const QFont& f)
{
    fx_font = f;
    fdirty = true;
}

void Tdiax_n0::set_y_Achse_Font(const QFont& f)
{
    fy_font = f;
    fdirty = true;
}

void Tdiax_n0::set_cursorbreite(int v) { fcursorbreite = v <= 0 ? 1 : std::min(v, 20); }

void Tdiax_n0::set_interval(int v)
{
    finterval = std::clamp(v, 0, 65535);
    fever_drawn = false; // the next drawing is due at once
}

void Tdiax_n0::regwrite(bool raus, const QString& section)
{
    // Closes the shared registry object only when it was opened here, so a caller that already has
    // it open can go on using it.
    const bool opened_here = !oreg.reg;
    if (opened_here)
        oreg.auto_open();
    const QString key = objectName() + QStringLiteral("_interval");
    if (raus)
        oreg.reg->WriteInteger(section, key, finterval);
    else
        set_interval(oreg.reg->ReadInteger(section, key, finterval));
    if (opened_here)
        oreg.free();
}

void Tdiax_n0::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // place() starts from the area's geometry, so the area has to be aligned to the new size
    // before it.
    vcl::realign(this);
    fdirty = true;
    measure();
    place();
}

// ---- conversions and texts ----------------------------------------------------------------

double Tdiax_n0::x_from_pixel(int px) const
{
    return fx->Minimum() + (fx->Maximum() - fx->Minimum()) / fdbw * px;
}

double Tdiax_n0::y_from_pixel(int py) const
{
    // Pixel rows count downwards, so row 0 is Maximum(): with 0 to 10 over 100 rows, row 25 gives
    // 7.5.
    return fy->Maximum() - (fy->Maximum() - fy->Minimum()) / fdbh * py;
}

namespace {
// Limits the value before the cast, because converting a double outside the range of int is
// undefined.
int to_pixel(double v)
{
    return int(std::clamp(std::nearbyint(v), -1e6, 1e6));
}
} // namespace

int Tdiax_n0::pixel_from_x(double x) const
{
    const double span = fx->Maximum() - fx->Minimum();
    return span != 0 ? to_pixel((x - fx->Minimum()) * fdbw / span) : 0;
}

int Tdiax_n0::pixel_from_y(double y) const
{
    const double span = fy->Maximum() - fy->Minimum();
    return fdbh - (span != 0 ? to_pixel((y - fy->Minimum()) * fdbh / span) : 0);
}

QString Tdiax_n0::x_label(double v) const { return fixed_text(v, 15, fx->Dezimalstellen()); }

QString Tdiax_n0::y_label(double v) const
{
    if (!fy->show_numbers())
        return {};
    // fexp_labels comes from the last measure() with a visible y axis and applies to all y labels;
    // without it fixed_text() decides for each value.
    if (fexp_labels)
        return QStringLiteral(" ") + exponent_text(v, fy->Dezimalstellen());
    return fixed_text(v, fyexp, fy->Dezimalstellen());
}

// ---- layout -------------------------------------------------------------------------------

void Tdiax_n0::measure()
{
    const QFontMetrics xfm(fx_font), yfm(fy_font);
    if (fx_visible) {
        fx_height = xfm.height() + fx->Ticklaenge() + fx->Linienbreite() + 6;
        fx_over = int(std::nearbyint(xfm.horizontalAdvance(x_label(fx->Maximum())) / 2.0)) + 1;
    } else {
        fx_height = int(std::nearbyint(fy_over / 2.0));
        fx_over = 0;
    }
    if (fy_visible) {
        // Set before the widths are taken, since y_label() reads it: with fyexp 5 a Maximum() of
        // 100000 switches to exponents, 99999 does not.
        fexp_labels = fy->Maximum() >= std::pow(10.0, fyexp);
        fy_width = std::max(yfm.horizontalAdvance(y_label(fy->Minimum())), yfm.horizontalAdvance(y_label(fy->Maximum()))) +
                   fy->Ticklaenge() + fy->Linienbreite() + 6;
        fy_over = int(std::nearbyint(yfm.height() / 2.0)) + 1;
    } else {
        fy_width = int(std::nearbyint(fx_over / 2.0));
        fy_over = 0;
    }
    fycap_h = fy->achslabel().isEmpty() ? 0 : yfm.height();
    fxcap_h = fx->achslabel().isEmpty() ? 0 : xfm.height();
}

namespace {
// r and b are exclusive; corners that cross in a small panel give an empty rectangle.
QRect from_corners(int l, int t, int r, int b) { return QRect(l, t, std::max(r - l, 0), std::max(b - t, 0)); }
} // namespace

// For an area of 400 by 300 at the origin, margin 5, no captions, fy_width 40, fx_height 30,
// fy_over 8 and fx_over 12, the data box runs from 45, 13 to 383, 265 and is 338 by 252.
void Tdiax_n0::place()
{
    const QRect ar = farea->geometry();
    const int a = ar.left() + frand, b = ar.top() + frand;
    const int c = ar.left() + ar.width() - frand, d = ar.top() + ar.height() - frand;
    fbox_ycap->setVisible(!fy->achslabel().isEmpty());
    fbox_xcap->setVisible(!fx->achslabel().isEmpty());
    fbox_ycap->setGeometry(from_corners(a, b, c, b + fycap_h));
    fbox_xcap->setGeometry(from_corners(a, d - fxcap_h, c, d));
    fbox_x->setGeometry(from_corners(a, d - fxcap_h - fx_height, c, d - fxcap_h));
    // Reaches below the data box by the tick length of the x axis and so overlaps the x box;
    // raising fbox_y after fbox_x at the end keeps it in front.
    fbox_y->setGeometry(from_corners(a, b + fycap_h, a + fy_width, d - fxcap_h - fx_height + fx->Ticklaenge()));
    const int t1 = b + fycap_h + fy_over, t2 = d - fxcap_h - fx_height;
    fbox_data->setGeometry(from_corners(a + fy_width, std::min(t1, t2), c - fx_over, std::max(t1, t2)));
    // At least one pixel, because both sizes are divisors in the conversions and an image of zero
    // size would be null.
    fdbw = std::max(fbox_data->width(), 1);
    fdbh = std::max(fbox_data->height(), 1);
    // New buffers are made only on a change of size. They hold the plain background colour without
    // axes, so a caller outside redraw() has to leave the panel dirty, as resizeEvent() and
    // set_Rand() do.
    if (fbuffer.size() != QSize(fdbw, fdbh)) {
        fbuffer = QImage(fdbw, fdbh, QImage::Format_RGB32);
        fbackground = QImage(fdbw, fdbh, QImage::Format_RGB32);
        fbuffer.fill(to_qcolor(fcolor));
        fbackground.fill(to_qcolor(fcolor));
    }
    fbox_x->raise();
    fbox_y->raise();
    fbox_data->raise();
    fruler_panel->raise();
}

// ---- drawing ------------------------------------------------------------------------------

bool Tdiax_n0::drawing_due() const
{
    if (finterval == 0 || !fever_drawn)
        return true;
    // The interval is in milliseconds and the clock in microseconds: 40 means at least 40000 since
    // the end of the last drawing.
    return sonavix::active_clock().now_us() - flast_draw_us >= std::int64_t(finterval) * 1000;
}

void Tdiax_n0::redraw_if_due()
{
    // A request that comes too early is dropped and no timer is started; a dirty flag stays set,
    // and a later request draws.
    if (drawing_due())
        redraw();
}

void Tdiax_n0::paint_now()
{
    fdirty = true;
    redraw_if_due();
}

void Tdiax_n0::datenbox_paint()
{
    // Tells show_boxes() that a paint is under way. An update() from inside it would schedule the
    // next paint, and with interval 0 the box would repaint without end.
    fin_paint = true;
    fdirty = true;
    redraw_if_due();
    fin_paint = false;
}

void Tdiax_n0::autoscale_axes()
{
    for (int ax = 0; ax < 2; ++ax) {
        TAchse& a = ax == 0 ? *fx : *fy;
        if (!a.autoscale())
            continue;
        // Starting from the present bounds means an axis can grow but never shrinks here: on 0 to
        // 10, data from 3 to 12 give scale(0, 12), while data from 3 to 8 change nothing.
        double lo = a.Minimum(), hi = a.Maximum();
        bool any = false;
        for (int i = 1; i <= series_count; ++i) {
            TDaten& s = Daten(i);
            if (!s.visible() || s.Punktanzahl() < 1)
                continue;
            any = true;
            if (ax == 0)
                s.minmax_x(lo, hi);
            else
                s.minmax_y(lo, hi);
        }
        if (any && (lo < a.Minimum() || hi > a.Maximum()))
            a.scale(lo, hi);
    }
}

void Tdiax_n0::redraw()
{
    Tag = 0;
    // Runs before the dirty flag is tested, since new bounds set that flag through OnChange and
    // need fresh axes.
    autoscale_axes();
    if (fdirty) {
        fdirty = false;
        try {
            // Puts Maximum() above Minimum() before the labels are measured and values are divided
            // by the span.
            fx->put_in_order();
            fy->put_in_order();
            measure();
            place();
            paint_axes_and_background();
        } catch (...) {
            // A failed drawing leaves the component usable.
        }
    } else {
        fbuffer = fbackground.copy();
    }
    draw_series(fbuffer);
    // The two images share their pixels until one is painted on. The ruler goes into the box's
    // image, so fbuffer stays free of it, and whatever OnAfterDraw paints on that image lies below
    // the ruler.
    fbox_data->image = fbuffer;
    if (OnAfterDraw)
        OnAfterDraw(this);
    update_ruler(fbox_data->image);
    flast_draw_us = sonavix::active_clock().now_us();
    fever_drawn = true;
    show_boxes();
}

void Tdiax_n0::show_boxes()
{
    if (fin_paint)
        return; // the data box is painting itself now
    for (QWidget* w : {static_cast<QWidget*>(fbox_x), static_cast<QWidget*>(fbox_y), static_cast<QWidget*>(fbox_data),
                       static_cast<QWidget*>(fbox_xcap), static_cast<QWidget*>(fbox_ycap)})
        w->update();
}

void Tdiax_n0::draw_series(QImage& img)
{
    // An exception must not leave a paint event through Qt's event loop; what was drawn before it
    // stays in the buffer.
    try {
        switch (fdiagrammart) {
        case Linien: draw_lines(img, false); break;
        case Balken: draw_bars(img); break;
        case Beides:
            draw_bars(img);
            draw_lines(img, true);
            // The bar series were left out of the line pass: the next drawing starts afresh.
            fdirty = true;
            break;
        }
    } catch (...) {
    }
}

// ---- ruler --------------------------------------------------------------------------------

QWidget* Tdiax_n0::ruler_panel() const { return fruler_panel; }

QString Tdiax_n0::ruler_text() const
{
    double dx = 0, dy = 0;
    if (fcur[0].set && fcur[1].set) {
        dx = std::fabs(fcur[0].x - fcur[1].x);
        dy = std::fabs(fcur[0].y - fcur[1].y);
    }
    const QChar delta(0x0394);
    return QStringLiteral("ruler: ") + delta + QStringLiteral("x= ") + fixed_text(dx, 6, 2) + QLatin1Char('\n') +
           QLatin1Char(' ') + delta + QStringLiteral("y= ") + fixed_text(dy, 6, 2);
}

void Tdiax_n0::update_ruler(QImage& img)
{
    fruler_panel->setVisible(fruler_on);
    fruler_label->setVisible(fruler_on);
    if (!fruler_on)
        return;
    QPainter g(&img);
    QPen pen(to_qcolor(fruler_colour));
    // Series 10 lends the ruler its line style and width, so changing them there changes the ruler
    // too; the colour is the ruler's own.
    pen.setStyle(Daten(10).Style());
    pen.setWidth(Daten(10).Breite());
    g.setPen(pen);
    g.setBrush(Qt::NoBrush);
    QPoint pts[2];
    for (int i = 0; i < 2; ++i) {
        if (!fcur[std::size_t(i)].set)
            continue;
        // Cursors are stored as axis values and converted anew, so they stay on their value when
        // the axis is rescaled or the panel resized.
        pts[i] = QPoint(pixel_from_x(fcur[std::size_t(i)].x), pixel_from_y(fcur[std::size_t(i)].y));
        g.drawEllipse(pts[i], 4, 4);
    }
    if (fcur[0].set && fcur[1].set)
        g.drawLine(pts[0], pts[1]);
    g.end();
    fruler_label->setText(ruler_text());
    fruler_panel->adjustSize();
    const QRect db = fbox_data->geometry();
    fruler_panel->move(db.left() + db.width() - fruler_panel->width(), db.top());
}

// ---- mouse --------------------------------------------------------------------------------

bool Tdiax_n0::ruler_mouse_down(Qt::MouseButton b, Qt::MouseButtons held, QPoint p)
{
    bool used = false;
    // Both buttons together switch the ruler. The first of the two presses arrives alone: with the
    // ruler on it still places a cursor, which switching off then clears with the other.
    if ((held & Qt::LeftButton) && (held & Qt::RightButton)) {
        fruler_on = !fruler_on;
        if (!fruler_on)
            fcur = {};
        used = true;
    } else if (fruler_on && (b == Qt::LeftButton || b == Qt::RightButton)) {
        ruler_cursor& c = fcur[b == Qt::LeftButton ? 0 : 1];
        c.x = x_from_pixel(p.x());
        c.y = y_from_pixel(p.y());
        c.set = true;
        used = true;
    }
    if (used)
        redraw_if_due();
    return used;
}

void Tdiax_n0::datenbox_mouse_down(Qt::MouseButton b, Qt::MouseButtons held, Qt::KeyboardModifiers s, QPoint p)
{
    // Handlers see presses the ruler did not use. While it is on, a left or right press stays
    // here, but its release is still passed on by datenbox_mouse_up().
    if (!ruler_mouse_down(b, held, p) && OnDatenMouseDown)
        OnDatenMouseDown(fbox_data, b, s, p.x(), p.y());
}

void Tdiax_n0::datenbox_mouse_move(Qt::MouseButtons, Qt::KeyboardModifiers s, QPoint p)
{
    if (OnDatenMouseMove)
        OnDatenMouseMove(fbox_data, Qt::NoButton, s, p.x(), p.y());
}

void Tdiax_n0::datenbox_mouse_up(Qt::MouseButton b, Qt::KeyboardModifiers s, QPoint p)
{
    if (OnDatenMouseUp)
        OnDatenMouseUp(fbox_data, b, s, p.x(), p.y());
}

void Tdiax_n0::box_mouse_move(QObject* box, Qt::KeyboardModifiers s, QPoint p)
{
    if (OnMouseMove)
        OnMouseMove(box, Qt::NoButton, s, p.x(), p.y());
}

void Tdiax_n0::mouseMoveEvent(QMouseEvent* e)
{
    QWidget::mouseMoveEvent(e);
}

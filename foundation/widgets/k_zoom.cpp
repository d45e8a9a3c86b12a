/*
 * Keeps a visible range within a value range and maps it to the pixels of a block on a track.
 * Pointer events go through hit_test: arrows and page areas change the range at once and end in
 * changed(), while a handle or the block sets Status, and the moves that follow run through
 * drag_to. FStart and FFinish count from the left or top end in both orientations; the public
 * Start and Finish are mirrored when vertical. FSL and FSR are derived pixels, so a change of
 * range, size or orientation needs update_handles before hit_test is right again.
 */
#include "foundation/widgets/k_zoom.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <cmath>

namespace {

QColor qcolor(int c)
{
    return sonavix::to_qcolor(c);
}

// nearbyint follows the current rounding mode, which by default takes halves to the even
// neighbour: 2.5 gives 2 and 3.5 gives 4.
int round_even(double v)
{
    return int(std::nearbyint(v));
}

} // namespace

TZoom::TZoom(QWidget* parent) : QWidget(parent)
{
    // With this attribute Qt does not erase the background, so paintEvent has to cover the whole
    // widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    resize(200, 14);
    Timer.setSingleShot(false);
    connect(&Timer, &QTimer::timeout, this, &TZoom::timer_tick);
    update_handles();
}

int TZoom::length() const
{
    return FOrientation == Horizontal ? width() : height();
}

double TZoom::scale() const
{
    // Pixels per unit of value; the 24 are the 12 pixels kept free at each end for the arrows. A
    // length of 200 and a range of 0 to 100 give 1.76. Min and Max are kept apart by their
    // setters, so the divisor does not become zero.
    return double(length() - 24) / (FMax - FMin);
}

// A vertical slider shows its values upwards: its first end (top) is the range's maximum.
double TZoom::get_Start() const
{
    return FOrientation == Horizontal ? FStart : FMin + FMax - FFinish;
}

double TZoom::get_Finish() const
{
    return FOrientation == Horizontal ? FFinish : FMin + FMax - FStart;
}

void TZoom::set_Min(double x)
{
    // A minimum at or above the maximum is placed one step below it: with FMax 100 and FStep 1, an
    // x of 120 becomes 99.
    FMin = x >= FMax ? FMax - FStep : x;
    update_handles();
    update();
}

void TZoom::set_Max(double x)
{
    FMax = x > FMin ? x : FMin + FStep;
    update_handles();
    update();
}

void TZoom::set_Start(double x)
{
    // On a vertical slider with the range 0 to 100, a Start of 20 is stored as FFinish = 80, and
    // get_Start returns 0 + 100 - 80 = 20.
    if (x < FMin) x = FMin;
    // Mirrored like the getter, so a written value reads back unchanged.
    if (FOrientation == Horizontal) FStart = x;
    else FFinish = FMin + FMax - x;
    update_handles();
    update();
}

void TZoom::set_Finish(double x)
{
    if (x > FMax) x = FMax;
    if (FOrientation == Horizontal) FFinish = x;
    else FStart = FMin + FMax - x;
    update_handles();
    update();
}

void TZoom::set_Orientation(TOrientation v)
{
    FOrientation = v;
    update_handles();
    update();
}

void TZoom::set_color(int index, int value)
{
    if (index < 0 || index > 2) return;
    col[index] = value;
    repaint();
}

void TZoom::update_handles()
{
    const int L = length();
    const double sc = scale();
    const int old_l = FSL;
    const int old_r = FSR;
    // Each end is measured from its own side, so the full range lands exactly on 12 and L - 12.
    // With L = 200 and 25 to 75 shown of 0 to 100, the handles come to 56 and 144.
    int sl = round_even((FStart - FMin) * sc) + 12;
    int sr = L - round_even(sc * (FMax - FFinish)) - 12;
    if (sr - sl < 30) {
        // The block needs 30 pixels for its two handles. The end that moved less since the last
        // call keeps its computed place and pushes the other one; on equal movement both old
        // pixels stay. This changes the drawing alone, not FStart and FFinish.
        const int moved_l = std::abs(sl - old_l);
        const int moved_r = std::abs(sr - old_r);
        if (moved_l < moved_r) sr = sl + 30;
        else if (moved_r < moved_l) sl = sr - 30;
        else {
            sl = old_l;
            sr = old_r;
        }
        // Keep the block inside the track when there is room for it.
        if (L >= min_length) {
            if (sr > L - 12) {
                sl -= sr - (L - 12);
                sr = L - 12;
            }
            if (sl < 12) {
                sr += 12 - sl;
                sl = 12;
            }
        }
    }
    FSL = sl;
    FSR = sr;
}

TZoom::THitArea TZoom::hit_test(QPoint p) const
{
    const int a = along(p);
    const int across = FOrientation == Horizontal ? p.y() : p.x();
    const int thick = FOrientation == Horizontal ? height() : width();
    const int L = length();
    if (across < 3 || across >= thick - 3) return ha_none;
    // Half-open ranges, with a dead pixel or more between neighbouring areas. For L = 200, FSL =
    // 56 and FSR = 144 the first handle is 57 to 66, the middle 68 to 131 and the second handle
    // 133 to 142.
    auto in = [a](int lo, int hi) { return a >= lo && a < hi; };
    if (in(1, 11)) return ha_first_arrow;
    if (L >= min_length) {
        if (in(12, FSL - 1)) return ha_page_back;
        if (in(FSL + 1, FSL + 11)) return ha_first_handle;
        if (in(FSL + 12, FSR - 12)) return ha_middle;
        if (in(FSR - 11, FSR - 1)) return ha_second_handle;
        if (in(FSR + 1, L - 12)) return ha_page_forward;
    }
    if (in(L - 11, L - 1)) return ha_second_arrow;
    return ha_none;
}

void TZoom::changed()
{
    update_handles();
    repaint();
    emit OnChanged(this);
}

void TZoom::step_back()
{
    double s = FStep;
    // The last step is shortened to what is left, so the block keeps its width at the end of the
    // range: with Start at 0.4 above Min and a step of 1, both ends move by 0.4.
    if (FMin + FStep > FStart) s = FStart - FMin;
    FStart -= s;
    FFinish -= s;
    changed();
}

void TZoom::step_forward()
{
    double s = FStep;
    if (FMax - FStep < FFinish) s = FMax - FFinish;
    FStart += s;
    FFinish += s;
    changed();
}

void TZoom::page_back(int p)
{
    const int room = FSL - 11;
    if (length() < min_length || room <= 0) return;  // no page area left of the block
    // The shift grows with the distance of the click from the block. With FSL = 56 and Start 25
    // above Min, room is 45: a click at 12 moves by 25 / 45 * 44, about 24.4, a click at 54 by
    // about 1.1.
    double shift = (FStart - FMin) / room * (FSL - p);
    shift = std::clamp(shift, 0.0, std::max(0.0, FStart - FMin));
    FStart -= shift;
    FFinish -= shift;
    changed();
}

void TZoom::page_forward(int p)
{
    const int room = length() - FSR - 11;
    if (length() < min_length || room <= 0) return;
    double shift = (FMax - FFinish) / room * (p - FSR);
    shift = std::clamp(shift, 0.0, std::max(0.0, FMax - FFinish));
    FStart += shift;
    FFinish += shift;
    changed();
}

void TZoom::drag_to(int p)
{
    if (p == XS) return;
    const double sc = scale();
    // The negated comparison also catches NaN, so the division below gets a positive scale.
    if (length() < min_length || !(sc > 0)) return;  // too short to drag anything
    const double d = (p - XS) / sc;
    // A handle stops at the other handle's value or at the end of the range; the block is limited
    // as a whole, which keeps the width of the visible part.
    switch (Status) {
    case st_LEFT:
        FStart += d >= 0 ? std::min(FFinish - FStart, d) : std::max(FMin - FStart, d);
        update_handles();
        emit OnZooming(this);
        break;
    case st_RIGHT:
        FFinish += d > 0 ? std::min(FMax - FFinish, d) : std::max(FStart - FFinish, d);
        update_handles();
        emit OnZooming(this);
        break;
    case st_BOTH: {
        const double e = d >= 0 ? std::min(FMax - FFinish, d) : std::max(FMin - FStart, d);
        FStart += e;
        FFinish += e;
        update_handles();
        emit OnScrolling(this);
        break;
    }
    case st_NONE:
        return;
    }
    // Each move is measured from the previous one, so the reference point has to advance with the
    // pointer.
    XS = p;
    repaint();
}

void TZoom::mouse_down(QPoint p)
{
    XS = along(p);
    const THitArea h = hit_test(p);
    switch (h) {
    case ha_page_back: page_back(XS); break;
    case ha_page_forward: page_forward(XS); break;
    case ha_first_handle: Status = st_LEFT; break;
    case ha_second_handle: Status = st_RIGHT; break;
    case ha_middle: Status = st_BOTH; break;
    case ha_first_arrow:
        step_back();
        LeftMoving = true;
        break;
    case ha_second_arrow:
        step_forward();
        RightMoving = true;
        break;
    case ha_none: Status = st_NONE; break;
    }
    if (h == ha_first_arrow || h == ha_second_arrow) {
        // A first press waits 500 ms. timer_tick sets 50 ms and comes back here with the timer
        // still running, so the short interval is kept until the release stops it.
        if (!Timer.isActive()) Timer.setInterval(500);
        hPoint = p;
        Timer.start();
    }
}

void TZoom::timer_tick()
{
    Timer.setInterval(50);
    mouse_down(hPoint);
}

void TZoom::mousePressEvent(QMouseEvent* e)
{
    QWidget::mousePressEvent(e);
    mouse_down(e->position().toPoint());
}

void TZoom::mouseMoveEvent(QMouseEvent* e)
{
    QWidget::mouseMoveEvent(e);
    const QPoint p = e->position().toPoint();
    switch (hit_test(p)) {
    case ha_first_handle:
    case ha_second_handle:
        setCursor(FOrientation == Horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor);
        break;
    case ha_middle: setCursor(Qt::PointingHandCursor); break;
    default: unsetCursor(); break;
    }
    if (Status != st_NONE) drag_to(along(p));
}

void TZoom::mouseReleaseEvent(QMouseEvent* e)
{
    QWidget::mouseReleaseEvent(e);
    Timer.stop();
    LeftMoving = false;
    RightMoving = false;
    // Status is reset after the signal, so a receiver can still ask which kind of drag has ended.
    if (Status != st_NONE) emit OnChanged(this);
    repaint();
    Status = st_NONE;
}

void TZoom::mouseDoubleClickEvent(QMouseEvent* e)
{
    // The second press of a double click acts as a press, then the reset follows.
    mousePressEvent(e);
    if (!FDblClk) return;
    FStart = FMin;
    FFinish = FMax;
    Status = st_NONE;  // the release that follows reports nothing more
    changed();
}

void TZoom::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    update_handles();
}

void TZoom::paintEvent(QPaintEvent*)
{
    update_handles();
    QPainter g(this);
    const bool vert = FOrientation == Vertical;
    // Drawn as a horizontal slider; a vertical one exchanges x and y.
    if (vert) g.setTransform(QTransform(0, 1, 1, 0, 0, 0));
    const int W = vert ? height() : width();
    const int H = vert ? width() : height();
    const QColor c1 = qcolor(col[0]);
    const QColor c2 = qcolor(col[1]);
    const QColor c3 = qcolor(col[2]);
    auto fill = [&](int x1, int y1, int x2, int y2, const QColor& c) {  // inclusive corners
        if (x2 >= x1 && y2 >= y1) g.fillRect(QRect(QPoint(x1, y1), QPoint(x2, y2)), c);
    };
    g.fillRect(QRect(0, 0, W, H), c1);
    g.setPen(c2);
    g.setBrush(c2);
    if (W - 3 > 3 && H - 3 > 3) g.drawRect(QRect(QPoint(3, 3), QPoint(W - 4, H - 4)));
    if (W >= min_length) {
        // Painting the block in the background colour cuts it out of the track drawn before; the
        // grips must therefore follow.
        fill(FSL, 2, FSR, H - 3, c1);
        fill(FSL + 10, 3, FSR - 10, H - 4, c1);
    }
    fill(1, 2, 11, H - 3, c1);
    fill(W - 11, 2, W - 2, H - 3, c1);
    if (W >= min_length) {
        QPen grip(c2);
        grip.setWidth(3);
        g.setPen(grip);
        g.drawLine(FSL + 5, 3, FSL + 5, H - 4);
        g.drawLine(FSR - 5, 3, FSR - 5, H - 4);
    }
    g.setPen(QPen(c3, 1));
    g.setBrush(c3);
    const int m = (H - 4) / 2 + 2;
    g.drawPolygon(QPolygon({QPoint(12, 3), QPoint(12, H - 4), QPoint(3, m)}));
    g.drawPolygon(QPolygon({QPoint(W - 12, 3), QPoint(W - 12, H - 4), QPoint(W - 3, m)}));
}

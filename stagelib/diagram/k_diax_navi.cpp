/*
 * Builds a bar of ten child buttons and reports their clicks by index. The constructor creates the
 * buttons, and arrange_buttons then shares the bar's length among those in the fvisible mask. It
 * moves buttons but returns the bar's size, so callers resize the bar themselves. Mouse clicks,
 * held-button repeats and the space key all end in click(), which calls OnClick. Keyboard focus
 * stays on the bar: ffocused holds the current button, and the buttons only display a mark copied
 * from it.
 */
#include "stagelib/diagram/k_diax_navi.h"

#include <QKeyEvent>

#include <algorithm>

namespace vcl = sonavix::vcl;

namespace {

struct Face {
    char16_t caption; // character code of the symbol font
    const char* hint;
};

// Indexed by button, 0 to 6. The vertical table keeps the same order, so an index reports the same
// kind of action in both orientations.
constexpr Face horizontal_faces[7] = {
    {0xe7, "screen left"}, {0xdf, "div left"},     {0xe0, "div right"}, {0xe8, "screen right"},
    {0xef, "zoom div in"}, {0xf0, "zoom div out"}, {0xf3, "autoscale"},
};
constexpr Face vertical_faces[7] = {
    {0xe9, "screen up"},   {0xe1, "div up"},       {0xe2, "div down"}, {0xea, "screen down"},
    {0xf2, "zoom div in"}, {0xf1, "zoom div out"}, {0xf4, "autoscale"},
};
// Captions of buttons 7 to 9, the same in both orientations; these buttons get an empty hint.
constexpr char16_t extra_faces[3] = {u'L', 0xfd, u'J'};

bool in_set(TButtonSet s, int i) { return (s & nav_bit(i)) != 0; }

} // namespace

TNavi_n0::TNavi_n0(QWidget* parent) : QWidget(parent)
{
    // Without this the Window colour that set_Color puts in the palette would not be painted
    // behind the buttons.
    setAutoFillBackground(true);
    for (int i = 0; i < button_count; ++i) {
        auto* b = new TNavButton(i, this);
        b->setObjectName(QStringLiteral("navbutton%1").arg(i));
        b->set_borderwidth(fflat ? 0 : 1);
        b->setVisible(in_set(fvisible, i));
        b->setGeometry(5 * i, 0, 5, 5);
        QFont f = font();
        f.setPointSize(10);
        b->setFont(f);
        b->set_ShowHint(true);
        // Holding one of these repeats the click after 400 ms and then every 100 ms; buttons 6 to
        // 9 click once per press.
        if (i <= 5) {
            b->setAutoRepeat(true);
            b->setAutoRepeatDelay(400);
            b->setAutoRepeatInterval(100);
        }
        connect(b, &sonavix::TFlatButtonBase::OnClick, this, [this, i] { click(i); });
        // Lets eventFilter see presses on the child buttons, which the bar itself would not
        // receive.
        b->installEventFilter(this);
        fbuttons[std::size_t(i)] = b;
    }
    resize(250, 18);
    ffocused = 0;
    set_Color(sonavix::clWhite);
    // Must follow the loop, because it sets captions on every button, and the resize, because it
    // arranges for the current size.
    set_waagerecht(true);
    set_ShowHint(true);
    set_TabStop(false);
}

// Never less than 1, so arrange_buttons can divide by it even when the mask is empty.
int TNavi_n0::visible_count() const
{
    int n = 0;
    for (int i = 0; i < button_count; ++i)
        if (in_set(fvisible, i))
            ++n;
    return std::max(n, 1);
}

// Allows 5 pixels per visible button along the bar and 5 across it: five visible buttons in a row
// need at least 25 x 5.
QSize TNavi_n0::min_size(int W, int H) const
{
    const int n = visible_count();
    if (fwaagerecht)
        return {std::max(W, 5 * n), std::max(H, 5)};
    return {std::max(W, 5), std::max(H, 5 * n)};
}

// An unaligned horizontal bar shrinks to a whole multiple of the button width: 250 pixels with 7
// buttons gives 35 each and a width of 245. Otherwise the length is kept and the remainder R is
// spread.
QSize TNavi_n0::arrange_buttons(int W, int H)
{
    if (!fbuttons[0])
        return {W, H};
    for (TNavButton* b : fbuttons)
        b->setEnabled(true);
    const QSize m = min_size(W, H);
    W = m.width();
    H = m.height();
    const int n = visible_count();
    // Starting at half of n spreads the extra pixels evenly. With W = 23 and n = 4, size is 5, R
    // is 3 and counter starts at 2; it runs 3, 0, 1, 2, so buttons 0, 2 and 3 become 6 wide and
    // the sum is 23.
    int counter = n / 2;
    int size = 0, R = 0;
    if (fwaagerecht) {
        size = W / n;
        const int total = n * size;
        if (vcl_Align() == vcl::alNone)
            W = total;
        R = W - total;
    } else {
        size = H / n;
        R = H - n * size;
    }
    // The remainder is spread pixel by pixel over the visible buttons.
    int p = 0;
    for (int i = 0; i < button_count; ++i) {
        TNavButton* b = fbuttons[std::size_t(i)];
        if (!in_set(fvisible, i)) {
            // Hidden buttons are parked beyond the right edge and use up neither length nor a
            // share of the remainder.
            b->setGeometry(W + 1, 0, size, H);
            continue;
        }
        int extra = 0;
        if (R != 0) {
            counter -= R;
            if (counter < 0) {
                counter += n;
                extra = 1;
            }
        }
        if (fwaagerecht) {
            b->setGeometry(p, 0, size + extra, H);
        } else {
            b->setGeometry(0, p, W, size + extra);
        }
        p += size + extra;
    }
    update_enabled();
    return {W, H};
}

void TNavi_n0::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    if (farranging)
        return;
    // The resize below can re-enter this handler; the flag stops the recursion, which is why the
    // buttons are arranged again explicitly afterwards.
    farranging = true;
    const QSize want = arrange_buttons(width(), height());
    if (want != size()) {
        resize(want);
        arrange_buttons(width(), height());
        vcl::size_changed(this);
    }
    farranging = false;
}

void TNavi_n0::set_waagerecht(bool v)
{
    fwaagerecht = v;
    set_Align(v ? vcl::alBottom : vcl::alRight);
    // Only the size across the bar is taken from this first pass; the length stays as it is, and
    // the second pass places the buttons for the final size.
    const QSize want = arrange_buttons(width(), height());
    if (v)
        resize(width(), want.height());
    else
        resize(want.width(), height());
    arrange_buttons(width(), height());
    set_captions();
}

void TNavi_n0::set_captions()
{
    const Face* faces = fwaagerecht ? horizontal_faces : vertical_faces;
    for (int i = 0; i < 7; ++i) {
        fbuttons[std::size_t(i)]->set_Caption(wingdings_to_unicode(QString(QChar(faces[i].caption))));
        fbuttons[std::size_t(i)]->set_Hint(QString::fromLatin1(faces[i].hint));
    }
    for (int i = 7; i < 10; ++i) {
        fbuttons[std::size_t(i)]->set_Caption(wingdings_to_unicode(QString(QChar(extra_faces[i - 7]))));
        fbuttons[std::size_t(i)]->set_Hint(QString());
    }
}

void TNavi_n0::set_VisibleButtons(int v)
{
    // Bits above button 9 are dropped, so 1025 becomes 1.
    fvisible = TButtonSet(v) & all_buttons;
    for (int i = 0; i < button_count; ++i)
        fbuttons[std::size_t(i)]->setVisible(in_set(fvisible, i));
    const QSize want = arrange_buttons(width(), height());
    if (want != size())
        resize(want);
    update();
}

void TNavi_n0::set_Flat(bool v)
{
    if (v == fflat)
        return;
    fflat = v;
    for (TNavButton* b : fbuttons)
        b->set_borderwidth(v ? 0 : 1);
}

void TNavi_n0::set_Color(TColor v)
{
    fcolor = v;
    QPalette pal = palette();
    pal.setColor(QPalette::Window, sonavix::to_qcolor(v));
    setPalette(pal);
    for (TNavButton* b : fbuttons)
        b->set_Color(v);
}

void TNavi_n0::click(int index)
{
    // An empty std::function throws when called, hence the test.
    if (!designing && OnClick)
        OnClick(this, index);
}

void TNavi_n0::Loaded()
{
    const QSize want = arrange_buttons(width(), height());
    if (want != size())
        resize(want);
    update_enabled();
}

// A button disabled explicitly stays disabled when its parent is enabled again, so changeEvent has
// to call this in both directions.
void TNavi_n0::update_enabled()
{
    for (TNavButton* b : fbuttons)
        b->setEnabled(isEnabled());
}

void TNavi_n0::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    if (e->type() == QEvent::EnabledChange)
        update_enabled();
}

bool TNavi_n0::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonPress) {
        if (auto* b = qobject_cast<TNavButton*>(o)) {
            const int old = ffocused;
            // Set before setFocus so that focusInEvent already marks the pressed button. The press
            // is then passed on, so the button still clicks.
            ffocused = b->Index();
            if (vcl_TabStop() && !hasFocus()) {
                setFocus(Qt::MouseFocusReason);
                refresh_focus_marks();
            } else if (old != ffocused) {
                refresh_focus_marks();
            }
        }
    }
    return QWidget::eventFilter(o, e);
}

// At most one button is marked, and none while the bar lacks focus; only buttons whose mark
// changes are repainted.
void TNavi_n0::refresh_focus_marks()
{
    for (TNavButton* b : fbuttons) {
        const bool mark = hasFocus() && b->Index() == ffocused;
        if (mark != b->focus_mark) {
            b->focus_mark = mark;
            b->update();
        }
    }
}

void TNavi_n0::focusInEvent(QFocusEvent* e)
{
    QWidget::focusInEvent(e);
    refresh_focus_marks();
}

void TNavi_n0::focusOutEvent(QFocusEvent* e)
{
    QWidget::focusOutEvent(e);
    refresh_focus_marks();
}

void TNavi_n0::move_focus(int to)
{
    if (to == ffocused)
        return;
    ffocused = to;
    refresh_focus_marks();
}

// Left and Right step to the next visible button in index order, in a vertical bar too, and stop
// at the ends without wrapping. With the mask 118, Right goes from 2 to 4.
void TNavi_n0::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Space:
        if (TNavButton* b = button(ffocused); b && b->isEnabled())
            click(ffocused);
        return;
    case Qt::Key_Left:
        for (int i = ffocused - 1; i >= 0; --i)
            if (in_set(fvisible, i)) {
                move_focus(i);
                break;
            }
        return;
    case Qt::Key_Right:
        for (int i = ffocused + 1; i < button_count; ++i)
            if (in_set(fvisible, i)) {
                move_focus(i);
                break;
            }
        return;
    default:
        QWidget::keyPressEvent(e);
    }
}

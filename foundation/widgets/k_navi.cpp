/*
 * Builds a bar of flat buttons, lays them out in a row or a column and reports a press as OnClick
 * with the button's index. arrange_buttons places the visible buttons and returns the size the bar
 * should take; callers use it to resize the bar, which comes back through resizeEvent.
 * FVisibleButtons and fwaagerecht steer the layout and must be set before it runs. The keyboard
 * focus is the bar's own: FocusedButton only notes which button carries the mark, and the arrow
 * keys and mouse presses move it.
 */
#include "foundation/widgets/k_navi.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>

namespace {

// Serves as a marker: set_caption compares the font name with it and translates the text instead
// of selecting the font.
constexpr auto kSymbolFont = "Wingdings";

struct Face {
    const char16_t* caption;  // in the symbol font's code points
    const char* hint;
};

// Buttons 0 to 6 by orientation.
constexpr Face kHorizontal[7] = {
    {u"\u00e7", "screen left"}, {u"\u00df", "div left"},    {u"\u00e0", "div right"},
    {u"\u00e8", "screen right"}, {u"\u00ef", "zoom div in"}, {u"\u00f0", "zoom div out"},
    {u"\u00f3", "autoscale"},
};
constexpr Face kVertical[7] = {
    {u"\u00e9", "screen up"},  {u"\u00e1", "div up"},      {u"\u00e2", "div down"},
    {u"\u00ea", "screen down"}, {u"\u00f1", "zoom div in"}, {u"\u00f2", "zoom div out"},
    {u"\u00f4", "autoscale"},
};
constexpr const char16_t* kExtra[3] = {u"L", u"\u00fd", u"J"};  // buttons 7 to 9

} // namespace

// Characters outside the table stay as they are. Plain J and L are in it, so ordinary text must
// not pass through here.
QString wingdings_to_unicode(const QString& txt)
{
    static const std::pair<char16_t, char16_t> map[] = {
        {u'J', u'\u263a'},      // smiling face
        {u'L', u'\u2639'},      // frowning face
        {u'\u00df', u'\u2190'}, {u'\u00e0', u'\u2192'}, {u'\u00e1', u'\u2191'}, {u'\u00e2', u'\u2193'},
        {u'\u00e7', u'\u2b05'}, {u'\u00e8', u'\u27a1'}, {u'\u00e9', u'\u2b06'}, {u'\u00ea', u'\u2b07'},
        {u'\u00ef', u'\u21e6'}, {u'\u00f0', u'\u21e8'}, {u'\u00f1', u'\u21e7'}, {u'\u00f2', u'\u21e9'},
        {u'\u00f3', u'\u2b04'}, {u'\u00f4', u'\u21f3'},
        {u'\u00fd', u'\u2612'},  // box with a cross
    };
    QString out = txt;
    for (QChar& c : out) {
        for (const auto& [from, to] : map) {
            if (c.unicode() == from) {
                c = QChar(to);
                break;
            }
        }
    }
    return out;
}

TNavButton::TNavButton(int index, QWidget* parent) : sonavix::TFlatSpeedButton(parent), findex(index) {}

void TNavButton::paintEvent(QPaintEvent* e)
{
    sonavix::TFlatSpeedButton::paintEvent(e);
    if (!focus_mark) return;
    QPainter g(this);
    QPen pen(palette().color(QPalette::WindowText));
    pen.setStyle(Qt::DotLine);
    g.setPen(pen);
    // drawRect paints one pixel past the width, so -3 leaves the same two pixels free as on the
    // left: in a 20 pixel button the frame runs from 2 to 17.
    g.drawRect(rect().adjusted(2, 2, -3, -3));
}

TNavi::TNavi(QWidget* parent) : QWidget(parent)
{
    // create_buttons reads this set, so it has to come first.
    FVisibleButtons = default_buttons;
    set_AlignWithMargins(true);
    set_Margins(QMargins(1, 1, 1, 0));
    create_buttons();
    ButtonWidth = 0;
    fwaagerecht = true;
    resize(250, 18);
    FocusedButton = 0;
    FConfirmDelete = true;
    set_waagerecht(true);
    set_ShowHint(true);
}

void TNavi::create_buttons()
{
    MinBtnSize = QPoint(5, 5);
    for (int i = 0; i < button_count; ++i) {
        auto* b = new TNavButton(i, this);
        b->setObjectName(QStringLiteral("navbutton%1").arg(i));
        b->set_borderwidth(FFlat ? 0 : 1);
        b->setVisible((FVisibleButtons & nav_bit(i)) != 0);
        b->setGeometry(5 * i, 0, 5, 5);
        // Disabled until arrange_buttons gives the button the bar's own state; the geometry is
        // likewise a placeholder.
        b->setEnabled(false);
        b->set_ShowHint(true);
        QFont f = font();
        f.setPointSize(10);
        b->setFont(f);
        if (i <= 5) {
            // Step buttons repeat their click while held.
            b->setAutoRepeat(true);
            b->setAutoRepeatDelay(400);
            b->setAutoRepeatInterval(100);
        }
        connect(b, &sonavix::TFlatButtonBase::OnClick, this, &TNavi::button_click);
        b->installEventFilter(this);
        Buttons[std::size_t(i)] = b;
    }
}

int TNavi::visible_count() const
{
    int n = 0;
    for (int i = 0; i < button_count; ++i)
        if (FVisibleButtons & nav_bit(i)) ++n;
    // At least 1, because arrange_buttons divides by it even with all buttons hidden.
    return std::max(n, 1);
}

QSize TNavi::min_size(int W, int H) const
{
    const int n = visible_count();
    if (fwaagerecht) return {std::max(W, n * MinBtnSize.x()), std::max(H, MinBtnSize.y())};
    return {std::max(W, MinBtnSize.x()), std::max(H, n * MinBtnSize.y())};
}

QSize TNavi::arrange_buttons(int W, int H)
{
    // Without buttons there is nothing to place; the size is handed back unchanged.
    if (!Buttons[0]) return {W, H};
    for (TNavButton* b : Buttons) b->setEnabled(isEnabled());
    const QSize m = min_size(W, H);
    W = m.width();
    H = m.height();
    const int n = visible_count();
    // Starting at half spreads the extra pixels evenly. An aligned bar 38 wide with 7 visible
    // buttons has ButtonWidth 5 and R 3; counter runs 3, 0, 4, 1, 5, 2, 6, 3 and wraps below zero
    // at the second, fourth and sixth button, which get 6 pixels: 4 x 5 + 3 x 6 = 38.
    int counter = n / 2;
    int R = 0;
    if (fwaagerecht) {
        ButtonWidth = W / n;
        const int T = n * ButtonWidth;
        if (vcl_Align() == sonavix::vcl::alNone) W = T;  // a free bar is trimmed to whole buttons
        R = W - T;
    } else {
        Buttonheight = H / n;
        const int T = n * Buttonheight;
        R = H - T;
    }
    // Spread the remainder pixel by pixel over the visible buttons.
    int x = 0;
    for (int i = 0; i < button_count; ++i) {
        TNavButton* b = Buttons[std::size_t(i)];
        if (FVisibleButtons & nav_bit(i)) {
            int extra = 0;
            if (R != 0 && counter - R < 0) {
                extra = 1;
                counter = counter - R + n;
            } else if (R != 0) {
                counter -= R;
            }
            if (fwaagerecht) {
                b->setGeometry(x, 0, ButtonWidth + extra, H);
                x += ButtonWidth + extra;
            } else {
                b->setGeometry(0, x, W, Buttonheight + extra);
                x += Buttonheight + extra;
            }
        } else {
            // Parked just beyond the right edge.
            b->setGeometry(W + 1, 0, ButtonWidth, H);
        }
    }
    return {W, H};
}

void TNavi::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    if (arranging_) return;
    // resize below can send another resizeEvent from within this one; the flag keeps it from
    // laying out again. The second pass then works with the size the bar really got.
    arranging_ = true;
    const QSize want = arrange_buttons(width(), height());
    if (want != size()) {
        resize(want);
        arrange_buttons(width(), height());
    }
    arranging_ = false;
}

void TNavi::set_waagerecht(bool v)
{
    fwaagerecht = v;
    // Set before the layout, which trims the bar only under alNone.
    set_Align(v ? sonavix::vcl::alRight : sonavix::vcl::alTop);
    const QSize want = arrange_buttons(width(), height());
    // Only the size across the bar is taken from the layout; the length stays, and the second pass
    // fits the buttons to it.
    if (v) resize(width(), want.height());
    else resize(want.width(), height());
    arrange_buttons(width(), height());
    set_captions();
}

void TNavi::set_captions()
{
    const Face* faces = fwaagerecht ? kHorizontal : kVertical;
    for (int i = 0; i < 7; ++i) {
        set_caption(i, QString::fromUtf16(faces[i].caption), QString::fromLatin1(kSymbolFont), 10, 0);
        set_hint(i, QString::fromLatin1(faces[i].hint));
    }
    for (int i = 7; i < 10; ++i) {
        set_caption(i, QString::fromUtf16(kExtra[i - 7]), QString::fromLatin1(kSymbolFont), 10, 0);
        set_hint(i, QString());
    }
}

void TNavi::set_VisibleButtons(int v)
{
    // Bits beyond the last button are masked off, since they have no entry in Buttons.
    FVisibleButtons = TButtonSet(v) & ((1u << button_count) - 1);
    for (int i = 0; i < button_count; ++i) Buttons[std::size_t(i)]->setVisible((FVisibleButtons & nav_bit(i)) != 0);
    const QSize want = arrange_buttons(width(), height());
    if (want != size()) resize(want);
    update();
}

void TNavi::set_Flat(bool v)
{
    if (v == FFlat) return;
    FFlat = v;
    for (TNavButton* b : Buttons) b->set_borderwidth(v ? 0 : 1);
}

void TNavi::BtnClick(int Index)
{
    emit OnClick(this, Index);
}

void TNavi::set_hint(int value, const QString& txt)
{
    if (TNavButton* b = button(value)) b->set_Hint(txt);
}

void TNavi::set_caption(int value, const QString& txt, const QString& fontname, int size, int style)
{
    TNavButton* b = button(value);
    if (!b) return;
    QFont f = font();
    const bool symbol = fontname.compare(QLatin1String(kSymbolFont), Qt::CaseInsensitive) == 0;
    if (!symbol && !fontname.isEmpty()) f.setFamily(fontname);
    // Size 0 or less keeps the bar's own point size. style is a bit set: 5 gives bold (1) and
    // underline (4).
    if (size > 0) f.setPointSize(size);
    f.setBold(style & 1);
    f.setItalic(style & 2);
    f.setUnderline(style & 4);
    f.setStrikeOut(style & 8);
    b->setFont(f);
    b->set_Caption(symbol ? wingdings_to_unicode(txt) : txt);
}

void TNavi::Loaded()
{
    const QSize want = arrange_buttons(width(), height());
    if (want != size()) resize(want);
    update_enabled();
}

void TNavi::update_enabled()
{
    for (TNavButton* b : Buttons) b->setEnabled(isEnabled());
}

void TNavi::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    if (e->type() == QEvent::EnabledChange) update_enabled();
}

void TNavi::button_click()
{
    // sender() is set only during a signal, so a direct call does nothing.
    auto* b = qobject_cast<TNavButton*>(sender());
    if (b) BtnClick(b->Index());
}

void TNavi::button_mouse_down(TNavButton* b)
{
    const int old = FocusedButton;
    // Noted before setFocus, because focusInEvent draws the marks from it.
    FocusedButton = b->Index();
    if (vcl_TabStop() && !hasFocus()) {
        setFocus(Qt::MouseFocusReason);
        refresh_focus_marks();
        return;
    }
    if (old != FocusedButton) refresh_focus_marks();
}

bool TNavi::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonPress) {
        if (auto* b = qobject_cast<TNavButton*>(o)) button_mouse_down(b);
    }
    // The press is only watched: the base's result lets it go on to the button.
    return QWidget::eventFilter(o, e);
}

void TNavi::refresh_focus_marks()
{
    for (TNavButton* b : Buttons) {
        const bool mark = hasFocus() && b->Index() == FocusedButton;
        // Repaints just the buttons whose mark changes.
        if (mark != b->focus_mark) {
            b->focus_mark = mark;
            b->update();
        }
    }
}

void TNavi::focusInEvent(QFocusEvent* e)
{
    QWidget::focusInEvent(e);
    refresh_focus_marks();
}

void TNavi::focusOutEvent(QFocusEvent* e)
{
    QWidget::focusOutEvent(e);
    refresh_focus_marks();
}

void TNavi::move_focus(int to)
{
    if (to == FocusedButton) return;
    FocusedButton = to;
    refresh_focus_marks();
}

void TNavi::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Space:
        if (TNavButton* b = button(FocusedButton); b && b->isEnabled()) b->click();
        return;
    case Qt::Key_Left:
        // Hidden buttons are skipped and the search does not wrap: with 1 and 2 hidden, Left from
        // 3 goes to 0, and from 0 nothing happens. The key is used up either way.
        for (int i = FocusedButton - 1; i >= 0; --i) {
            if (FVisibleButtons & nav_bit(i)) {
                move_focus(i);
                break;
            }
        }
        return;
    case Qt::Key_Right:
        for (int i = FocusedButton + 1; i < button_count; ++i) {
            if (FVisibleButtons & nav_bit(i)) {
                move_focus(i);
                break;
            }
        }
        return;
    default:
        // Other keys go to the base, which passes them on to the parent.
        QWidget::keyPressEvent(e);
    }
}

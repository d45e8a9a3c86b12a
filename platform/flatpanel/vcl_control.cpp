/*
 * Keeps the extra control attributes as dynamic properties on the widget itself, so these
 * functions work on a plain QWidget, and docks aligned children to the edges of their parent. The
 * size, visibility and margin setters end in size_changed, which realigns the parent through its
 * one Aligner. The Aligner also filters events of the parent and of the children it watches, so
 * changes made directly through Qt lead to the same layout pass. A TFlatPanel parent then adjusts
 * its auto size, even when nothing in it is aligned.
 */
#include "platform/flatpanel/vcl_control.h"

#include <QCoreApplication>
#include <QEvent>
#include <QResizeEvent>
#include <QPointer>
#include <QVariant>

#include <algorithm>

#include "platform/flatpanel/flatpanel.h"

namespace sonavix::vcl {

namespace {

constexpr const char* k_hint = "_vcl_hint";
constexpr const char* k_show_hint = "_vcl_showhint";
constexpr const char* k_tab_order = "_vcl_taborder";
constexpr const char* k_align = "_vcl_align";
constexpr const char* k_awm = "_vcl_alignwithmargins";
constexpr const char* k_margins = "_vcl_margins";

// Child windows such as dialogs are left out, so they take no part in alignment or tab order. The
// list keeps child order, which settles ties in the stable sorts.
QList<QWidget*> sibling_widgets(const QWidget* parent)
{
    QList<QWidget*> out;
    for (QObject* o : parent->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (w && !w->isWindow())
            out.push_back(w);
    }
    return out;
}

// Keeps the aligned children of one parent in place; lives as the parent's child.
class Aligner final : public QObject {
public:
    explicit Aligner(QWidget* parent) : QObject(parent), parent_(parent)
    {
        setObjectName(QString());
        parent->installEventFilter(this);
    }

    static Aligner* of(QWidget* parent, bool create)
    {
        // Aligner has no Q_OBJECT, so qobject_cast could not pick it out. Looking here before
        // creating one keeps a parent to a single Aligner.
        for (QObject* o : parent->children())
            if (auto* a = dynamic_cast<Aligner*>(o))
                return a;
        return create ? new Aligner(parent) : nullptr;
    }

    void watch(QWidget* child)
    {
        // An entry turns null when its widget is deleted, so a new widget at the same address is
        // not mistaken for one already watched.
        for (const auto& w : watched_)
            if (w == child)
                return;
        child->installEventFilter(this);
        watched_.push_back(child);
    }

    void run()
    {
        if (busy_)
            return;
        // Placing children sends resize events that come back through eventFilter; the flag keeps
        // them from starting a nested pass. It stays set during adjust_auto_size, so a panel
        // resize made there starts none either.
        busy_ = true;
        arrange();
        if (auto* panel = qobject_cast<TFlatPanel*>(parent_))
            panel->adjust_auto_size();
        busy_ = false;
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (busy_)
            return false;
        const bool is_parent = (o == parent_);
        switch (e->type()) {
        case QEvent::Resize:
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
            run();
            break;
        // For a watched child these events concern only its own inside, so they count for the
        // parent alone.
        case QEvent::ContentsRectChange:
        case QEvent::ChildRemoved:
            if (is_parent)
                run();
            break;
        default:
            break;
        }
        return false;
    }

private:
    // Each placed control shrinks the free rectangle l, t, r, b for the next. Tops and bottoms go
    // first and span the full width; lefts and rights share the height between them; clients get
    // the rest. In a 200 by 100 parent without margins, a top 20 high and a left 50 wide leave a
    // client at (50, 20) sized 150 by 80.
    void arrange()
    {
        const QRect cr = parent_->contentsRect();
        int l = cr.left();
        int t = cr.top();
        // r and b lie one past the last pixel, unlike QRect::right() and bottom(), so r - l is the
        // full width.
        int r = cr.left() + cr.width();
        int b = cr.top() + cr.height();

        QList<QWidget*> kids;
        for (QWidget* w : sibling_widgets(parent_)) {
            const TAlign a = align(w);
            // isHidden is false for a child that merely waits for its parent to be shown, so a
            // form is laid out before it appears.
            if (a == alNone || a == alCustom || w->isHidden())
                continue;
            watch(w);
            kids.push_back(w);
        }
        auto pick = [&](TAlign a) {
            QList<QWidget*> out;
            for (QWidget* w : kids)
                if (align(w) == a)
                    out.push_back(w);
            return out;
        };
        auto m_of = [](QWidget* w) { return align_with_margins(w) ? margins(w) : QMargins(); };

        auto tops = pick(alTop);
        std::stable_sort(tops.begin(), tops.end(), [](QWidget* a, QWidget* b2) { return a->y() < b2->y(); });
        for (QWidget* w : tops) {
            const QMargins m = m_of(w);
            set_geometry(w, QRect(l + m.left(), t + m.top(), std::max(0, r - l - m.left() - m.right()), w->height()));
            // Margins use up room too: with margins of 3, a 20 high control in a 200 wide parent
            // sits at (3, 3), is 194 wide and moves t to 26.
            t += w->height() + m.top() + m.bottom();
        }
        auto bottoms = pick(alBottom);
        std::stable_sort(bottoms.begin(), bottoms.end(),
                         [](QWidget* a, QWidget* b2) { return a->y() + a->height() > b2->y() + b2->height(); });
        for (QWidget* w : bottoms) {
            const QMargins m = m_of(w);
            // b moves before placing because the geometry needs the upper edge: from b = 100, a 20
            // high control without margins starts at 80.
            b -= w->height() + m.top() + m.bottom();
            set_geometry(w, QRect(l + m.left(), b + m.top(), std::max(0, r - l - m.left() - m.right()), w->height()));
        }
        auto lefts = pick(alLeft);
        std::stable_sort(lefts.begin(), lefts.end(), [](QWidget* a, QWidget* b2) { return a->x() < b2->x(); });
        for (QWidget* w : lefts) {
            const QMargins m = m_of(w);
            set_geometry(w, QRect(l + m.left(), t + m.top(), w->width(), std::max(0, b - t - m.top() - m.bottom())));
            l += w->width() + m.left() + m.right();
        }
        auto rights = pick(alRight);
        std::stable_sort(rights.begin(), rights.end(),
                         [](QWidget* a, QWidget* b2) { return a->x() + a->width() > b2->x() + b2->width(); });
        for (QWidget* w : rights) {
            const QMargins m = m_of(w);
            r -= w->width() + m.left() + m.right();
            set_geometry(w, QRect(r + m.left(), t + m.top(), w->width(), std::max(0, b - t - m.top() - m.bottom())));
        }
        // The free rectangle is not reduced here, so several client controls all cover the same
        // area.
        for (QWidget* w : pick(alClient)) {
            const QMargins m = m_of(w);
            set_geometry(w, QRect(l + m.left(), t + m.top(), std::max(0, r - l - m.left() - m.right()),
                           std::max(0, b - t - m.top() - m.bottom())));
        }
    }

    QWidget* parent_;
    bool busy_ = false;
    QList<QPointer<QWidget>> watched_;
};

} // namespace

// A hidden widget gets its resize event only when shown; controls lay out their parts and
// aligned children on resize, so hand it over at once.
void set_geometry(QWidget* w, const QRect& r)
{
    const QSize old = w->size();
    w->setGeometry(r);
    // The size is read back after setGeometry because minimum and maximum sizes can alter what r
    // asks for.
    if (!w->isVisible() && w->size() != old) {
        QResizeEvent e(w->size(), old);
        QCoreApplication::sendEvent(w, &e);
    }
}

int left(const QWidget* w) { return w->x(); }
void set_left(QWidget* w, int v) { w->move(v, w->y()); }
int top(const QWidget* w) { return w->y(); }
void set_top(QWidget* w, int v) { w->move(w->x(), v); }
int width(const QWidget* w) { return w->width(); }
int height(const QWidget* w) { return w->height(); }

void set_width(QWidget* w, int v)
{
    set_geometry(w, QRect(w->pos(), QSize(std::max(0, v), w->height())));
    // Called directly because a parent without an Aligner has no filter to notice the change, and
    // a TFlatPanel may still need its auto size adjusted.
    size_changed(w);
}

void set_height(QWidget* w, int v)
{
    set_geometry(w, QRect(w->pos(), QSize(w->width(), std::max(0, v))));
    size_changed(w);
}

bool visible(const QWidget* w) { return !w->isHidden(); }

void set_visible(QWidget* w, bool v)
{
    w->setVisible(v);
    size_changed(w);
}

bool enabled(const QWidget* w) { return !w->testAttribute(Qt::WA_ForceDisabled); }
void set_enabled(QWidget* w, bool v) { w->setEnabled(v); }

QString hint(const QWidget* w) { return w->property(k_hint).toString(); }

void set_hint(QWidget* w, const QString& v)
{
    w->setProperty(k_hint, v);
    // The text stays in the property while the tool tip is empty, so set_show_hint can bring it
    // back later.
    w->setToolTip(show_hint(w) ? v : QString());
}

bool show_hint(const QWidget* w) { return w->property(k_show_hint).toBool(); }

void set_show_hint(QWidget* w, bool v)
{
    w->setProperty(k_show_hint, v);
    w->setToolTip(v ? hint(w) : QString());
}

bool tab_stop(const QWidget* w) { return (w->focusPolicy() & Qt::TabFocus) != 0; }

void set_tab_stop(QWidget* w, bool v)
{
    const int p = w->focusPolicy();
    // Only the tab bit changes; a control that takes focus by click still does after its tab stop
    // is cleared.
    w->setFocusPolicy(static_cast<Qt::FocusPolicy>(v ? (p | Qt::TabFocus) : (p & ~Qt::TabFocus)));
}

int tab_order(const QWidget* w)
{
    const QVariant v = w->property(k_tab_order);
    if (v.isValid())
        return v.toInt();
    // Until an order is stored, the place among the siblings in child order stands in for it.
    if (!w->parentWidget())
        return 0;
    return static_cast<int>(sibling_widgets(w->parentWidget()).indexOf(const_cast<QWidget*>(w)));
}

void set_tab_order(QWidget* w, int v)
{
    QWidget* p = w->parentWidget();
    if (!p || w->isWindow()) {
        w->setProperty(k_tab_order, std::max(0, v));
        return;
    }
    QList<QWidget*> sibs = sibling_widgets(p);
    // Sorted before w is taken out, so the others keep their present order. All siblings are then
    // renumbered from 0: with A, B, C at 0, 1, 2, setting C to 0 gives C, A, B. A value past the
    // end puts w last.
    std::stable_sort(sibs.begin(), sibs.end(), [](QWidget* a, QWidget* b) { return tab_order(a) < tab_order(b); });
    sibs.removeAll(w);
    sibs.insert(std::clamp<qsizetype>(v, 0, sibs.size()), w);
    for (qsizetype i = 0; i < sibs.size(); ++i) {
        sibs[i]->setProperty(k_tab_order, static_cast<int>(i));
        if (i > 0)
            QWidget::setTabOrder(sibs[i - 1], sibs[i]);
    }
}

TAlign align(const QWidget* w)
{
    const QVariant v = w->property(k_align);
    return v.isValid() ? static_cast<TAlign>(v.toInt()) : alNone;
}

void set_align(QWidget* w, TAlign v)
{
    const TAlign was = align(w);
    w->setProperty(k_align, static_cast<int>(v));
    // A control that gets an edge alignment joins its edge's stack innermost, so controls
    // aligned in code stack in the order they are aligned; afterwards the stack keeps the
    // order of their positions.
    if (was == alNone || was == alCustom) {
        // Far beyond the other positions, so the sorts in arrange put the control last: tops and
        // lefts sort ascending and need +far, bottoms and rights sort descending and need -far.
        // The next pass replaces this coordinate with a real one.
        constexpr int far = 1 << 20;
        switch (v) {
        case alTop: w->move(w->x(), far); break;
        case alBottom: w->move(w->x(), -far); break;
        case alLeft: w->move(far, w->y()); break;
        case alRight: w->move(-far, w->y()); break;
        default: break;
        }
    }
    if (QWidget* p = w->parentWidget(); p && !w->isWindow()) {
        // Clearing an alignment creates no Aligner but still runs an existing one, so the
        // remaining controls close the gap.
        Aligner* a = Aligner::of(p, v != alNone && v != alCustom);
        if (a) {
            // arrange skips hidden controls without watching them, so a hidden w must be watched
            // here for its later showing to start a pass.
            a->watch(w);
            a->run();
        }
    }
}

bool align_with_margins(const QWidget* w) { return w->property(k_awm).toBool(); }

void set_align_with_margins(QWidget* w, bool v)
{
    w->setProperty(k_awm, v);
    size_changed(w);
}

QMargins margins(const QWidget* w)
{
    const QVariant v = w->property(k_margins);
    return v.isValid() ? v.value<QMargins>() : QMargins(3, 3, 3, 3);
}

void set_margins(QWidget* w, const QMargins& v)
{
    w->setProperty(k_margins, QVariant::fromValue(v));
    size_changed(w);
}

void realign(QWidget* parent)
{
    if (!parent)
        return;
    bool any = false;
    for (QWidget* w : sibling_widgets(parent)) {
        const TAlign a = align(w);
        if (a != alNone && a != alCustom) {
            any = true;
            break;
        }
    }
    // An existing Aligner is used even when no child is aligned any more; its run includes the
    // auto size step that the other branch does by itself.
    if (Aligner* a = Aligner::of(parent, any))
        a->run();
    else if (auto* panel = qobject_cast<TFlatPanel*>(parent))
        panel->adjust_auto_size();
}

void size_changed(QWidget* w)
{
    if (QWidget* p = w->parentWidget(); p && !w->isWindow())
        realign(p);
}

} // namespace sonavix::vcl

/*
 * Keeps a tool window's place, state and control values in the settings ini and keeps the window
 * inside its screen. After construction, finish_create reads through regwrite and then runs
 * FormCreate; the destructor writes back the same way through write_on_destroy. Both directions
 * share walk_with, which goes down the child tree and lets a store callback decide, per component,
 * whether its children are visited. Frame tests, component storers and the form that answers an
 * application restore are process-wide state, held in function-local statics. Fitting to the
 * screen happens on reading, on showing, and once more when the real window frame is known.
 */
#include "foundation/forms/k_autoform.h"

#include <QApplication>
#include <QLayout>
#include <QMenuBar>
#include <QMoveEvent>
#include <QScreen>
#include <QWindowStateChangeEvent>

#include <algorithm>
#include <vector>

#include "foundation/controls/brelk2014.h"
#include "foundation/controls/k_valuewins.h"
#include "foundation/tools/bk_oreg.h"
#include "foundation/xml/k_owner.h"
#include "platform/flatpanel/tframe.h"

namespace {

// The static is built on first call, so a registration made during another file's static
// initialization already finds a usable list.
std::vector<TFautoform::frame_test>& frame_tests()
{
    static std::vector<TFautoform::frame_test> v;
    return v;
}

std::vector<TFautoform::component_storer>& storers()
{
    static std::vector<TFautoform::component_storer> v;
    return v;
}

// QPointer turns null when the form is destroyed, so the watcher tests it before calling
// app_restore.
QPointer<TFautoform>& restore_target()
{
    static QPointer<TFautoform> p;
    return p;
}

// Watches the application's windows for a restore from minimized and hands it to the form
// created last.
class RestoreWatcher final : public QObject {
public:
    static void install()
    {
        static RestoreWatcher* w = nullptr;
        // Without an application object nothing is installed and w stays null, so a later form
        // tries again. The application owns the watcher.
        if (!w && qApp) {
            w = new RestoreWatcher(qApp);
            qApp->installEventFilter(w);
        }
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        // An application-wide filter also sees events of objects that are not widgets, so
        // isWidgetType has to be tested before the cast.
        if (e->type() == QEvent::WindowStateChange && o->isWidgetType() && static_cast<QWidget*>(o)->isWindow()) {
            const auto* se = static_cast<QWindowStateChangeEvent*>(e);
            const auto now = static_cast<QWidget*>(o)->windowState();
            if ((se->oldState() & Qt::WindowMinimized) && !(now & Qt::WindowMinimized) && restore_target())
                restore_target()->app_restore();
        }
        // The event is only observed; returning true would keep it from the window it was sent to.
        return false;
    }

private:
    using QObject::QObject;
};

// Minimized is tested first because a window minimized from the maximized state carries both
// flags. States other than these two, full screen included, come out as normal.
Qt::WindowState single_state(Qt::WindowStates s)
{
    if (s & Qt::WindowMinimized)
        return Qt::WindowMinimized;
    if (s & Qt::WindowMaximized)
        return Qt::WindowMaximized;
    return Qt::WindowNoState;
}

int state_code(Qt::WindowState s)
{
    return s == Qt::WindowMinimized ? 0 : s == Qt::WindowMaximized ? 2 : 1;
}

// A value control stores itself; true when c is one of the stored classes.
bool store_control(QObject* c, bool raus, const QString& section)
{
    // The first matching cast wins. regwrite is not virtual in the check boxes, Trg, Ted and Tbp,
    // so a class derived from one of them with its own regwrite needs a branch ahead of its base.
    if (auto* x = qobject_cast<Tev*>(c))
        x->regwrite(raus, section);
    else if (auto* x = qobject_cast<Tsv*>(c))
        x->regwrite(raus, section);
    else if (auto* x = qobject_cast<Tevp*>(c))
        x->regwrite(raus, section);
    else if (auto* x = qobject_cast<Tcb*>(c))
        x->regwrite(raus, section);
    else if (auto* x = qobject_cast<Tfcb*>(c))
        x->regwrite(raus, section);
    else if (auto* x = qobject_cast<Tmcb*>(c))
        x->regwrite(raus, section);
    else if (auto* x = qobject_cast<Trg*>(c))
        x->regwrite(raus, section);
    else if (auto* x = qobject_cast<Ted*>(c))
        x->regwrite(raus, section);
    else if (auto* x = qobject_cast<Tbp*>(c))
        x->regwrite(raus, section);
    else if (auto* x = qobject_cast<Tcp*>(c))
        x->regwrite(raus, section);
    else
        return false;
    return true;
}

// Composite controls whose parts are not walked (the fields of a Tevp, the labels of a Tsv).
bool is_composite(const QObject* c)
{
    // Tb appears here but not in store_control, so a walk neither stores it nor goes into its
    // children.
    return qobject_cast<const Tev*>(c) || qobject_cast<const Tevp*>(c) || qobject_cast<const TsvBase*>(c) ||
           qobject_cast<const Tcb*>(c) || qobject_cast<const Tfcb*>(c) || qobject_cast<const Tmcb*>(c) ||
           qobject_cast<const Trg*>(c) || qobject_cast<const Ted*>(c) || qobject_cast<const Tbp*>(c) ||
           qobject_cast<const Tb*>(c);
}

} // namespace

TFautoform::TFautoform(QWidget* owner) : QMainWindow(owner)
{
    setWindowFlag(Qt::Window, true);
    // Owned by nothing (the application), whatever window it stays above.
    set_owner(this, nullptr);
    auto* area = new QWidget(this);
    setCentralWidget(area);
    resize(400, 300);
    set_Color(fcolor);
    restore_target() = this;
    RestoreWatcher::install();
}

// By now the object is only a TFautoform, so may_write and walk_controls resolve to this class's
// versions. If a derived base has already called write_on_destroy, fis_init is false and this call
// does nothing.
TFautoform::~TFautoform() { write_on_destroy(); }

void TFautoform::write_on_destroy()
{
    // The derived destructor has run; the child controls are still whole.
    if (fis_init)
        regwrite(true);
    fis_init = false;
}

void TFautoform::finish_create()
{
    if (created_)
        return;
    // Set before reading, so a nested call made during the restore or from FormCreate returns at
    // once.
    created_ = true;
    regwrite(false);
    // Set only after the read has returned: a window whose settings were never read does not
    // overwrite them when destroyed.
    fis_init = true;
    FormCreate();
}

// Size is clamped before position, because the position limits depend on the final size. With
// avail 0,0 1920x1040 and a frame of 4 left, 30 top, 4 right and 4 bottom, inner is 4,30
// 1912x1006. A place of 1800,-50 400x300 then keeps its size and moves to 1516,30; its right edge
// plus frame ends at 1920. The inner std::max calls keep each upper limit from falling below the
// lower one, which std::clamp requires. An empty avail leaves place unchanged.
QRect TFautoform::fit_place(const QRect& place, const QRect& avail, const QMargins& frame)
{
    if (avail.isEmpty())
        return place;
    const QRect inner = avail.marginsRemoved(frame);
    QRect r = place;
    r.setWidth(std::clamp(r.width(), 1, std::max(1, inner.width())));
    r.setHeight(std::clamp(r.height(), 1, std::max(1, inner.height())));
    r.moveLeft(std::clamp(r.left(), inner.left(), std::max(inner.left(), inner.left() + inner.width() - r.width())));
    r.moveTop(std::clamp(r.top(), inner.top(), std::max(inner.top(), inner.top() + inner.height() - r.height())));
    return r;
}

// For example 800x600 gives 400x300, 200x150 gives 160x100, and 120x80 stays 120x80.
QSize TFautoform::usable_minimum(const QSize& design)
{
    // Half the window's own size, at least 160 x 100, never more than its own size.
    return {std::min(design.width(), std::max(160, design.width() / 2)),
            std::min(design.height(), std::max(100, design.height() / 2))};
}

// Overlap is measured on the full screen geometry, so a window lying under a task bar still counts
// for that screen; only the result leaves the bars out. On equal overlap the earlier screen in the
// list wins. With no overlap the primary screen is used, and with no screen the empty result makes
// fit_place do nothing.
QRect TFautoform::available_area(const QRect& place)
{
    const QScreen* best = nullptr;
    qint64 most = -1;
    for (const QScreen* s : QGuiApplication::screens()) {
        const QRect common = s->geometry().intersected(place);
        const qint64 area = common.isEmpty() ? 0 : qint64(common.width()) * common.height();
        if (area > most) {
            most = area;
            best = s;
        }
    }
    if (most <= 0)
        best = QGuiApplication::primaryScreen();
    return best ? best->availableGeometry() : QRect();
}

namespace {

// geometry() excludes the window frame and frameGeometry() includes it, so the differences are the
// border widths. They are all zero while the window has no frame.
QMargins frame_of(const QWidget* w)
{
    const QRect place = w->geometry();
    const QRect outer = w->frameGeometry();
    return {place.left() - outer.left(), place.top() - outer.top(), outer.right() - place.right(),
            outer.bottom() - place.bottom()};
}

} // namespace

void TFautoform::keep_on_screen()
{
    if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    const QRect place = geometry();
    // A window shown for the first time has no frame yet: it will get one like the others.
    QMargins frame = frame_of(this);
    // Borrows the frame of another visible window as an estimate. If there is none, the margins
    // stay zero and moveEvent corrects the place later.
    if (frame.isNull() && !(windowFlags() & Qt::FramelessWindowHint))
        for (const QWidget* w : QApplication::topLevelWidgets())
            if (w != this && w->isVisible() && !frame_of(w).isNull()) {
                frame = frame_of(w);
                break;
            }
    const QRect fitted = fit_place(place, available_area(place), frame);
    if (fitted != place)
        setGeometry(fitted);
}

void TFautoform::showEvent(QShowEvent* e)
{
    keep_on_screen();
    QMainWindow::showEvent(e);
}

void TFautoform::moveEvent(QMoveEvent* e)
{
    QMainWindow::moveEvent(e);
    // The window manager frames a window only after it is shown, and then moves it: fit it
    // again, once, with the frame it really has.
    if (!framed_ && isVisible() && !frame_of(this).isNull()) {
        // Set before fitting, because setGeometry can cause another move event, which would
        // otherwise fit again.
        framed_ = true;
        keep_on_screen();
    }
}

void TFautoform::set_Color(TColor v)
{
    fcolor = v;
    QPalette p = palette();
    p.setColor(QPalette::Window, sonavix::to_qcolor(v));
    setPalette(p);
}

void TFautoform::add_frame_class(frame_test test) { frame_tests().push_back(std::move(test)); }

void TFautoform::add_component_storer(component_storer storer) { storers().push_back(std::move(storer)); }

bool TFautoform::is_frame(const QObject* o)
{
    if (qobject_cast<const sonavix::TFrame*>(o))
        return true;
    for (const auto& t : frame_tests())
        if (t(o))
            return true;
    return false;
}

bool TFautoform::run_component_storers(QObject* c, bool raus, const QString& section)
{
    // Storers run in the order they were registered, and the first that returns true ends the
    // search.
    for (const auto& s : storers())
        if (s(c, raus, section))
            return true;
    return false;
}

// A frame's section replaces the outer one instead of extending it: a control in frame B inside
// frame A is stored under B alone, so frames with equal names share a section. The try block
// surrounds a single child, so a failure deep in the tree is caught there and its siblings are
// still walked. A component whose own store call throws does not have its children walked.
void TFautoform::walk_with(QObject* owner, bool raus, const QString& section, const component_store& store)
{
    // A copy of the list, so children added or removed while values are restored do not disturb
    // the loop.
    const QObjectList kids = owner->children();
    for (QObject* c : kids) {
        try {
            if (is_frame(c))
                walk_with(c, raus, c->objectName(), store);
            else if (store(c, raus, section) != stored_as::whole)
                walk_with(c, raus, section, store);
        } catch (...) {
            // One bad stored value must not keep the other controls from their settings.
        }
    }
}

void TFautoform::walk(QObject* owner, bool raus, const QString& section)
{
    walk_with(owner, raus, section, [](QObject* c, bool r, const QString& s) {
        // Registered storers come before the built-in classes, so an application can take over the
        // storing of a class that store_control also knows.
        if (run_component_storers(c, r, s))
            return stored_as::whole;
        if (store_control(c, r, s))
            // Containers hold controls of the window; a collapsible panel is both.
            return qobject_cast<Tcollapse*>(c) ? stored_as::container : stored_as::whole;
        return is_composite(c) ? stored_as::whole : stored_as::none;
    });
}

void TFautoform::regwrite(bool raus)
{
    oreg.auto_open();
    // The object name must be set before finish_create runs, since it selects the section that is
    // read.
    const QString section = objectName();
    if (!raus) {
        TBmeminifile& r = *oreg.reg;
        // The current geometry serves as the default, so a missing key leaves the constructor's
        // value in place.
        const int t = r.ReadInteger(section, QStringLiteral("top"), y());
        const int l = r.ReadInteger(section, QStringLiteral("left"), x());
        // A stored size too small to use (1 x 1) comes back at least at the usable minimum.
        const QSize least = usable_minimum(size());
        const int h = std::max(r.ReadInteger(section, QStringLiteral("height"), height()), least.height());
        const int w = std::max(r.ReadInteger(section, QStringLiteral("width"), width()), least.width());
        // A window beyond the right or bottom edge of the desktop comes back into view, and
        // then lies wholly in the free area of its screen, as small as needed.
        QRect desk(0, 0, 1024, 768);
        if (const QScreen* s = QGuiApplication::primaryScreen())
            desk = s->virtualGeometry();
        // At least 20 pixels must remain inside the desktop. With a desktop from 0 to 1080, a
        // stored top of 1060 becomes 10, while 1059 is kept and left for fit_place to pull up.
        const int nt = t >= desk.y() + desk.height() - 20 ? 10 : t;
        const int nl = l >= desk.x() + desk.width() - 20 ? 10 : l;
        const QRect place = fit_place(QRect(nl, nt, w, h), available_area(QRect(nl, nt, w, h)));
        // Geometry first: moving a window drops its maximized state.
        move(place.topLeft());
        resize(place.size());
        // Only the minimized and maximized bits are changed, so other state flags survive. The
        // default of -1 matches no case and keeps the current state.
        switch (r.ReadInteger(section, QStringLiteral("windowstate"), windowstate_default())) {
        case 0: setWindowState((windowState() & ~Qt::WindowMaximized) | Qt::WindowMinimized); break;
        case 1: setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized)); break;
        case 2: setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized); break;
        default: break;
        }
        aws = single_state(windowState());
        walk_controls(false, section);
    } else if (may_write()) {
        TBmeminifile& r = *oreg.reg;
        // x() and y() include the window frame, as move() does, while width() and height() exclude
        // it, as resize() does, so the stored values fit the calls that read them back.
        r.WriteInteger(section, QStringLiteral("top"), y());
        r.WriteInteger(section, QStringLiteral("left"), x());
        r.WriteInteger(section, QStringLiteral("height"), height());
        r.WriteInteger(section, QStringLiteral("width"), width());
        r.WriteInteger(section, QStringLiteral("windowstate"), state_code(aws));
        walk_controls(true, section);
    }
    update();
    oreg.free();
}

void TFautoform::switch_menu(std::uint8_t an, QMenuBar* mainmenu)
{
    QMenuBar* target = nullptr;
    if (an == 0) {
        if (!leer_menu) {
            leer_menu = new QMenuBar(this);
            leer_menu->addAction(QStringLiteral("menu disabled"));
            leer_menu->hide();
        }
        target = leer_menu;
    } else if (an == 1) {
        // A null mainmenu is allowed: the current menu is detached and none takes its place.
        target = mainmenu;
    } else {
        return;
    }
    QWidget* old = menuWidget();
    if (old == target)
        return;
    if (old) {
        // Detach without letting the main window delete it: it may be attached again.
        layout()->setMenuBar(nullptr);
        old->hide();
    }
    setMenuWidget(target);
    if (target)
        target->show();
}

// The QAction objects are shared, not copied, and main does not take ownership. An entry
// disappears from main when its action is deleted, for instance along with a client menu that owns
// it.
void TFautoform::merge_menues(QMenuBar* main, QMenuBar* client)
{
    if (!main || !client)
        return;
    const Qt::WindowStates keep = windowState();
    for (QAction* a : client->actions())
        main->addAction(a);
    if (windowState() != keep)
        setWindowState(keep);
}

// The focus chain is a ring, so arriving back at current means no control qualified. A null
// current starts at the form itself. With check_parent, only direct children of the form or of its
// central widget qualify.
QWidget* TFautoform::find_nextcontrol(QWidget* current, bool forward, bool check_tab_stop, bool check_parent)
{
    if (!current)
        current = this;
    QWidget* w = current;
    for (;;) {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == current)
            return nullptr;
        if (w == this || !isAncestorOf(w))
            continue;
        if (check_tab_stop && !(w->focusPolicy() & Qt::TabFocus))
            continue;
        if (check_parent && w->parentWidget() != this && w->parentWidget() != centralWidget())
            continue;
        // isVisibleTo(this) ignores whether the form itself is shown, so the search also works
        // before the window appears.
        if (w->isVisibleTo(this) && w->isEnabled())
            return w;
    }
}

TFautoform* TFautoform::restore_form() { return restore_target(); }

void TFautoform::app_restore()
{
    setWindowState(fws);
    if (fmini == ws_mini::taskleiste) {
        show();
        // Clears the flag separately because fws may itself be the minimized state.
        setWindowState(windowState() & ~Qt::WindowMinimized);
    }
}


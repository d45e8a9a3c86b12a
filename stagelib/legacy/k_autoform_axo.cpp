/*
 * Stores a form's controls by a fixed order of class tests and keeps the form from staying
 * minimized. walk hands store to the base walker, which also sets how an object's children are
 * treated by the stored_as value it returns. State changes come in through changeEvent, which runs
 * state_changed. There fws holds the last state that was not minimized, and aws the state at the
 * end of each change.
 */
#include "stagelib/legacy/k_autoform_axo.h"

#include <QGuiApplication>
#include <QScreen>

#include "foundation/controls/k_CollapsePanel_axo.h"
#include "stagelib/diagram/k_diaxn.h"
#include "stagelib/legacy/k_valuewins_axo.h"

namespace axo {
namespace {

using stored_as = ::TFautoform::stored_as;

// Calls regwrite of c as the first class of T... that it is; false when it is none of them.
template <class... T>
bool store_first(QObject* c, bool raus, const QString& section)
{
    const auto one = [&](auto* x) {
        if (!x)
            return false;
        x->regwrite(raus, section);
        return true;
    };
    // The fold stops at the first class that fits, so an object is stored once even if it also
    // fits a later type.
    return (one(qobject_cast<T*>(c)) || ...);
}

template <class... T>
bool is_one_of(const QObject* c)
{
    return (qobject_cast<const T*>(c) || ...);
}

stored_as store(QObject* c, bool raus, const QString& section)
{
    // The component storers and the diagrams go first; the class tests below only see what both
    // declined.
    if (::TFautoform::run_component_storers(c, raus, section) || diax_regwrite_component(c, raus, section))
        return stored_as::whole;
    if (store_first<axo::Tcp>(c, raus, section))
        return stored_as::container; // its controls belong to the window
    if (store_first<::Tev, ::Tsv, ::Tevp, ::Tcb, ::Trg, ::Tbp, Tcobo>(c, raus, section))
        return stored_as::whole;
    // Parts of composite controls are not walked.
    return is_one_of<TsvBase, ::Tb, ::Tfcb, ::Tmcb, ::Ted>(c) ? stored_as::whole : stored_as::none;
}

Qt::WindowState single_state(Qt::WindowStates s)
{
    // Minimized wins when both flags are set, and other flags such as full screen are ignored.
    if (s & Qt::WindowMinimized)
        return Qt::WindowMinimized;
    if (s & Qt::WindowMaximized)
        return Qt::WindowMaximized;
    return Qt::WindowNoState;
}

} // namespace

TFautoform::TFautoform(QWidget* owner) : ::TFautoform(owner) {}

TFautoform::~TFautoform()
{
    // Write with this class's rules while they still apply.
    write_on_destroy();
}

void TFautoform::walk(QObject* owner, bool raus, const QString& section)
{
    ::TFautoform::walk_with(owner, raus, section, store);
}

void TFautoform::changeEvent(QEvent* e)
{
    // setWindowState and move in state_changed can raise further state events; inresize keeps them
    // from entering it again.
    if (e->type() == QEvent::WindowStateChange && !inresize) {
        inresize = true;
        state_changed();
        inresize = false;
    }
    ::TFautoform::changeEvent(e);
}

void TFautoform::state_changed()
{
    const Qt::WindowStates keep = windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
    if (single_state(windowState()) == Qt::WindowMinimized) {
        // A form minimized from maximized has fws = WindowMaximized and returns to that; fws
        // itself is not changed here.
        setWindowState(keep | fws);
        if (fmini == ws_mini::taskleiste)
            hide();
    } else {
        fws = single_state(windowState());
    }
    // The state is read again because the branch above may just have restored it.
    if (single_state(windowState()) == Qt::WindowMaximized && QGuiApplication::screens().size() < 2 &&
        pos() != QPoint(0, 0)) {
        move(0, 0);
        // The move can end the maximized state, so it is set again if lost.
        if (!(windowState() & Qt::WindowMaximized))
            setWindowState(windowState() | Qt::WindowMaximized);
    }
    aws = single_state(windowState());
}

} // namespace axo

#include "app/scanner/run_hold.h"

#include "app/ascan/ascan_splitter.h"
#include "foundation/controls/k_valuewins.h"
#include "foundation/ui/live_control.h"
#include "instrument/stage/k_axo.h"
#include "platform/flatpanel/flatpanel.h"
#include "platform/flatpanel/updown.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTabBar>
#include <QTextEdit>
#include <QWidget>

namespace {

const RunHold* holder = nullptr;
// The hold on the stack (from its start to its destruction) and what follows its end.
RunHold* living = nullptr;
std::function<void()> after_run;
bool program_closing = false;

// Scroll bars and tab bars only change what is shown.
bool shows_only(const QWidget* w) { return qobject_cast<const QScrollBar*>(w) || qobject_cast<const QTabBar*>(w); }

// A control the user works: held as one piece with its parts.
bool takes_input(const QWidget* w)
{
    // A display unless a handler listens to its clicks.
    if (auto* sv = qobject_cast<const TsvBase*>(w))
        return sv->takes_clicks();
    if (qobject_cast<const Tev*>(w) || qobject_cast<const Tevp*>(w) || qobject_cast<const Trg*>(w) ||
        qobject_cast<const Tmcb*>(w) || qobject_cast<const Tbp*>(w))
        return true;
    if (auto* e = qobject_cast<const QLineEdit*>(w))
        return !e->isReadOnly();
    if (auto* e = qobject_cast<const QTextEdit*>(w))
        return !e->isReadOnly();
    if (auto* e = qobject_cast<const QPlainTextEdit*>(w))
        return !e->isReadOnly();
    if (auto* p = qobject_cast<const sonavix::TFlatPanel*>(w))
        return p->takes_clicks();
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSlider*>(w) ||
           qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const sonavix::TUpDown*>(w) ||
           qobject_cast<const Tsplitter*>(w);
}

// Disabled without the control's own flag: the flag keeps what the program last set.
void disable(QWidget* w)
{
    w->setEnabled(false);
    w->setAttribute(Qt::WA_ForceDisabled, false);
}

} // namespace

bool RunHold::active() { return holder != nullptr; }

bool RunHold::ending() { return static_cast<bool>(after_run); }

void RunHold::set_program_closing(bool on) { program_closing = on; }

bool RunHold::end_then(std::function<void()> then)
{
    if (!living || !then)
        return false;
    const bool asked = ending();
    after_run = std::move(then);
    // Asked once; a released hold's run has ended already and only cleans up.
    if (asked || holder != living)
        return true;
    if (living->stop_)
        living->stop_();
    // A move that runs ends now, as "Cancel moving" ends it.
    if (o_axo && !o_axo->simul && o_axo->connected() == 1)
        o_axo->move_stop();
    return true;
}

bool RunHold::live(const QObject* o) const
{
    for (; o; o = o->parent())
        if (sonavix::kept_live(o) || own_.count(o))
            return true;
    return false;
}

RunHold::RunHold(std::initializer_list<QObject*> own)
{
    // Another run holds, or one is still on the stack while the program waits to close, or
    // the program is to close.
    if (holder || living || ending() || program_closing) {
        refused_ = true;
        return;
    }
    holder = this;
    living = this;
    holding_ = true;
    own_.insert(own.begin(), own.end());
    actions_ = std::make_unique<QActionGroup>(nullptr);
    actions_->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (!w->parentWidget())
            walk(w);
    seen_.clear();
    actions_->setEnabled(false);
    stage_ = o_axo;
    if (stage_)
        stage_->set_held(true);
}

void RunHold::walk(QWidget* w)
{
    if (live(w) || shows_only(w))
        return;
    for (QAction* a : w->actions())
        hold(a);
    if (takes_input(w)) {
        hold(w);
        return;
    }
    for (QObject* c : w->children())
        if (c->isWidgetType())
            walk(static_cast<QWidget*>(c));
}

void RunHold::hold(QWidget* w)
{
    widgets_.emplace_back(w);
    w->installEventFilter(this);
    // A control the program disabled stays so; the filter holds it should it be enabled.
    if (!w->testAttribute(Qt::WA_ForceDisabled))
        disable(w);
}

void RunHold::hold(QAction* a)
{
    if (a->menu() || a->isSeparator() || live(a) || !seen_.insert(a).second)
        return;
    if (a->actionGroup()) {
        ungrouped_.emplace_back(a, a->isEnabled());
        a->setEnabled(false);
        return;
    }
    actions_->addAction(a);
    grouped_.emplace_back(a);
}

bool RunHold::eventFilter(QObject* o, QEvent* e)
{
    // The program enabled a held control (a measurement's start does so with the parameters):
    // it takes that state at the end and no input until then.
    if (holding_ && e->type() == QEvent::EnabledChange) {
        auto* w = static_cast<QWidget*>(o);
        if (w->isEnabled())
            disable(w);
    }
    return QObject::eventFilter(o, e);
}

void RunHold::release()
{
    if (!holding_)
        return;
    holding_ = false;
    for (const QPointer<QWidget>& w : widgets_)
        if (w) {
            w->removeEventFilter(this);
            if (!w->testAttribute(Qt::WA_ForceDisabled))
                w->setEnabled(true);
        }
    widgets_.clear();
    actions_->setEnabled(true);
    for (const QPointer<QAction>& a : grouped_)
        if (a)
            actions_->removeAction(a);
    grouped_.clear();
    for (const auto& [a, enabled] : ungrouped_)
        if (a)
            a->setEnabled(enabled);
    ungrouped_.clear();
    if (stage_)
        stage_->set_held(false);
    holder = nullptr;
}

RunHold::~RunHold()
{
    release();
    if (refused_ || living != this)
        return;
    living = nullptr;
    // The run has ended on every way out: what waited for it runs from the event loop, after
    // the handler that started the run has returned.
    if (after_run && qApp)
        QMetaObject::invokeMethod(
            qApp,
            [] {
                auto then = std::move(after_run);
                after_run = nullptr;
                if (then)
                    then();
            },
            Qt::QueuedConnection);
}

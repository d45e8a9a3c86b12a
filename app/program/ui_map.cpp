#include "app/program/ui_map.h"

#include "foundation/controls/k_CollapsePanel_base.h"
#include "platform/flatbutton/flatbutton.h"
#include "platform/flatpanel/flatpanel.h"
#include "platform/flatpanel/pagecontrol.h"
#include "platform/plot/plot_widget.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QSaveFile>
#include <QSocketNotifier>
#include <QTabBar>
#include <QWidget>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

QString one_line(QString s)
{
    s.replace(QLatin1Char('\t'), QLatin1Char(' '));
    s.replace(QLatin1String("\r\n"), QLatin1String("\\n"));
    s.replace(QLatin1Char('\r'), QLatin1String("\\n"));
    s.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return s;
}

QString place(const QRect& r)
{
    return QStringLiteral("%1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The object names from the window down to w.
QString names(const QWidget* w, const QWidget* window)
{
    QStringList out;
    for (const QWidget* p = w; p; p = p == window ? nullptr : p->parentWidget())
        if (!p->objectName().isEmpty())
            out.prepend(p->objectName());
    return out.join(QLatin1Char('/'));
}

// in_w: a part of w; only what of it is on the screen counts (not clipped by a parent, a
// scrolled area or a collapsed panel, nor covered by a sibling).
void control(QString& out, const char* kind, const QWidget* w, const QWidget* window, const QRect& in_w, bool down,
             const QString& text)
{
    const QRect shown = in_w & w->visibleRegion().boundingRect();
    if (shown.isEmpty())
        return;
    const QRect r(w->mapTo(window, shown.topLeft()), shown.size());
    out += QLatin1String(kind) + QLatin1Char('\t') + place(r) + QLatin1Char('\t') +
           (w->isEnabled() ? QLatin1String("enabled") : QLatin1String("disabled")) + (down ? QLatin1String(",down") : QLatin1String("")) +
           QLatin1Char('\t') + names(w, window) + QLatin1Char('\t') + one_line(text) + QLatin1Char('\n');
}

void window_map(QString& out, QWidget* window)
{
    out += QStringLiteral("window\t%1\t").arg(window->winId()) + place(window->geometry()) + QLatin1Char('\t') +
           one_line(window->windowTitle()) + QLatin1Char('\n');
    const QList<QWidget*> children = window->findChildren<QWidget*>();
    for (QWidget* w : children) {
        if (!w->isVisible() || w->width() <= 0 || w->height() <= 0 || w->window() != window)
            continue;
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            auto* flat = qobject_cast<sonavix::TFlatButtonBase*>(w);
            control(out, "button", w, window, w->rect(), flat ? flat->Down() : b->isChecked(), b->text());
        } else if (auto* l = qobject_cast<QLabel*>(w)) {
            if (!l->text().isEmpty())
                control(out, "label", w, window, w->rect(), false, l->text());
        } else if (auto* t = qobject_cast<QTabBar*>(w)) {
            auto* rows = qobject_cast<sonavix::TTabRows*>(w); // its tabs lie on rows of its own
            for (int i = 0; i < t->count(); ++i)
                if (t->isTabVisible(i))
                    control(out, "tab", w, window, rows ? rows->tabPlace(i) : t->tabRect(i), i == t->currentIndex(),
                            t->tabText(i));
        } else if (auto* p = qobject_cast<sonavix::PlotWidget*>(w)) {
            control(out, "plot", w, window, p->PlotRect(), false, p->Title()->Text());
        } else if (auto* f = qobject_cast<sonavix::TFlatPanel*>(w)) {
            // A collapsible panel's caption is shown by its header strip, a panel of its own.
            if (!f->Caption().isEmpty() && !qobject_cast<TcollapseBase*>(w))
                control(out, "panel", w, window, w->rect(), false, f->Caption());
        }
    }
}

int wake[2] = {-1, -1};

void on_signal(int)
{
    const char c = 1;
    const ssize_t n = ::write(wake[1], &c, 1);
    (void)n;
}

} // namespace

QString ui_map_text()
{
    QString out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            window_map(out, w);
    return out;
}

void install_ui_map(const QString& file)
{
    // The handler only wakes the event loop, which writes the map (also inside the scan loops
    // and the message windows, which process events).
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, wake) != 0)
        return;
    auto write_map = [file] {
        QSaveFile f(file);
        if (f.open(QIODevice::WriteOnly)) {
            f.write(ui_map_text().toUtf8());
            f.commit();
        }
    };
    auto* notifier = new QSocketNotifier(wake[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [write_map] {
        char buf[16];
        const ssize_t n = ::read(wake[0], buf, sizeof buf);
        (void)n;
        write_map();
    });
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGUSR1, &sa, nullptr);
    // The first map (no window yet) tells that the program now answers the signal.
    write_map();
}

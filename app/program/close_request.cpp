#include "app/program/close_request.h"

#include "app/def/uf_def.h"
#include "app/main/uf_main.h"
#include "foundation/ui/ui_services.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int close_signals[] = {SIGTERM, SIGINT, SIGHUP};

int wake[2] = {-1, -1};

void on_signal(int)
{
    const int saved = errno;
    const char c = 1;
    const ssize_t n = ::write(wake[1], &c, 1);
    (void)n;
    errno = saved;
}

// A signal that came before the main window existed (a box of the start's checks ran the
// event loop): the window closes once it is there.
bool asked_before_window = false;

void close_main_window()
{
    if (f_main)
        f_main->ask_close();
    else
        asked_before_window = true;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(r);
    return a;
}

class close_under_box_filter : public QAbstractNativeEventFilter {
public:
    close_under_box_filter(xcb_atom_t protocols, xcb_atom_t delete_window) : protocols_(protocols), delete_(delete_window) {}

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t" || !f_main || !sonavix::box_open())
            return false;
        const auto* ev = static_cast<const xcb_generic_event_t*>(message);
        if ((ev->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
            return false;
        const auto* cm = reinterpret_cast<const xcb_client_message_event_t*>(ev);
        if (cm->format != 32 || cm->type != protocols_ || cm->data.data32[0] != delete_ ||
            cm->window != static_cast<xcb_window_t>(f_main->internalWinId()))
            return false;
        // Qt would drop it under the box: the main window gets it from the box's own loop and
        // keeps it for the box's answer.
        QMetaObject::invokeMethod(qApp, close_main_window, Qt::QueuedConnection);
        return true;
    }

private:
    xcb_atom_t protocols_, delete_;
};

} // namespace

void take_signals_as_close()
{
    if (wake[0] < 0) {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, wake) != 0)
            return;
        auto* notifier = new QSocketNotifier(wake[0], QSocketNotifier::Read, qApp);
        QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
            char buf[16];
            while (::read(wake[0], buf, sizeof buf) > 0) {
            }
            // A logout or a service manager waits for nobody's answer: the run's final boxes
            // must not hold the end it asked for.
            sonavix::set_unattended(true);
            close_main_window();
        });
    }
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    for (int s : close_signals)
        ::sigaction(s, &sa, nullptr);
}

void close_if_asked_before()
{
    if (asked_before_window && f_main)
        QMetaObject::invokeMethod(f_main, close_main_window, Qt::QueuedConnection);
    asked_before_window = false;
}

void give_signals_back()
{
    for (int s : close_signals)
        std::signal(s, SIG_DFL);
}

void take_closes_under_boxes()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    auto* x = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x ? x->connection() : nullptr;
    if (!c)
        return;
    static close_under_box_filter filter(atom(c, "WM_PROTOCOLS"), atom(c, "WM_DELETE_WINDOW"));
    qApp->installNativeEventFilter(&filter);
}

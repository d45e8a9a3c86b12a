// The whole program as a user starts it: the built executable in a program folder of its own,
// under a real X server, on the virtual instrument. The test waits until the main window shows
// live A-scans, keeps a picture of it, runs a short CT of the virtual cylinder and a short line
// scan across the virtual beam through the window's buttons and keeps their pages, closes the
// window as a user would (the window manager's close request) and checks that the program ended
// cleanly and wrote its settings.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QCoreApplication>
#include <QImage>
#include <QSet>
#include <QStandardPaths>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include "tests/xvfb_display.h"

#include <algorithm>
#include <cstring>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// Xlib's macros (None, Bool, Status ...) come after every C++ header.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using Clock = std::chrono::steady_clock;

bool wait_for(const std::function<bool()>& ok, int ms)
{
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) {
        if (ok())
            return true;
        QThread::msleep(50);
    }
    return ok();
}

QString window_name(Display* d, Window w)
{
    char* name = nullptr;
    if (XFetchName(d, w, &name) && name) {
        QString s = QString::fromLocal8Bit(name);
        XFree(name);
        return s;
    }
    return {};
}

// The top-level window whose title starts with prefix.
std::optional<Window> find_window(Display* d, const QString& prefix)
{
    Window root = DefaultRootWindow(d), parent = 0, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, root, &root, &parent, &children, &n))
        return std::nullopt;
    std::optional<Window> found;
    for (unsigned i = 0; i < n && !found; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable &&
            window_name(d, children[i]).startsWith(prefix))
            found = children[i];
    }
    if (children)
        XFree(children);
    return found;
}

QImage grab(Display* d, Window w)
{
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a))
        return {};
    XImage* x = XGetImage(d, w, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
    if (!x)
        return {};
    QImage img(a.width, a.height, QImage::Format_RGB32);
    for (int y = 0; y < a.height; ++y)
        for (int xx = 0; xx < a.width; ++xx)
            img.setPixel(xx, y, static_cast<QRgb>(XGetPixel(x, xx, y)) | 0xFF000000u);
    XDestroyImage(x);
    return img;
}

void request_close(Display* d, Window w)
{
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &e);
    XFlush(d);
}

// A viewable top-level window titled exactly title, other than but.
std::optional<Window> find_dialog(Display* d, const QString& title, Window but)
{
    Window root = DefaultRootWindow(d), parent = 0, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, root, &root, &parent, &children, &n))
        return std::nullopt;
    std::optional<Window> found;
    for (unsigned i = 0; i < n && !found; ++i) {
        XWindowAttributes a;
        if (children[i] != but && XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable &&
            window_name(d, children[i]) == title)
            found = children[i];
    }
    if (children)
        XFree(children);
    return found;
}

// One key event of window w.
void send_key_event(Display* d, Window w, KeyCode code, bool down, unsigned state)
{
    XKeyEvent e{};
    e.display = d;
    e.window = w;
    e.root = DefaultRootWindow(d);
    e.subwindow = None;
    e.time = CurrentTime;
    e.same_screen = True;
    e.keycode = code;
    e.state = state;
    e.type = down ? KeyPress : KeyRelease;
    XSendEvent(d, w, True, down ? KeyPressMask : KeyReleaseMask, reinterpret_cast<XEvent*>(&e));
}

// A key (with Alt when alt) typed into window w.
void type_key(Display* d, Window w, const char* keysym, bool alt = false)
{
    XSetInputFocus(d, w, RevertToParent, CurrentTime);
    const KeyCode k = XKeysymToKeycode(d, XStringToKeysym(keysym));
    const KeyCode a = XKeysymToKeycode(d, XStringToKeysym("Alt_L"));
    auto send = [&](KeyCode code, bool down, unsigned state) { send_key_event(d, w, code, down, state); };
    if (alt)
        send(a, true, 0);
    send(k, true, alt ? Mod1Mask : 0);
    send(k, false, alt ? Mod1Mask : 0);
    if (alt)
        send(a, false, Mod1Mask);
    XFlush(d);
}

// A left click at (x, y) of window w.
void click(Display* d, Window w, int x, int y)
{
    for (bool down : {true, false}) {
        XButtonEvent e{};
        e.display = d;
        e.window = w;
        e.root = DefaultRootWindow(d);
        e.subwindow = None;
        e.time = CurrentTime;
        e.x = x;
        e.y = y;
        e.same_screen = True;
        e.button = Button1;
        e.state = down ? 0 : Button1Mask;
        e.type = down ? ButtonPress : ButtonRelease;
        XSendEvent(d, w, True, down ? ButtonPressMask : ButtonReleaseMask, reinterpret_cast<XEvent*>(&e));
    }
    XFlush(d);
}

// Distinct colours in the picture: a window that draws curves shows many.
int colour_count(const QImage& img)
{
    QSet<QRgb> seen;
    for (int y = 0; y < img.height(); y += 2)
        for (int x = 0; x < img.width(); x += 2)
            seen.insert(img.pixel(x, y));
    return int(seen.size());
}

// The built program in a program folder of its own (with the settings ini given, if any) on an
// X server of its own with the screen given, on the virtual instrument, up to its main window.
struct ProgramOnX {
    QTemporaryDir tmp;
    QString prog;
    QProcess xvfb;
    QProcess app;
    Display* d = nullptr;
    std::optional<Window> main;

    void start(const char* screen, const QByteArray& ini)
    {
        ASSERT_TRUE(tmp.isValid());
        prog = tmp.filePath(QStringLiteral("prog"));
        const QString home = tmp.filePath(QStringLiteral("home"));
        QDir().mkpath(prog + QStringLiteral("/data"));
        QDir().mkpath(home);
        const QString exe = prog + QStringLiteral("/sonavix");
        ASSERT_TRUE(QFile::copy(QStringLiteral(SONAVIX_EXE), exe));
        QFile::setPermissions(exe, QFile::permissions(exe) | QFileDevice::ExeOwner);
        for (const QFileInfo& f : QDir(QStringLiteral(SONAVIX_DATA)).entryInfoList({QStringLiteral("*.barr")}, QDir::Files))
            QFile::copy(f.absoluteFilePath(), prog + QStringLiteral("/data/") + f.fileName());
        if (!ini.isEmpty()) {
            QFile file(prog + QStringLiteral("/sonavix.ini"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(ini);
        }

        const QString display =
            sonavix_test::start_xvfb(xvfb, {QStringLiteral("-screen"), QStringLiteral("0"), QString::fromLatin1(screen)});
        ASSERT_FALSE(display.isEmpty()) << xvfb.readAllStandardError().toStdString();
        // A window can close between listing the windows and asking for its attributes: the call
        // then fails, and Xlib's default handler would end the test.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        ASSERT_TRUE(wait_for([&] { return (d = XOpenDisplay(display.toLocal8Bit().constData())) != nullptr; }, 10000));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
        env.insert(QStringLiteral("SONAVIX_FTDI"), QStringLiteral("virtual"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("TMPDIR"), tmp.filePath(QStringLiteral("tmp")));
        QDir().mkpath(tmp.filePath(QStringLiteral("tmp")));
        app.setProcessEnvironment(env);
        app.setWorkingDirectory(prog);
        app.setProcessChannelMode(QProcess::MergedChannels);
        app.start(exe, {});
        ASSERT_TRUE(app.waitForStarted(10000));
        ASSERT_TRUE(wait_for([&] { return (main = find_window(d, QStringLiteral("sonavix: A-mode"))).has_value(); }, 30000))
            << app.readAll().toStdString();
    }
};

} // namespace

TEST(ProgramUnderX, StartsStreamsAndClosesCleanly)
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "Xvfb is not installed (scripts/setup installs it)";
    // The settings a user left: the main window's place and size, a short CT and a short line
    // scan, no result files to name.
    ProgramOnX x;
    ASSERT_NO_FATAL_FAILURE(x.start("1400x900x24",
                                    "[f_main]\r\nleft=0\r\ntop=0\r\nwidth=1380\r\nheight=860\r\n"
                                    "[f_ct]\r\nev_length=24\r\nev_accu=1.5\r\nev_angle=24\r\nev_velorange=20\r\nrg_ctorg=0\r\n"
                                    "cb_ctresults_checked=0\r\ncb_externaltrigger_checked=1\r\n"
                                    "[f_sfs]\r\nev_length=12\r\nev_accul=1\r\ncb_centerl_checked=1\r\nrg_direction=1\r\nev_lineoffset=50\r\n"));
    Display* d = x.d;
    QProcess& xvfb = x.xvfb;
    QProcess& app = x.app;
    const QString& prog = x.prog;
    const std::optional<Window> main = x.main;

    // The diagrams before the measurement: empty. Then the user starts the measurement with the
    // measure button's key and the A-scans stream for a while.
    QThread::msleep(500);
    const QImage before = grab(d, *main);
    XRaiseWindow(d, *main);
    XSetInputFocus(d, *main, RevertToParent, CurrentTime);
    XFlush(d);
    QThread::msleep(500);
    // Alt+S presses "&Start A-scan".
    const KeyCode alt = XKeysymToKeycode(d, XStringToKeysym("Alt_L"));
    const KeyCode s = XKeysymToKeycode(d, XStringToKeysym("s"));
    auto key = [&](KeyCode k, bool down) {
        XKeyEvent e{};
        e.display = d;
        e.window = *main;
        e.root = DefaultRootWindow(d);
        e.subwindow = None;
        e.time = CurrentTime;
        e.same_screen = True;
        e.keycode = k;
        e.state = k == s ? Mod1Mask : 0;
        e.type = down ? KeyPress : KeyRelease;
        XSendEvent(d, *main, True, down ? KeyPressMask : KeyReleaseMask, reinterpret_cast<XEvent*>(&e));
    };
    key(alt, true);
    key(s, true);
    key(s, false);
    key(alt, false);
    XFlush(d);
    // Wait until live A-scans have changed the diagrams in the centre of the window.
    auto changed_pixels = [&](const QImage& now) {
        int n = 0;
        if (before.size() == now.size())
            for (int y = now.height() / 4; y < now.height() * 3 / 4; ++y)
                for (int x = now.width() / 4; x < now.width() * 3 / 4; ++x)
                    n += before.pixel(x, y) != now.pixel(x, y);
        return n;
    };
    QImage shot;
    wait_for([&] {
        shot = grab(d, *main);
        return changed_pixels(shot) > 500;
    }, 30000);
    QThread::msleep(1000); // a few more frames
    shot = grab(d, *main);
    ASSERT_FALSE(shot.isNull());
    const QString out = qEnvironmentVariable("SONAVIX_TEST_OUTPUT", QStringLiteral("test-output")) + QStringLiteral("/app");
    QDir().mkpath(out);
    EXPECT_TRUE(shot.save(out + QStringLiteral("/main_window.png")));
    EXPECT_GT(colour_count(shot), 20) << "the window looks empty";
    EXPECT_GT(changed_pixels(shot), 500) << "no A-scans were drawn";

    // A short CT of the virtual cylinder, then a short line scan across the virtual beam, each
    // started with its button, answered and finished as a user would; their pages are kept.
    struct Run {
        const char* mode_key; // Alt + key switches the mode; none: click at mode_x
        int mode_x;
        int start_x; // the start button in the top bar
        const char* picture;
    };
    // Places in the window of its size in the settings above.
    const Run runs[] = {{"c", 0, 297, "/ct_live.png"}, {nullptr, 1113, 312, "/sfs_live.png"}};
    for (const Run& r : runs) {
        SCOPED_TRACE(r.picture);
        const int top_bar_y = 38;
        if (r.mode_key)
            type_key(d, *main, r.mode_key, true);
        else
            click(d, *main, r.mode_x, top_bar_y);
        QThread::msleep(1000);
        click(d, *main, r.start_x, top_bar_y);
        // "Start Scans?": Yes. Then the run, and its final message: OK.
        std::optional<Window> box;
        ASSERT_TRUE(wait_for([&] { return (box = find_dialog(d, QStringLiteral("sonavix"), *main)).has_value(); }, 20000))
            << "no question after the click at " << r.start_x << ", " << top_bar_y
            << ": the top bar's layout moved its mode or start button (see main_window.png)";
        const Window question = *box;
        type_key(d, question, "y");
        ASSERT_TRUE(wait_for([&] {
            box = find_dialog(d, QStringLiteral("sonavix"), *main);
            return box.has_value() && *box != question;
        }, 120000)) << "the run did not end";
        type_key(d, *box, "Return");
        ASSERT_TRUE(wait_for([&] { return !find_dialog(d, QStringLiteral("sonavix"), *main).has_value(); }, 10000));
        QThread::msleep(1000);
        const QImage page = grab(d, *main);
        EXPECT_TRUE(page.save(out + QString::fromLatin1(r.picture)));
        EXPECT_GT(colour_count(page), 20);
    }

    request_close(d, *main);
    const bool ended = app.waitForFinished(30000);
    const QByteArray log = app.readAll();
    if (!ended)
        app.kill();
    EXPECT_TRUE(ended) << log.toStdString();
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << log.toStdString();
    EXPECT_EQ(app.exitCode(), 0) << log.toStdString();
    EXPECT_TRUE(QFileInfo::exists(prog + QStringLiteral("/sonavix.ini"))) << QDir(prog).entryList().join(u' ').toStdString();

    XCloseDisplay(d);
    xvfb.terminate();
    xvfb.waitForFinished(5000);
}

namespace {

// An X display number that no server serves: no socket, no lock file.
int free_x_display()
{
    for (int n = 5000;; ++n)
        if (!QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) && !QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
            return n;
}

// An X server that hangs: its socket accepts connections and never answers.
struct SilentX {
    int number = free_x_display();
    QByteArray path = QStringLiteral("/tmp/.X11-unix/X%1").arg(number).toLocal8Bit();
    int sock = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    bool listening = false;

    SilentX()
    {
        QDir().mkpath(QStringLiteral("/tmp/.X11-unix"));
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.constData(), sizeof addr.sun_path - 1);
        listening = ::bind(sock, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0 && ::listen(sock, 4) == 0;
    }
    ~SilentX()
    {
        ::close(sock);
        ::unlink(path.constData());
    }
};

} // namespace

// "--help" prints the usage and ends without opening a display or an adapter; an option the
// program does not know is refused. A display that cannot be reached (none named, no server
// behind the name, a server that never answers) ends the start with one line that names it.
TEST(ProgramCommandLine, HelpUnknownOptionsAndNoDisplay)
{
    const SilentX silent_x;
    ASSERT_TRUE(silent_x.listening) << silent_x.path.constData();
    const int silent = silent_x.number;
    const QString dead = QStringLiteral(":%1").arg(free_x_display());

    struct Case {
        QStringList args;
        QString display; // null: no DISPLAY
        int code;
        QString says;
    } cases[] = {
        {{QStringLiteral("--help")}, {}, 0, QStringLiteral("SONAVIX_FTDI=virtual")},
        {{QStringLiteral("config"), QStringLiteral("-h")}, {}, 0, QStringLiteral("sonavix.ini")},
        {{QStringLiteral("--bogus")}, {}, 2, QStringLiteral("unknown option '--bogus'")},
        {{}, {}, 1, QStringLiteral("sonavix: no display could be reached: DISPLAY is not set. 'sonavix --help' lists the options.")},
        {{QStringLiteral("config")}, dead, 1,
         QStringLiteral("sonavix: no display could be reached: DISPLAY=%1 names no X server that accepts a connection. "
                        "'sonavix --help' lists the options.").arg(dead)},
        {{QStringLiteral("-display"), dead}, QStringLiteral(":0"), 1,
         QStringLiteral("sonavix: no display could be reached: -display %1 names no X server").arg(dead)},
        {{}, QStringLiteral(":%1").arg(silent), 1,
         QStringLiteral("sonavix: no display could be reached: DISPLAY=:%1: the X server did not answer within 5 s. "
                        "'sonavix --help' lists the options.").arg(silent)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString() + " DISPLAY=" + c.display.toStdString());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("SONAVIX_FTDI"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("XDG_SESSION_TYPE"));
        env.remove(QStringLiteral("DISPLAY"));
        if (!c.display.isNull())
            env.insert(QStringLiteral("DISPLAY"), c.display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        QProcess p;
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral(SONAVIX_EXE), c.args);
        ASSERT_TRUE(p.waitForFinished(20000));
        const QString out = QString::fromLocal8Bit(p.readAll());
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << out.toStdString();
        EXPECT_EQ(p.exitCode(), c.code) << out.toStdString();
        EXPECT_TRUE(out.contains(c.says)) << out.toStdString();
        if (c.code == 1) {
            EXPECT_EQ(out.count(u'\n'), 1) << "one line: " << out.toStdString();
        }
    }
}

namespace {

// A key of window w with modifiers (Mod1Mask Alt, ControlMask Ctrl), pressed and released.
void send_key(Display* d, Window w, const char* keysym, unsigned modifiers)
{
    const KeyCode k = XKeysymToKeycode(d, XStringToKeysym(keysym));
    for (const bool down : {true, false})
        send_key_event(d, w, k, down, modifiers);
    XFlush(d);
}

// The window's place on the screen.
QRect place_of(Display* d, Window w)
{
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a))
        return {};
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
    return {x, y, a.width, a.height};
}

// The rightmost run of columns, 60 to 140 pixels wide and at most 48 high, in which the top
// band of two pictures differs: the mode button that went down.
QRect rightmost_changed_button(const QImage& a, const QImage& b, int band)
{
    if (a.size() != b.size())
        return {};
    std::vector<int> top(std::size_t(a.width()), -1), bottom(std::size_t(a.width()), -1);
    for (int x = 0; x < a.width(); ++x)
        for (int y = 0; y < std::min(band, a.height()); ++y)
            if (a.pixel(x, y) != b.pixel(x, y)) {
                if (top[std::size_t(x)] < 0)
                    top[std::size_t(x)] = y;
                bottom[std::size_t(x)] = y;
            }
    QRect found;
    for (int x = 0; x < a.width();) {
        if (top[std::size_t(x)] < 0) {
            ++x;
            continue;
        }
        int end = x, t = top[std::size_t(x)], bt = bottom[std::size_t(x)];
        while (end + 1 < a.width() && top[std::size_t(end + 1)] >= 0) {
            ++end;
            t = std::min(t, top[std::size_t(end)]);
            bt = std::max(bt, bottom[std::size_t(end)]);
        }
        if (end - x + 1 >= 60 && end - x + 1 <= 140 && bt - t + 1 <= 48)
            found = QRect(QPoint(x, t), QPoint(end, bt));
        x = end + 1;
    }
    return found;
}

} // namespace

// A small laptop screen: the main window, the CT and sound-field pages and the control window
// lie wholly on the screen; their pictures are kept for a look.
TEST(ProgramUnderX, SmallScreenKeepsEveryWindowInView)
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "Xvfb is not installed (scripts/setup installs it)";
    const QRect screen(0, 0, 1366, 768);
    ProgramOnX x;
    ASSERT_NO_FATAL_FAILURE(x.start("1366x768x24", {}));
    Display* d = x.d;
    QProcess& xvfb = x.xvfb;
    QProcess& app = x.app;
    const std::optional<Window> main = x.main;
    QThread::msleep(800);
    const QString out = qEnvironmentVariable("SONAVIX_TEST_OUTPUT", QStringLiteral("test-output")) + QStringLiteral("/app");
    QDir().mkpath(out);
    auto keep = [&](Window w, const char* name) {
        const QImage shot = grab(d, w);
        EXPECT_FALSE(shot.isNull()) << name;
        EXPECT_TRUE(shot.save(out + QStringLiteral("/small_screen_") + QString::fromLatin1(name) + QStringLiteral(".png")));
        EXPECT_TRUE(screen.contains(place_of(d, w))) << name << ": " << place_of(d, w).x() << "," << place_of(d, w).y()
                                                     << " " << place_of(d, w).width() << "x" << place_of(d, w).height();
        return shot;
    };
    const QImage amode = keep(*main, "main");

    // Alt+C presses "&CT-mode".
    XRaiseWindow(d, *main);
    XSetInputFocus(d, *main, RevertToParent, CurrentTime);
    send_key(d, *main, "c", Mod1Mask);
    std::optional<Window> ct;
    ASSERT_TRUE(wait_for([&] { return (ct = find_window(d, QStringLiteral("sonavix: CT-mode"))).has_value(); }, 10000));
    QThread::msleep(800);
    const QImage ctmode = keep(*ct, "ct");

    // "SFS" has no key: it is the mode button right of the CT button that went down.
    // The top bar below the menu: the page parts below it change too.
    const QRect ct_button = rightmost_changed_button(amode, ctmode, 62);
    ASSERT_FALSE(ct_button.isNull()) << "the CT-mode button was not found";
    click(d, *ct, ct_button.right() + 1 + ct_button.width() / 2, ct_button.center().y());
    std::optional<Window> sfs;
    ASSERT_TRUE(wait_for([&] { return (sfs = find_window(d, QStringLiteral("sonavix: Sound Field Scans"))).has_value(); }, 10000));
    QThread::msleep(800);
    keep(*sfs, "sfs");

    // Ctrl+Alt+G shows the control window.
    send_key(d, *sfs, "g", ControlMask | Mod1Mask);
    std::optional<Window> control;
    ASSERT_TRUE(wait_for([&] { return (control = find_window(d, QStringLiteral("parameter"))).has_value(); }, 10000));
    QThread::msleep(800);
    keep(*control, "control");

    request_close(d, *control);
    QThread::msleep(300);
    request_close(d, *sfs);
    const bool ended = app.waitForFinished(30000);
    const QByteArray log = app.readAll();
    if (!ended)
        app.kill();
    EXPECT_TRUE(ended) << log.toStdString();
    EXPECT_EQ(app.exitCode(), 0) << log.toStdString();
    XCloseDisplay(d);
    xvfb.terminate();
    xvfb.waitForFinished(5000);
}

// The built program driven as a user drives it: in a program folder of its own, on an X server
// of its own, on the virtual instrument. What to press is found by what the program shows:
// window titles read from X, and the captions, texts and places that the program writes into
// its map of the screen (SONAVIX_UI_MAP) when the test asks with SIGUSR1. Keys go to the
// accelerators the captions define; a control without one is clicked in its middle.
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include "tests/xvfb_display.h"

#include <chrono>
#include <csignal>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Xlib's macros (None, Bool, Status ...) come after every C++ and Qt header.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace sonavix_test {

// Polls ok until it holds or ms have passed.
inline bool wait_for(const std::function<bool()>& ok, int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        if (ok())
            return true;
        QThread::msleep(50);
    }
    return ok();
}

// A caption as the screen shows it: "&Start A-scan" reads "Start A-scan".
inline QString shown(QString caption)
{
    caption.replace(QLatin1String("&&"), QLatin1String("\x01"));
    caption.remove(QLatin1Char('&'));
    caption.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return caption;
}

// The letter that Alt presses in a caption ("&Start A-scan": s), or 0.
inline char accelerator(const QString& caption)
{
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != QLatin1Char('&'))
            continue;
        if (caption[i + 1] != QLatin1Char('&'))
            return char(caption[i + 1].toLower().toLatin1());
        ++i;
    }
    return 0;
}

// One control of the program's map: kind (button, label, tab, panel, plot), its place in its
// window, its state, its object names and its text.
struct UiControl {
    QString kind;
    QRect place;
    bool enabled = false;
    bool down = false;
    QString names;
    QString text;
};

struct UiWindow {
    Window id = 0;
    QRect place;
    QString title;
    std::vector<UiControl> controls;

    // The control of that kind whose shown text is text.
    const UiControl* find(const QString& kind, const QString& text) const
    {
        for (const UiControl& c : controls)
            if (c.kind == kind && shown(c.text) == text)
                return &c;
        return nullptr;
    }
    // A control whose text contains part (line breaks read "\n").
    const UiControl* showing(const QString& part) const
    {
        for (const UiControl& c : controls)
            if (c.text.contains(part))
                return &c;
        return nullptr;
    }
    // The plot inside the panel captioned caption (the panel's caption strip and the plot
    // share the panel).
    const UiControl* plot_under(const QString& caption) const
    {
        const UiControl* head = find(QStringLiteral("panel"), caption);
        if (!head)
            return nullptr;
        const QString panel = head->names.section(QLatin1Char('/'), 0, -2) + QLatin1Char('/');
        for (const UiControl& c : controls)
            if (c.kind == QLatin1String("plot") && c.names.startsWith(panel))
                return &c;
        return nullptr;
    }
};

struct UiMap {
    std::vector<UiWindow> windows;

    const UiWindow* titled(const QString& title) const
    {
        for (const UiWindow& w : windows)
            if (w.title == title)
                return &w;
        return nullptr;
    }
    // The window with a control whose text contains part.
    const UiWindow* showing(const QString& part) const
    {
        for (const UiWindow& w : windows)
            if (w.showing(part))
                return &w;
        return nullptr;
    }
    // Every window and its texts, for a failure's message.
    std::string describe() const
    {
        std::string s;
        for (const UiWindow& w : windows) {
            s += "window \"" + w.title.toStdString() + "\":";
            for (const UiControl& c : w.controls)
                if (c.kind != QLatin1String("label") || c.text.size() < 40)
                    s += " [" + shown(c.text).toStdString() + "]";
            s += "\n";
        }
        return s;
    }

    static UiMap parse(const QByteArray& data)
    {
        UiMap m;
        auto rect = [](const QString& s) {
            const QStringList n = s.split(QLatin1Char(' '));
            return n.size() == 4 ? QRect(n[0].toInt(), n[1].toInt(), n[2].toInt(), n[3].toInt()) : QRect();
        };
        for (const QString& line : QString::fromUtf8(data).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QStringList f = line.split(QLatin1Char('\t'));
            if (f.size() == 4 && f[0] == QLatin1String("window"))
                m.windows.push_back({Window(f[1].toULongLong()), rect(f[2]), f[3], {}});
            else if (f.size() == 5 && !m.windows.empty())
                m.windows.back().controls.push_back(
                    {f[0], rect(f[1]), f[2].startsWith(QLatin1String("enabled")), f[2].contains(QLatin1String("down")), f[3], f[4]});
        }
        return m;
    }
};

// The window's title as X has it.
inline QString window_name(Display* d, Window w)
{
    char* name = nullptr;
    if (XFetchName(d, w, &name) && name) {
        QString s = QString::fromLocal8Bit(name);
        XFree(name);
        return s;
    }
    return {};
}

// What window w shows on the screen.
inline QImage grab(Display* d, Window w)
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

// The window's place on the screen.
inline QRect place_of(Display* d, Window w)
{
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a))
        return {};
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
    return {x, y, a.width, a.height};
}

// The window manager's close request, as the window's close button sends it.
inline void request_close(Display* d, Window w)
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

// One key event of window w.
inline void send_key_event(Display* d, Window w, KeyCode code, bool down, unsigned state)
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

// A key of window w with modifiers (Mod1Mask Alt, ControlMask Ctrl), pressed and released
// while the window has the keyboard.
inline void send_key(Display* d, Window w, const char* keysym, unsigned modifiers)
{
    XRaiseWindow(d, w);
    XSetInputFocus(d, w, RevertToParent, CurrentTime);
    const KeyCode k = XKeysymToKeycode(d, XStringToKeysym(keysym));
    for (const bool down : {true, false})
        send_key_event(d, w, k, down, modifiers);
    XFlush(d);
}

// A left click at (x, y) of window w.
inline void click(Display* d, Window w, QPoint at)
{
    // The screen place too: the program tells double clicks by it.
    int root_x = 0, root_y = 0;
    Window child = None;
    XTranslateCoordinates(d, w, DefaultRootWindow(d), at.x(), at.y(), &root_x, &root_y, &child);
    for (bool down : {true, false}) {
        XButtonEvent e{};
        e.display = d;
        e.window = w;
        e.root = DefaultRootWindow(d);
        e.subwindow = None;
        e.time = CurrentTime;
        e.x = at.x();
        e.y = at.y();
        e.x_root = root_x;
        e.y_root = root_y;
        e.same_screen = True;
        e.button = Button1;
        e.state = down ? 0 : Button1Mask;
        e.type = down ? ButtonPress : ButtonRelease;
        XSendEvent(d, w, True, down ? ButtonPressMask : ButtonReleaseMask, reinterpret_cast<XEvent*>(&e));
    }
    XFlush(d);
}

// Where the tests keep their pictures.
inline QString picture_folder()
{
    const QString out = qEnvironmentVariable("SONAVIX_TEST_OUTPUT", QStringLiteral("test-output")) + QStringLiteral("/app");
    QDir().mkpath(out);
    return out;
}

inline bool have_xvfb() { return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty(); }

// The built program in a program folder of its own (with the settings ini given, if any) on an
// X server of its own with the screen given, on the virtual instrument, up to its main window.
struct ProgramOnX {
    QTemporaryDir tmp;
    QString prog;
    QString map_file;
    QProcess xvfb;
    QProcess app;
    Display* d = nullptr;
    // Further arguments of the X server, and whether the test's own connection to it comes only
    // once the program's main window is up.
    QStringList xvfb_arguments;
    bool program_connects_first = false;

    ~ProgramOnX()
    {
        if (app.state() != QProcess::NotRunning) {
            app.kill();
            app.waitForFinished(10000);
        }
        if (d)
            XCloseDisplay(d);
        xvfb.terminate();
        xvfb.waitForFinished(5000);
    }

    // Starts the program and waits for its main window in A-mode.
    void start(const char* screen, const QByteArray& ini)
    {
        ASSERT_TRUE(tmp.isValid());
        prog = tmp.filePath(QStringLiteral("prog"));
        map_file = tmp.filePath(QStringLiteral("ui.map"));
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
            start_xvfb(xvfb, QStringList{QStringLiteral("-screen"), QStringLiteral("0"), QString::fromLatin1(screen)} + xvfb_arguments);
        ASSERT_FALSE(display.isEmpty()) << xvfb.readAllStandardError().toStdString();
        // A window can close between listing the windows and asking for its attributes: the call
        // then fails, and Xlib's default handler would end the test.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        auto connect = [&] { return wait_for([&] { return (d = XOpenDisplay(display.toLocal8Bit().constData())) != nullptr; }, 10000); };
        if (!program_connects_first) {
            ASSERT_TRUE(connect());
        }

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
        env.insert(QStringLiteral("SONAVIX_FTDI"), QStringLiteral("virtual"));
        env.insert(QStringLiteral("SONAVIX_UI_MAP"), map_file);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("TMPDIR"), tmp.filePath(QStringLiteral("tmp")));
        QDir().mkpath(tmp.filePath(QStringLiteral("tmp")));
        app.setProcessEnvironment(env);
        app.setWorkingDirectory(prog);
        app.setProcessChannelMode(QProcess::MergedChannels);
        app.start(exe, {});
        ASSERT_TRUE(app.waitForStarted(10000));
        // The program answers SIGUSR1 once it has written its first map.
        ASSERT_TRUE(wait_for([&] { return QFileInfo::exists(map_file) || app.state() != QProcess::Running; }, 30000));
        UiMap m;
        ASSERT_TRUE(await(m, [](const UiMap& m) { return m.titled(QStringLiteral("sonavix: A-mode")) != nullptr; }, 30000))
            << app.readAll().toStdString();
        if (program_connects_first) {
            ASSERT_TRUE(connect());
        }
    }

    // What the program shows now (empty when it does not answer).
    UiMap look()
    {
        QFile::remove(map_file);
        if (app.state() != QProcess::Running || ::kill(pid_t(app.processId()), SIGUSR1) != 0)
            return {};
        QByteArray data;
        wait_for([&] {
            QFile f(map_file);
            return f.open(QIODevice::ReadOnly) && !(data = f.readAll()).isEmpty();
        }, 20000);
        return UiMap::parse(data);
    }

    // Waits until what the program shows satisfies ok; m is the last look.
    bool await(UiMap& m, const std::function<bool(const UiMap&)>& ok, int ms)
    {
        return wait_for([&] { return ok(m = look()); }, ms);
    }

    // The window titled title, once it shows an enabled control of that kind and text.
    std::optional<UiWindow> await_control(const QString& title, const QString& kind, const QString& text, int ms = 20000)
    {
        UiMap m;
        auto ready = [&](const UiMap& now) {
            const UiWindow* w = now.titled(title);
            const UiControl* c = w ? w->find(kind, text) : nullptr;
            return c && c->enabled;
        };
        if (!await(m, ready, ms)) {
            ADD_FAILURE() << "no \"" << title.toStdString() << "\" with " << kind.toStdString() << " \"" << text.toStdString()
                          << "\"; the screen shows:\n"
                          << m.describe();
            return std::nullopt;
        }
        return *m.titled(title);
    }

    // The window (other than the main window) that shows a text containing part.
    std::optional<UiWindow> await_message(const QString& part, int ms)
    {
        UiMap m;
        if (!await(m, [&](const UiMap& now) { return now.showing(part) != nullptr; }, ms)) {
            ADD_FAILURE() << "no window shows \"" << part.toStdString() << "\"; the screen shows:\n" << m.describe();
            return std::nullopt;
        }
        return *m.showing(part);
    }

    // Presses the button captioned text in window w: with the accelerator its caption defines,
    // else with a click in its middle.
    bool press(const UiWindow& w, const QString& text)
    {
        const UiControl* c = w.find(QStringLiteral("button"), text);
        if (!c || !c->enabled) {
            ADD_FAILURE() << "\"" << w.title.toStdString() << "\" shows no enabled button \"" << text.toStdString() << "\"";
            return false;
        }
        if (const char key = accelerator(c->text)) {
            const char keysym[2] = {key, 0};
            send_key(d, w.id, keysym, Mod1Mask);
        } else {
            XRaiseWindow(d, w.id);
            click(d, w.id, c->place.center());
        }
        return true;
    }

    // Closes the main window as a user would and waits for the program's end.
    void close_and_end(Window main)
    {
        request_close(d, main);
        const bool ended = app.waitForFinished(30000);
        const QByteArray log = app.readAll();
        EXPECT_TRUE(ended) << log.toStdString();
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << log.toStdString();
        EXPECT_EQ(app.exitCode(), 0) << log.toStdString();
    }
};

} // namespace sonavix_test

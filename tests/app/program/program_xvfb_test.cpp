// The whole program as a user starts it: the built executable in a program folder of its own,
// under a real X server, on the virtual instrument. The tests find what they press by what the
// program shows (titles, captions, their accelerators), check after each step that the page or
// message they expect is up, and check that each picture they keep shows what it is kept for.
#include "tests/app/program/program_on_x.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace sonavix_test;

namespace {

// Where pixels of one colour lie in an area of a picture: how many columns hold one, and the
// highest one of each column (-1: none).
struct Trace {
    int columns = 0;
    int top = INT_MAX, bottom = -1;
    std::vector<int> highest;
};

Trace trace(const QImage& img, const QRect& area, const std::function<bool(QColor)>& is)
{
    Trace t;
    t.highest.assign(std::size_t(std::max(0, area.width())), -1);
    for (int x = area.left(); x <= area.right(); ++x)
        for (int y = area.top(); y <= area.bottom(); ++y)
            if (img.valid(x, y) && is(QColor(img.pixel(x, y)))) {
                if (t.highest[std::size_t(x - area.left())] < 0) {
                    t.highest[std::size_t(x - area.left())] = y;
                    ++t.columns;
                }
                t.top = std::min(t.top, y);
                t.bottom = std::max(t.bottom, y);
            }
    return t;
}

// The A-scan's amplitude curve is green; the cursors are red.
bool amplitude_green(QColor c) { return c.green() >= 150 && c.red() < 90 && c.blue() < 90; }
// The sound-field diagram's amplitude channel: red 230, green 50, blue 17.
bool sound_field_red(QColor c) { return c.red() >= 180 && c.green() < 110 && c.blue() < 80; }
// A colour of an image's colour scale, not a grey of the background or the grid.
bool coloured(QColor c) { return std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 80; }

// Mean of red minus blue (warm against cold in the image's colour scale) over an area.
double warmth(const QImage& img, const QRect& area)
{
    double sum = 0;
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (img.valid(x, y)) {
                const QColor c(img.pixel(x, y));
                sum += c.red() - c.blue();
                ++n;
            }
    return n ? sum / n : 0;
}

// The A-scan diagram shows live A-scans: the green amplitude curve runs across the diagram
// along its base line, and its echoes rise above it. The cursors' lines (one may be green too)
// run along the top and over the whole height: the top band and such columns are left out.
::testing::AssertionResult shows_live_ascans(const QImage& img, const QRect& plot)
{
    const QRect below_top = plot.adjusted(0, plot.height() / 20, 0, 0);
    int columns = 0, rise = 0;
    for (int x = below_top.left(); x <= below_top.right(); ++x) {
        const Trace t = trace(img, QRect(x, below_top.top(), 1, below_top.height()), amplitude_green);
        int n = 0;
        for (int y = below_top.top(); y <= below_top.bottom(); ++y)
            n += amplitude_green(QColor(img.pixel(x, y)));
        if (n == 0 || n > below_top.height() / 2)
            continue;
        ++columns;
        rise = std::max(rise, below_top.bottom() - t.top);
    }
    if (columns < plot.width() * 85 / 100 || rise < plot.height() / 12)
        return ::testing::AssertionFailure() << "the A-scan curve covers " << columns << " of " << plot.width()
                                             << " columns and rises " << rise << " of " << plot.height() << " rows";
    return ::testing::AssertionSuccess();
}

// A CT image of the cylinder: the image is filled with the colour scale, warm in the middle
// (the cylinder) and cold at the edges (water around it).
::testing::AssertionResult shows_cylinder(const QImage& img, const QRect& plot)
{
    const Trace t = trace(img, plot, coloured);
    const QRect middle(plot.center() - QPoint(plot.width() / 6, plot.height() / 6), plot.size() / 3);
    const int edge = std::max(2, plot.width() / 8);
    double border = 0;
    for (const QRect& r : {QRect(plot.topLeft(), QSize(edge, edge)), QRect(plot.topRight() - QPoint(edge - 1, 0), QSize(edge, edge)),
                           QRect(plot.bottomLeft() - QPoint(0, edge - 1), QSize(edge, edge)),
                           QRect(plot.bottomRight() - QPoint(edge - 1, edge - 1), QSize(edge, edge))})
        border += warmth(img, r) / 4;
    const double inside = warmth(img, middle);
    if (t.columns < plot.width() * 9 / 10 || inside < border + 80)
        return ::testing::AssertionFailure() << "the image is coloured in " << t.columns << " of " << plot.width()
                                             << " columns; warmth (red - blue) middle " << inside << ", corners " << border;
    return ::testing::AssertionSuccess();
}

// The line scan across the beam: the amplitude curve spans the line and rises from both ends to
// a peak inside it.
::testing::AssertionResult shows_beam_profile(const QImage& img, const QRect& plot)
{
    const Trace t = trace(img, plot, sound_field_red);
    int first = -1, last = -1, peak = -1;
    for (int i = 0; i < int(t.highest.size()); ++i)
        if (t.highest[std::size_t(i)] >= 0) {
            if (first < 0)
                first = i;
            last = i;
            if (peak < 0 || t.highest[std::size_t(i)] < t.highest[std::size_t(peak)])
                peak = i;
        }
    if (first < 0 || last - first < plot.width() * 3 / 5)
        return ::testing::AssertionFailure() << "the amplitude curve spans " << (last - first) << " of " << plot.width() << " columns";
    const int span = last - first, rise = plot.height() / 5;
    const int at_peak = t.highest[std::size_t(peak)];
    if (peak < first + span / 8 || peak > last - span / 8 || t.highest[std::size_t(first)] - at_peak < rise ||
        t.highest[std::size_t(last)] - at_peak < rise)
        return ::testing::AssertionFailure() << "the amplitude curve's peak lies at column " << peak << " of " << first << " ... " << last
                                             << "; heights (rows from the top) start " << t.highest[std::size_t(first)] << ", peak "
                                             << at_peak << ", end " << t.highest[std::size_t(last)];
    return ::testing::AssertionSuccess();
}

// A centred text shown whole in its place: its ink (what differs from the background at the
// place's corner) lies inside, with background all along the place's edges; a text cut at a side
// or wrapped into a lower room runs into them.
::testing::AssertionResult text_whole_in(const QImage& img, const QRect& place)
{
    if (!img.rect().contains(place) || place.width() < 3 || place.height() < 3)
        return ::testing::AssertionFailure() << "the place lies outside the picture";
    const QColor back(img.pixel(place.topLeft()));
    auto ink = [&](int x, int y) {
        const QColor c(img.pixel(x, y));
        return std::abs(c.red() - back.red()) + std::abs(c.green() - back.green()) + std::abs(c.blue() - back.blue()) > 90;
    };
    int inside = 0;
    for (int y = place.top(); y <= place.bottom(); ++y)
        for (int x = place.left(); x <= place.right(); ++x) {
            if (!ink(x, y))
                continue;
            if (x == place.left() || x == place.right() || y == place.top() || y == place.bottom())
                return ::testing::AssertionFailure() << "the text runs into the edge of its place at " << x << "," << y;
            ++inside;
        }
    if (inside < 20)
        return ::testing::AssertionFailure() << "no text in its place";
    return ::testing::AssertionSuccess();
}

// Grabs window w until the picture satisfies ok (the screen follows the program's state with a
// repaint), at most ms; returns the last picture.
QImage grab_until(Display* d, Window w, const std::function<bool(const QImage&)>& ok, int ms)
{
    QImage img;
    wait_for([&] { return ok(img = grab(d, w)); }, ms);
    return img;
}

} // namespace

TEST(ProgramUnderX, StartsStreamsAndClosesCleanly)
{
    if (!have_xvfb())
        GTEST_SKIP() << "Xvfb is not installed (scripts/setup installs it)";
    // The settings a user left: the main window's place and size, a short CT and a short line
    // scan, no result files to name.
    ProgramOnX x;
    ASSERT_NO_FATAL_FAILURE(x.start("1400x900x24",
                                    "[f_main]\r\nleft=0\r\ntop=0\r\nwidth=1380\r\nheight=860\r\n"
                                    "[f_ct]\r\nev_length=24\r\nev_accu=1.5\r\nev_angle=24\r\nev_velorange=20\r\nrg_ctorg=0\r\n"
                                    "cb_ctresults_checked=0\r\ncb_externaltrigger_checked=1\r\n"
                                    "[f_sfs]\r\nev_length=12\r\nev_accul=1\r\ncb_centerl_checked=1\r\nrg_direction=1\r\nev_lineoffset=50\r\n"));
    const QString out = picture_folder();

    // A-mode, not measuring: the A-scan diagram is empty.
    std::optional<UiWindow> main = x.await_control(QStringLiteral("sonavix: A-mode"), QStringLiteral("plot"), QStringLiteral("Ascan"));
    ASSERT_TRUE(main);
    const QRect ascan = main->find(QStringLiteral("plot"), QStringLiteral("Ascan"))->place;
    EXPECT_FALSE(shows_live_ascans(grab(x.d, main->id), ascan)) << "A-scans before the start";

    // "Start A-scan" goes down and the A-scans stream.
    ASSERT_TRUE(x.press(*main, QStringLiteral("Start A-scan")));
    UiMap m;
    ASSERT_TRUE(x.await(m, [](const UiMap& now) {
        const UiWindow* w = now.titled(QStringLiteral("sonavix: A-mode"));
        const UiControl* b = w ? w->find(QStringLiteral("button"), QStringLiteral("Start A-scan")) : nullptr;
        return b && b->down;
    }, 20000)) << m.describe();
    const QImage live = grab_until(x.d, main->id, [&](const QImage& img) { return bool(shows_live_ascans(img, ascan)); }, 30000);
    EXPECT_TRUE(live.save(out + QStringLiteral("/main_window.png")));
    EXPECT_TRUE(shows_live_ascans(live, ascan)) << "main_window.png";

    // A short CT of the virtual cylinder, then a short line scan across the virtual beam, each
    // started with its page's button, answered and finished as a user would.
    struct Run {
        const char* mode;     // the mode button's caption
        const char* title;    // the window's title in that mode
        const char* start;    // the page's start button
        const char* finished; // the final message
        const char* picture;
    };
    const Run runs[] = {
        {"CT-mode", "sonavix: CT-mode", "Start CT", "CT finished!", "/ct_live.png"},
        {"SFS", "sonavix: Sound Field Scans", "Start Line Scan", "Scan finished!", "/sfs_live.png"},
    };
    for (const Run& r : runs) {
        SCOPED_TRACE(r.picture);
        const QString title = QString::fromLatin1(r.title), start = QString::fromLatin1(r.start);
        ASSERT_TRUE(x.press(*main, QString::fromLatin1(r.mode)));
        std::optional<UiWindow> page = x.await_control(title, QStringLiteral("button"), start);
        ASSERT_TRUE(page);
        ASSERT_TRUE(x.press(*page, start));
        // "Start Scans?": Yes. Then the run, and its final message: OK.
        std::optional<UiWindow> question = x.await_message(QStringLiteral("Start Scans?"), 20000);
        ASSERT_TRUE(question);
        ASSERT_TRUE(x.press(*question, QStringLiteral("Yes")));
        std::optional<UiWindow> done = x.await_message(QString::fromLatin1(r.finished), 120000);
        ASSERT_TRUE(done);
        EXPECT_NE(done->id, page->id);
        ASSERT_TRUE(x.press(*done, QStringLiteral("OK")));
        // The page takes its start button back.
        page = x.await_control(title, QStringLiteral("button"), start);
        ASSERT_TRUE(page);
        EXPECT_FALSE(x.look().showing(QString::fromLatin1(r.finished)));
        EXPECT_EQ(window_name(x.d, page->id), title);

        QImage shot;
        if (r.start == std::string("Start CT")) {
            const UiControl* image = page->plot_under(QStringLiteral("amplitude unfiltered"));
            ASSERT_TRUE(image) << "no image under \"amplitude unfiltered\"";
            shot = grab_until(x.d, page->id, [&](const QImage& img) { return bool(shows_cylinder(img, image->place)); }, 10000);
            EXPECT_TRUE(shows_cylinder(shot, image->place)) << r.picture;
        } else {
            const UiControl* field = page->find(QStringLiteral("plot"), QStringLiteral("Sound Field Scan"));
            ASSERT_TRUE(field) << "no diagram \"Sound Field Scan\"";
            shot = grab_until(x.d, page->id, [&](const QImage& img) { return bool(shows_beam_profile(img, field->place)); }, 10000);
            EXPECT_TRUE(shows_beam_profile(shot, field->place)) << r.picture;
        }
        EXPECT_TRUE(shot.save(out + QString::fromLatin1(r.picture)));
        main = page;
    }

    x.close_and_end(main->id);
    EXPECT_TRUE(QFileInfo::exists(x.prog + QStringLiteral("/sonavix.ini"))) << QDir(x.prog).entryList().join(u' ').toStdString();
}

namespace {

// Display numbers above the test X servers' range, from a range of this process (test
// programs run side by side).
int display_range_start()
{
    return 5000 + static_cast<int>(QCoreApplication::applicationPid() % 1000) * 8;
}

// An X display number that no server serves: no socket, no lock file.
int free_x_display()
{
    for (int n = display_range_start();; ++n)
        if (!QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) && !QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
            return n;
}

// An X server that hangs: its socket accepts connections and never answers.
struct SilentX {
    int number = -1;
    QByteArray path;
    int sock = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    bool listening = false;

    SilentX()
    {
        QDir().mkpath(QStringLiteral("/tmp/.X11-unix"));
        for (int n = display_range_start(); !listening && n < display_range_start() + 8; ++n) {
            const QByteArray p = QStringLiteral("/tmp/.X11-unix/X%1").arg(n).toLocal8Bit();
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            std::strncpy(addr.sun_path, p.constData(), sizeof addr.sun_path - 1);
            if (::bind(sock, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) {
                number = n;
                path = p;
                listening = ::listen(sock, 4) == 0;
            }
        }
    }
    ~SilentX()
    {
        ::close(sock);
        if (!path.isEmpty())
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


// An X server that ends when its last client leaves (-terminate): the start's check of the
// display keeps its connection until the program has its own, so the server is still there for
// the program's windows.
TEST(ProgramUnderX, StartsOnAServerThatEndsWithItsLastClient)
{
    if (!have_xvfb())
        GTEST_SKIP() << "Xvfb is not installed (scripts/setup installs it)";
    ProgramOnX x;
    x.xvfb_arguments = QStringList{QStringLiteral("-terminate")};
    x.program_connects_first = true;
    ASSERT_NO_FATAL_FAILURE(x.start("1024x768x24", {}));
    std::optional<UiWindow> main = x.await_control(QStringLiteral("sonavix: A-mode"), QStringLiteral("button"), QStringLiteral("Start A-scan"));
    ASSERT_TRUE(main);
    EXPECT_EQ(window_name(x.d, main->id), QStringLiteral("sonavix: A-mode"));
    x.close_and_end(main->id);
}

// Another client destroys the main window's X window (xdotool windowclose does): the program
// ends as after the window manager's close, and writes its settings.
TEST(ProgramUnderX, MainWindowDestroyedByAnotherClientEndsTheProgram)
{
    if (!have_xvfb())
        GTEST_SKIP() << "Xvfb is not installed (scripts/setup installs it)";
    ProgramOnX x;
    ASSERT_NO_FATAL_FAILURE(x.start("1024x768x24", {}));
    std::optional<UiWindow> main = x.await_control(QStringLiteral("sonavix: A-mode"), QStringLiteral("button"), QStringLiteral("Start A-scan"));
    ASSERT_TRUE(main);
    XDestroyWindow(x.d, main->id);
    XFlush(x.d);
    const bool ended = x.app.waitForFinished(30000);
    const QByteArray log = x.app.readAll();
    ASSERT_TRUE(ended) << log.toStdString();
    EXPECT_EQ(x.app.exitStatus(), QProcess::NormalExit) << log.toStdString();
    EXPECT_EQ(x.app.exitCode(), 0) << log.toStdString();
    QFile ini(x.prog + QStringLiteral("/sonavix.ini"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_TRUE(ini.readAll().contains("[f_main]"));
}

// A small laptop screen: the main window, the B-mode, CT and sound-field pages, the control
// window and a CT in simulation held at a line break lie wholly on the screen, under the titles
// of their pages; their pictures are kept for a look.
TEST(ProgramUnderX, SmallScreenKeepsEveryWindowInView)
{
    if (!have_xvfb())
        GTEST_SKIP() << "Xvfb is not installed (scripts/setup installs it)";
    const QRect screen(0, 0, 1366, 768);
    ProgramOnX x;
    ASSERT_NO_FATAL_FAILURE(x.start("1366x768x24", {}));
    const QString out = picture_folder();
    // Each picture shows its window whole on the screen, under the title it is kept for.
    auto keep = [&](const UiWindow& w, const char* name) {
        EXPECT_EQ(window_name(x.d, w.id), w.title) << name;
        const QImage shot = grab(x.d, w.id);
        EXPECT_FALSE(shot.isNull()) << name;
        EXPECT_TRUE(shot.save(out + QStringLiteral("/small_screen_") + QString::fromLatin1(name) + QStringLiteral(".png")));
        const QRect at = place_of(x.d, w.id);
        EXPECT_TRUE(screen.contains(at)) << name << ": " << at.x() << "," << at.y() << " " << at.width() << "x" << at.height();
    };
    std::optional<UiWindow> main = x.await_control(QStringLiteral("sonavix: A-mode"), QStringLiteral("button"), QStringLiteral("CT-mode"));
    ASSERT_TRUE(main);
    keep(*main, "main");

    // The B-mode page: its three diagrams and its settings, "Measurement time [s]" whole.
    ASSERT_TRUE(x.press(*main, QStringLiteral("B-mode")));
    std::optional<UiWindow> bmode = x.await_control(QStringLiteral("sonavix: B-mode"), QStringLiteral("button"), QStringLiteral("Start B-scan"));
    ASSERT_TRUE(bmode);
    for (const char* plot : {"B-scan", "Ascan", "TGC"})
        EXPECT_TRUE(bmode->find(QStringLiteral("plot"), QString::fromLatin1(plot))) << plot;
    const UiControl* mtime = bmode->find(QStringLiteral("label"), QStringLiteral("Measurement time [s]"));
    ASSERT_TRUE(mtime) << x.look().describe();
    keep(*bmode, "bmode");
    EXPECT_TRUE(text_whole_in(grab(x.d, bmode->id), mtime->place)) << "small_screen_bmode.png: Measurement time [s]";
    main = bmode;

    ASSERT_TRUE(x.press(*main, QStringLiteral("CT-mode")));
    std::optional<UiWindow> ct = x.await_control(QStringLiteral("sonavix: CT-mode"), QStringLiteral("button"), QStringLiteral("Start CT"));
    ASSERT_TRUE(ct);
    keep(*ct, "ct");

    ASSERT_TRUE(x.press(*ct, QStringLiteral("SFS")));
    std::optional<UiWindow> sfs =
        x.await_control(QStringLiteral("sonavix: Sound Field Scans"), QStringLiteral("button"), QStringLiteral("Start Line Scan"));
    ASSERT_TRUE(sfs);
    keep(*sfs, "sfs");

    // Ctrl+Alt+G ("orvi") shows the control window.
    send_key(x.d, sfs->id, "g", ControlMask | Mod1Mask);
    std::optional<UiWindow> control = x.await_control(QStringLiteral("parameter"), QStringLiteral("button"), QStringLiteral("USB open"));
    ASSERT_TRUE(control);
    keep(*control, "control");

    request_close(x.d, control->id);
    UiMap m;
    EXPECT_TRUE(x.await(m, [](const UiMap& now) { return !now.titled(QStringLiteral("parameter")); }, 10000)) << m.describe();

    // A CT in simulation: "Echoscope" on "Simulation" in the " USB" tab, "Line break" on, and
    // the run held at its first break; the red label shows whole beside the run's buttons.
    std::optional<UiWindow> page = x.await_control(QStringLiteral("sonavix: Sound Field Scans"), QStringLiteral("tab"), QStringLiteral(" USB"));
    ASSERT_TRUE(page);
    click(x.d, page->id, page->find(QStringLiteral("tab"), QStringLiteral(" USB"))->place.center());
    // A copy: the map the search looks into is gone once the wait returns.
    std::optional<UiControl> simulation;
    ASSERT_TRUE(x.await(m, [&](const UiMap& now) {
        const UiWindow* w = now.titled(QStringLiteral("sonavix: Sound Field Scans"));
        simulation.reset();
        if (w)
            for (const UiControl& c : w->controls)
                if (c.kind == QLatin1String("button") && c.text == QLatin1String("Simulation") && c.names.contains(QLatin1String("rg_ascanonline")) && c.enabled)
                    simulation = c;
        return simulation.has_value();
    }, 10000)) << m.describe();
    click(x.d, page->id, simulation->place.center());
    ASSERT_TRUE(x.press(*page, QStringLiteral("CT-mode")));
    std::optional<UiWindow> ct_page = x.await_control(QStringLiteral("sonavix: CT-mode"), QStringLiteral("button"), QStringLiteral("Line break"));
    ASSERT_TRUE(ct_page);
    ASSERT_TRUE(x.press(*ct_page, QStringLiteral("Line break")));
    ASSERT_TRUE(x.await(m, [](const UiMap& now) {
        const UiWindow* w = now.titled(QStringLiteral("sonavix: CT-mode"));
        const UiControl* b = w ? w->find(QStringLiteral("button"), QStringLiteral("Line break")) : nullptr;
        return b && b->down;
    }, 10000)) << m.describe();
    ASSERT_TRUE(x.press(*ct_page, QStringLiteral("Start CT")));
    std::optional<UiWindow> question = x.await_message(QStringLiteral("Program can only start in simulation mode !"), 20000);
    ASSERT_TRUE(question);
    ASSERT_TRUE(x.press(*question, QStringLiteral("Yes")));
    std::optional<UiWindow> held = x.await_control(QStringLiteral("sonavix: CT-mode"), QStringLiteral("button"), QStringLiteral("Continue Line"), 120000);
    ASSERT_TRUE(held);
    EXPECT_TRUE(held->find(QStringLiteral("button"), QStringLiteral("Cancel CT")));
    EXPECT_TRUE(held->plot_under(QStringLiteral("amplitude unfiltered")));
    const UiControl* red = held->find(QStringLiteral("label"), QStringLiteral("!!! Data Simulation !!!"));
    ASSERT_TRUE(red) << "no simulation label";
    keep(*held, "ct_simulation");
    const QImage run = grab(x.d, held->id);
    EXPECT_TRUE(text_whole_in(run, red->place)) << "small_screen_ct_simulation.png: !!! Data Simulation !!!";
    const QColor at_text = [&] {
        for (int y = red->place.top(); y <= red->place.bottom(); ++y)
            for (int x = red->place.left(); x <= red->place.right(); ++x)
                if (QColor(run.pixel(x, y)).red() > 200 && QColor(run.pixel(x, y)).green() < 80)
                    return QColor(run.pixel(x, y));
        return QColor();
    }();
    EXPECT_TRUE(at_text.isValid()) << "the simulation label is not red";
    ASSERT_TRUE(x.press(*held, QStringLiteral("Cancel CT")));
    std::optional<UiWindow> cancelled = x.await_message(QStringLiteral("CT canceled!"), 120000);
    ASSERT_TRUE(cancelled);
    ASSERT_TRUE(x.press(*cancelled, QStringLiteral("OK")));
    ct_page = x.await_control(QStringLiteral("sonavix: CT-mode"), QStringLiteral("button"), QStringLiteral("Start CT"), 60000);
    ASSERT_TRUE(ct_page);
    x.close_and_end(ct_page->id);
}

// The window manager's close while a continuous CT runs: the CT ends as its Cancel ends it, and
// the program ends as it does when idle, with the user's settings and the main window's own.
TEST(ProgramUnderX, ClosingDuringACtEndsTheCtThenTheProgram)
{
    if (!have_xvfb())
        GTEST_SKIP() << "Xvfb is not installed (scripts/setup installs it)";
    ProgramOnX x;
    ASSERT_NO_FATAL_FAILURE(x.start("1366x768x24",
                                    "[f_ct]\r\nev_length=24\r\nev_accu=1.5\r\nev_angle=24\r\nrg_ctorg=0\r\n"
                                    "cb_ctresults_checked=0\r\ncb_externaltrigger_checked=1\r\ncb_dia12_checked=1\r\n"
                                    "[f_ascan]\r\ncb_dia2_checked=1\r\n[f_orvi]\r\nrg_trigger=0\r\n"));
    std::optional<UiWindow> main = x.await_control(QStringLiteral("sonavix: A-mode"), QStringLiteral("button"), QStringLiteral("CT-mode"));
    ASSERT_TRUE(main);
    ASSERT_TRUE(x.press(*main, QStringLiteral("CT-mode")));
    std::optional<UiWindow> page = x.await_control(QStringLiteral("sonavix: CT-mode"), QStringLiteral("button"), QStringLiteral("Start CT"));
    ASSERT_TRUE(page);
    ASSERT_TRUE(x.press(*page, QStringLiteral("Start CT")));
    std::optional<UiWindow> question = x.await_message(QStringLiteral("Start Scans?"), 20000);
    ASSERT_TRUE(question);
    ASSERT_TRUE(x.press(*question, QStringLiteral("Yes")));
    // The CT runs: the question is gone (a window under a question takes no close) and the
    // stage has started its lines.
    UiMap m;
    ASSERT_TRUE(x.await(m, [](const UiMap& now) {
        const UiWindow* w = now.titled(QStringLiteral("sonavix: CT-mode"));
        return w && !now.showing(QStringLiteral("Start Scans?")) && w->find(QStringLiteral("button"), QStringLiteral("Cancel CT")) &&
               w->showing(QStringLiteral("Scan :"));
    }, 30000)) << m.describe();
    page = *m.titled(QStringLiteral("sonavix: CT-mode"));

    request_close(x.d, page->id);
    std::optional<UiWindow> done = x.await_message(QStringLiteral("CT canceled!"), 60000);
    ASSERT_TRUE(done);
    ASSERT_TRUE(x.press(*done, QStringLiteral("OK")));
    const bool ended = x.app.waitForFinished(30000);
    const QByteArray log = x.app.readAll();
    ASSERT_TRUE(ended) << log.toStdString();
    EXPECT_EQ(x.app.exitStatus(), QProcess::NormalExit) << log.toStdString();
    EXPECT_EQ(x.app.exitCode(), 0) << log.toStdString();

    QFile ini(x.prog + QStringLiteral("/sonavix.ini"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(ini.readAll()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    auto section = [&](const QString& name) {
        const qsizetype at = text.indexOf(QLatin1Char('[') + name + QStringLiteral("]\n"));
        if (at < 0)
            return QString();
        const qsizetype end = text.indexOf(QStringLiteral("\n["), at + 1);
        return text.mid(at, end < 0 ? -1 : end - at) + QLatin1Char('\n');
    };
    EXPECT_TRUE(section(QStringLiteral("f_main")).contains(QStringLiteral("\nwidth="))) << text.toStdString();
    EXPECT_TRUE(section(QStringLiteral("f_ascan")).contains(QStringLiteral("\ncb_dia2_checked=1\n"))) << text.toStdString();
    EXPECT_TRUE(section(QStringLiteral("f_ct")).contains(QStringLiteral("\ncb_dia12_checked=1\n"))) << text.toStdString();
    EXPECT_TRUE(section(QStringLiteral("f_orvi")).contains(QStringLiteral("\nrg_trigger=0\n"))) << text.toStdString();
}

// The window manager's close while "Start Scans?" is up reaches the program although the window
// under the box takes no input: once the box is answered the CT does not start and the program
// ends. SIGTERM during a CT is taken as the same close: the CT ends as its Cancel ends it, and
// the program writes its settings and exits 0.
TEST(ProgramUnderX, CloseUnderABoxAndSigtermEndTheProgram)
{
    if (!have_xvfb())
        GTEST_SKIP() << "Xvfb is not installed (scripts/setup installs it)";
    const QByteArray ini = "[f_ct]\r\nev_length=24\r\nev_accu=1.5\r\nev_angle=24\r\nrg_ctorg=0\r\n"
                           "cb_ctresults_checked=0\r\ncb_externaltrigger_checked=1\r\ncb_dia12_checked=1\r\n";
    for (const bool by_signal : {false, true}) {
        SCOPED_TRACE(by_signal ? "SIGTERM during the CT" : "close under \"Start Scans?\"");
        ProgramOnX x;
        ASSERT_NO_FATAL_FAILURE(x.start("1366x768x24", ini));
        std::optional<UiWindow> main = x.await_control(QStringLiteral("sonavix: A-mode"), QStringLiteral("button"), QStringLiteral("CT-mode"));
        ASSERT_TRUE(main);
        ASSERT_TRUE(x.press(*main, QStringLiteral("CT-mode")));
        std::optional<UiWindow> page = x.await_control(QStringLiteral("sonavix: CT-mode"), QStringLiteral("button"), QStringLiteral("Start CT"));
        ASSERT_TRUE(page);
        ASSERT_TRUE(x.press(*page, QStringLiteral("Start CT")));
        std::optional<UiWindow> question = x.await_message(QStringLiteral("Start Scans?"), 20000);
        ASSERT_TRUE(question);
        if (!by_signal) {
            request_close(x.d, page->id);
            // The box stays, and so does the program, until the box is answered.
            UiMap m = x.look();
            EXPECT_TRUE(m.showing(QStringLiteral("Start Scans?"))) << m.describe();
            ASSERT_TRUE(x.press(*question, QStringLiteral("Yes")));
        } else {
            ASSERT_TRUE(x.press(*question, QStringLiteral("Yes")));
            UiMap m;
            ASSERT_TRUE(x.await(m, [](const UiMap& now) {
                const UiWindow* w = now.titled(QStringLiteral("sonavix: CT-mode"));
                return w && !now.showing(QStringLiteral("Start Scans?")) && w->showing(QStringLiteral("Scan :"));
            }, 30000)) << m.describe();
            // Nobody answers after a signal: the CT ends, its final box is said on standard
            // error instead of waiting, and the program ends by itself.
            ASSERT_EQ(::kill(pid_t(x.app.processId()), SIGTERM), 0);
        }
        const bool ended = x.app.waitForFinished(60000);
        const QByteArray log = x.app.readAll();
        ASSERT_TRUE(ended) << log.toStdString();
        if (by_signal) {
            EXPECT_TRUE(log.contains("CT canceled!")) << log.toStdString();
        }
        EXPECT_EQ(x.app.exitStatus(), QProcess::NormalExit) << log.toStdString();
        EXPECT_EQ(x.app.exitCode(), 0) << log.toStdString();
        QFile file(x.prog + QStringLiteral("/sonavix.ini"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray written = file.readAll();
        EXPECT_TRUE(written.contains("[f_main]")) << written.toStdString();
        EXPECT_TRUE(written.contains("cb_dia12_checked=1")) << written.toStdString();
    }
}

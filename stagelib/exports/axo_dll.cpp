#include "stagelib/exports/axo_dll.h"

#include "emulator/stage/stage_controller.h"
#include "foundation/forms/k_autoform.h"
#include "foundation/tools/bk_oreg.h"
#include "foundation/ui/ui_services.h"
#include "platform/clock/clock.h"
#include "platform/d2xx/d2xx.h"
#include "stagelib/diagram/k_diaxn.h"
#include "stagelib/exports/axo_display.h"
#include "stagelib/exports/taxo_dll.h"
#include "stagelib/small/bktools_axo.h"
#include "stagelib/usb/k_usb_axo.h"
#if AXO_HAVE_STAGE_WINDOWS
#include "instrument/stagewin/axo_windows.h"
#endif
#if AXO_HAVE_LEGACY
#include "stagelib/legacy/axo_legacy.h"
#endif

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <QGuiApplication>
#include <QByteArray>
#include <QPixmap>
#include <QPixmapCache>
#include <QThread>

#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace {

struct library_state {
    bool started = false;
    bool settings_ready = false;
    bool own_environment = false;
    TaxoDll* stage = nullptr;
    std::int32_t last_error = -1;
    QByteArray error_text;
    QApplication* own_app = nullptr;
    bool windows = false;
    bool legacy = false;
    std::unique_ptr<sonavix::emu::StageController> virtual_stage;
};

// Never destroyed: at the end of the process the FTDI layer's globals may already be gone,
// and the virtual stage's port would unregister from them.
library_state& lib()
{
    static library_state* s = new library_state;
    return *s;
}

constexpr std::int32_t err_no_stage = -1;
constexpr std::int32_t err_not_open = -2;
constexpr std::int32_t err_bad_pointer = -int(sonavix::FT_INVALID_PARAMETER);
constexpr std::int32_t err_no_display = -1002;
constexpr std::int32_t err_wrong_thread = -1003;

// Widgets need a QApplication. A host without any Qt application gets one, made in the calling
// thread; a host with a plain core application keeps it and the stage runs without windows.
bool ensure_widgets()
{
    library_state& s = lib();
    if (QCoreApplication* a = QCoreApplication::instance())
        return qobject_cast<QApplication*>(a) != nullptr;
    // A host whose display cannot be reached must not be ended by a platform plug-in that finds
    // none: the library then runs offscreen, as without a display. The choice goes in as an
    // argument, so the host's environment stays as it is.
    static char name[] = "axo";
    static char platform_option[] = "-platform";
    static char offscreen[] = "offscreen";
    static char* argv[] = {name, platform_option, offscreen, nullptr};
    static int argc = 1;
    axo::DisplayConnection probe; // closed once the application has its own
    switch (axo::choose_platform(&probe)) {
    case axo::PlatformChoice::qt_default: break;
    case axo::PlatformChoice::offscreen:
        if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
            !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qWarning("axo: no display can be reached; the stage runs without windows");
        argc = 3;
        break;
    case axo::PlatformChoice::none:
        qWarning("axo: no Qt platform can start; the stage runs without windows");
        new QCoreApplication(argc, argv);
        return false;
    }
    s.own_app = new QApplication(argc, argv);
    return true;
}

// The library's dialogs need a screen: without one (no display, the offscreen platform) a box
// or window would wait for ever on something nobody sees. Services a host installed answer
// without a screen.
bool windows_possible()
{
    if (!sonavix::ui_is_qt())
        return true;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    const QString p = QGuiApplication::platformName();
    return !(p == QLatin1String("offscreen") || p == QLatin1String("minimal"));
}

void ensure_settings()
{
    library_state& s = lib();
    if (s.settings_ready && oreg.is_init())
        return;
    if (s.own_environment)
        oreg_env() = axo::library_environment();
    axo::settings_start();
    s.settings_ready = true;
}

// The virtual stage answers in place of the adapter while the virtual back end is active.
void ensure_virtual_stage()
{
    library_state& s = lib();
    if (s.virtual_stage || sonavix::active_backend() != sonavix::FtdiBackend::virtual_devices)
        return;
    // Its trigger output goes nowhere: nothing in the library listens to it.
    s.virtual_stage = std::make_unique<sonavix::emu::StageController>();
}

// ---- the thread the library's Qt objects live in ----
//
// Qt objects belong to the thread that made them. A host without a Qt application gets one in
// a thread of the library's own, which carries out every call while the calling thread waits:
// calls may come from any thread, one at a time. Between calls that thread waits for the next
// one outside Qt, so nothing of Qt runs in it while a host thread ends the process. A host with
// an application of its own keeps it: calls from other threads than its thread are refused
// (err_wrong_thread), since waiting for a thread the host itself may hold would never end.

struct qt_home {
    std::mutex m;
    std::condition_variable changed;
    std::atomic<bool> started{false};
    std::atomic<bool> ready{false};              // thread is set
    QThread* thread = nullptr;                   // the library's own thread, as Qt knows it
    const std::function<void()>* call = nullptr; // the call waiting to be carried out
    unsigned long posted = 0;
    unsigned long finished = 0;
    std::atomic<bool> gone{false};   // a forked child: the thread is not there
    std::atomic<bool> ending{false}; // the process ends: the thread takes no more calls
};

// Never destroyed: the thread may still run while the process ends.
qt_home& home()
{
    static qt_home* h = new qt_home;
    return *h;
}

void forked_child() { home().gone = true; }

void end_of_process();

// Qt's pixmap cache is a global object of the thread that first painted, with a flush timer,
// destroyed by the process's ending thread. Made here, before end_of_process is registered, it
// is destroyed after that handler has emptied it in this thread (which stops the timer):
// otherwise Qt warns of timers stopped from another thread, and aborts with QT_FATAL_WARNINGS.
void make_pixmap_cache()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    QPixmap none;
    QPixmapCache::find(QStringLiteral("axo"), &none);
}

// Painting's own globals (pens, brushes, painter states, fonts, the style's), made the same way
// before end_of_process is registered: a call of another host thread that still paints while
// the process ends (a move showing its position) then finds them whole.
void make_painting_globals()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    QWidget w;
    auto* layout = new QVBoxLayout(&w);
    layout->addWidget(new QLabel(QStringLiteral("axo")));
    layout->addWidget(new QPushButton(QStringLiteral("axo")));
    layout->addWidget(new QCheckBox(QStringLiteral("axo")));
    layout->addWidget(new QLineEdit(QStringLiteral("axo")));
    w.resize(w.sizeHint());
    QImage image(w.size(), QImage::Format_ARGB32_Premultiplied);
    w.render(&image);
}

// In the library's thread at the end of the process.
void empty_pixmap_cache()
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QPixmapCache::clear();
}

void qt_thread_main()
{
    qt_home& h = home();
    ensure_widgets();
    make_pixmap_cache();
    make_painting_globals();
    {
        std::lock_guard lock(h.m);
        h.thread = QThread::currentThread();
        h.ready = true;
    }
    h.changed.notify_all();
    // Registered once more after the application's own globals: at the end of the process this
    // thread stops before they are destroyed in the ending thread.
    std::atexit(end_of_process);
    std::unique_lock lock(h.m);
    for (;;) {
        h.changed.wait(lock, [&h] { return h.call != nullptr; });
        const std::function<void()>* call = h.call;
        lock.unlock();
        // What the windows were sent since the last call, then the call. Not at the end of the
        // process: Qt's globals made after the library's exit handler was registered (those of
        // painting among them) are gone by then, and a window painted now would use them.
        if (!h.ending)
            QCoreApplication::processEvents();
        (*call)();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        lock.lock();
        h.call = nullptr;
        ++h.finished;
        h.changed.notify_all();
    }
}

void start_qt_thread()
{
    qt_home& h = home();
    std::unique_lock lock(h.m);
    if (!h.started) {
        h.started = true;
        // The thread runs the library's code until the process ends: a dlclose() must not
        // unmap it.
        Dl_info self{};
        if (dladdr(reinterpret_cast<void*>(&qt_thread_main), &self) && self.dli_fname)
            dlopen(self.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        pthread_atfork(nullptr, nullptr, &forked_child);
        // The thread takes none of the signals meant for the host's threads.
        sigset_t all, old;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &old);
        std::thread t(&qt_thread_main);
        pthread_setname_np(t.native_handle(), "axo qt");
        t.detach();
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
    }
    h.changed.wait(lock, [&h] { return h.ready.load(); });
}

// Hands call to the library's thread and waits until it has been carried out.
void run_there(const std::function<void()>& call)
{
    qt_home& h = home();
    std::unique_lock lock(h.m);
    h.changed.wait(lock, [&h] { return h.call == nullptr; });
    h.call = &call;
    const unsigned long mine = ++h.posted;
    h.changed.notify_all();
    h.changed.wait(lock, [&h, mine] { return h.finished >= mine; });
}

// Runs call in the thread of the library's Qt objects and returns true; false, with the last
// error err_wrong_thread, when that cannot be done from here. A call that needs no Qt
// (needs_qt false) runs at once in the calling thread while there is no Qt application yet.
template <typename F>
bool in_qt_thread(F&& call, bool needs_qt = true)
{
    qt_home& h = home();
    if (!h.started) {
        QCoreApplication* app = QCoreApplication::instance();
        if (app) {
            // The host's application: its thread only.
            if (app->thread() != QThread::currentThread()) {
                lib().last_error = err_wrong_thread;
                return false;
            }
            call();
            return true;
        }
        if (!needs_qt) {
            call();
            return true;
        }
    }
    if (!h.gone)
        start_qt_thread(); // at once when it runs
    if (h.gone || h.ending) {
        lib().last_error = err_wrong_thread;
        return false;
    }
    if (QThread::currentThread() == h.thread)
        call(); // from inside a call (an exit handler)
    else
        run_there(std::function<void()>([&call] { call(); }));
    return true;
}

const char* wrong_thread_text()
{
    qt_home& h = home();
    if (h.gone)
        return "wrong thread: in a forked child the library's thread is not there";
    if (h.ending)
        return "wrong thread: the process is ending";
    return "wrong thread: call the library from the thread of the host's Qt application";
}

// The host process ends with a stage still there: its currents go off and its link closes.
// Its windows go with the process.
void end_at_exit()
{
    library_state& s = lib();
    if (TaxoDll* t = s.stage) {
        s.stage = nullptr;
        t->release();
    }
}

// Whether the library was loaded by a host (set when the shared library is loaded).
bool& own_environment_default()
{
    static bool v = false;
    return v;
}

void end_of_process()
{
    static std::atomic<bool> ended{false};
    if (ended.exchange(true))
        return;
    qt_home& h = home();
    // A forked child's copy of the stage and its settings are the parent's, which goes on
    // using them.
    if (h.gone)
        return;
    if (!h.ready) {
        axo_dll_end(true);
        return;
    }
    if (QThread::currentThread() == h.thread) {
        axo_dll_end(true);
        empty_pixmap_cache();
        return;
    }
    // The stage ends in its own thread, which then stops for good: nothing of the library runs
    // while the process takes its globals down. A thread that does not come (a call of another
    // host thread still running) is not waited for long.
    h.ending = true;
    struct done_flag {
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
    };
    auto* done = new done_flag; // the thread keeps it after this function returns
    auto* call = new std::function<void()>([done] {
        axo_dll_end(true);
        empty_pixmap_cache();
        {
            std::lock_guard lock(done->m);
            done->done = true;
        }
        done->cv.notify_all();
        for (;;)
            ::pause(); // every signal is blocked in this thread: it sleeps until the process ends
    });
    {
        std::unique_lock lock(h.m);
        if (!h.changed.wait_for(lock, std::chrono::seconds(10), [&h] { return h.call == nullptr; }))
            return;
        h.call = call;
        ++h.posted;
    }
    h.changed.notify_all();
    std::unique_lock lock(done->m);
    done->cv.wait_for(lock, std::chrono::seconds(10), [done] { return done->done; });
}

// The library's end at the end of the process runs before the globals it uses are destroyed:
// it is registered after they exist (the library's own, the settings object, the FTDI
// layer's and the clock).
void register_end_of_process()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    std::uint32_t n = 0;
    sonavix::active_clock();
    sonavix::active_backend();
    sonavix::FT_ListDevices(&n);
    oreg_env();
    axo::settings();
    lib();
    std::atexit(end_of_process);
}

TaxoDll* get_stage()
{
    library_state& s = lib();
    if (!s.started)
        axo_dll_start(own_environment_default());
    // The definitions window's settings-file commands tell the shared settings object to form
    // its names anew; the library's names are put back before anything else stores.
    ensure_settings();
    if (s.stage)
        return s.stage;
    const bool widgets = ensure_widgets();
#if AXO_HAVE_LEGACY
    if (widgets && !s.legacy) {
        axo::legacy_init();
        s.legacy = true;
    }
#endif
#if AXO_HAVE_STAGE_WINDOWS
    if (widgets && !s.windows) {
        use_stage_windows();
#if AXO_HAVE_LEGACY
        // The move-test window's "about" shows the library's own box.
        Tf_axomove::show_about_box = [] {
            if (axo::f_about)
                axo::f_about->show();
        };
#endif
        s.windows = true;
    }
#endif
    (void)widgets;
    ensure_virtual_stage();
    s.stage = new TaxoDll(nullptr);
    s.last_error = err_no_stage;
#if AXO_HAVE_STAGE_WINDOWS
    // The windows hold the settings and write them when they go: written now as well, so that
    // the file is whole also when the process ends without that (Qt ends it when its display
    // goes away).
    for (TFautoform* w : {static_cast<TFautoform*>(f_axodef), static_cast<TFautoform*>(f_axomove)}) {
        if (w)
            w->regwrite(true);
    }
#endif
    return s.stage;
}

// Whether the stage's adapter is open. Open: the last error becomes the stage's code. Closed:
// -2 where the last error said nothing (0, or no stage before); a code that tells why the link
// is not open, such as a failed opening's, stays readable.
bool stage_open()
{
    library_state& s = lib();
    if (!s.stage)
        return false;
    const bool open = s.stage->is_open() && s.stage->get_isopen();
    if (open)
        s.last_error = s.stage->err();
    else if (s.last_error == 0 || s.last_error == err_no_stage)
        s.last_error = err_not_open;
    return open;
}

const char* keep_text(const QString& t)
{
    lib().error_text = t.toLatin1();
    return lib().error_text.constData();
}

} // namespace

void axo_dll_start(bool own_environment)
{
    library_state& s = lib();
    if (s.started)
        return;
    s.started = true;
    s.own_environment = own_environment;
    s.last_error = err_no_stage;
    axo::units_init();
    // The forms of the library store their diagrams with their other controls.
    static bool storer = false;
    if (!storer) {
        TFautoform::add_component_storer(diax_regwrite_component);
        storer = true;
    }
    register_end_of_process();
}

void axo_dll_loaded_by_host() { own_environment_default() = true; }

void axo_dll_end(bool at_exit)
{
    library_state& s = lib();
    if (!s.started)
        return;
    if (at_exit) {
        // Qt's own globals may be gone by now: windows go with the process.
        end_at_exit();
    } else if (s.stage) {
        ensure_settings();
        TaxoDll* t = s.stage;
        s.stage = nullptr;
        t->close();
        t->free();
    }
#if AXO_HAVE_LEGACY
    if (s.legacy && !at_exit) {
        axo::legacy_final();
        s.legacy = false;
    }
#endif
    if (!at_exit)
        s.virtual_stage.reset();
    ensure_settings();
    axo::units_final();
    s.error_text.clear();
    // A Qt application the library made stays until the process ends: the library is unloaded
    // only then, after Qt's own globals, which its destructor would still use.
    s.started = false;
    s.settings_ready = false;
}

TaxoDll* axo_dll_stage() { return lib().stage; }

sonavix::emu::StageController* axo_dll_virtual_stage() { return lib().virtual_stage.get(); }

// The calls as they run in the thread of the library's Qt objects.
namespace calls {


int32_t open_usb(const char* id)
{
    if (!id) {
        lib().last_error = err_bad_pointer;
        return err_bad_pointer;
    }
    TaxoDll* t = get_stage();
    library_state& s = lib();
    s.last_error = err_not_open;
    s.last_error = t->openstr(QString::fromLatin1(id)) ? 0 : t->err();
    return s.last_error;
}

void close_usb(void)
{
    library_state& s = lib();
    if (s.stage) {
        ensure_settings();
        TaxoDll* t = s.stage;
        s.stage = nullptr;
        t->close();
        t->free();
    }
    s.last_error = err_not_open;
}

uint8_t is_open(void) { return stage_open() ? 1 : 0; }

int32_t last_error(void) { return lib().last_error; }

const char* errortxt(int32_t code)
{
    TaxoDll* t = get_stage();
    QString text;
    switch (code) {
    case -3: text = QStringLiteral("USB not open\r") + t->errtxt(code); break;
    case -2: text = QStringLiteral("no USB communication\r") + t->errtxt(code); break;
    case -1: text = QStringLiteral("usb not create"); break;
    case axo_err_busy: text = QStringLiteral("move refused: another move is running"); break;
    case err_no_display: text = QStringLiteral("no display: the library's windows cannot be shown"); break;
    case err_wrong_thread: text = QString::fromLatin1(wrong_thread_text()); break;
    default: text = t->errtxt(code); break;
    }
    return keep_text(text);
}

int32_t errortext(int32_t code, char* buf)
{
    if (!buf)
        return err_bad_pointer;
    std::memset(buf, 0, 256);
    const char* t = errortxt(code);
    const std::size_t n = std::min<std::size_t>(std::strlen(t), 255);
    std::memcpy(buf, t, n);
    return int32_t(n);
}

void dllmessage(void)
{
    library_state& s = lib();
    if (!s.started)
        axo_dll_start(own_environment_default());
    ensure_settings();
    ensure_widgets();
    if (!windows_possible()) {
        s.last_error = err_no_display;
        return;
    }
    const QString name = oreg.prod_name + QLatin1Char(' ') + oreg.prod_version;
    const QString path = oreg.ininame;
    // The caller's stage and its settings stay untouched: the information comes from its open
    // link, else from a link of its own opened only for this.
    QString info;
    if (s.stage && s.stage->is_open()) {
        info = s.stage->usb_info_string();
    } else {
        ensure_virtual_stage();
        axo::Tusb probe;
        probe.init(QStringLiteral("bkfr"));
        probe.open();
        info = probe.usb_info_string();
        probe.close();
    }
    sonavix::ui().message(QStringLiteral("dll"),
                          QStringLiteral("Hello ") + name + QStringLiteral(" from the DLL\r\rinidatpath: \r") + path +
                              QStringLiteral("\r\rUSB-info:\t") + info,
                          sonavix::MsgKind::Plain);
}

void show_movetest(uint8_t visible)
{
    get_stage();
    if (visible && !windows_possible()) {
        lib().last_error = err_no_display;
        return;
    }
#if AXO_HAVE_STAGE_WINDOWS
    if (f_axomove)
        f_axomove->setVisible(visible != 0);
#else
    (void)visible;
#endif
}

void show_resolution(uint8_t visible)
{
    get_stage();
    if (visible && !windows_possible()) {
        lib().last_error = err_no_display;
        return;
    }
#if AXO_HAVE_STAGE_WINDOWS
    if (f_axodef)
        f_axodef->setVisible(visible != 0);
#else
    (void)visible;
#endif
}

void set_axes_current(uint8_t axis, uint8_t on)
{
    TaxoDll* t = get_stage();
    t->axes_enabled(axis, on != 0);
    lib().last_error = t->err();
}

uint8_t get_axes_current(int32_t* out)
{
    TaxoDll* t = get_stage();
    if (!out) {
        lib().last_error = err_bad_pointer;
        return 0;
    }
    for (int a = 1; a <= 3; ++a)
        out[a - 1] = t->ax(a).enabled ? 1 : 0;
    return uint8_t(out[2]);
}

int32_t move(uint8_t speed, uint8_t axis, int32_t distance, int32_t* moved)
{
    TaxoDll* t = get_stage();
    library_state& s = lib();
    if (!moved) {
        s.last_error = err_bad_pointer;
        return s.last_error;
    }
    if (stage_open()) {
        int m = 0;
        s.last_error = t->move_it(speed, axis, distance, &m);
        *moved = m;
    } else {
        s.last_error = err_not_open;
    }
    return s.last_error;
}

void set_zero(void) { get_stage()->set_zero(); }

void get_pos(int32_t* out)
{
    TaxoDll* t = get_stage();
    if (!out) {
        lib().last_error = err_bad_pointer;
        return;
    }
    const int3arr& p = t->aktpos();
    std::copy(p.begin(), p.end(), out);
}

int32_t move_to(uint8_t speed, const int32_t* target)
{
    if (!target) {
        lib().last_error = err_bad_pointer;
        return err_bad_pointer;
    }
    const int3arr z{target[0], target[1], target[2]};
    TaxoDll* t = get_stage();
    t->move_to(speed, z);
    lib().last_error = t->err();
    return lib().last_error;
}

} // namespace calls

extern "C" {

AXO_API int32_t open_usb(const char* id)
{
    int32_t r = err_wrong_thread;
    in_qt_thread([&] { r = calls::open_usb(id); });
    return r;
}

AXO_API void close_usb(void)
{
    in_qt_thread([] { calls::close_usb(); }, false);
}

AXO_API uint8_t is_open(void)
{
    uint8_t r = 0;
    in_qt_thread([&] { r = calls::is_open(); }, false);
    return r;
}

AXO_API int32_t last_error(void) { return calls::last_error(); }

AXO_API const char* errortxt(int32_t code)
{
    const char* r = nullptr;
    if (!in_qt_thread([&] { r = calls::errortxt(code); }))
        r = keep_text(QString::fromLatin1(wrong_thread_text()));
    return r;
}

AXO_API int32_t errortext(int32_t code, char* buf)
{
    int32_t r = err_wrong_thread;
    if (!in_qt_thread([&] { r = calls::errortext(code, buf); }) && buf) {
        std::memset(buf, 0, 256);
        std::strncpy(buf, wrong_thread_text(), 255);
    }
    return r;
}

AXO_API void dllmessage(void)
{
    in_qt_thread([] { calls::dllmessage(); });
}

AXO_API void show_movetest(uint8_t visible)
{
    in_qt_thread([&] { calls::show_movetest(visible); });
}

AXO_API void show_resolution(uint8_t visible)
{
    in_qt_thread([&] { calls::show_resolution(visible); });
}

AXO_API void set_axes_current(uint8_t axis, uint8_t on)
{
    in_qt_thread([&] { calls::set_axes_current(axis, on); });
}

AXO_API uint8_t get_axes_current(int32_t* out)
{
    uint8_t r = 0;
    in_qt_thread([&] { r = calls::get_axes_current(out); });
    return r;
}

AXO_API int32_t move(uint8_t speed, uint8_t axis, int32_t distance, int32_t* moved)
{
    int32_t r = err_wrong_thread;
    in_qt_thread([&] { r = calls::move(speed, axis, distance, moved); });
    return r;
}

AXO_API void set_zero(void)
{
    in_qt_thread([] { calls::set_zero(); });
}

AXO_API void get_pos(int32_t* out)
{
    in_qt_thread([&] { calls::get_pos(out); });
}

AXO_API int32_t move_to(uint8_t speed, const int32_t* target)
{
    int32_t r = err_wrong_thread;
    in_qt_thread([&] { r = calls::move_to(speed, target); });
    return r;
}

} // extern "C"

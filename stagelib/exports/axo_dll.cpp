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
#include <QGuiApplication>
#include <QByteArray>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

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

void end_of_process() { axo_dll_end(true); }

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

extern "C" {

AXO_API int32_t open_usb(const char* id)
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

AXO_API void close_usb(void)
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

AXO_API uint8_t is_open(void) { return stage_open() ? 1 : 0; }

AXO_API int32_t last_error(void) { return lib().last_error; }

AXO_API const char* errortxt(int32_t code)
{
    TaxoDll* t = get_stage();
    QString text;
    switch (code) {
    case -3: text = QStringLiteral("USB not open\r") + t->errtxt(code); break;
    case -2: text = QStringLiteral("no USB communication\r") + t->errtxt(code); break;
    case -1: text = QStringLiteral("usb not create"); break;
    case axo_err_busy: text = QStringLiteral("move refused: another move is running"); break;
    case err_no_display: text = QStringLiteral("no display: the library's windows cannot be shown"); break;
    default: text = t->errtxt(code); break;
    }
    return keep_text(text);
}

AXO_API int32_t errortext(int32_t code, char* buf)
{
    if (!buf)
        return err_bad_pointer;
    std::memset(buf, 0, 256);
    const char* t = errortxt(code);
    const std::size_t n = std::min<std::size_t>(std::strlen(t), 255);
    std::memcpy(buf, t, n);
    return int32_t(n);
}

AXO_API void dllmessage(void)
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

AXO_API void show_movetest(uint8_t visible)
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

AXO_API void show_resolution(uint8_t visible)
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

AXO_API void set_axes_current(uint8_t axis, uint8_t on)
{
    TaxoDll* t = get_stage();
    t->axes_enabled(axis, on != 0);
    lib().last_error = t->err();
}

AXO_API uint8_t get_axes_current(int32_t* out)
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

AXO_API int32_t move(uint8_t speed, uint8_t axis, int32_t distance, int32_t* moved)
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

AXO_API void set_zero(void) { get_stage()->set_zero(); }

AXO_API void get_pos(int32_t* out)
{
    TaxoDll* t = get_stage();
    if (!out) {
        lib().last_error = err_bad_pointer;
        return;
    }
    const int3arr& p = t->aktpos();
    std::copy(p.begin(), p.end(), out);
}

AXO_API int32_t move_to(uint8_t speed, const int32_t* target)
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

} // extern "C"

// The program's entry: tool objects, single-instance check, branding, the imaging module's
// name, the application and its main window.
#include "app/def/uf_def.h"
#include "app/main/uf_main.h"
#include "app/program/close_request.h"
#include "app/program/command_line.h"
#include "app/program/display_check.h"
#include "app/program/lab_subjects.h"
#include "app/program/ui_map.h"
#include "app/program/window_gone.h"
#include "emulator/lab/virtual_lab.h"
#include "foundation/about/k_about.h"
#include "foundation/globals/bktools.h"
#include "foundation/tools/bk_meminifile.h"
#include "foundation/ui/ui_services.h"
#include "foundation/xml/k_xmlser.h"
#include "instrument/stagewin/axo_windows.h"
#include "instrument/stagewin/uf_axomove.h"

#include <QApplication>
#include <QStyleFactory>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

// A settings write that failed (a full disk, a folder that took no file) is told once, when
// the program is between handlers: windows write their settings while being made and freed.
void tell_settings_not_saved()
{
    const QString text = TBmeminifile::take_settings_not_saved();
    if (!text.isEmpty())
        sonavix::ui().message(product_name, text, sonavix::MsgKind::Error);
}

} // namespace

int main(int argc, char* argv[])
{
    // Read before the application exists: the usage needs no display and opens no adapter, and
    // a display that cannot be reached is named before Qt's X platform aborts on it.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const command_line_action cl = read_command_line(args);
    if (cl.kind == command_line_action::help) {
        std::fputs(usage_text(default_oreg_environment().file_name).toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (cl.kind == command_line_action::unknown) {
        std::fprintf(stderr, "sonavix: unknown option '%s'\nTry 'sonavix --help' for the usage.\n", cl.option.toLocal8Bit().constData());
        return 2;
    }
    x_display_check display;
    const QString refusal = display_refusal(args, QProcessEnvironment::systemEnvironment(), display);
    if (!refusal.isEmpty()) {
        std::fprintf(stderr, "%s\n", refusal.toLocal8Bit().constData());
        return 1;
    }
    // Before the application: Qt makes its own folders under the temporary folder.
    sonavix::settle_temp_folder();
    QApplication app(argc, argv);
    display.release(); // the application has its own connection now
    // From here on a SIGTERM, SIGINT or SIGHUP waits for the main window and closes it.
    take_signals_as_close();
    QApplication::setApplicationName(QStringLiteral("sonavix"));
    // Tests that drive the program through X read from this file what it shows and where.
    if (const QString map = qEnvironmentVariable("SONAVIX_UI_MAP"); !map.isEmpty())
        install_ui_map(map);
    oreg_env() = default_oreg_environment();
    TBmeminifile::settings_not_saved_hook() = [] { QTimer::singleShot(0, qApp, tell_settings_not_saved); };
    create_tools();
    if (already_running())
        return 1;
    firma_nr = 2;
    imaging_exe = QStringLiteral("RQimage");
    // With SONAVIX_FTDI=virtual the virtual instrument stands in for the adapters; its tank
    // holds the subject of the mode: plate, cylinder or beam.
    if (sonavix::emu::VirtualLab* lab = sonavix::emu::install_virtual_lab())
        compose_virtual_lab(*lab, qEnvironmentVariable("SONAVIX_SCENE"));
    use_stage_windows();
    Tf_axomove::show_about_box = [] { oabout->show(); };
    install_colour_scheme();
    if (QStyle* s = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(s);
    close_windows_destroyed_from_outside();
    take_closes_under_boxes();
    TFautoform::create<Tf_main>(nullptr);
    close_if_asked_before();
    const int rc = app.exec();
    // The windows' last settings are written as they close, after the event loop.
    tell_settings_not_saved();
    TBmeminifile::settings_not_saved_hook() = nullptr;
    return rc;
}

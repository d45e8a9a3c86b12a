#pragma once
// The whole program in the test process (offscreen), on the virtual instrument, with its
// program folder in a temporary directory, scripted dialogs and a manual clock: the start-up
// and shutdown run as the program runs them, and the measuring cycle is driven tick by tick.
#include "app/ascan/uf_ascan.h"
#include "app/cycle/u_messen.h"
#include "app/def/uf_def.h"
#include "app/diagrams/ufr_diaf.h"
#include "app/main/uf_main.h"
#include "app/orvi/uf_orvi.h"
#include "app/scanner/u_scanner.h"
#include "app/spectra/uf_fft.h"
#include "emulator/lab/virtual_lab.h"
#include "foundation/about/k_about.h"
#include "foundation/globals/bktools.h"
#include "foundation/tools/bk_meminifile.h"
#include "foundation/tools/bk_oreg.h"
#include "foundation/ui/bk_omess.h"
#include "foundation/ui/scripted_ui.h"
#include "instrument/orvi/k_orvi.h"
#include "instrument/stagewin/axo_windows.h"
#include "platform/clock/clock.h"
#include "platform/d2xx/d2xx.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <vector>

struct Trace {
    std::string what, title, text;
    double pos = 0;
};

// What a test may change on the virtual lab, kept at its start and put back at its end: the lab
// lives as long as the test program, and one test's subject, knobs, faults or the place where it
// left the stage must not reach the next one when the whole program runs in one process.
class LabKeeper {
public:
    // Keeps the lab's state; the unit gets the default plate in water meanwhile.
    void keep(sonavix::emu::VirtualLab& lab)
    {
        lab_ = &lab;
        const sonavix::emu::OrviUnit& u = lab.orvi;
        orvi_ = Orvi{u.rt_switch, u.output_switch, u.gain_switch, u.channel_code, u.external_trigger_switch, u.probe1_raw,
                     u.probe2_raw, u.transmit_digit, u.reply_delay_us, u.echo_delay_us, u.silent, u.reply_override,
                     u.stuck_in_mode, u.front_switch_mode, u.fifo_bytes, u.usb_bytes_per_us, u.lose_shots, u.late_head_bytes,
                     u.short_frame_bytes, u.stream_silent, u.unplug_after_frames};
        for (std::size_t i = 0; i < axes_.size(); ++i) {
            const sonavix::emu::StageAxis& a = lab.stage.axes[i];
            axes_[i] = Axis{a.position, a.limit_plus, a.limit_minus, a.forced};
        }
        stage_silent_ = lab.stage.silent;
        refuse_ = lab.stage.refuse;
        signal_ = lab.orvi.set_signal(nullptr);
    }

    void put_back()
    {
        if (!lab_)
            return;
        sonavix::emu::OrviUnit& u = lab_->orvi;
        u.rt_switch = orvi_.rt_switch;
        u.output_switch = orvi_.output_switch;
        u.gain_switch = orvi_.gain_switch;
        u.channel_code = orvi_.channel_code;
        u.external_trigger_switch = orvi_.external_trigger_switch;
        u.probe1_raw = orvi_.probe1_raw;
        u.probe2_raw = orvi_.probe2_raw;
        u.transmit_digit = orvi_.transmit_digit;
        u.reply_delay_us = orvi_.reply_delay_us;
        u.echo_delay_us = orvi_.echo_delay_us;
        u.silent = orvi_.silent;
        u.reply_override = orvi_.reply_override;
        u.stuck_in_mode = orvi_.stuck_in_mode;
        u.front_switch_mode = orvi_.front_switch_mode;
        u.fifo_bytes = orvi_.fifo_bytes;
        u.usb_bytes_per_us = orvi_.usb_bytes_per_us;
        u.lose_shots = orvi_.lose_shots;
        u.late_head_bytes = orvi_.late_head_bytes;
        u.short_frame_bytes = orvi_.short_frame_bytes;
        u.stream_silent = orvi_.stream_silent;
        u.unplug_after_frames = orvi_.unplug_after_frames;
        u.plug();
        u.set_signal(std::move(signal_));
        for (std::size_t i = 0; i < axes_.size(); ++i) {
            sonavix::emu::StageAxis& a = lab_->stage.axes[i];
            a.position = axes_[i].position;
            a.limit_plus = axes_[i].limit_plus;
            a.limit_minus = axes_[i].limit_minus;
            a.forced = axes_[i].forced;
        }
        lab_->stage.silent = stage_silent_;
        lab_->stage.refuse = refuse_;
        lab_->stage.plug();
        lab_ = nullptr;
    }

private:
    struct Orvi {
        std::uint8_t rt_switch, output_switch, gain_switch, channel_code;
        bool external_trigger_switch;
        std::uint8_t probe1_raw, probe2_raw, transmit_digit;
        std::int64_t reply_delay_us, echo_delay_us;
        bool silent;
        std::map<std::uint8_t, std::uint8_t> reply_override;
        bool stuck_in_mode, front_switch_mode;
        std::size_t fifo_bytes;
        double usb_bytes_per_us;
        int lose_shots, late_head_bytes, short_frame_bytes;
        bool stream_silent;
        int unplug_after_frames;
    };
    struct Axis {
        std::int64_t position = 0, limit_plus = 0, limit_minus = 0;
        std::array<std::optional<bool>, 2> forced;
    };
    sonavix::emu::VirtualLab* lab_ = nullptr;
    Orvi orvi_{};
    std::array<Axis, 3> axes_{};
    bool stage_silent_ = false;
    std::map<std::uint8_t, sonavix::emu::StageController::Refusal> refuse_;
    std::unique_ptr<sonavix::emu::OrviSignal> signal_;
};

class ProgramTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!QApplication::instance()) {
            static int argc = 1;
            static char name[] = "sonavix";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv);
        }
        sonavix::select_backend(sonavix::FtdiBackend::virtual_devices);
        create_tools();
        sonavix::emu::install_virtual_lab();
        use_stage_windows();
    }

    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        prog = tmp.path() + QStringLiteral("/prog/");
        QDir().mkpath(prog + QStringLiteral("data"));
        for (const QFileInfo& f : QDir(QStringLiteral(SONAVIX_DATA)).entryInfoList({QStringLiteral("*.barr")}, QDir::Files))
            QFile::copy(f.absoluteFilePath(), prog + QStringLiteral("data/") + f.fileName());
        oreg.free();
        oreg.set_is_init(false);
        oreg_environment env;
        env.version = default_oreg_environment().version;
        env.file_name = prog + QStringLiteral("sonavix");
        env.temp_root = tmp.path() + QStringLiteral("/systmp");
        QDir().mkpath(env.temp_root);
        oreg_env() = env;
        koenner = false;
        // A run an earlier test cancelled leaves its flag set until the next run starts.
        scan_cancel = false;
        lab = sonavix::emu::virtual_lab();
        ASSERT_NE(lab, nullptr);
        lab_kept.keep(*lab);
        // The stage keeps the time line of its moves for the whole test program while each
        // test's clock starts anew: this one starts after anything an earlier test moved.
        clock.advance_us(std::int64_t{1000} * 3600 * 1'000'000 * ++program_tests);
        lab->orvi.plug();
        lab->orvi.silent = false;
        lab->orvi.stream_silent = false;
        lab->orvi.external_trigger_switch = false;
        omessage_tool::trace_hook = [this](const QString& w, const QString& t, const QString& x, double p) {
            trace.push_back({w.toStdString(), t.toStdString(), x.toStdString(), p});
        };
        // The program's names of its files become absolute at each start, and a test may have
        // chosen other files: every test starts from the names a new process has.
        const std::pair<QString*, const char*> names[] = {
            {&rawdat_file, "rawdat.barr"},         {&simamode_file, "simamode.barr"},
            {&simbmode_file, "simbmode.barr"},     {&simmmode_file, "simmmode.barr"},
            {&simctmode_file, "simctmode.barr"},   {&simanglescan_file, "simanglescan.barr"},
            {&simlinescan_file, "simlinescan.barr"}, {&colors_file, "colors.xml"}};
        for (const auto& [n, name] : names)
            *n = QString::fromLatin1(name);
    }

    void TearDown() override
    {
        if (f_main)
            close_program();
        omessage_tool::trace_hook = nullptr;
        omessage->close();
        oreg.free();
        oreg.set_is_init(false);
        oreg_env() = default_oreg_environment();
        koenner = false;
        lab_kept.put_back();
    }

    void start_program()
    {
        TFautoform::create<Tf_main>(nullptr);
        ASSERT_NE(f_main, nullptr);
        QApplication::processEvents();
    }

    // Closes as the window's close does; the program's objects are gone afterwards.
    void close_program()
    {
        f_main->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }

    // One timer tick after the clock moved on by us.
    void tick(std::int64_t us = 10000)
    {
        clock.advance_us(us);
        f_def->messtimerTimer();
    }

    void press_measure()
    {
        f_main->bsw_measure->set_Down(true);
        f_main->bsw_measureClick();
    }

    bool traced(const std::string& what, const std::string& title, const std::string& text) const
    {
        for (const Trace& t : trace)
            if (t.what == what && t.title == title && t.text == text)
                return true;
        return false;
    }

    // Turns of the event loop while wait() blocks; end() runs from a timer after after_ms of real
    // time and must end the wait. A wait that sleeps between events turns a handful of times a
    // second; one that polls an empty queue turns many thousand times.
    static int event_turns(const std::function<void()>& wait, const std::function<void()>& end, int after_ms = 1000)
    {
        int turns = 0;
        const QMetaObject::Connection counting =
            QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, [&turns] { ++turns; });
        QTimer ender;
        ender.setSingleShot(true);
        QObject::connect(&ender, &QTimer::timeout, end);
        ender.start(after_ms);
        wait();
        QObject::disconnect(counting);
        return turns;
    }

    QString ini_value(const QString& section, const QString& key) const
    {
        TBmeminifile f(prog + QStringLiteral("sonavix.ini"));
        return f.ReadString(section, key, QStringLiteral("<none>"));
    }

    QTemporaryDir tmp;
    QString prog;
    sonavix::ManualClock clock;
    sonavix::ScopedClock use{clock};
    sonavix::ScriptedUi script;
    sonavix::ScopedUi use_ui{script};
    sonavix::emu::VirtualLab* lab = nullptr;
    LabKeeper lab_kept;
    static inline int program_tests = 0;
    std::vector<Trace> trace;
};

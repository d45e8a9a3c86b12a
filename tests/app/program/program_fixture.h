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

#include <functional>
#include <string>
#include <vector>

struct Trace {
    std::string what, title, text;
    double pos = 0;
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
        lab = sonavix::emu::virtual_lab();
        ASSERT_NE(lab, nullptr);
        lab->orvi.plug();
        lab->orvi.silent = false;
        lab->orvi.stream_silent = false;
        lab->orvi.external_trigger_switch = false;
        omessage_tool::trace_hook = [this](const QString& w, const QString& t, const QString& x, double p) {
            trace.push_back({w.toStdString(), t.toStdString(), x.toStdString(), p});
        };
        // The program's names of its files become absolute at each start.
        for (QString* n : {&rawdat_file, &simamode_file, &simbmode_file, &simmmode_file, &simctmode_file,
                           &simanglescan_file, &simlinescan_file, &colors_file})
            *n = QFileInfo(*n).fileName();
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
    std::vector<Trace> trace;
};

// The exported functions called in this process against the virtual stage, on a manual clock,
// with scripted dialogs. The test program is a Qt host: the calls run in its application's
// thread, the tests' own (a host without an application is axo_host's case).
#include "emulator/stage/stage_controller.h"
#include "foundation/tools/bk_oreg.h"
#include "foundation/ui/scripted_ui.h"
#include "platform/clock/clock.h"
#include "platform/d2xx/d2xx.h"
#include "stagelib/exports/axo_display.h"
#include "stagelib/exports/axo_dll.h"
#include "stagelib/exports/taxo_dll.h"
#if AXO_HAVE_STAGE_WINDOWS
#include "instrument/stagewin/axo_windows.h"
#endif
#if AXO_HAVE_LEGACY
#include "foundation/types/bkvar.h"
#include "stagelib/legacy/axo_legacy.h"
#endif

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tests/stagelib/exports/silent_socket.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

class AxoExports : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        sonavix::select_backend(sonavix::FtdiBackend::virtual_devices);
        oreg.free();
        oreg_environment env;
        env.file_name = tmp.path() + QStringLiteral("/host");
        env.version.insert(QStringLiteral("ProductName"), QStringLiteral("axo"));
        env.version.insert(QStringLiteral("ProductVersion"), QStringLiteral("1.0.0"));
        env.temp_root = tmp.path() + QStringLiteral("/systmp");
        QDir().mkpath(env.temp_root);
        oreg_env() = env;
        axo_dll_start(false);
    }
    void TearDown() override
    {
        axo_dll_end();
        oreg.set_is_init(false);
        oreg_env() = default_oreg_environment();
    }
    sonavix::emu::StageController& mc()
    {
        EXPECT_NE(axo_dll_virtual_stage(), nullptr);
        return *axo_dll_virtual_stage();
    }
    QString settings_path() const { return tmp.path() + QStringLiteral("/host1_0_0.bni"); }

    QTemporaryDir tmp;
    sonavix::ManualClock clock;
    sonavix::ScopedClock use_clock{clock};
    sonavix::ScriptedUi ui;
    sonavix::ScopedUi use_ui{ui};
};

TEST_F(AxoExports, LastErrorFollowsTheStageFromCreationToClose)
{
    EXPECT_EQ(last_error(), -1);
    EXPECT_EQ(is_open(), 0);
    int32_t moved = 77;
    EXPECT_EQ(move(50, 1, 18750, &moved), -2); // no link: nothing moves
    EXPECT_TRUE(mc().move_log().empty());
    ASSERT_NE(QApplication::instance(), nullptr); // made by the library for its windows
    EXPECT_EQ(open_usb("BKCT"), 0);
    EXPECT_EQ(is_open(), 1);
    EXPECT_EQ(last_error(), 0);
    int32_t cur[3] = {9, 9, 9};
    EXPECT_EQ(get_axes_current(cur), 0);
    EXPECT_EQ(cur[0] + cur[1] + cur[2], 0);
    close_usb();
    EXPECT_EQ(last_error(), -2);
    EXPECT_EQ(axo_dll_stage(), nullptr);
    close_usb();
    EXPECT_EQ(last_error(), -2);
    EXPECT_TRUE(QFile::exists(settings_path())); // the windows stored their settings there
}

TEST_F(AxoExports, MovesReadsPositionsSwitchesCurrentsAndZeroes)
{
    ASSERT_EQ(open_usb("BKCT"), 0);
    set_axes_current(1, 1);
    EXPECT_EQ(last_error(), 0);
    EXPECT_TRUE(mc().axes[0].current_on);
    int32_t moved = 0;
    EXPECT_EQ(move(100, 1, 18750, &moved), 0);
    EXPECT_EQ(moved, 18750);
    ASSERT_EQ(mc().move_log().size(), 1u);
    EXPECT_EQ(mc().move_log()[0].steps, 10);
    int32_t pos[3] = {};
    get_pos(pos);
    EXPECT_EQ(pos[0], 18750);
    // Already at the target: the currents go on, nothing moves, the previous code comes back.
    EXPECT_EQ(move_to(100, pos), 0);
    EXPECT_EQ(mc().move_log().size(), 1u);
    int32_t cur[3] = {};
    EXPECT_EQ(get_axes_current(cur), 1);
    EXPECT_EQ(cur[0] + cur[1] + cur[2], 3);
    const int32_t target[3] = {0, 3750, 0};
    mc().clear_received();
    EXPECT_EQ(move_to(100, target), 0);
    get_pos(pos);
    EXPECT_EQ(pos[0], 0);
    EXPECT_EQ(pos[1], 3750);
    // X first, then Y.
    ASSERT_EQ(mc().move_log().size(), 3u);
    EXPECT_EQ(mc().move_log()[1].axis, 0);
    EXPECT_EQ(mc().move_log()[2].axis, 1);
    mc().clear_received();
    set_zero();
    get_pos(pos);
    EXPECT_EQ(pos[1], 0);
    EXPECT_TRUE(mc().received_bytes().empty()); // zeroing only sets the positions
    close_usb();
    EXPECT_FALSE(mc().axes[0].current_on); // switched off on the way out
}

TEST_F(AxoExports, OpeningFailuresGiveTheLibrarysCodes)
{
    EXPECT_EQ(open_usb("no-such-adapter"), 203); // only another adapter is present
    EXPECT_EQ(last_error(), 203);
    EXPECT_EQ(is_open(), 0);
    mc().silent = true;
    EXPECT_EQ(open_usb("bkct"), 202); // adapter named by the ID, controller silent
    EXPECT_TRUE(QString::fromLatin1(errortxt(202)).startsWith(
        QStringLiteral("adapter found, but no connection to scanner\r(no reset)")));
    mc().silent = false;
    mc().unplug();
    EXPECT_EQ(open_usb("BKCT"), 201);
    mc().plug();
    EXPECT_EQ(open_usb("BKCT"), 0);
}

// The last error keeps why an opening failed: querying the link, the positions or the currents
// does not replace it; only a move on the closed link answers -2.
TEST_F(AxoExports, QueriesKeepTheCodeOfAFailedOpening)
{
    int32_t pos[3] = {};
    int32_t cur[3] = {};
    get_axes_current(cur); // the first call makes the stage object
    EXPECT_EQ(last_error(), -1);
    get_pos(pos);
    EXPECT_EQ(last_error(), -1);
    EXPECT_EQ(is_open(), 0);
    EXPECT_EQ(last_error(), -2);

    const struct {
        const char* id;
        bool unplugged;
        int32_t code;
    } cases[] = {{"no-such-adapter", false, 203}, {"BKCT", true, 201}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        if (c.unplugged)
            mc().unplug();
        ASSERT_EQ(open_usb(c.id), c.code);
        EXPECT_EQ(is_open(), 0);
        EXPECT_EQ(last_error(), c.code);
        get_axes_current(cur);
        get_pos(pos);
        errortxt(0);
        EXPECT_EQ(is_open(), 0);
        EXPECT_EQ(last_error(), c.code);
        int32_t moved = 77;
        EXPECT_EQ(move(50, 1, 18750, &moved), -2);
        EXPECT_EQ(last_error(), -2);
        if (c.unplugged)
            mc().plug();
    }
    // Open, then the link lost: the query says -2 in place of the old 0.
    ASSERT_EQ(open_usb("BKCT"), 0);
    EXPECT_EQ(is_open(), 1);
    mc().unplug();
    EXPECT_EQ(is_open(), 0);
    EXPECT_EQ(last_error(), -2);
    mc().plug();
}

// Codes without a text of their own read "other error", negative ones as positive ones.
TEST_F(AxoExports, UnknownCodesAreOtherErrorOnBothSides)
{
    ASSERT_EQ(open_usb("BKCT"), 0); // an idle controller adds no state line
    for (const int32_t code : {-18, -99, -101, -201, -500, -100000, INT32_MIN, 18, 99, 208, 999, 100000, INT32_MAX}) {
        SCOPED_TRACE(code);
        EXPECT_STREQ(errortxt(code), "other error");
        char buf[256];
        EXPECT_EQ(errortext(code, buf), 11);
    }
    EXPECT_STREQ(errortxt(-4), " - General IO error...");
    EXPECT_STREQ(errortxt(-100), " - wrong adapter id");
    EXPECT_STREQ(errortxt(-200), " - no adapter info found");
}

// The header's list of error codes and the texts agree: every code that has a text of its own
// is listed (a number there or inside a range "a..b"), and every listed code has one.
TEST_F(AxoExports, TheHeaderListsEveryCodeThatHasAText)
{
    QFile header(QStringLiteral(AXO_HEADER_FILE));
    ASSERT_TRUE(header.open(QIODevice::ReadOnly));
    const QString all = QString::fromLatin1(header.readAll());
    const qsizetype from = all.indexOf(QStringLiteral("Error codes"));
    const qsizetype to = all.indexOf(QStringLiteral("Any other code"));
    ASSERT_TRUE(from >= 0 && to > from);
    const QString list = all.mid(from, to - from);
    std::vector<std::pair<int, int>> listed;
    static const QRegularExpression number(QStringLiteral("(-?\\d+)(?:\\.\\.(-?\\d+))?"));
    for (auto m = number.globalMatch(list); m.hasNext();) {
        const auto n = m.next();
        const int a = n.captured(1).toInt();
        listed.emplace_back(a, n.captured(2).isEmpty() ? a : n.captured(2).toInt());
    }
    const auto is_listed = [&](int code) {
        return std::any_of(listed.begin(), listed.end(), [&](auto r) {
            return code >= std::min(r.first, r.second) && code <= std::max(r.first, r.second);
        });
    };
    ASSERT_EQ(open_usb("BKCT"), 0); // an idle controller adds no state line
    for (int code = -1100; code <= 1100; ++code) {
        if (std::strcmp(errortxt(code), "other error") != 0) {
            EXPECT_TRUE(is_listed(code)) << code << ": " << errortxt(code);
        }
    }
    for (const auto& [a, b] : listed)
        for (int code = std::min(a, b); code <= std::max(a, b); ++code)
            EXPECT_STRNE(errortxt(code), "other error") << code << " is listed in the header";
}

// A Qt host's application lives in one of its threads: a call from another thread is refused
// with a code and a text that say why, and leaves the stage as it was.
TEST_F(AxoExports, CallsFromAnotherThreadOfAQtHostAreRefused)
{
    ASSERT_EQ(open_usb("BKCT"), 0);
    std::int32_t opened = 0, moved_code = 0, text_code = 0, error = 0, moved = 7;
    std::uint8_t open_there = 9;
    char text[256] = {};
    std::thread([&] {
        opened = open_usb("BKCT");
        moved_code = move(100, 1, 18750, &moved);
        close_usb();
        open_there = is_open();
        text_code = errortext(0, text);
        error = last_error();
    }).join();
    EXPECT_EQ(opened, -1003);
    EXPECT_EQ(moved_code, -1003);
    EXPECT_EQ(moved, 7);
    EXPECT_EQ(open_there, 0);
    EXPECT_EQ(text_code, -1003);
    EXPECT_STREQ(text, "wrong thread: call the library from the thread of the host's Qt application");
    EXPECT_EQ(error, -1003);
    EXPECT_EQ(is_open(), 1) << "the refused close_usb closed the link";
    EXPECT_STREQ(errortxt(-1003), text);
    close_usb();
}

TEST_F(AxoExports, ErrorTextsAndTheirCopies)
{
    char buf[256];
    std::memset(buf, 'x', sizeof buf);
    ASSERT_EQ(open_usb("BKCT"), 0);
    EXPECT_EQ(errortext(0, buf), 6);
    EXPECT_STREQ(buf, "OK !!!");
    EXPECT_EQ(buf[255], '\0');
    EXPECT_STREQ(errortxt(-1), "usb not create");
    EXPECT_STREQ(errortxt(-1001), "move refused: another move is running");
    char busy[256];
    EXPECT_GT(errortext(-1001, busy), 0);
    EXPECT_EQ(std::string(errortxt(-2)).rfind("no USB communication\r", 0), 0u);
    EXPECT_EQ(std::string(errortxt(-3)).rfind("USB not open\r - Device not opened", 0), 0u);
    EXPECT_STREQ(errortxt(206), "other error");
    EXPECT_STREQ(errortxt(603), "other error");
    EXPECT_STREQ(errortxt(203), "wrong adapter found");
    // A text beyond 255 characters is cut and stays terminated.
    close_usb();
    mc().port().set_open_refusal(sonavix::FT_IO_ERROR, std::string(400, 'w'));
    EXPECT_EQ(open_usb("BKCT"), 201);
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(errortext(-4, buf), 255);
    EXPECT_EQ(buf[255], '\0');
    EXPECT_EQ(std::strlen(buf), 255u);
    mc().port().set_open_refusal(sonavix::FT_OK);
}

TEST_F(AxoExports, NullPointersComeBackAsAnErrorCode)
{
    EXPECT_EQ(open_usb(nullptr), -6);
    EXPECT_EQ(last_error(), -6);
    EXPECT_EQ(errortext(0, nullptr), -6);
    ASSERT_EQ(open_usb("BKCT"), 0);
    EXPECT_EQ(move(50, 1, 100, nullptr), -6);
    EXPECT_EQ(move_to(50, nullptr), -6);
    get_pos(nullptr);
    EXPECT_EQ(last_error(), -6);
    EXPECT_EQ(get_axes_current(nullptr), 0);
    EXPECT_TRUE(mc().move_log().empty());
    EXPECT_EQ(is_open(), 1);
}

TEST_F(AxoExports, GreetingLeavesTheCallersStageAndSettingsAlone)
{
    ASSERT_EQ(open_usb("BKCT"), 0);
    dllmessage();
    ASSERT_EQ(ui.count(sonavix::ScriptedUi::Kind::Message), 1);
    EXPECT_EQ(ui.last().title, QStringLiteral("dll"));
    EXPECT_EQ(ui.last().text, QStringLiteral("Hello axo 1.0.0 from the DLL\r\rinidatpath: \r") + settings_path() +
                                  QStringLiteral("\r\rUSB-info:\tBKCT0001\rBKCT Scanner Control"));
    EXPECT_EQ(is_open(), 1);
    EXPECT_EQ(last_error(), 0);
    close_usb();
    QFile f(settings_path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_FALSE(f.readAll().contains("bkfr"));
}

TEST_F(AxoExports, GreetingWithoutAStageMakesNone)
{
    dllmessage();
    EXPECT_EQ(axo_dll_stage(), nullptr);
    EXPECT_EQ(last_error(), -1);
    // No "bkfr" adapter: the unopened adapter found instead is shown, and left closed.
    EXPECT_TRUE(ui.last().text.endsWith(QStringLiteral("USB-info:\tBKCT0001\rBKCT Scanner Control")));
    EXPECT_EQ(open_usb("BKCT"), 0);
}

TEST_F(AxoExports, SettingsKeepTheLibrarysFileAfterASettingsFileCommand)
{
    ASSERT_EQ(open_usb("BKCT"), 0);
    ASSERT_TRUE(QFile::exists(settings_path()));
    // What the definitions window does after saving or loading a file of its own.
    oreg.set_is_init(false);
    int32_t pos[3];
    get_pos(pos);
    EXPECT_EQ(oreg.ininame, settings_path());
    oreg.set_is_init(false);
    close_usb(); // the windows store on their way out
    EXPECT_TRUE(QFile::exists(settings_path()));
    EXPECT_FALSE(QFile::exists(tmp.path() + QStringLiteral("/host.ini")));
}

TEST_F(AxoExports, AStepCountThatCannotBeReadIsCtsLost)
{
    ASSERT_EQ(open_usb("BKCT"), 0);
    mc().refuse[19] = {1, -1}; // the idle step-counter query goes unanswered as asked
    int32_t moved = 77;
    EXPECT_EQ(move(100, 1, 18750, &moved), 310);
    EXPECT_EQ(last_error(), 310);
    EXPECT_EQ(moved, 0); // the position follows the counter, which was not read
    EXPECT_TRUE(QString::fromLatin1(errortxt(310)).startsWith(QStringLiteral("CTS lost")));
    mc().refuse.clear();
    EXPECT_EQ(move(100, 1, 18750, &moved), 0);
    EXPECT_EQ(moved, 18750);
}

#if AXO_HAVE_STAGE_WINDOWS
TEST_F(AxoExports, WindowButtonsUseTheLibrarysStageOperations)
{
    show_resolution(1);
    ASSERT_NE(f_axodef, nullptr);
    ASSERT_NE(f_axomove, nullptr);
    mc().clear_received();
    f_axodef->bp_usbopen->set_checked(true);
    f_axodef->bp_usbopenClick();
    ASSERT_EQ(is_open(), 1);
    // The library initialises at once, without asking the controller's state first.
    ASSERT_FALSE(mc().received_bytes().empty());
    EXPECT_EQ(mc().received_bytes().front(), 15);
    TaxoDll* t = axo_dll_stage();
    ASSERT_NE(t, nullptr);

    int32_t moved = 0;
    ASSERT_EQ(move(100, 1, 18750, &moved), 0);
    // "all current off" refused: the library sets no code.
    mc().refuse[10] = {1, -1};
    f_axomove->b_fixoffClick();
    EXPECT_EQ(t->err(), 0);
    EXPECT_TRUE(t->ax(1).enabled);
    mc().refuse.clear();
    // Zeroing only sets the positions.
    f_axomove->b_zeroClick();
    EXPECT_EQ(t->aktpos()[0], 0);
    EXPECT_FALSE(t->newstart);
    // Stop while idle: nothing sent, the move is cancelled with 300 (no 601..604).
    mc().clear_received();
    f_axomove->b_stopClick();
    EXPECT_EQ(t->err(), 300);
    EXPECT_TRUE(t->movecanceled);
    EXPECT_EQ(std::count(mc().received_bytes().begin(), mc().received_bytes().end(), std::uint8_t{20}), 0);
    EXPECT_EQ(t->move_stop(), 0); // not acknowledged
    close_usb();
}

// The definitions window saves its values to a file of its own and tells the settings object
// to form its names anew; closing it stores before any export runs again.
TEST_F(AxoExports, ASettingsFileCommandNeverRenamesTheLibrarysFile)
{
    ASSERT_EQ(open_usb("BKCT"), 0);
    ASSERT_TRUE(QFile::exists(settings_path()));
    show_resolution(1);
    ASSERT_NE(f_axodef, nullptr);
    ui.answer_save(tmp.path() + QStringLiteral("/mine.ini"));
    f_axodef->b_saveClick();
    EXPECT_TRUE(QFile::exists(tmp.path() + QStringLiteral("/mine.ini")));
    f_axodef->close();
    EXPECT_TRUE(QFile::exists(settings_path()));
    EXPECT_FALSE(QFile::exists(tmp.path() + QStringLiteral("/host.ini")));
    EXPECT_EQ(oreg.ininame, settings_path());
    close_usb();
}

#if AXO_HAVE_LEGACY
// The library's move-test window: built on the library's form base and value controls, one
// move per click, paths up to 1000 mm, the command test button shown outside expert mode, and
// the library's about box.
TEST_F(AxoExports, MoveTestWindowIsTheLibrarysOwn)
{
    show_movetest(1);
    ASSERT_NE(f_axomove, nullptr);
    EXPECT_NE(qobject_cast<axo::TFautoform*>(f_axomove), nullptr);
    EXPECT_NE(qobject_cast<axo::TFautoform*>(f_axodef), nullptr);
    EXPECT_NE(qobject_cast<axo::Tev*>(f_axomove->ev_speed), nullptr);
    EXPECT_NE(qobject_cast<axo::Tcp*>(f_axomove->cp_moving), nullptr);
    EXPECT_EQ(f_axomove->evrepeat, nullptr);
    EXPECT_EQ(f_axomove->findChild<QObject*>(QStringLiteral("evrepeat")), nullptr);
    EXPECT_EQ(f_axomove->ev_fahr[0]->valmax(), 1000);
    f_axomove->ev_fahr[0]->set_value(1500);
    EXPECT_EQ(f_axomove->ev_fahr[0]->value(), 1000);
    koenner = false;
    f_axomove->FormShow();
    EXPECT_FALSE(f_axomove->bp_test->isHidden());

    ASSERT_EQ(open_usb("BKCT"), 0);
    f_axomove->FormShow();
    f_axomove->ev_fahr[0]->set_value(0.05);
    f_axomove->rg_axis->set_ItemIndex(0);
    f_axomove->rg_direction->set_ItemIndex(0);
    mc().clear_move_log();
    f_axomove->b_moveClick(f_axomove->b_move[0]);
    EXPECT_EQ(mc().move_log().size(), 1u);
    f_axomove->m_aboutClick();
    ASSERT_NE(axo::f_about, nullptr);
    EXPECT_TRUE(axo::f_about->isVisible());
    axo::f_about->hide();
    show_movetest(0);
    close_usb();
}
#endif

TEST_F(AxoExports, ShowsAndHidesTheTwoWindows)
{
    show_movetest(1);
    ASSERT_NE(f_axomove, nullptr);
    EXPECT_TRUE(f_axomove->isVisible());
    show_movetest(0);
    EXPECT_FALSE(f_axomove->isVisible());
    show_resolution(1);
    ASSERT_NE(f_axodef, nullptr);
    EXPECT_TRUE(f_axodef->isVisible());
    show_resolution(0);
    EXPECT_FALSE(f_axodef->isVisible());
}

TEST_F(AxoExports, WithoutADisplayTheDialogsReturnAtOnceAndSayWhy)
{
    // The real dialogs on the offscreen platform: nobody could see or answer them.
    sonavix::set_ui(nullptr);
    dllmessage();
    EXPECT_EQ(last_error(), -1002);
    EXPECT_STREQ(errortxt(-1002), "no display: the library's windows cannot be shown");
    show_movetest(1);
    EXPECT_EQ(last_error(), -1002);
    EXPECT_FALSE(f_axomove && f_axomove->isVisible());
    show_resolution(1);
    EXPECT_EQ(last_error(), -1002);
    EXPECT_FALSE(f_axodef && f_axodef->isVisible());
    sonavix::set_ui(&ui);
}
#endif

// Sets environment variables for one test (an empty value removes one) and puts the old values
// back at its end.
class ScopedEnv {
public:
    ScopedEnv(std::initializer_list<std::pair<const char*, QByteArray>> vars)
    {
        for (const auto& [name, value] : vars) {
            old_.push_back({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
            if (value.isEmpty())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    }
    ~ScopedEnv()
    {
        for (const auto& o : old_) {
            if (o.was_set)
                qputenv(o.name, o.value);
            else
                qunsetenv(o.name);
        }
    }

private:
    struct Old {
        const char* name;
        bool was_set;
        QByteArray value;
    };
    std::vector<Old> old_;
};

// A Wayland compositor that takes the connection and never answers would hold the Wayland
// platform for ever in its first round trip: it is not a display. One that answers is.
TEST(AxoDisplay, AWaylandCompositorMustAnswer)
{
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    const std::string folder = runtime.path().toStdString();
    sonavix_test::SilentSocket silent(folder + "/wayland-silent", false);
    // The callback's done event: object 2, event 0, 12 bytes long, a serial.
    const std::string done("\x02\0\0\0\0\0\x0c\0\x07\0\0\0", 12);
    sonavix_test::SilentSocket answering(folder + "/wayland-answering", false, done);
    sonavix_test::SilentSocket one_byte(folder + "/wayland-one-byte", false, done.substr(0, 1));
    ASSERT_TRUE(silent.listening() && answering.listening() && one_byte.listening());

    const ScopedEnv runtime_env{{"XDG_RUNTIME_DIR", runtime.path().toLocal8Bit()}, {"WAYLAND_SOCKET", {}}};
    {
        const ScopedEnv env{{"WAYLAND_DISPLAY", "wayland-silent"}};
        EXPECT_FALSE(axo::wayland_display_reachable()); // after the probe's deadline of about 2 s
        EXPECT_EQ(silent.accepted(), 1u);
    }
    {
        const ScopedEnv env{{"WAYLAND_DISPLAY", QByteArray::fromStdString(folder + "/wayland-answering")}};
        EXPECT_TRUE(axo::wayland_display_reachable());
    }
    {
        const ScopedEnv env{{"WAYLAND_DISPLAY", "wayland-one-byte"}};
        EXPECT_FALSE(axo::wayland_display_reachable()); // a start of an answer is not one
        EXPECT_EQ(one_byte.accepted(), 1u);
    }
    {
        const ScopedEnv env{{"WAYLAND_DISPLAY", "wayland-none"}};
        EXPECT_FALSE(axo::wayland_display_reachable());
    }
}

// An X server is a display only when it completes the connection set-up within the probe's
// deadline: one that answers a byte and falls silent, or something else on the X port that
// greets with a banner, would hold the X library's own set-up for ever.
TEST(AxoDisplay, AnXServerMustCompleteTheSetUp)
{
    // Reply heads: status, a byte, protocol 11.0, the length of the rest in four-byte units.
    const std::string accepted_head("\x01\0\x0b\0\0\0\x08\0", 8);
    const std::string accepted = accepted_head + std::string(32, '\0');
    const std::string cut_short = accepted_head + std::string(12, '\0');
    const std::string refused = std::string("\0\x04\x0b\0\0\0\x01\0", 8) + "nope";
    const struct {
        const char* what;
        bool tcp;
        std::string reply;
        bool display;
    } cases[] = {
        {"one byte, then silence", false, std::string(1, '\x01'), false},
        {"a banner on the TCP port", true, "SSH-2.0-OpenSSH_9.2p1\r\n", false},
        {"the set-up refused", false, refused, false},
        {"a reply cut short", true, cut_short, false},
        {"the set-up accepted", false, accepted, true},
        {"the set-up accepted over TCP", true, accepted, true},
    };
    int n = 4600 + static_cast<int>(QCoreApplication::applicationPid() % 300);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<sonavix_test::SilentSocket> server;
        QByteArray display;
        for (;; ++n) {
            if (c.tcp)
                server = std::make_unique<sonavix_test::SilentSocket>(6000 + n, c.reply);
            else if (!QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)))
                server = std::make_unique<sonavix_test::SilentSocket>("/tmp/.X11-unix/X" + std::to_string(n), true,
                                                                      c.reply);
            if (server && server->listening())
                break;
        }
        display = (c.tcp ? QByteArray("127.0.0.1:") : QByteArray(":")) + QByteArray::number(n++);
        const ScopedEnv env{{"DISPLAY", display}, {"XAUTHORITY", "/nonexistent"}};
        EXPECT_EQ(static_cast<bool>(axo::connect_x_display()), c.display);
        EXPECT_EQ(server->accepted(), 1u);
    }
}

} // namespace

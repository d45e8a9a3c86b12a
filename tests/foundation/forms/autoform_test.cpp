/*
 * Tests windows built on TFautoform, which keep their place, window state and controls in a
 * settings section called after the form's object name. TFautoform::create() constructs the form,
 * reads the section and then runs FormCreate(); deleting the form writes the section back unless
 * save2ini is off, so stored results are checked after the delete. A frame has a section of its
 * own, while controls on a collapsible panel are stored with the form. Other tests cover fitting
 * windows into the screen, the storage hooks, menu switching, tab order and restoring from
 * minimized.
 */
#include "foundation/controls/brelk2014.h"
#include "foundation/controls/k_valuewins.h"
#include "foundation/forms/k_autoform.h"
#include "platform/flatpanel/tframe.h"
#include "tests/foundation/controls/ini_fixture.h"

#include <QApplication>
#include <QMenuBar>
#include <QWindowStateChangeEvent>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

namespace {

// A tool window with controls on the form, in a frame and on a collapsible panel.
class TFtest : public TFautoform {
public:
    explicit TFtest(QWidget* owner = nullptr) : TFautoform(owner)
    {
        // Also the name of the settings section, so it has to agree with the Ftest/ keys used by
        // the tests.
        setObjectName("Ftest");
        move(30, 40);
        ev = new Tev(client());
        ev->setObjectName("ev_a");
        ev->set_valmax(100);
        ev->set_value(10);
        cb = new Tcb(client());
        cb->setObjectName("cb_a");
        evp = new Tevp(client());
        evp->setObjectName("evp_r");
        evp->set_valmax(100);
        rg = new Trg(client());
        rg->setObjectName("rg_a");
        rg->set_Items({"a", "b", "c"});
        frame = new sonavix::TFrame(client());
        frame->setObjectName("fr_dia");
        frame_ev = new Tev(frame);
        // The same object name as the control on the form. The two do not collide because this one
        // is stored in section fr_dia, the name of its frame.
        frame_ev->setObjectName("ev_a");
        frame_ev->set_valmax(100);
        cp = new Tcp(client());
        cp->setObjectName("cp_a");
        cp->set_headercaption("panel");
        cp->set_Collapsedenabled(true);
        cp_ev = new Tev(cp);
        cp_ev->setObjectName("ev_cp");
        cp_ev->set_valmax(100);
        fsv = new Tfsv(client());
        fsv->setObjectName("fsv_a");
        plain = new Tcollapse(client());
        plain->setObjectName("col_plain");
        // Connected after the design value 10 was set, so only later changes count: restoring a
        // different value for ev gives exactly 1.
        connect(ev, &Tev::valuechanged, this, [this] { ++changes_during_build; });
    }
    // Runs before the base class destructor. The controls belong to their Qt parents and are not
    // deleted here, so their values are still there to be written when destruction goes on into
    // the base.
    ~TFtest() override { ++destroyed_before_save; }

    Tev* ev;
    Tcb* cb;
    Tevp* evp;
    Trg* rg;
    sonavix::TFrame* frame;
    Tev* frame_ev;
    Tcp* cp;
    Tev* cp_ev;
    Tfsv* fsv;
    Tcollapse* plain;
    // Differs from the values the tests expect (10 and 42), so a FormCreate() that did not run
    // would be noticed.
    double value_at_create = -1;
    bool init_at_create = true;
    int changes_during_build = 0;
    // Counts destructor runs. It is static because it is read after the form is gone, and shared
    // by all forms, so a test compares it with a count taken before its own delete.
    static inline int destroyed_before_save = 0;

protected:
    void FormCreate() override
    {
        value_at_create = ev->value();
        init_at_create = is_init();
    }
};

} // namespace

class AutoformTest : public IniFixture {
protected:
    // Each line reads section/key=value: "Ftest/top=50" is cut at the equals sign, then the part
    // up to the first slash is the section and the rest the key. Without an equals sign the value
    // is empty, and text after a second one is dropped.
    void put_form(const QStringList& lines)
    {
        for (const QString& l : lines) {
            const auto kv = l.split('=');
            put(kv[0].section('/', 0, 0), kv[0].section('/', 1), kv.value(1));
        }
    }
};

TEST_F(AutoformTest, NoSectionKeepsTheDesign)
{
    auto* f = TFautoform::create<TFtest>();
    EXPECT_EQ(f->pos(), QPoint(30, 40));
    EXPECT_EQ(f->size(), QSize(400, 300));
    EXPECT_EQ(f->ev->value(), 10);
    EXPECT_EQ(f->value_at_create, 10);
    EXPECT_TRUE(f->init_at_create);
    EXPECT_EQ(f->windowState(), Qt::WindowNoState);
    delete f;
}

TEST_F(AutoformTest, RestoresBeforeTheCreationHandlerAndWritesOnDestruction)
{
    put_form({"Ftest/top=50", "Ftest/left=60", "Ftest/width=320", "Ftest/height=240", "Ftest/windowstate=1",
              "Ftest/ev_a=42", "Ftest/cb_a_checked=1", "Ftest/rg_a=2", "Ftest/evp_r_1=3", "Ftest/evp_r_2=4",
              "fr_dia/ev_a=7", "Ftest/cp_a_collapsed=1", "Ftest/ev_cp=9"});
    auto* f = TFautoform::create<TFtest>();
    EXPECT_EQ(f->pos(), QPoint(60, 50));
    EXPECT_EQ(f->size(), QSize(320, 240));
    EXPECT_EQ(f->value_at_create, 42); // the creation handler sees restored values
    EXPECT_EQ(f->changes_during_build, 1);
    EXPECT_TRUE(f->cb->isChecked());
    EXPECT_EQ(f->rg->ItemIndex(), 2);
    EXPECT_EQ(f->evp->val2(), 4);
    EXPECT_EQ(f->frame_ev->value(), 7); // its own section
    EXPECT_TRUE(f->cp->Collapsed());
    EXPECT_EQ(f->cp_ev->value(), 9); // controls on the panel belong to the form

    f->ev->set_value(55);
    f->frame_ev->set_value(66);
    f->move(70, 80);
    const int before = TFtest::destroyed_before_save;
    delete f;
    EXPECT_EQ(TFtest::destroyed_before_save, before + 1);
    EXPECT_EQ(key("Ftest", "ev_a"), "55");
    EXPECT_EQ(key("fr_dia", "ev_a"), "66");
    EXPECT_EQ(key("Ftest", "left"), "70");
    EXPECT_EQ(key("Ftest", "top"), "80");
    EXPECT_EQ(key("Ftest", "windowstate"), "1");
    EXPECT_EQ(key("Ftest", "evp_r_checked"), "0");
    // Not stored: the flat display, plain collapsible panels and the parts of a pair.
    TBmeminifile ini(ini_path());
    const QStringList keys = ini.ReadSection("Ftest");
    EXPECT_FALSE(keys.contains("fsv_a_txt0"));
    EXPECT_FALSE(keys.contains("col_plain_collapsed"));
    EXPECT_FALSE(keys.contains(""));
    EXPECT_FALSE(keys.contains("_checked"));
    EXPECT_EQ(ini.ReadSection("fr_dia"), QStringList{"ev_a"});
}

TEST_F(AutoformTest, OneBadValueDoesNotStopTheOthers)
{
    // Text that is no number leaves a control at its design value, 10 for ev and 0 for frame_ev,
    // and reading goes on with the next one. A decimal comma is accepted: 1,5 is read as 1.5.
    put_form({"Ftest/ev_a=abc", "Ftest/evp_r_1=1,5", "Ftest/cb_a_checked=1", "fr_dia/ev_a=x1", "Ftest/ev_cp=8"});
    auto* f = TFautoform::create<TFtest>();
    EXPECT_EQ(f->ev->value(), 10);
    EXPECT_EQ(f->evp->val1(), 1.5);
    EXPECT_TRUE(f->cb->isChecked());
    EXPECT_EQ(f->frame_ev->value(), 0);
    EXPECT_EQ(f->cp_ev->value(), 8);
    delete f;
}

TEST_F(AutoformTest, SavingOffLeavesTheSectionAlone)
{
    put_form({"Ftest/ev_a=42", "Ftest/left=60"});
    auto* f = TFautoform::create<TFtest>();
    // The switch counts at destruction, so it can still be turned off after the section has been
    // read.
    f->save2ini = false;
    f->ev->set_value(1);
    f->move(200, 200);
    delete f;
    EXPECT_EQ(key("Ftest", "ev_a"), "42");
    EXPECT_EQ(key("Ftest", "left"), "60");
    EXPECT_EQ(key("Ftest", "top"), "<none>");
}

TEST_F(AutoformTest, RestoredPlacesLieWhollyOnTheScreen)
{
    const QRect desk = QGuiApplication::primaryScreen()->virtualGeometry();
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        int left, top, width, height;
        QRect expected;
    };
    // QRect::right() is left + width - 1, hence the + 1 in the edge cases. A left edge 20 pixels
    // before the end of the desktop already counts as beyond it and goes to 10, while one 100
    // pixels before the end of the free area is only moved in as far as needed. The minimum
    // applies to each side separately: 150 x 400 becomes 200 x 400.
    const Case cases[] = {
        // Beyond the right or bottom edge: back at 10.
        {5000, 100, 300, 200, QRect(10, 100, 300, 200)},
        {100, 5000, 300, 200, QRect(100, 10, 300, 200)},
        {desk.right() + 1 - 20, 0, 300, 200, QRect(10, 0, 300, 200)},
        // Partly off screen: moved in, the size kept.
        {-300, 100, 300, 200, QRect(avail.left(), 100, 300, 200)},
        {avail.right() + 1 - 100, avail.bottom() + 1 - 50, 300, 200,
         QRect(avail.right() + 1 - 300, avail.bottom() + 1 - 200, 300, 200)},
        // Larger than the screen: as large as the free area.
        {40, 40, avail.width() + 480, avail.height() + 280, avail},
        // Too small to use (the design is 400 x 300): at least half the design.
        {40, 40, 1, 1, QRect(40, 40, 200, 150)},
        {40, 40, 0, -19, QRect(40, 40, 200, 150)},
        {40, 40, 150, 400, QRect(40, 40, 200, 400)},
    };
    for (const Case& c : cases) {
        // All four values are put in anew for each case, because deleting the previous form wrote
        // its corrected place over them.
        put("Ftest", "left", QString::number(c.left));
        put("Ftest", "top", QString::number(c.top));
        put("Ftest", "width", QString::number(c.width));
        put("Ftest", "height", QString::number(c.height));
        auto* f = TFautoform::create<TFtest>();
        EXPECT_EQ(f->geometry(), c.expected) << c.left << "," << c.top << " " << c.width << "x" << c.height;
        delete f;
        // And is saved so: the next start finds a usable size too.
        EXPECT_EQ(key("Ftest", "width"), QString::number(c.expected.width()));
        EXPECT_EQ(key("Ftest", "height"), QString::number(c.expected.height()));
    }
    // The least size never exceeds a window's own, small windows keep theirs.
    EXPECT_EQ(TFautoform::usable_minimum(QSize(1366, 748)), QSize(683, 374));
    EXPECT_EQ(TFautoform::usable_minimum(QSize(120, 60)), QSize(120, 60));
    EXPECT_EQ(TFautoform::usable_minimum(QSize(300, 180)), QSize(160, 100));
}

// A window whose own size is larger than the screen (no stored place) and one made larger
// after it was read come into view when they are shown; the frame of the window manager is
// kept inside too.
TEST_F(AutoformTest, ShownWindowsAreFittedIntoTheScreen)
{
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    auto* f = TFautoform::create<TFtest>();
    f->resize(avail.width() + 480, avail.height() + 280);
    f->show();
    EXPECT_TRUE(avail.contains(f->geometry())) << f->geometry().width() << "x" << f->geometry().height();
    delete f;

    // The margins are the window manager's frame, left, top, right and bottom. The rectangle given
    // and returned is the window without it, so a window at 0, 0 moves to 2, 30 to make room for
    // the frame.
    EXPECT_EQ(TFautoform::fit_place(QRect(0, 0, 500, 400), QRect(0, 0, 800, 600), QMargins(2, 30, 2, 2)),
              QRect(2, 30, 500, 400));
    // Too large in both directions, so it shrinks to what the frame leaves: 800 - 2 - 2 = 796 by
    // 600 - 30 - 2 = 568.
    EXPECT_EQ(TFautoform::fit_place(QRect(0, 0, 900, 700), QRect(0, 0, 800, 600), QMargins(2, 30, 2, 2)),
              QRect(2, 30, 796, 568));
}

TEST_F(AutoformTest, MaximizedFromTheSettingsFillsTheWorkArea)
{
    // The stored numbers are not those of Qt::WindowState: here 0 is minimized, 1 normal and 2
    // maximized, so a plain cast would mix up the first two. The unusable left position must not
    // keep the maximized window from filling the work area.
    put_form({"Ftest/windowstate=2", "Ftest/left=5000", "Ftest/width=200"});
    auto* f = TFautoform::create<TFtest>();
    EXPECT_TRUE(f->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(f->aws, Qt::WindowMaximized);
    f->show();
    // Pending window events are handled first, so that the geometry compared is the one after
    // maximizing.
    QCoreApplication::processEvents();
    EXPECT_TRUE(f->isMaximized());
    EXPECT_EQ(f->frameGeometry(), f->screen()->availableGeometry());
    delete f;
    EXPECT_EQ(key("Ftest", "windowstate"), "2");

    put("Ftest", "windowstate", "0");
    f = TFautoform::create<TFtest>();
    EXPECT_TRUE(f->windowState() & Qt::WindowMinimized);
    delete f;
}

// The state written is the one read at creation, not a state the user chose later.
TEST_F(AutoformTest, WritesTheStateTakenAtReading)
{
    auto* f = TFautoform::create<TFtest>();
    f->show();
    f->setWindowState(Qt::WindowMaximized);
    delete f;
    EXPECT_EQ(key("Ftest", "windowstate"), "1");
}

TEST_F(AutoformTest, HooksForFramesAndForeignComponents)
{
    // A frame class of the application that does not derive from the platform frame.
    class Tfr_custom : public QWidget {
    public:
        using QWidget::QWidget;
    };
    // Tfr_custom has no meta object of its own and reports its class as QWidget, so the predicate
    // recognises it by object name. A match gives the frame its own section, like a platform
    // frame.
    TFautoform::add_frame_class([](const QObject* o) { return o->objectName() == "fr_custom"; });
    QStringList seen;
    // Returning true reports the component as handled, false declines it. raus is true for writing
    // and false for reading, and section is that of the enclosing frame.
    TFautoform::add_component_storer([&seen](QObject* c, bool raus, const QString& section) {
        if (c->objectName() != "dia_comp")
            return false;
        seen << QStringLiteral("%1:%2").arg(raus).arg(section);
        return true;
    });
    put("fr_custom", "ev_c", "5");
    {
        auto* f = TFautoform::create<TFtest>();
        auto* fr = new Tfr_custom(f->client());
        fr->setObjectName("fr_custom");
        auto* ev = new Tev(fr);
        ev->setObjectName("ev_c");
        ev->set_valmax(10);
        auto* comp = new QWidget(fr);
        comp->setObjectName("dia_comp");
        // create() had already read the settings before these controls were added, so they need a
        // read of their own.
        f->regwrite(false);
        EXPECT_EQ(ev->value(), 5);
        delete f;
    }
    // One call from the explicit read (0) and one from the write during delete (1), both with the
    // section of the custom frame.
    EXPECT_EQ(seen, (QStringList{"0:fr_custom", "1:fr_custom"}));
}

TEST_F(AutoformTest, MenuSwitchKeepsBothMenus)
{
    auto* f = TFautoform::create<TFtest>();
    auto* mainmenu = new QMenuBar;
    mainmenu->addAction("File");
    // Mode 1 installs the menu passed in, mode 0 the form's own leer_menu with its single disabled
    // entry. QMainWindow deletes a menu bar that is simply replaced, so the switch has to keep the
    // outgoing one alive for the way back.
    f->switch_menu(1, mainmenu);
    EXPECT_EQ(f->menuWidget(), mainmenu);
    f->switch_menu(0, mainmenu);
    ASSERT_NE(f->leer_menu, nullptr);
    EXPECT_EQ(f->menuWidget(), f->leer_menu);
    ASSERT_EQ(f->leer_menu->actions().size(), 1);
    EXPECT_EQ(f->leer_menu->actions()[0]->text(), "menu disabled");
    QCoreApplication::processEvents(); // a deleted menu would go here
    f->switch_menu(1, mainmenu);
    EXPECT_EQ(f->menuWidget(), mainmenu);
    EXPECT_EQ(mainmenu->actions()[0]->text(), "File");
    // An unknown mode changes nothing, even with a null menu.
    f->switch_menu(7, nullptr);
    EXPECT_EQ(f->menuWidget(), mainmenu);

    auto* client = new QMenuBar(f);
    client->addAction("Scan");
    // The entries of the second bar are added to the first: File and Scan make two.
    f->merge_menues(mainmenu, client);
    EXPECT_EQ(mainmenu->actions().size(), 2);
    delete f;
}

TEST_F(AutoformTest, NextControlInTabOrder)
{
    auto* f = TFautoform::create<TFtest>();
    f->show();
    QWidget* first = f->ev->edit;
    // The second argument is the direction. Going forward and then back from the control found
    // must lead to the starting point again.
    QWidget* next = f->find_nextcontrol(first, true, true, false);
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, first);
    EXPECT_TRUE(next->focusPolicy() & Qt::TabFocus);
    EXPECT_EQ(f->find_nextcontrol(next, false, true, false), first);
    delete f;
}

// Restoring any window from minimized hands the restore to the form created last.
TEST_F(AutoformTest, ApplicationRestoreGoesToTheLastForm)
{
    auto* first = TFautoform::create<TFtest>();
    auto* last = TFautoform::create<TFtest>();
    EXPECT_EQ(TFautoform::restore_form(), last);
    last->setWindowState(Qt::WindowMaximized);
    last->fmini = ws_mini::taskleiste;
    // Carries only the previous state. The form receiving it was never minimized, so the old state
    // in the event is enough to start the restore.
    QWindowStateChangeEvent restored(Qt::WindowMinimized);
    // sendEvent() delivers at once, so the result can be checked without running the event loop.
    // The event goes to first, yet last is the one that changes: it returns from maximized to fws
    // and becomes visible, though the test never showed it.
    QApplication::sendEvent(first, &restored);
    EXPECT_EQ(last->windowState(), Qt::WindowNoState); // fws
    EXPECT_TRUE(last->isVisible());
    // Both forms share the section Ftest, and neither is to write its state there when deleted.
    first->save2ini = false;
    last->save2ini = false;
    delete first;
    delete last;
}

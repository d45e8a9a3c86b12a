/*
 * Checks how the library's window base restores controls and window state from the settings file
 * and writes them back. Keys are put first, create() builds the window and reads them, and
 * deleting the window writes the current values, so a stored result can be checked only after the
 * delete. The later tests cover how the base class handles requests to minimize or maximize.
 */
#include "stagelib/legacy/k_autoform_axo.h"

#include "foundation/controls/k_CollapsePanel_axo.h"
#include "platform/flatpanel/tframe.h"
#include "stagelib/diagram/k_diax.h"
#include "stagelib/legacy/k_valuewins_axo.h"
#include "tests/foundation/controls/ini_fixture.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

namespace {

// A library window with every kind of control the library's walker meets.
class TFaxotest : public axo::TFautoform {
public:
    // The values set here are the designed ones. Stored values replace them only after the
    // constructor has run: ev_speed is 100 here and 150 once create() has read that key. A bad or
    // absent key leaves the designed value.
    explicit TFaxotest(QWidget* owner = nullptr) : axo::TFautoform(owner)
    {
        // The object name is also the section of the settings file in which the window's controls
        // are stored.
        setObjectName("f_axotest");
        move(30, 40);
        ev = add<axo::Tev>("ev_speed");
        ev->set_valmax(200);
        ev->set_value(100);
        evp = add<axo::Tevp>("evp_xy");
        evp->set_valmax(500);
        sv = add<axo::Tsv>("sv_ids");
        cb = add<Tcb>("cb_xfix");
        rg = add<Trg>("rg_axis");
        rg->set_Items({"X", "Y", "Z"});
        bp = add<Tbp>("bp_usbopen");
        cobo = add<axo::Tcobo>("cobo_port");
        cobo->addItems({"a", "b", "c"});
        fcb = add<Tfcb>("fcb_a");
        mcb = add<Tmcb>("mcb_a");
        ed = add<Ted>("ed_a");
        cp = add<axo::Tcp>("cp_status");
        cp_ev = new axo::Tev(cp);
        cp_ev->setObjectName("ev_cp");
        cp_ev->set_valmax(100);
        frame = add<sonavix::TFrame>("fr_dia");
        frame_ev = new axo::Tev(frame);
        // Bears the same name as the window's own ev_speed. The two do not collide because a
        // frame's controls are stored under the frame's name, here fr_dia, while those of the
        // panel above stay in f_axotest.
        frame_ev->setObjectName("ev_speed");
        frame_ev->set_valmax(100);
        dia = add<TDiax>("dia_a");
    }

    // Puts the control on the client area, which owns it, and names it. The name is the stem of
    // its keys, so a change here or at a call orphans stored values.
    template <class T>
    T* add(const char* name)
    {
        auto* c = new T(client());
        c->setObjectName(name);
        return c;
    }

    // Plain pointers to controls owned by their Qt parents; they are dead as soon as the window is
    // deleted.
    axo::Tev* ev;
    axo::Tevp* evp;
    axo::Tsv* sv;
    Tcb* cb;
    Trg* rg;
    Tbp* bp;
    axo::Tcobo* cobo;
    Tfcb* fcb;
    Tmcb* mcb;
    Ted* ed;
    axo::Tcp* cp;
    axo::Tev* cp_ev;
    sonavix::TFrame* frame;
    axo::Tev* frame_ev;
    TDiax* dia;
};

} // namespace

class AxoFormTest : public IniFixture {
protected:
    // Takes lines of the form section/key=value: "fr_dia/ev_speed=7" puts 7 under ev_speed in
    // section fr_dia. The text is cut at each equals sign and only the second piece is used, so a
    // value cannot contain one. Without an equals sign the value is empty.
    void put_all(const QStringList& lines)
    {
        for (const QString& l : lines) {
            const auto kv = l.split('=');
            put(kv[0].section('/', 0, 0), kv[0].section('/', 1), kv.value(1));
        }
    }
};

TEST_F(AxoFormTest, WalkerStoresTheLibraryControls)
{
    put_all({"f_axotest/ev_speed=150", "f_axotest/evp_xy_1=3", "f_axotest/evp_xy_2=4", "f_axotest/sv_ids_txt1=BKCT",
             "f_axotest/cb_xfix_checked=1", "f_axotest/rg_axis=2", "f_axotest/bp_usbopen_checked=1",
             "f_axotest/cobo_port_itemindex=1", "f_axotest/cp_status_collapsed=1", "f_axotest/ev_cp=9",
             "fr_dia/ev_speed=7", "f_axotest/dia_a_interval=250", "f_axotest/fcb_a_checked=1",
             "f_axotest/mcb_a_checked=1", "f_axotest/ed_a_text=typed"});
    auto* f = axo::TFautoform::create<TFaxotest>();
    EXPECT_EQ(f->ev->value(), 150);
    EXPECT_EQ(f->evp->val2(), 4);
    EXPECT_EQ(f->sv->l1_text(), "BKCT");
    EXPECT_TRUE(f->cb->isChecked());
    EXPECT_EQ(f->rg->ItemIndex(), 2);
    EXPECT_TRUE(f->bp->checked());
    EXPECT_EQ(f->cobo->ItemIndex(), 1);
    EXPECT_TRUE(f->cp->Collapsed());
    EXPECT_EQ(f->cp_ev->value(), 9); // the panel's controls belong to the window
    EXPECT_EQ(f->frame_ev->value(), 7);
    EXPECT_EQ(f->dia->interval(), 250);
    // Unknown to the library's walker.
    EXPECT_FALSE(f->fcb->isChecked());
    EXPECT_FALSE(f->mcb->checked());
    EXPECT_TRUE(f->ed->text().isEmpty());

    f->cobo->lastitemindex = 2;
    f->dia->set_interval(40);
    f->fcb->setChecked(true);
    delete f;
    EXPECT_EQ(key("f_axotest", "cobo_port_lastitemindex"), "2");
    EXPECT_EQ(key("f_axotest", "dia_a_interval"), "40");
    EXPECT_EQ(key("f_axotest", "fcb_a_checked"), "1"); // as it was in the file, not written
    TBmeminifile ini(ini_path());
    EXPECT_FALSE(ini.ReadSection("f_axotest").contains("ed_a_text1"));
    // Compared as a whole list: the frame adds no key of its own to its section.
    EXPECT_EQ(ini.ReadSection("fr_dia"), QStringList{"ev_speed"});
}

// The library's walker was once unguarded: a bad stored value stopped the window's creation.
TEST_F(AxoFormTest, OneBadValueDoesNotStopTheWindow)
{
    // Two of the four values are no numbers. Those fields are passed over, and the good values for
    // cb_xfix and ev_cp still arrive.
    put_all({"f_axotest/ev_speed=abc", "f_axotest/cb_xfix_checked=1", "fr_dia/ev_speed=x", "f_axotest/ev_cp=8"});
    // Stays null if create() throws, and the ASSERT below then stops the test before f is used.
    TFaxotest* f = nullptr;
    EXPECT_NO_THROW(f = axo::TFautoform::create<TFaxotest>());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->ev->value(), 100);
    EXPECT_TRUE(f->cb->isChecked());
    EXPECT_EQ(f->cp_ev->value(), 8);
    delete f;
}

TEST_F(AxoFormTest, MissingStateOpensNormalAndStoredMinimizedOpensNormal)
{
    class TFmax : public TFaxotest {
    public:
        TFmax() { setWindowState(Qt::WindowMaximized); } // designed maximized
    };
    auto* f = axo::TFautoform::create<TFmax>();
    // With no windowstate key the window opens normal, even though its constructor asked for
    // maximized.
    EXPECT_EQ(f->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized), Qt::WindowNoState);
    EXPECT_EQ(f->aws, Qt::WindowNoState);
    delete f;

    // A stored minimized state goes back to the state before it: the designed one.
    put("f_axotest", "windowstate", "0");
    // The key is put after the delete above, because the delete writes windowstate itself and
    // would replace the 0.
    f = axo::TFautoform::create<TFmax>();
    EXPECT_EQ(f->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized), Qt::WindowMaximized);
    delete f;
    // The stored codes are 0 for minimized, 1 for normal and 2 for maximized.
    EXPECT_EQ(key("f_axotest", "windowstate"), "2");
}

// A minimize request brings back the last other state; the state written is the current one.
TEST_F(AxoFormTest, CannotBeMinimizedAndWritesTheCurrentState)
{
    auto* f = axo::TFautoform::create<TFaxotest>();
    f->show();
    f->setWindowState(Qt::WindowMaximized);
    EXPECT_EQ(f->fws, Qt::WindowMaximized);
    f->setWindowState(Qt::WindowMinimized);
    // No events are processed in between, so the request is already undone when setWindowState()
    // returns.
    EXPECT_EQ(f->windowState(), Qt::WindowMaximized);
    EXPECT_EQ(f->aws, Qt::WindowMaximized);
    EXPECT_TRUE(f->isVisible());
    delete f;
    EXPECT_EQ(key("f_axotest", "windowstate"), "2");

    // Reads back the 2 just written, then leaves the window normal so that 1 replaces it.
    f = axo::TFautoform::create<TFaxotest>();
    EXPECT_TRUE(f->windowState() & Qt::WindowMaximized);
    f->show();
    f->setWindowState(Qt::WindowNoState);
    delete f;
    EXPECT_EQ(key("f_axotest", "windowstate"), "1");
}

TEST_F(AxoFormTest, MinimizeWithTaskbarChoiceHidesTheWindow)
{
    auto* f = axo::TFautoform::create<TFaxotest>();
    // fmini selects what a minimize request does. With taskleiste the window hides; with the
    // default, as in the test before, it stays visible in its last state.
    f->fmini = ws_mini::taskleiste;
    f->show();
    f->setWindowState(Qt::WindowMinimized);
    EXPECT_FALSE(f->isVisible());
    EXPECT_FALSE(f->windowState() & Qt::WindowMinimized);
    EXPECT_EQ(f->aws, Qt::WindowNoState);
    delete f;
}

TEST_F(AxoFormTest, MaximizedOnOneScreenSitsAtTheOrigin)
{
    // The origin is the right place only with a single screen, so any other set-up ends the test
    // here.
    ASSERT_EQ(QGuiApplication::screens().size(), 1);
    auto* f = axo::TFautoform::create<TFaxotest>();
    f->move(50, 60);
    f->setWindowState(Qt::WindowMaximized); // hidden: the window system has not placed it
    EXPECT_TRUE(f->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(f->pos(), QPoint(0, 0));
    f->show();
    // Delivers what show() has queued; after that the window must not have gone back to 50, 60.
    QCoreApplication::processEvents();
    EXPECT_TRUE(f->isMaximized());
    EXPECT_EQ(f->pos(), QPoint(0, 0));
    delete f;
}

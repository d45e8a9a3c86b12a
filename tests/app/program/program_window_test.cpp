// The main window's tabs, menus and USB panel in the whole program, and what the mode windows
// share with it: the Scanner tab across a rebuild, the simulation files of the modes and the
// user's own, the expert parts and the currents box, the stage's ID string and its panel, the
// folder display of the shared dialogs and the A-scan cursors of the CT and sound-field windows.
#include "app/ct/uf_ct.h"
#include "app/program/ui_map.h"
#include "app/diagrams/u_dias.h"
#include "app/scanner/scanner_panel.h"
#include "app/scanner/scanner_tab.h"
#include "app/settings/uf_config.h"
#include "app/sfs/uf_sfs.h"
#include "instrument/raw/orvi_arr.h"
#include "instrument/stage/k_axo.h"
#include "platform/plot/scope.h"
#include "tests/app/program/program_fixture.h"

#include <QAction>
#include <QMouseEvent>

namespace {

class MainWindowTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        start_program();
        ASSERT_NE(f_main, nullptr);
        script.clear();
    }

    bool scanner_tab_shown() const { return f_main->PC_main->isTabVisible(f_main->PC_main->indexOf(f_main->ts_scanner)); }

    void mode(sonavix::TFlatSpeedButton* b)
    {
        b->set_Down(true);
        f_main->modeshow(b);
    }

    QString simdat() const { return QFileInfo(o_orvi->Tarr->simdat).fileName(); }

    // A left click where the tab bar shows tab i.
    static void click_tab(sonavix::TTabRows* bar, int i)
    {
        const QPointF at = bar->tabPlace(i).center();
        for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(t, at, bar->mapToGlobal(at), Qt::LeftButton,
                          t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(bar, &e);
        }
    }
};

TEST_F(MainWindowTest, ScannerTabStaysWithTheStageWhenTheWindowIsRebuilt)
{
    ASSERT_FALSE(o_axo->simul);
    ASSERT_TRUE(scanner_tab_shown());
    // "Refresh to selected preset" rebuilds the window.
    f_main->rg_presets->set_ItemIndex(0);
    f_main->b_refreshpresetsClick();
    EXPECT_TRUE(scanner_tab_shown());
    EXPECT_FALSE(o_axo->simul);
    // The stage in simulation: no Scanner tab, before and after a rebuild.
    f_main->rg_ctonline->set_ItemIndex(1);
    EXPECT_FALSE(scanner_tab_shown());
    f_main->init();
    EXPECT_FALSE(scanner_tab_shown());
}

// In every mode, from every tab, every other tab is one click away on the tab bar, with its
// whole caption (a bar that scrolled hid the tabs behind greyed arrows and cut the first one).
TEST_F(MainWindowTest, EveryTabIsOneClickFromEveryOther)
{
    f_config->cb_preset->setChecked(true); // all nine tabs but the other modes'
    f_config->fb_setClick();
    f_main->show();
    sonavix::TPageControl* pc = f_main->PC_main;
    sonavix::TTabRows* bar = pc->rows();
    for (sonavix::TFlatSpeedButton* b : {f_main->bsw_amode, f_main->bsw_bmode, f_main->bsw_mmode, f_main->bsw_ctmode, f_main->bsw_SFS}) {
        mode(b);
        QApplication::processEvents();
        const std::string name = b->Caption().toStdString();
        std::vector<int> shown;
        for (int i = 0; i < pc->count(); ++i)
            if (pc->isTabVisible(i))
                shown.push_back(i);
        ASSERT_GE(shown.size(), 6u) << name;
        const QRect bar_in_window(bar->mapTo(f_main, QPoint(0, 0)), bar->size());
        EXPECT_TRUE(QRect(QPoint(0, 0), f_main->size()).contains(bar_in_window)) << name;
        // Where the map for tests driving the program through X places the tabs.
        const QStringList map = ui_map_text().split(QLatin1Char('\n'));
        for (int i : shown) {
            const QRect place(bar->mapTo(f_main, bar->tabPlace(i).topLeft()), bar->tabPlace(i).size());
            const QString where = QStringLiteral("%1 %2 %3 %4").arg(place.x()).arg(place.y()).arg(place.width()).arg(place.height());
            bool listed = false;
            for (const QString& l : map)
                listed = listed || (l.startsWith(QStringLiteral("tab\t") + where + QLatin1Char('\t')) &&
                                    l.endsWith(QLatin1Char('\t') + pc->tabText(i)));
            EXPECT_TRUE(listed) << name << ": " << pc->tabText(i).toStdString() << " at " << where.toStdString();
        }
        for (int from : shown) {
            click_tab(bar, from);
            ASSERT_EQ(pc->currentIndex(), from) << name;
            for (int to : shown) {
                const QRect place = bar->tabPlace(to);
                EXPECT_TRUE(bar->rect().contains(place)) << name << ": " << pc->tabText(to).toStdString();
                EXPECT_GE(place.width(), bar->tabSizeHint(to).width()) << name << ": " << pc->tabText(to).toStdString();
                click_tab(bar, to);
                EXPECT_EQ(pc->currentIndex(), to) << name << ": " << pc->tabText(from).toStdString() << " -> "
                                                  << pc->tabText(to).toStdString();
                click_tab(bar, from);
            }
        }
    }
}

TEST_F(MainWindowTest, ModesTakeTheirSimulationFilesAndTheUsersChoiceStays)
{
    struct Case {
        sonavix::TFlatSpeedButton* Tf_main::*button;
        const char* file;
    } cases[] = {{&Tf_main::bsw_bmode, "simbmode.barr"},   {&Tf_main::bsw_mmode, "simmmode.barr"},
                 {&Tf_main::bsw_ctmode, "simctmode.barr"}, {&Tf_main::bsw_SFS, "simctmode.barr"},
                 {&Tf_main::bsw_amode, "simamode.barr"}};
    for (const Case& c : cases) {
        mode(f_main->*c.button);
        EXPECT_EQ(simdat(), QString::fromLatin1(c.file)) << mode_nr;
    }
    // A file of the user's, then another one: the last choice is kept across mode switches.
    const QString data = prog + QStringLiteral("data/");
    for (const char* chosen : {"simbmode.barr", "simanglescan.barr"}) {
        script.answer_open(data + QString::fromLatin1(chosen));
        f_main->m_selectsimdatClick();
        EXPECT_TRUE(f_main->m_useselectedsimdat->isChecked()) << chosen;
        EXPECT_EQ(simdat(), QString::fromLatin1(chosen));
    }
    mode(f_main->bsw_ctmode);
    EXPECT_EQ(simdat(), QStringLiteral("simanglescan.barr"));
    // Unchecked: the mode's own file again.
    f_main->m_useselectedsimdatClick();
    EXPECT_FALSE(f_main->m_useselectedsimdat->isChecked());
    EXPECT_EQ(simdat(), QStringLiteral("simctmode.barr"));
}

TEST_F(MainWindowTest, ExpertPartsAndTheCurrentsBoxFollowAtOnce)
{
    Tscannertab* tab = f_main->scanner_tab;
    ASSERT_FALSE(koenner);
    EXPECT_FALSE(tab->cp_special->isVisibleTo(tab));
    f_main->m_koenner->trigger();
    EXPECT_TRUE(tab->cp_special->isVisibleTo(tab));
    f_main->m_koenner->trigger();
    EXPECT_FALSE(tab->cp_special->isVisibleTo(tab));
    // One axis with its current on: the box shows it, the other axes stay as they are.
    ASSERT_FALSE(tab->cb_allcurrent->isChecked());
    ASSERT_TRUE(o_axo->axes_enabled(3, true));
    f_main->show_it();
    EXPECT_TRUE(tab->cb_allcurrent->isChecked());
    EXPECT_FALSE(lab->stage.axes[0].current_on);
    EXPECT_TRUE(lab->stage.axes[2].current_on);
}

TEST_F(MainWindowTest, StageOpensWithTheIdStringOfItsPanel)
{
    // The edit starts from the ID string last opened.
    f_main->sv_scannerini->set_l1_text(QStringLiteral("BKCT"));
    f_main->init();
    EXPECT_EQ(f_main->e_usbini_scanner->text(), QStringLiteral("BKCT"));
    f_main->e_usbini_scanner->setText(QStringLiteral("orvi"));
    EXPECT_FALSE(f_ct->check_scanner());
    EXPECT_EQ(script.last().text, QStringLiteral("wrong IDstring for Scanner, please use an other one"));
    EXPECT_FALSE(f_main->bsw_openscanner->Down());
    f_main->e_usbini_scanner->setText(QStringLiteral("BKCT"));
    EXPECT_TRUE(f_ct->check_scanner());
    EXPECT_TRUE(f_main->bsw_openscanner->Down());
    EXPECT_EQ(f_main->sv_scannerini->l1_text(), QStringLiteral("BKCT"));
    // The panel is as high as what opening found + 90.
    EXPECT_FALSE(f_main->l_scannerinfo->text().isEmpty());
    EXPECT_GT(f_main->l_scannerinfo->height(), 0);
    EXPECT_EQ(f_main->p_scannerusb->height(), f_main->l_scannerinfo->height() + 90);
    EXPECT_GE(f_main->cp_ctcontrol->height(), f_main->p_scannerusb->height() + f_main->rg_ctonline->height());
    // A picture of the tab as the user sees it.
    f_main->PC_main->setCurrentWidget(f_main->ts_usb);
    QApplication::processEvents();
    const QString out = qEnvironmentVariable("SONAVIX_TEST_OUTPUT", QDir::tempPath()) + QStringLiteral("/app");
    QDir().mkpath(out);
    EXPECT_TRUE(f_main->grab().save(out + QStringLiteral("/usb_tab.png")));
}

TEST_F(MainWindowTest, DialogsShowTheFolderTheUserWentTo)
{
    const QString other = tmp.path() + QStringLiteral("/elsewhere");
    QDir().mkpath(other);
    struct Case {
        bool save;
        QString folder;
    } cases[] = {{false, other}, {true, tmp.path()}};
    for (const Case& c : cases) {
        const QString file = c.folder + QStringLiteral("/probe.para");
        if (c.save) {
            script.answer_save(file);
            EXPECT_EQ(get_savename(prog + QStringLiteral("data"), QStringLiteral("*.para")), file);
        } else {
            script.answer_open(file);
            EXPECT_EQ(get_openname(prog + QStringLiteral("data"), QStringLiteral("*.para")), file);
        }
        EXPECT_EQ(QDir(f_def->sv_path->l0_text()), QDir(c.folder)) << c.save;
    }
}

// A cursor moved in the CT or sound-field A-scan diagram takes the A-scan cursors' samples anew.
TEST_F(MainWindowTest, AScanCursorsOfTheScanWindowsAreKept)
{
    ASSERT_GT(ascan_x.size(), 100u);
    struct Case {
        sonavix::TFlatSpeedButton* Tf_main::*button;
        Tfr_diaf* (*frame)();
        int sample;
    } cases[] = {{&Tf_main::bsw_ctmode, [] { return f_ct->fr_dia1; }, 40},
                 {&Tf_main::bsw_SFS, [] { return f_sfs->fr_dia1; }, 70}};
    for (const Case& c : cases) {
        mode(f_main->*c.button);
        f_ascan->fr_dia1->Scope->Cursors()->Items(0)->setX(ascan_x[std::size_t(c.sample)]);
        c.frame()->show_cursor();
        EXPECT_EQ(ascan_cursor_idx[0], c.sample) << mode_nr;
    }
}

} // namespace

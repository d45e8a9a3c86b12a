// Renders one window holding every control of the GUI layer into a PNG under the test
// output folder, for a person to look at.
#include "foundation/controls/brelk2014.h"
#include "foundation/controls/k_CollapsePanel_axo.h"
#include "foundation/controls/k_valuewins.h"
#include "foundation/forms/k_autoform.h"
#include "foundation/widgets/k_fbutton.h"
#include "foundation/widgets/k_navi.h"
#include "foundation/widgets/k_zoom.h"
#include "platform/flatbutton/flatbutton.h"
#include "platform/flatpanel/tframe.h"
#include "tests/foundation/controls/ini_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPixmap>
#include <QTemporaryDir>

namespace {

// The constructor does all the work: it fills the client area with sample controls in fixed pixel
// positions. No control is stored in a member, so the parent given to each one is what ties its
// lifetime to the form.
class TFgallery : public TFautoform {
public:
    explicit TFgallery(QWidget* owner = nullptr) : TFautoform(owner)
    {
        using namespace sonavix;
        setObjectName("Fgallery");
        setWindowTitle("controls");
        resize(760, 560);
        QWidget* c = client();
        // Top edge of the current row. It moves down by hand after a row is placed, by the height
        // of that row plus a small gap.
        int y = 8;
        // Captures y by reference, so controls placed between two changes of y share one row. The
        // order is x, height, width: place(rg, 8, 90, 160) means 160 wide and 90 high. It does not
        // advance y.
        auto place = [&](QWidget* w, int x, int h, int wd = 340) {
            w->setGeometry(x, y, wd, h);
            return w;
        };

        // Left column: number fields and displays.
        auto* ev = new Tev(c);
        ev->set_text("gain [dB]");
        ev->set_valmin(0);
        ev->set_valmax(80);
        ev->set_anzstellen(1);
        ev->set_value(42.5);
        place(ev, 8, 24);
        y += 30;
        auto* ev_red = new Tev(c);
        ev_red->set_text("clamped");
        ev_red->set_valmax(10);
        // The limit of 10 is set first, so 99 is already out of range when it arrives.
        ev_red->set_value(99);
        ev_red->set_stepable(false);
        place(ev_red, 8, 24);
        y += 30;
        auto* evp = new Tevp(c);
        evp->set_text("range [mm]");
        evp->set_proz(22);
        evp->set_valmax(500);
        evp->set_val_anzstellen(2);
        evp->set_cb_visible(true);
        // The first argument picks the value by number, starting at 1. Both values lie below the
        // maximum of 500 set before them.
        evp->setvalue(1, 12.5);
        evp->setvalue(2, 250);
        place(evp, 8, 26);
        y += 32;
        auto* sv = new Tsv(c);
        sv->set_l0_text("X");
        sv->set_l1_text("12,500 mm");
        sv->set_l2_text("end");
        // Set by name through Qt's property system: a misspelt name still compiles and would only
        // add a dynamic property that nothing reads.
        sv->setProperty("farbpanel_width", 6);
        sv->set_farbpanel_color(clLime);
        sv->set_farbpanel_visible(true);
        place(sv, 8, 22);
        y += 28;
        auto* fsv = new Tfsv(c);
        fsv->set_l0_text("state");
        fsv->set_l1_text("idle");
        fsv->set_l2_visible(false);
        // First and last byte are equal, so the colour is the same light green in RGB and in BGR
        // order.
        fsv->set_l1_color(0xC0FFC0);
        place(fsv, 8, 22);
        y += 28;
        auto* ed = new Ted(c);
        ed->setText("c:/data/run1.barr");
        place(ed, 8, 24);
        y += 30;
        auto* rg = new Trg(c);
        rg->setTitle("trigger");
        rg->set_Items({"internal", "external", "front switch"});
        rg->set_ItemIndex(1);
        place(rg, 8, 90, 160);
        // Second group in the same row: the first ends at 8 + 160 = 168, this one starts at 188,
        // and y moves only after both.
        auto* rg2 = new Trg(c);
        rg2->setTitle("rate");
        rg2->set_Columns(2);
        rg2->set_Items({"100", "50", "25", "10"});
        rg2->set_ItemIndex(0);
        place(rg2, 188, 90, 160);
        y += 96;
        auto* cb = new Tcb(c);
        cb->setText("check box");
        cb->setChecked(true);
        place(cb, 8, 22, 110);
        auto* fcb = new Tfcb(c);
        fcb->setText("flat check");
        fcb->setChecked(true);
        place(fcb, 124, 22, 100);
        auto* mcb = new Tmcb(c);
        mcb->set_Caption("panel check");
        mcb->set_checked(true);
        place(mcb, 230, 22, 118);
        y += 28;
        auto* bp = new Tbp(c);
        bp->set_captions("Start", "Stop");
        bp->set_Caption("Start");
        place(bp, 8, 30, 100);
        // The same pair of captions as its neighbour but checked, so that both states can be
        // compared side by side.
        auto* bp2 = new Tbp(c);
        bp2->set_captions("Start", "Stop");
        bp2->set_checked(true);
        place(bp2, 116, 30, 100);
        auto* tb = new Tb(c);
        tb->setText("bitmap button");
        place(tb, 224, 30, 124);
        y += 36;
        auto* fb = new Tfbutton(c);
        fb->setText("Tfbutton");
        place(fb, 8, 30, 100);
        auto* fbd = new Tfbutton(c);
        fbd->setText("down");
        fbd->set_GroupIndex(1);
        fbd->set_AllowAllUp(true);
        fbd->set_Down(true);
        place(fbd, 116, 30, 100);
        auto* sb = new TFlatSpeedButton(c);
        sb->set_Caption("speed");
        place(sb, 224, 30, 60);
        auto* flb = new TFlatButton(c);
        flb->set_Caption("flat");
        place(flb, 290, 30, 58);
        y += 36;
        auto* zoom = new TZoom(c);
        place(zoom, 8, 22);
        y += 28;
        auto* navi_host = new TFlatPanel(c); // the bar aligns itself to the right of its parent
        navi_host->set_BevelOuter(vcl::bvNone);
        place(navi_host, 8, 26);
        // The pointer is not kept because the host is the parent. The host has its size by now,
        // which the bar needs to align itself.
        new TNavi(navi_host);
        y += 32;
        auto* ud = new TUpDown(c);
        place(ud, 8, 20, 40);
        auto* fp = new TFlatPanel(c);
        fp->set_Caption("flat panel");
        fp->set_BevelInner(vcl::bvLowered);
        place(fp, 56, 40, 140);
        auto* fcheck = new TFlatCheckBox(c);
        fcheck->setText("TFlatCheckBox");
        place(fcheck, 204, 20, 140);

        // Right column: collapsible panels and a frame.
        y = 8;
        // The left column ends at 8 + 340 = 348, so x = 370 leaves a gap, and a width of 380 ends
        // at 750 inside the 760 of the window.
        auto* cp = new Tcp(c);
        cp->set_headercaption("Tcp: expanded");
        cp->set_Collapsedenabled(true);
        cp->set_BevelOuter(vcl::bvRaised);
        cp->setGeometry(370, y, 380, 130);
        cp->set_Padding(QMargins(4, 4, 4, 4));
        auto* inner = new Tev(cp);
        inner->set_text("speed [mm/s]");
        inner->set_valmax(100);
        inner->set_value(12);
        inner->resize(360, 24);
        // Aligned children get their place from the panel, so only a size is set for them, never a
        // position.
        vcl::set_align(inner, vcl::alTop);
        auto* inner_sv = new Tsv(cp);
        inner_sv->set_l0_text("Y");
        inner_sv->set_l1_text("0,000");
        inner_sv->set_l2_text("ok");
        inner_sv->resize(360, 22);
        vcl::set_align(inner_sv, vcl::alTop);
        y += 138;
        auto* cp2 = new Tcp(c);
        cp2->set_headercaption("Tcp: collapsed");
        cp2->set_Collapsedenabled(true);
        cp2->setGeometry(370, y, 380, 100);
        (new Tev(cp2))->move(4, 30);
        // Collapsed last, once the full geometry and the child are in place.
        cp2->set_Collapsed(true);
        // Asks for the real height instead of using the 100 given above, since collapsing can
        // change it and the next panel must follow without a hole.
        y += cp2->height() + 8;
        // The qualified name selects the panel class in axo, not the Tcp used for the two panels
        // above.
        auto* stage = new axo::Tcp(c);
        stage->set_headercaption("stage library panel");
        stage->set_Collapsedenabled(true);
        stage->setGeometry(370, y, 380, 80);
        auto* stage_ev = new Tev(stage);
        stage_ev->set_text("step");
        stage_ev->set_valmax(10);
        stage_ev->set_value(1);
        stage_ev->setGeometry(8, 34, 300, 24);
        y += 88;
        auto* frame = new TFrame(c);
        frame->setGeometry(370, y, 380, 60);
        auto* frame_title = new QLabel("frame", frame);
        frame_title->setGeometry(0, 0, 100, 16);
        auto* frame_evp = new Tevp(frame);
        frame_evp->set_text("zone");
        frame_evp->set_proz(22);
        frame_evp->set_valmax(100);
        frame_evp->set_val2_visible(false);
        frame_evp->setvalue(1, 3);
        frame_evp->setGeometry(0, 20, 380, 26);
    }
};

} // namespace

using GalleryTest = IniFixture;

// Only the picture's size and the success of saving are checked. A control drawn wrongly does not
// fail the test; that is left to the person looking at the file.
TEST_F(GalleryTest, RendersEveryControlIntoAPicture)
{
    QString out = qEnvironmentVariable("SONAVIX_TEST_OUTPUT");
    // Removed with its contents when the test ends, so the picture outlives the run only if the
    // environment variable names a folder.
    QTemporaryDir fallback;
    if (out.isEmpty())
        out = fallback.path();
    // Also true for a folder that exists already. A failure stops here, before the form is
    // created, so nothing is left undeleted.
    ASSERT_TRUE(QDir().mkpath(out));
    auto* f = TFautoform::create<TFgallery>();
    f->show();
    // Delivers the events that show() has queued, so the form is laid out before it is grabbed.
    QCoreApplication::processEvents();
    const QPixmap pic = f->grab();
    // Holds at a device pixel ratio of 1; on a scaled screen a grabbed pixmap has more pixels than
    // the widget has units.
    EXPECT_EQ(pic.size(), f->size());
    const QString file = out + "/gui_layer_controls.png";
    EXPECT_TRUE(pic.save(file));
    // Has to be cleared while the form still exists, so before the delete.
    f->save2ini = false;
    delete f;
}

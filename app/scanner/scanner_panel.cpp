/*
 * Builds a column of value cells and fills it from a scanner_view snapshot. The constructor
 * creates the cells as children, so Qt deletes them together with the panel. After that
 * show_status changes only texts, colours and visibility, and reads nothing from the stage itself.
 */
#include "app/scanner/scanner_panel.h"

#include <QApplication>
#include <QFontMetrics>

#include "app/scanner/u_scanner.h"

using namespace sonavix::vcl;

Tscannerpanel* scanner_panel = nullptr;

namespace {

// A display that shows live values: never stored with the window.
Tsv* cell(QWidget* parent, const char* name, int height, const QString& t0, const QString& t1 = {},
          const QString& t2 = {})
{
    auto* s = new Tsv(parent);
    s->setObjectName(QString::fromLatin1(name));
    s->freg_read = m_anaus::aus;
    s->freg_write = m_anaus::aus;
    s->set_l0_text(t0);
    s->set_l1_text(t1);
    s->set_l2_text(t2);
    set_height(s, height);
    return s;
}

// Taken from the application font, so the three-line cell grows with it: a line height of 16 gives
// 3 * 16 + 8 = 56.
int line_height() { return QFontMetrics(QApplication::font()).height(); }

} // namespace

Tscannerpanel::Tscannerpanel(QWidget* parent) : Tcollapse(parent)
{
    set_headercaption(QStringLiteral("Scanner"));
    set_Collapsedenabled(true);

    sv_xpos = cell(this, "sv_xpos", 22, QStringLiteral("Position"));
    sv_xpos->set_proz(100);
    sv_xpos->set_l2_visible(false);
    sv_xpos->setToolTip(QStringLiteral("Position"));
    set_align(sv_xpos, alTop);

    sv_ypos = cell(this, "sv_ypos", 22, QStringLiteral("Angle"));
    sv_ypos->set_proz(100);
    sv_ypos->set_l2_visible(false);
    sv_ypos->setToolTip(QStringLiteral("Angle"));
    set_align(sv_ypos, alTop);

    // In the narrow info column each text gets a line of its own: caption, "Left", "Right".
    sv_endpos = cell(this, "sv_endpos", 3 * line_height() + 8, QStringLiteral("End Point Switch"),
                     QStringLiteral("Left"), QStringLiteral("Right"));
    sv_endpos->set_nebeneinander(false);
    sv_endpos->set_proz(34);
    set_align(sv_endpos, alTop);

    // The row is 44 high: the caption cell takes 22 at the top and sv_current, aligned alClient,
    // gets the other 22.
    auto* row = new sonavix::TFlatPanel(this);
    row->setObjectName(QStringLiteral("p_current"));
    row->set_BevelOuter(bvNone);
    row->set_ParentColor(true);
    set_height(row, 44);
    set_align(row, alTop);
    // "Current" above its two cells, which then have the column's width between them.
    sv_current1 = cell(row, "sv_current1", 22, QStringLiteral("Current"));
    sv_current1->set_proz(100);
    sv_current1->set_l2_visible(false);
    set_align(sv_current1, alTop);
    sv_current = cell(row, "sv_current", 22, QStringLiteral("Trans."), QStringLiteral("Rotat."));
    sv_current->set_proz(50);
    sv_current->set_l2_visible(false);
    set_align(sv_current, alClient);

    sv_mcstatus = cell(this, "sv_mcstatus", 22, QString());
    sv_mcstatus->set_proz(100);
    sv_mcstatus->set_l2_visible(false);
    sv_mcstatus->set_farbpanel_visible(true);
    set_align(sv_mcstatus, alTop);

    sv_scaninfo = cell(this, "sv_scaninfo", 54, QString());
    sv_scaninfo->set_nebeneinander(false);
    sv_scaninfo->set_proz(34);
    set_align(sv_scaninfo, alTop);
    sv_scaninfo->hide();

    sv_shots = cell(this, "sv_shots", 22, QStringLiteral("Shots:"));
    sv_shots->set_proz(40);
    sv_shots->set_l2_visible(false);
    set_align(sv_shots, alTop);
    // Stays hidden until show_scan_shots brings the first count; show_status neither shows nor
    // hides it.
    sv_shots->hide();

    set_AutoSize(true);
}

// Only the registered panel clears the global, so deleting another one leaves the pointer intact.
// show_scanner_status and show_scan_shots test it for null and then do nothing.
Tscannerpanel::~Tscannerpanel()
{
    if (scanner_panel == this)
        scanner_panel = nullptr;
}

void Tscannerpanel::show_status(const scanner_view& v)
{
    // Without a stage the switch colours, and further down the controller state, keep what they
    // last showed.
    if (v.stage) {
        sv_endpos->set_l1_color(v.left_colour);
        sv_endpos->set_l2_color(v.right_colour);
    }
    sv_xpos->set_l0_text(position_text(v.pos[0]));
    sv_ypos->set_l0_text(angle_text(v.angle));
    // Taken from the caption cell because this method never colours it. Read from sv_current, the
    // last highlight would become the neutral colour and the cell could not return from it.
    const TColor neutral = sv_current1->l0_color();
    sv_current->set_l0_color(reduce_colour(v.x_reduce, neutral));
    sv_current->set_l1_color(reduce_colour(v.z_reduce, neutral));
    if (v.stage) {
        const mcstatus_look m = mcstatus_look_of(v.mcstatus);
        sv_mcstatus->set_l0_text(m.text);
        sv_mcstatus->set_farbpanel_color(m.colour);
    }
    // The texts are set before show(), so progress left over from an earlier scan does not appear
    // when the cell comes back.
    if (v.scan_running) {
        sv_scaninfo->set_l0_text(v.scan_text);
        sv_scaninfo->set_l1_text(v.time_text);
        sv_scaninfo->set_l2_text(QString());
        sv_scaninfo->show();
    } else {
        sv_scaninfo->hide();
    }
}

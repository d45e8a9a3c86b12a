/*
 * Shows a caption and two values in three child widgets whose kind the derived class picks. A
 * setter stores its value in the base's arrays and then calls a virtual apply function that
 * carries it to the widget, so the arrays stay the source for getters and for storing. The derived
 * constructor makes the widgets and hands them to init_parts, which applies the stored state and
 * runs the first layout. Mouse events on the widgets are caught by a filter and sent out as the
 * display's own.
 */
#include "foundation/controls/k_valuewins_sv.h"

#include <QMouseEvent>

#include "foundation/tools/bk_meminifile.h"
#include "foundation/tools/bk_oreg.h"

namespace {

// The incoming alignment is only horizontal; the text is centred vertically in each case.
Qt::Alignment qt_alignment(sonavix::vcl::TAlignment a)
{
    switch (a) {
    case sonavix::vcl::taLeftJustify: return Qt::AlignLeft | Qt::AlignVCenter;
    case sonavix::vcl::taRightJustify: return Qt::AlignRight | Qt::AlignVCenter;
    default: return Qt::AlignCenter;
    }
}

} // namespace

// The strip docks at the left and mainp fills what it leaves. The three text parts do not exist
// yet, so resize_it does nothing until init_parts has run.
TsvBase::TsvBase(QWidget* parent) : sonavix::TFlatPanel(parent)
{
    farbp = new sonavix::TFlatPanel(this);
    farbp->set_BevelOuter(sonavix::vcl::bvNone);
    farbp->resize(5, farbp->height());
    sonavix::vcl::set_align_with_margins(farbp, true);
    sonavix::vcl::set_margins(farbp, QMargins());
    sonavix::vcl::set_align(farbp, sonavix::vcl::alLeft);
    mainp = new sonavix::TFlatPanel(this);
    mainp->set_BevelOuter(sonavix::vcl::bvNone);
    mainp->set_ParentColor(true);
    sonavix::vcl::set_align(mainp, sonavix::vcl::alClient);
    resize(150, 20);
}

// Has to be called from the derived constructor: the apply functions are pure virtual here and
// cast to the derived class's widget type. The pointers are set first because part() reads them.
void TsvBase::init_parts(QWidget* na, QWidget* v1, QWidget* v2)
{
    fl_na = na;
    fl_v1 = v1;
    fl_v2 = v2;
    for (int i = 0; i < 3; ++i) {
        part(i)->installEventFilter(this);
        apply_text(i);
        apply_color(i);
        apply_alignment(i);
    }
    set_farbpanel_color(ffarbpanel_color);
    farbp->setVisible(ffarbpanel_visible);
    resize_it();
}

void TsvBase::set_part_text(int i, const QString& v)
{
    // Stored before it is applied, as the apply functions read the array and get only the index.
    ftext[i] = v;
    apply_text(i);
}

void TsvBase::set_part_color(int i, TColor v)
{
    fpcolor[i] = v;
    apply_color(i);
}

void TsvBase::set_part_alignment(int i, sonavix::vcl::TAlignment v)
{
    falign[i] = v;
    apply_alignment(i);
}

void TsvBase::set_proz(int v)
{
    if (v <= 100) {
        fproz = v;
        resize_it();
    }
}

void TsvBase::set_l2_visible(bool v)
{
    fl2_visible = v;
    resize_it();
}

void TsvBase::set_nebeneinander(bool v)
{
    fneben = v;
    resize_it();
}

void TsvBase::set_farbpanel_visible(bool v)
{
    ffarbpanel_visible = v;
    farbp->setVisible(v);
    refresh();
}

void TsvBase::set_farbpanel_color(TColor v)
{
    ffarbpanel_color = v;
    // Face and both edges take one colour, so the strip shows no visible edge.
    farbp->set_Color(v);
    farbp->set_ColorHighLight(v);
    farbp->set_ColorShadow(v);
}

// Needed after the strip's width or margins were set as properties, because these are written
// straight to their members without a new layout.
void TsvBase::refresh()
{
    resize_it();
    update();
}

void TsvBase::clear_txt()
{
    for (int i = 0; i < 3; ++i)
        set_part_text(i, QString());
}

void TsvBase::resize_it()
{
    // Returns when a resize inside the layout leads back here, and as long as the parts are
    // missing.
    if (in_layout_ || !fl_na)
        return;
    in_layout_ = true;
    if (ffarbpanel_visible) {
        farbp->resize(ffarbpanel_width, farbp->height());
        sonavix::vcl::set_margins(farbp, QMargins(ffarbpanel_randh, ffarbpanel_randv, ffarbpanel_randh, ffarbpanel_randv));
    } else {
        farbp->resize(0, farbp->height());
    }
    // Must come before mainp is measured: its width depends on the strip's width and margins set
    // just above.
    sonavix::vcl::realign(this);

    const int border = BorderWidth();
    const int w = mainp->width();
    const int h = mainp->height();
    fl_v2->setVisible(fl2_visible);
    if (fneben) {
        // Width 150, border 2 and a share of 35 give 52 - 4 = 48 for the caption and 150 - 48 - 4
        // = 98 for the values, 49 each. They start at 50 and 99. Without the second value the
        // first takes all 98.
        const int naw = w * fproz / 100 - 2 * border;
        const int rest = w - naw - 2 * border;
        const int vw = fl2_visible ? rest / 2 : rest;
        const int ph = h - 2 * border;
        fl_na->setGeometry(border, border, std::max(0, naw), std::max(0, ph));
        fl_v1->setGeometry(border + naw, border, std::max(0, vw), std::max(0, ph));
        fl_v2->setGeometry(border + naw + vw, border, std::max(0, vw), std::max(0, ph));
    } else {
        int nah = h * fproz / 100 - 2 * border;
        // The caption gets the height of a line of text where the values keep theirs.
        const int line = fl_na->fontMetrics().height();
        const int values = fl2_visible ? 2 : 1;
        if (nah < line && h - 2 * border - line >= values * line)
            nah = line;
        const int rest = h - nah - 2 * border;
        const int vh = fl2_visible ? rest / 2 : rest;
        const int pw = w - 2 * border;
        fl_na->setGeometry(border, border, std::max(0, pw), std::max(0, nah));
        fl_v1->setGeometry(border, border + nah, std::max(0, pw), std::max(0, vh));
        fl_v2->setGeometry(border, border + nah + vh, std::max(0, pw), std::max(0, vh));
    }
    in_layout_ = false;
    repaint();
}

void TsvBase::resizeEvent(QResizeEvent* e)
{
    sonavix::TFlatPanel::resizeEvent(e);
    resize_it();
}

// Returning true ends the event here, so the part's own mouse handling does not run.
bool TsvBase::eventFilter(QObject* o, QEvent* e)
{
    if (o == fl_na || o == fl_v1 || o == fl_v2) {
        // The parts cover the panel: their clicks and presses are the display's own, and like
        // the display's they do nothing while it is disabled (filters see them all the same).
        auto* w = static_cast<QWidget*>(o);
        const bool mouse = e->type() == QEvent::MouseButtonRelease || e->type() == QEvent::MouseButtonPress ||
                           e->type() == QEvent::MouseButtonDblClick;
        if (mouse && !isEnabled())
            return true;
        // Qt sends press, release, double-click, release. A left double-click thus gives Click,
        // OnDblClick and Click again.
        if (e->type() == QEvent::MouseButtonDblClick) {
            if (static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton)
                emit OnDblClick(this);
            return true;
        }
        if (e->type() == QEvent::MouseButtonRelease) {
            auto* me = static_cast<QMouseEvent*>(e);
            // Releasing outside the part gives no click, so the user can still drag away to
            // cancel.
            if (me->button() == Qt::LeftButton && w->rect().contains(me->position().toPoint()))
                Click();
            return true;
        }
        if (e->type() == QEvent::MouseButtonPress) {
            auto* me = static_cast<QMouseEvent*>(e);
            // Turned from the part's coordinates into the display's, so listeners need not know
            // which part was hit.
            const QPoint pt = w->mapTo(this, me->position().toPoint());
            emit OnMouseDown(this, me->button(), me->modifiers(), pt.x(), pt.y());
            return true;
        }
    }
    return sonavix::TFlatPanel::eventFilter(o, e);
}

// Only the texts are stored, not colours or alignments. The present text is the default for a
// missing key, and loaded texts go through set_part_text so that they show at once.
void TsvBase::regwrite(bool raus, const QString& section)
{
    reg_session s;
    const QString n = objectName();
    if (raus) {
        if (freg_write == m_anaus::an)
            for (int i = 0; i < 3; ++i)
                s.ini().WriteString(section, n + QStringLiteral("_txt%1").arg(i),
                                    i == fpath_part ? oreg.path_to_store(ftext[i]) : ftext[i]);
    } else if (freg_read == m_anaus::an) {
        for (int i = 0; i < 3; ++i) {
            const QString v = s.ini().ReadString(section, n + QStringLiteral("_txt%1").arg(i), ftext[i]);
            set_part_text(i, i == fpath_part ? oreg.path_from_store(v) : v);
        }
    }
}

// ---- Tsv: labels

Tsv::Tsv(QWidget* parent) : TsvBase(parent)
{
    QLabel* l[3];
    for (auto& x : l) {
        x = new QLabel(mainp);
        x->setWordWrap(true);
        // A label does not paint its background by itself; without this the colour from
        // apply_color would not be seen.
        x->setAutoFillBackground(true);
    }
    init_parts(l[0], l[1], l[2]);
    // Has to follow init_parts, whose apply_color calls set the edges to the part colours. These
    // two hold until the next part colour is set.
    set_ColorHighLight(sonavix::clWhite);
    set_ColorShadow(sonavix::clGray);
}

void Tsv::apply_text(int i) { static_cast<QLabel*>(part(i))->setText(ftext[i]); }

// Each call also recolours the frame, so the part coloured last decides the frame's colour.
void Tsv::apply_color(int i)
{
    QWidget* w = part(i);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, sonavix::to_qcolor(fpcolor[i]));
    w->setPalette(p);
    // The panel's frame takes the colour too, so that the display looks seamless.
    set_ColorHighLight(fpcolor[i]);
    set_ColorShadow(fpcolor[i]);
}

void Tsv::apply_alignment(int i) { static_cast<QLabel*>(part(i))->setAlignment(qt_alignment(falign[i])); }

// ---- Tfsv: flat panels

Tfsv::Tfsv(QWidget* parent) : TsvBase(parent)
{
    sonavix::TFlatPanel* pn[3];
    for (auto& x : pn) {
        x = new sonavix::TFlatPanel(mainp);
        x->set_BevelOuter(sonavix::vcl::bvRaised);
    }
    init_parts(pn[0], pn[1], pn[2]);
}

void Tfsv::apply_text(int i) { static_cast<sonavix::TFlatPanel*>(part(i))->set_Caption(ftext[i]); }

// Each panel has edges of its own, so only they are coloured and the outer panel's frame is left
// alone, unlike in Tsv.
void Tfsv::apply_color(int i)
{
    auto* pn = static_cast<sonavix::TFlatPanel*>(part(i));
    pn->set_Color(fpcolor[i]);
    pn->set_ColorHighLight(fpcolor[i]);
    pn->set_ColorShadow(fpcolor[i]);
}

void Tfsv::apply_alignment(int i) { static_cast<sonavix::TFlatPanel*>(part(i))->set_Alignment(falign[i]); }

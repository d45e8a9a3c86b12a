/*
 * Hosts one waterfall plot in a collapsible panel and lays it out so that its image area keeps a
 * fixed width to height ratio. The constructor builds the controls, Init styles them and connects
 * the plot's events, and frameResize does the layout, called at the end of Init and from every
 * resize event. The ratio is the global ct_image_ratio, so the Init of one frame sets it for all
 * of them. Image data goes straight into the plot through show_image, and save_diadata reads it
 * back from the plot's lines; the frame holds no copy.
 */
#include "app/ct/ufr_ct.h"

#include "app/ct/u_ctcalc.h"
#include "app/diagrams/ufr_2dia.h"
#include "app/diagrams/ufr_dia.h"
#include "foundation/controls/k_CollapsePanel.h"
#include "foundation/ui/live_control.h"
#include "platform/flatpanel/flatpanel.h"
#include "platform/plot/waterfall.h"

#include <QFile>
#include <QResizeEvent>
#include <QToolBar>

#include <algorithm>
#include <cmath>

using namespace sonavix;

double ct_image_ratio = 1.0;

Tfr_ct::Tfr_ct(QWidget* parent, const QString& name) : TFrame(parent)
{
    setObjectName(name);
    resize(320, 340);
    // Zoom, cursors and print change only the image: live in a run.
    sonavix::keep_live(this);
    tb1 = dia_make_infobar(this);
    cp_main = new Tcollapse(this);
    cp_main->setObjectName(QStringLiteral("cp_main"));
    cp_main->set_Collapsedenabled(false);
    fp_cursors = new TFlatPanel(cp_main);
    fp_cursors->setObjectName(QStringLiteral("fp_cursors"));
    fp_cursors->set_BevelOuter(vcl::bvNone);
    fp_cursors->setToolTip(QStringLiteral("show cursor values"));
    vcl::set_height(fp_cursors, 30);
    vcl::set_align(fp_cursors, vcl::alBottom);
    fp_cursors->hide();
    wscope = new TSLWaterfall(cp_main);
    wscope->setObjectName(QStringLiteral("wscope"));
    wscope->setSamples(1);
    wscope->Levels()->setColors({clBlue, clLime, clYellow, clRed});
}

Tfr_ct::~Tfr_ct() = default;

void Tfr_ct::resizeEvent(QResizeEvent* e)
{
    TFrame::resizeEvent(e);
    frameResize();
}

void Tfr_ct::Init()
{
    tb1->hide();
    // The panel takes the colour of a TFlatPanel parent. Under another kind of parent, or none,
    // the cast gives null and white is used.
    auto* parent_panel = qobject_cast<TFlatPanel*>(parentWidget());
    const TColor back = parent_panel ? parent_panel->Color() : TColor(clWhite);
    cp_main->set_Color(back);
    cp_main->set_headercolor(back);
    cp_main->HeaderPanel->setStyleSheet(QStringLiteral("color: white;"));
    wscope->ToolBar()->setOffset(3);
    wscope->Title()->setVisible(false);
    wscope->Legend()->setVisible(false);
    wscope->Levels()->setVisible(false);
    for (PlotAxis* a : {static_cast<PlotAxis*>(wscope->XAxis()), wscope->YAxis()}) {
        a->setLabelVisible(false);
        a->setVisible(false);
    }
    wscope->YAxis()->setAutoSize(false);
    wscope->YAxis()->setSize(40);
    wscope->XAxis()->setAutoSize(false);
    wscope->XAxis()->setSize(30);
    // A square geometry that serves to derive the ratio, 300 / 300 = 1.0. The frameResize call at
    // the end replaces it.
    wscope->setGeometry(0, 0, 300, 300);
    ct_image_ratio = double(wscope->width()) / wscope->height();
    // Init may run again. The flag keeps a second run from connecting the handlers twice, which
    // would print twice for one click.
    if (!bound_) {
        bound_ = true;
        // onaxislabel is looked up at each call, so it can be assigned before or after Init. While
        // it is empty the text is left untouched.
        connect(wscope->XAxis(), &PlotAxis::CustomLabel, this, [this](double v, QString* t) {
            if (onaxislabel)
                onaxislabel(v, t);
        });
        connect(wscope->ToolBar()->Buttons()->Print(), &PlotButton::Click, this, [this](bool* h) {
            bool handled = *h;
            wscopeToolBarButtonsPrintClick(handled);
            *h = handled;
        });
    }
    frameResize();
}

void Tfr_ct::frameResize()
{
    // Both are null until the constructor has created them. fp_cursors needs no test of its own
    // because it is created before wscope.
    if (!cp_main || !wscope)
        return;
    cp_main->setGeometry(0, 0, width(), height());
    const int header = cp_main->HeaderPanel->height();
    int a = cp_main->height() - header - 2;
    if (fp_cursors->isVisible())
        a -= fp_cursors->height();
    // Two pixels less than the panel, which with the + 1 in the last line leaves one free on each
    // side.
    const int w = std::max(0, cp_main->width() - 2);
    a = std::max(0, a);
    // The ratio is the images' own: the tool bar's band and the axes' areas come on top of
    // them, and the band takes more rows the narrower the display. The display for images of
    // height s (width ratio x s) is found by its extras, and the largest s that fits is taken.
    const double ratio = ct_image_ratio > 0 ? ct_image_ratio : 1.0;
    wscope->setPlotAspect(0); // the display's own layout, measured
    auto display_for = [&](int s) {
        const int iw = int(std::nearbyint(ratio * s));
        QSize size(std::max(1, w), std::max(1, a));
        // Each round measures the plot area inside a trial size and adds what the display needs
        // beyond it to the wanted image. The new size can change the tool bar's rows and so these
        // extras, hence the repetition. Example with ratio 1 and s 200: a trial of 320 x 300 whose
        // plot is 270 x 240 gives 250 x 260.
        for (int i = 0; i < 3; ++i) {
            const QRect plot = wscope->frame(size).plot;
            size = QSize(iw + size.width() - plot.width(), s + size.height() - plot.height());
        }
        return size;
    };
    // The rounds above need not have settled, so the plot is measured once more at the found size
    // and has to hold the whole image.
    auto fits = [&](int s) {
        const QSize size = display_for(s);
        if (size.width() > w || size.height() > a)
            return false;
        const QRect plot = wscope->frame(size).plot;
        return plot.height() >= s && plot.width() >= int(std::nearbyint(ratio * s));
    };
    // Binary search between 0 and the largest s the bare room allows: w 400, a 300 and ratio 2
    // give min(300, 200) = 200.
    int lo = 0, hi = std::max(0, std::min(a, int(w / ratio)));
    while (lo < hi) {
        // Rounded up so that the loop ends: with lo 4 and hi 5, mid is 5 and one of the bounds
        // moves. Rounded down, mid would be 4 and lo could stay where it is for ever.
        const int mid = (lo + hi + 1) / 2;
        if (fits(mid))
            lo = mid;
        else
            hi = mid - 1;
    }
    // In a frame too low for the tool bar's rows above such images the display takes all the
    // room, and the images keep their ratio inside it: whichever shows them larger.
    const QRect room = wscope->frame(QSize(std::max(1, w), std::max(1, a))).plot;
    const int in_room = std::min(room.height(), int(room.width() / ratio));
    const QSize size = lo > 0 && lo >= in_room && fits(lo) ? display_for(lo) : QSize(w, a);
    // Set after the last measurement, because frame() above has to answer for a display without a
    // fixed aspect.
    wscope->setPlotAspect(ratio);
    wscope->setGeometry((w - size.width()) / 2 + 1, header + (a - size.height()) / 2, size.width(), size.height());
}

void Tfr_ct::scopecolor(bool gray, bool inverted)
{
    wscope->HitPoint()->setColor(clGreen);
    wscope->HitPoint()->setFontColor(clGreen);
    wscope->HitPoint()->setChannelColor(false);
    set_level_colours(wscope->Levels(), gray, inverted);
}

void Tfr_ct::set_colors(TColor col1, TColor col2)
{
    cp_main->set_Color(col1);
    cp_main->set_ColorHighLight(col2);
    cp_main->set_ColorShadow(col2);
    wscope->setColor(col1);
    wscope->Title()->setFontColor(col2);
    wscope->Legend()->setFontColor(col2);
    wscope->Levels()->Axis()->setTickFontColor(col2);
    wscope->Levels()->Axis()->setLabelFontColor(col2);
    wscope->setZoomColor(col2);
    for (PlotAxis* a : {static_cast<PlotAxis*>(wscope->XAxis()), wscope->YAxis()}) {
        a->setColor(col2);
        a->setTickFontColor(col2);
        a->setLabelFontColor(col2);
    }
}

void Tfr_ct::wscopeToolBarButtonsPrintClick(bool& Handled)
{
    dia_print_frame(this, tb1, wscope);
    Handled = true;
}

void Tfr_ct::show_image(const RealMatrix& m)
{
    // An empty matrix has no block of values to hand over, so it clears the plot.
    if (m.empty())
        wscope->Clear();
    else
        wscope->SetMatrix(m.data.data(), m.rows, m.cols);
}

void Tfr_ct::clear_image() { wscope->Clear(); }

bool Tfr_ct::save_diadata(const QString& dat)
{
    const QString name = dia_default_ext(dat, QStringLiteral("dat"));
    const int count = wscope->LineCount();
    // The helper passes a temporary name, and false tells it that this file is not complete. A
    // plot without lines gives an empty file and still counts as written.
    return dia_replace_file(name, [&](const QString& tmp) {
        QFile f(tmp);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        for (int i = 0; i < count; ++i) {
            const std::vector<float>& line = wscope->Line(i);
            QString text;
            for (float v : line)
                text += float_to_strf(v, TFloatFormat::ffFixed, 6, 3) + QLatin1Char('\t');
            text += QStringLiteral("\r\n");
            const QByteArray bytes = text.toLatin1();
            // A short write, as on a full disk, ends the export.
            if (f.write(bytes) != bytes.size())
                return false;
        }
        // A write can succeed into QFile's buffer alone, so a full disk may show up only when the
        // data is passed on. The flush result and the error state are therefore both part of the
        // answer.
        const bool flushed = f.flush();
        f.close();
        return flushed && f.error() == QFileDevice::NoError;
    });
}

#include "app/diagrams/ufr_2dia.h"

#include "app/def/uf_def.h"
#include "app/diagrams/ufr_dia.h"
#include "foundation/controls/k_valuewins_sv.h"
#include "foundation/controls/k_valuewins_toggles.h"
#include "foundation/globals/bktools.h"
#include "foundation/ui/bk_omess.h"
#include "foundation/ui/live_control.h"
#include "platform/files/whole_file.h"
#include "platform/flatpanel/flatpanel.h"
#include "platform/plot/waterfall.h"

#include <QAction>
#include <QCursor>
#include <QEvent>
#include <QFile>
#include <QMenu>
#include <QToolBar>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

using namespace sonavix;

bool save_picture_pending2 = false;

int waterfall_row_to_sample(double y, int danz)
{
    if (danz <= 0 || !std::isfinite(y))
        return -1;
    const double r = std::nearbyint(y);
    if (r < 0 || r > danz - 1)
        return -1;
    return danz - 1 - int(r);
}

double waterfall_sample_to_row(int i, int danz) { return double(danz - 1 - i); }

namespace {

class WatchResize : public QObject {
public:
    WatchResize(QWidget* w, std::function<void()> f) : QObject(w), f_(std::move(f)) { w->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Resize || e->type() == QEvent::Move)
            f_();
        return false;
    }

private:
    std::function<void()> f_;
};


} // namespace

Tfr_2dia::Tfr_2dia(QWidget* parent, const QString& name) : TFrame(parent)
{
    setObjectName(name);
    resize(450, 300);
    // Zoom, cursors, export and print change only the image: live in a run.
    sonavix::keep_live(this);
    build();
}

Tfr_2dia::~Tfr_2dia() = default;

void Tfr_2dia::build()
{
    tb1 = dia_make_infobar(this);

    fp_cursors = new TFlatPanel(this);
    fp_cursors->setObjectName(QStringLiteral("fp_cursors"));
    fp_cursors->set_BevelOuter(vcl::bvNone);
    vcl::set_height(fp_cursors, 30);
    vcl::set_align(fp_cursors, vcl::alBottom);
    fsv_cur1 = dia_make_readout(fp_cursors, "fsv_cur1", QStringLiteral("Cursor 1"), true);
    fsv_cur2 = dia_make_readout(fp_cursors, "fsv_cur2", QStringLiteral("Cursor 2"), true);
    fsv_curd = dia_make_readout(fp_cursors, "fsv_curd", QStringLiteral("delta Cursors"), false);

    wscope = new TSLWaterfall(this);
    wscope->setObjectName(QStringLiteral("wscope"));
    vcl::set_align(wscope, vcl::alClient);
    wscope->Title()->setText(QStringLiteral("B-Mode"));
    wscope->setSamples(1000);
    wscope->Levels()->setColors({clBlue, clLime, clYellow, clRed});
    const int colours[2] = {2995300, 47257};
    for (int i = 0; i < 2; ++i) {
        PlotCursor* c = wscope->Cursors()->Add();
        c->setColor(colours[i]);
        c->setKind(PlotEnums::ckBothLines);
        c->setPosition(0, 0);
    }

    cb_cursor = new Tfcb(this);
    cb_cursor->setObjectName(QStringLiteral("cb_cursor"));
    cb_cursor->setText(QStringLiteral("cursor"));
    cb_cursor->resize(60, 17);

    Pop_save = new QMenu(this);
    Pop_save->setObjectName(QStringLiteral("Pop_save"));
    m_savepicture = Pop_save->addAction(QStringLiteral("save picture"));
    m_save2ascii = Pop_save->addAction(QStringLiteral("data to ASCII"));
    m_save2ascii->setVisible(false);

    connect(m_savepicture, &QAction::triggered, this, [this] { m_savepictureClick(m_savepicture); });
    connect(m_save2ascii, &QAction::triggered, this, [this] { m_save2asciiClick(m_save2ascii); });
    connect(cb_cursor, &QAbstractButton::toggled, this, [this] { cb_cursorClick(cb_cursor); });
    for (TFlatPanel* p : {static_cast<TFlatPanel*>(fp_cursors), static_cast<TFlatPanel*>(fsv_cur1),
                          static_cast<TFlatPanel*>(fsv_cur2), static_cast<TFlatPanel*>(fsv_curd)})
        connect(p, &TFlatPanel::OnClick, this, [this](QObject* s) { fp_cursorsClick(s); });
    new WatchResize(fp_cursors, [this] { fp_cursorsResize(fp_cursors); });
    new WatchResize(wscope, [this] { wscopeResize(wscope); });
    connect(wscope, &PlotWidget::MouseDown, this,
            [this](Qt::MouseButton b, ShiftState s, int x, int y) { ScopeMouseDown(wscope, b, s, x, y); });
    connect(wscope->Cursors(), &PlotCursors::PositionChange, this, [this](int) { wscopeCursorsPositionChange(wscope); });
    wscopeResize(wscope);
}

void Tfr_2dia::resizeEvent(QResizeEvent* e)
{
    TFrame::resizeEvent(e);
    vcl::realign(this);
}

void Tfr_2dia::Init()
{
    dia_route_picture_messages();
    tb1->hide();
    resizeactive = false;
    const bool old = foldversion;
    wscope->setMouseZoom(old);
    wscope->XAxis()->ToolBar()->setVisible(old);
    wscope->YAxis()->ToolBar()->setVisible(old);
    PlotToolButtons* b = wscope->ToolBar()->Buttons();
    for (PlotButton* x : {b->Copy(), b->ZoomXY(), b->ZoomIn(), b->ZoomMode(), b->NextZoom(), b->ZoomOff(), b->PrevZoom()})
        x->setVisible(old);
    if (!zoom_bound_) {
        zoom_bound_ = true;
        connect(b->Save(), &PlotButton::Click, this, [this](bool* h) {
            bool handled = *h;
            wscopeToolBarButtonsSaveClick(wscope, handled);
            *h = handled;
        });
        connect(b->Print(), &PlotButton::Click, this, [this](bool* h) {
            bool handled = *h;
            wscopeToolBarButtonsPrintClick(wscope, handled);
            *h = handled;
        });
        connect(wscope, &PlotWidget::ZoomChanged, this, [this] { ZoomChanged(wscope); });
        QList<PlotButton*> zoomers = {b->ZoomXY(), b->ZoomIn(), b->NextZoom(), b->ZoomOff(), b->ZoomOut(), b->PrevZoom()};
        for (PlotAxis* a : {static_cast<PlotAxis*>(wscope->XAxis()), wscope->YAxis()}) {
            AxisToolButtons* ab = a->ToolBar()->Buttons();
            zoomers << ab->ZoomIn() << ab->ZoomOff() << ab->ZoomOut();
        }
        for (PlotButton* z : zoomers)
            connect(z, &PlotButton::Click, this, [this, z](bool*) { ZoomClick(z); });
    }
    save_picture_pending2 = false;
    wscope->ToolBar()->setOffset(old ? 0 : -30);
    cb_cursorClick(cb_cursor);
}

void Tfr_2dia::ZoomChanged(QObject*) { emit Onzoom(this); }

void Tfr_2dia::ZoomClick(QObject*) { emit Onzoom(this); }

// ---- cursors ----

void Tfr_2dia::cb_cursorClick(QObject*)
{
    vcl::set_visible(fp_cursors, cb_cursor->isChecked());
    fp_cursorsResize(cb_cursor);
}

void Tfr_2dia::fp_cursorsClick(QObject*) { vcl::set_visible(fp_cursors, false); }

void Tfr_2dia::fp_cursorsResize(QObject*)
{
    if (resizeactive)
        return;
    resizeactive = true;
    PlotCursors* cu = wscope->Cursors();
    for (int i = 0; i < 2 && i < cu->Count(); ++i)
        cu->Items(i)->setVisible(cb_cursor->isChecked());
    if (vcl::visible(fp_cursors))
        dia_layout_readouts(fp_cursors, fsv_cur1, fsv_cur2, fsv_curd);
    resizeactive = false;
    show_cursor();
    emit Oncursorchange(this);
}

void Tfr_2dia::ScopeMouseDown(QObject*, Qt::MouseButton Button, ShiftState Shift, int X, int Y)
{
    if (Shift.testFlag(ssDouble)) {
        // The point under the mouse before the read-outs change the waterfall's size.
        const QPointF v = wscope->PixelToValue(X, Y);
        cb_cursor->setChecked(true);
        const int k = Button == Qt::LeftButton ? 0 : Button == Qt::RightButton ? 1 : -1;
        if (k >= 0 && k < wscope->Cursors()->Count())
            wscope->Cursors()->Items(k)->setPosition(float(v.x()), float(v.y()));
        emit Oncursorchange(wscope);
    }
    if (Shift.testFlag(ssLeft) && Shift.testFlag(ssRight))
        cb_cursor->setChecked(!cb_cursor->isChecked());
    show_cursor();
}

void Tfr_2dia::wscopeCursorsPositionChange(QObject*)
{
    show_cursor();
    emit Oncursorchange(wscope);
}

void Tfr_2dia::wscopeResize(QObject*)
{
    const QRect g = wscope->geometry();
    cb_cursor->move(g.left() + 2, g.bottom() + 1 - cb_cursor->height());
    cb_cursor->raise();
}

void Tfr_2dia::show_cursor()
{
    PlotCursors* cu = wscope->Cursors();
    if (cu->Count() < 2)
        return;
    const PlotCursor* c0 = cu->Items(0);
    const PlotCursor* c1 = cu->Items(1);
    fsv_cur1->set_farbpanel_color(c0->Color());
    fsv_cur2->set_farbpanel_color(c1->Color());
    if (ascan_x.empty())
        return;
    const int danz = int(ascan_x.size()) - 1;
    const int s0 = waterfall_row_to_sample(c0->Y(), danz);
    const int s1 = waterfall_row_to_sample(c1->Y(), danz);
    // A cursor beyond the image rows keeps the previous texts.
    if (s0 < 0 || s1 < 0)
        return;
    const double d0 = ascan_x[std::size_t(s0)];
    const double d1 = ascan_x[std::size_t(s1)];
    auto f = [](double v) { return float_to_strf(v, TFloatFormat::ffFixed, 4, 2); };
    auto pair = [&](double a, double b) {
        return QStringLiteral("(") + f(a) + QStringLiteral(" : ") + f(b) + QStringLiteral(")");
    };
    fsv_cur1->set_l1_text(pair(c0->X(), d0));
    fsv_cur2->set_l1_text(pair(c1->X(), d1));
    fsv_curd->set_l1_text(pair(c1->X() - c0->X(), d1 - d0));
    // Longer values may need another layout; the guard keeps the panel's own resize out.
    if (vcl::visible(fp_cursors) && !resizeactive) {
        resizeactive = true;
        dia_layout_readouts(fp_cursors, fsv_cur1, fsv_cur2, fsv_curd);
        resizeactive = false;
    }
}

// ---- colours ----

void Tfr_2dia::set_colors(TColor col1, TColor col2)
{
    wscope->HitPoint()->setFontColor(mark_color);
    wscope->HitPoint()->setColor(mark_color);
    wscope->HitPoint()->setChannelColor(false);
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
    dia_colour_checkbox(cb_cursor, col1, col2);
    fp_cursors->set_Color(col1);
    fp_cursors->set_ColorHighLight(col1);
    fp_cursors->set_ColorShadow(col1);
    for (Tfsv* f : {fsv_cur1, fsv_cur2, fsv_curd})
        dia_colour_readout(f, col1, col2);
    PlotCursors* cu = wscope->Cursors();
    if (cu->Count() >= 2) {
        fsv_cur1->set_farbpanel_color(cu->Items(0)->Color());
        fsv_cur2->set_farbpanel_color(cu->Items(1)->Color());
    }
}

void set_level_colours(LevelDisplay* l, bool gray, bool inverted)
{
    l->setGrayScale(false);
    QList<int> c = gray ? QList<int>{clBlack, clWhite} : QList<int>{clBlue, clLime, clYellow, clRed};
    if (inverted)
        std::reverse(c.begin(), c.end());
    l->ClearColors();
    for (int x : c)
        l->AddColor(x);
}

void Tfr_2dia::scopecolor(bool gray, bool inverted)
{
    wscope->Trails()->setColor(mark_color);
    wscope->Trails()->setFontColor(mark_color);
    set_level_colours(wscope->Levels(), gray, inverted);
}

// ---- files, pictures, printing ----

bool Tfr_2dia::save_diadata(const QString& dat)
{
    const QString name = dia_default_ext(dat, QStringLiteral("dat"));
    omessage_tool msg;
    msg.show(QStringLiteral("data saving to ASCII"), QStringLiteral("Moment please,\rdata will be saved to:\r") + name);
    bool ok = false;
    QString why;
    try {
        const int count = wscope->LineCount();
        // The column length of the image: that of its first line with values.
        std::size_t m = 0;
        for (int i = 0; i < count && m == 0; ++i)
            m = wscope->Line(i).size();
        WholeFile f(name);
        ok = f.open();
        int shown = -1;
        for (int i = 0; ok && i < count; ++i) {
            const int permille = int(std::int64_t(i + 1) * 1000 / count);
            if (permille != shown) {
                shown = permille;
                msg.pbar(i + 1, count);
            }
            const std::vector<float>& line = wscope->Line(i);
            if (line.empty())
                continue;
            QString text;
            for (std::size_t n = std::min(m, line.size()); n-- > 0;)
                text += float_to_strf(line[n], TFloatFormat::ffFixed, 6, 3) + QLatin1Char('\t');
            text += QStringLiteral("\r\n");
            ok = f.write(text.toLatin1());
        }
        ok = ok && f.commit();
        why = f.why();
    } catch (const std::bad_alloc&) {
        ok = false;
        why = QStringLiteral("out of memory");
    } catch (...) {
        ok = false;
    }
    msg.close();
    dia_report_save(ok, name, why);
    return ok;
}

void Tfr_2dia::m_save2asciiClick(QObject*)
{
    TSharedFileDialog* d = dia_save_dialog();
    d->FilterIndex = 1;
    if (!run_dialog_use(d, QStringLiteral("data to ASCII"), dia_data_folder(), QString()).isEmpty())
        save_diadata(d->FileName);
}

void Tfr_2dia::wscopeToolBarButtonsSaveClick(QObject*, bool& Handled)
{
    const bool picture = save_picture_pending2;
    save_picture_pending2 = false;
    if (picture)
        return;
    Handled = true;
    Pop_save->popup(QCursor::pos());
}

void Tfr_2dia::m_savepictureClick(QObject*)
{
    save_picture_pending2 = true;
    wscope->ToolBar()->Buttons()->Save()->click();
}

QImage Tfr_2dia::print_bitmap() { return dia_frame_bitmap(this); }

void Tfr_2dia::wscopeToolBarButtonsPrintClick(QObject*, bool& Handled)
{
    Handled = true;
    dia_print_frame(this, tb1, wscope);
}

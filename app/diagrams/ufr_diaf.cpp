/*
 * Keeps the FFT range in step between diagram frames, held as cursors 2 and 3 of a scope and
 * joined by a cursor link. show_fcursor carries a change outwards: it sorts the two ends, writes
 * them to the master's cursors as x values and turns them into sample indices of the A-scan.
 * set_fcursor works the other way and copies the master's ends into a frame, as y values where
 * depth runs along y. Cursor moves and a double click with Ctrl both end in show_fcursor.
 */
#include "app/diagrams/ufr_diaf.h"

#include "app/cycle/u_messen.h"
#include "app/def/uf_def.h"
#include "app/diagrams/u_dias.h"
#include "foundation/controls/k_valuewins_sv.h"
#include "foundation/controls/k_valuewins_toggles.h"
#include "foundation/math/bk_mathe.h"
#include "platform/plot/scope.h"

#include <algorithm>

using namespace sonavix;

Tfr_diaf* fft_range_master = nullptr;
Tfsv* fft_range_text = nullptr;

Tfr_diaf::Tfr_diaf(QWidget* parent, const QString& name) : Tfr_dia(parent, name)
{
    CursorLink* l = Scope->CursorLinks()->Add();
    l->setName(QStringLiteral("FFT range"));
    l->setFirstIndex(2);
    l->setSecondIndex(3);
    l->setSelectionColor(clGray);
    l->setMeasureLineVisible(false);

    // On the diagram panel over the scope, so that setups hold it.
    cb_fftcursor = new Tfcb(p_dia);
    cb_fftcursor->setObjectName(QStringLiteral("cb_fftcursor"));
    cb_fftcursor->setText(QStringLiteral("FFT range"));
    cb_fftcursor->set_Hint(QStringLiteral("use CTRL + mouse double click or move the borders"));
    cb_fftcursor->set_ShowHint(true);
    cb_fftcursor->resize(80, 17);
    // The box must exist with its final size by now: ScopeResize returns early without it and
    // places it by its width.
    ScopeResize(Scope);
    connect(Scope, &sonavix::PlotWidget::LayoutChanged, this, [this] { ScopeResize(Scope); });
    connect(cb_fftcursor, &QAbstractButton::toggled, this, [this] { cb_fftcursorClick(cb_fftcursor); });
}

bool Tfr_diaf::upright() const { return Scope->YAxis()->Reversed(); }

Tfr_diaf* Tfr_diaf::master() { return fft_range_master ? fft_range_master : this; }

void Tfr_diaf::Init()
{
    Tfr_dia::Init();
    const PlotEnums::CursorKind kind = upright() ? PlotEnums::ckHorizontalLine : PlotEnums::ckVerticalLine;
    PlotCursor* c2 = Scope->Cursors()->Items(2);
    c2->setName(QStringLiteral("Cursor FFT 1"));
    c2->setPosition(0, -1);
    c2->setKind(kind);
    PlotCursor* c3 = Scope->Cursors()->Items(3);
    c3->setName(QStringLiteral("Cursor FFT 2"));
    c3->setPosition(100, 1);
    c3->setKind(kind);
    // Items(0) below needs a link, so one is added if the scope has none left.
    if (Scope->CursorLinks()->Count() == 0)
        Scope->CursorLinks()->Add();
    CursorLink* l = Scope->CursorLinks()->Items(0);
    l->setName(QStringLiteral("FFT range"));
    l->setFirstIndex(2);
    l->setSecondIndex(3);
    l->setMeasureLineVisible(false);
}

void Tfr_diaf::show_fcursor()
{
    const PlotCursor* c2 = Scope->Cursors()->Items(2);
    const PlotCursor* c3 = Scope->Cursors()->Items(3);
    const double a = upright() ? c2->Y() : c2->X();
    const double b = upright() ? c3->Y() : c3->X();
    // The cursors may have crossed: cursor 2 at 40 and cursor 3 at 10 give the range 10 to 40.
    // Both are read before the master is written, because the master can be this very frame.
    const double lo = std::min(a, b);
    const double hi = std::max(a, b);
    PlotCursors* mc = master()->Scope->Cursors();
    mc->Items(2)->setX(lo);
    mc->Items(3)->setX(hi);
    // Without A-scan samples there is nothing to index, so fft_from, fft_to and the display keep
    // their last values.
    if (!ascan_x.empty()) {
        const int last = int(ascan_x.size()) - 1;
        const o_math m;
        fft_from = m.xtoi(float(lo), 0, last, &ascan_x);
        fft_to = m.xtoi(float(hi), 0, last, &ascan_x);
        // The text shows the samples found, not the raw cursor positions. Four significant digits
        // come before the one decimal, so 1234.56 reads 1235.0.
        if (fft_range_text)
            fft_range_text->set_l0_text(
                float_to_strf(ascan_x[std::size_t(fft_from)], TFloatFormat::ffFixed, 4, 1) + QStringLiteral(" -> ") +
                float_to_strf(ascan_x[std::size_t(fft_to)], TFloatFormat::ffFixed, 4, 1) + QStringLiteral(" \u00b5s"));
    }
    show_cursor();
}

void Tfr_diaf::set_fcursor()
{
    Tfr_diaf* m = master();
    if (m == this)
        return;
    // The master holds the ends in x whatever way this frame is turned.
    const double a = m->Scope->Cursors()->Items(2)->X();
    const double b = m->Scope->Cursors()->Items(3)->X();
    PlotCursor* c2 = Scope->Cursors()->Items(2);
    PlotCursor* c3 = Scope->Cursors()->Items(3);
    if (upright()) {
        c2->setY(a);
        c3->setY(b);
    } else {
        c2->setX(a);
        c3->setX(b);
    }
}

void Tfr_diaf::ScopeMouseDown(QObject* Sender, Qt::MouseButton Button, ShiftState Shift, int X, int Y)
{
    if (!Shift.testFlag(ssCtrl)) {
        Tfr_dia::ScopeMouseDown(Sender, Button, Shift, X, Y);
        return;
    }
    // A single press with Ctrl ends here and does not reach the base frame.
    if (!Shift.testFlag(ssDouble))
        return;
    const QPointF v = Scope->PixelToValue(X, Y);
    cb_fftcursor->setChecked(true);
    if (Button == Qt::LeftButton)
        Scope->Cursors()->Items(2)->setPosition(v.x(), v.y());
    else if (Button == Qt::RightButton)
        Scope->Cursors()->Items(3)->setPosition(v.x(), v.y());
    show_fcursor();
}

void Tfr_diaf::ScopeResize(QObject* Sender)
{
    Tfr_dia::ScopeResize(Sender);
    if (!cb_fftcursor)
        return;
    // At the top right of the plot area: above it the title band holds the scope's own tool
    // bar and the title, which the box would cover in a narrow diagram.
    const PlotFrame f = Scope->frame(Scope->size());
    // In a plot narrower than the box the lower limit wins: right edge 60 and width 80 give -22,
    // so x becomes 2.
    const int x = std::max(2, f.plot.right() - cb_fftcursor->width() - 2);
    const int y = std::max(3, f.plot.top() + 2);
    cb_fftcursor->move(Scope->pos() + QPoint(x, y));
    cb_fftcursor->raise();
    // The cursors' names move out from under the box.
    Scope->setKeepClear(QRect(QPoint(x, y), cb_fftcursor->size()));
}

void Tfr_diaf::ScopeCursorsPositionChange(QObject*) { show_fcursor(); }

void Tfr_diaf::cb_fftcursorClick(QObject*) { set_diatitles(); }

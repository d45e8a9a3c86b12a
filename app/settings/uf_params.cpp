/*
 * Turns the rows of one settings window into changes on two others. Band rows go to the controls
 * of f_hilbert: hilbert_changed reads the probe choice from f_orvi, hilbert_row turns it into a
 * row number and set_hilbert writes that row. The size choice and the free pair both end in
 * rg_wsizeClick, which resizes f_main. While stored values are being read, restoring_ silences the
 * size handlers, and walk_controls applies the outcome once at the end.
 */
#include "app/settings/uf_params.h"

#include "app/def/uf_def.h"
#include "app/main/app_build.h"
#include "app/main/uf_main.h"
#include "app/orvi/uf_orvi.h"
#include "app/spectra/uf_fft.h"
#include "foundation/types/bkvar.h"

#include <algorithm>
#include <cmath>

using namespace sonavix::vcl;
using appbuild::add;

namespace {

// The width is the first value and the form the second; set_hilbert reads them back as val1() and
// val2() in that order.
Tevp* band_row(QWidget* parent, const char* name, const QString& caption, double width, double form)
{
    auto* e = add<Tevp>(parent, name, alTop, 24);
    e->set_text(caption);
    e->set_cb_visible(false);
    e->set_valmin(0);
    e->set_valmax(100);
    e->set_increment(0.1);
    e->set_val_anzstellen(1);
    e->set_val1(width);
    e->set_val2(form);
    return e;
}

// The order must match the first five captions of rg_wsize. The index just past the end, 5, stands
// for "free selection".
const QSize fixed_sizes[] = {{800, 600}, {1024, 600}, {1024, 720}, {1280, 768}, {1600, 900}};

} // namespace

Tf_params::Tf_params(QWidget* owner) : TFautoform(owner)
{
    setObjectName(QStringLiteral("f_params"));
    setWindowTitle(QStringLiteral("V"));
    QWidget* c = client();
    b_close = appbuild::button(c, "b_close", QStringLiteral("exit"), alBottom, 28);
    connect(b_close, &Tb::OnClick, this, [this] { b_closeClick(); });

    sv_hilbert = appbuild::display(c, "sv_hilbert", QStringLiteral("probe frequency"), QStringLiteral("width [MHz]"));
    sv_hilbert->set_l2_visible(true);
    sv_hilbert->set_l2_text(QStringLiteral("form"));
    appbuild::not_stored(sv_hilbert);
    evp_1mhz = band_row(c, "evp_1mhz", QStringLiteral("1 MHz"), 1, 5);
    evp_2MHz = band_row(c, "evp_2MHz", QStringLiteral("2 MHz"), 2, 5);
    evp_4MHz = band_row(c, "evp_4MHz", QStringLiteral("4 MHz"), 4, 5);
    evp_0MHZ = band_row(c, "evp_0MHZ", QStringLiteral("? MHz"), 2, 5);
    // An edit in any row applies the row of the probe now in use, not the edited one: changing the
    // 4 MHz row while 1 MHz is active writes the 1 MHz values again.
    for (Tevp* e : {evp_1mhz, evp_2MHz, evp_4MHz, evp_0MHZ}) {
        connect(e, &Tevp::value1changed, this, [this] { hilbert_changed(this); });
        connect(e, &Tevp::value2changed, this, [this] { hilbert_changed(this); });
    }

    rg_wsize = appbuild::choice(c, "rg_wsize", QStringLiteral("window size"),
                                {QStringLiteral("800x600"), QStringLiteral("1024x600"), QStringLiteral("1024x720"),
                                 QStringLiteral("1280x768"), QStringLiteral("1600x900"), QStringLiteral("free selection")},
                                0, alTop, 100, 2);
    connect(rg_wsize, &Trg::OnClick, this, [this] { rg_wsizeClick(); });
    sv_wsize = appbuild::display(c, "sv_wsize", QString());
    appbuild::not_stored(sv_wsize);
    evp_freesize = add<Tevp>(c, "evp_freesize", alTop, 24);
    evp_freesize->set_text(QStringLiteral("evp- Hallo"));
    evp_freesize->set_proz(34);
    evp_freesize->set_cb_visible(false);
    evp_freesize->set_valmin(400);
    evp_freesize->set_valmax(5000);
    evp_freesize->set_val_anzstellen(0);
    evp_freesize->set_val1(960);
    evp_freesize->set_val2(562);
    connect(evp_freesize, &Tevp::value1changed, this, [this] { evp_freesizevalue(); });
    connect(evp_freesize, &Tevp::value2changed, this, [this] { evp_freesizevalue(); });
    ev_overrunoffset = appbuild::number(c, "ev_overrunoffset", QString::fromUtf8("overrun offset [\xc2\xb5s]"), 0, 50, 1, 1, 10);

    cp_koenner = appbuild::panel(c, "cp_koenner", QStringLiteral("special"), 60);
    fcb_autoforms = add<Tfcb>(cp_koenner, "fcb_autoforms", alTop, 22);
    fcb_autoforms->setText(QStringLiteral("auto load forms"));
    resize(320, 420);
}

Tf_params::~Tf_params()
{
    if (f_params == this)
        f_params = nullptr;
}

void Tf_params::FormCreate()
{
    // The window fits its rows.
    int h = 0;
    // isHidden() is asked because isVisible() is false for every child while the window itself is
    // not shown. Rows adding up to 150 give 158, which the minimum lifts to 200.
    for (QWidget* w : client()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!w->isHidden())
            h += w->height();
    resize(width(), std::max(h + 8, 200));
    // The 2 MHz row holds until hilbert_changed picks one from the probe choice.
    set_hilbert(2);
}

void Tf_params::showEvent(QShowEvent* e)
{
    TFautoform::showEvent(e);
    // Evaluated at each show, so a change of koenner takes effect the next time the window
    // appears.
    cp_koenner->setVisible(koenner);
}

void Tf_params::walk_controls(bool raus, const QString& section)
{
    if (raus) {
        TFautoform::walk_controls(raus, section);
        return;
    }
    // The restored choice and pair are applied together once both are in place, so that
    // restoring the pair does not turn a fixed size into "free selection".
    const int item = rg_wsize->ItemIndex();
    const QSize pair(evp_freesize->rval1(), evp_freesize->rval2());
    restoring_ = true;
    // The flag must fall even if the base class throws; otherwise the size handlers would stay
    // silent from then on.
    try {
        TFautoform::walk_controls(raus, section);
    } catch (...) {
        restoring_ = false;
        throw;
    }
    restoring_ = false;
    // As a click would: only a changed choice (or a changed free pair) sizes the main window.
    const bool free_now = !fixed_wsize(rg_wsize->ItemIndex()).isValid();
    // With "free selection" before and after, a pair going from 960 x 562 to 1000 x 600 resizes
    // the main window. With item 0 before and after, the same change of the pair does nothing.
    if (is_init() && (rg_wsize->ItemIndex() != item ||
                      (free_now && pair != QSize(evp_freesize->rval1(), evp_freesize->rval2()))))
        rg_wsizeClick();
}

// Items 0 and 2 take the first probe code, 1 and 3 the second; any other item ends in row 0. The
// result is the number set_hilbert expects, not an index: rt 1 with sk2 3 gives 4.
int Tf_params::hilbert_row(int rt, int sk1, int sk2)
{
    int code = -1;
    if (rt == 0 || rt == 2)
        code = sk1;
    else if (rt == 1 || rt == 3)
        code = sk2;
    switch (code) {
    case 1: return 1;
    case 2: return 2;
    case 3: return 4;
    default: return 0;
    }
}

void Tf_params::hilbert_changed(QObject* /*Sender*/)
{
    if (!f_orvi)
        return;
    set_hilbert(hilbert_row(f_orvi->rg_rt->ItemIndex(), f_orvi->rg_sk1->ItemIndex(), f_orvi->rg_sk2->ItemIndex()));
}

// Overwrites what was set by hand in f_hilbert, including middle, slope factor and filter. With
// the starting values, nr 4 writes width 4 and slope 5, while nr 3 falls through to the "? MHz"
// row.
void Tf_params::set_hilbert(int nr)
{
    if (!f_hilbert)
        return;
    const Tevp* row = nr == 1 ? evp_1mhz : nr == 2 ? evp_2MHz : nr == 4 ? evp_4MHz : evp_0MHZ;
    f_hilbert->ev_middle->set_value(0);
    f_hilbert->ev_slopefak->set_value(1);
    f_hilbert->rg_filter->set_ItemIndex(1); // "Tanh"
    f_hilbert->ev_width->set_value(row->val1());
    f_hilbert->ev_slope->set_value(row->val2());
}

QSize Tf_params::fixed_wsize(int item)
{
    // A default QSize is -1 x -1 and thus invalid, which is how callers recognise an item without
    // a fixed size.
    if (item < 0 || item >= static_cast<int>(std::size(fixed_sizes)))
        return {};
    return fixed_sizes[item];
}

void Tf_params::rg_wsizeClick()
{
    if (restoring_ || !is_init() || !f_main)
        return;
    const int item = rg_wsize->ItemIndex();
    // Nothing chosen also yields an invalid size, so it has to be caught here or it would pass for
    // "free selection".
    if (item < 0)
        return;
    QSize s = fixed_wsize(item);
    if (!s.isValid())
        s = QSize(evp_freesize->rval1(), evp_freesize->rval2());
    f_main->resize(s);
}

void Tf_params::evp_freesizevalue()
{
    if (restoring_ || !is_init())
        return;
    const int free_item = static_cast<int>(std::size(fixed_sizes));
    // Editing the pair implies the free choice. Setting the index already runs the click handler,
    // so a direct call is made only when the index is there already; doing both would resize
    // twice.
    if (rg_wsize->ItemIndex() != free_item)
        rg_wsize->set_ItemIndex(free_item); // runs rg_wsizeClick
    else
        rg_wsizeClick();
}

void Tf_params::b_closeClick() { close(); }

// Display only: a reported size changes neither the choice nor the free pair.
void Tf_params::show_wsize(int width, int height)
{
    sv_wsize->set_l0_text(QString::number(width));
    sv_wsize->set_l1_text(QString::number(height));
}

/*
 * Builds the window for the stage's mechanical definitions and keeps controls and stage in step.
 * An edit of an axis value runs changed(), which informs the stage and then has
 * show_calculations() write the derived distances, angles and speeds back into the window. In the
 * other direction the stage's values are collected from the controls by axis_values(). Settings go
 * through regwrite(): to the program's own file when the window closes, or to a chosen file while
 * settings_file() redirects the name. The stage is held through a QPointer and is tested before
 * use.
 */
#include "instrument/stagewin/uf_axodef.h"

#include "foundation/tools/bk_oreg.h"
#include "foundation/types/bkvar.h"
#include "foundation/ui/ui_services.h"
#include "instrument/stagewin/axo_windows.h"
#include "instrument/stagewin/stagewin_build.h"

#include <QCloseEvent>
#include <QMenuBar>

#include <cmath>
#include <initializer_list>

using namespace sonavix::vcl;
using stagewin::add;
using stagewin::label;
using stagewin::row;

namespace {

stagewin::Tcp* panel(QWidget* parent, const char* name, const QString& caption, int height)
{
    auto* p = add<stagewin::Tcp>(parent, name, alTop, height);
    p->set_headercaption(caption);
    p->set_Collapsedenabled(true);
    return p;
}

stagewin::Tev* number(QWidget* parent, const QString& name, const QString& caption, double lo, double hi, int decimals,
            double value)
{
    // The temporary byte array lives until the end of this statement, which is long enough because
    // add() turns the name into a QString at once.
    auto* e = add<stagewin::Tev>(parent, name.toLatin1().constData(), alTop, 24);
    e->set_text(caption);
    e->set_valmin(lo);
    e->set_valmax(hi);
    e->set_anzstellen(decimals);
    e->set_value(value);
    return e;
}

Tb* button(QWidget* parent, const char* name, const QString& caption)
{
    // No alignment, because p_saveResize() places the three buttons by hand.
    auto* b = add<Tb>(parent, name, alNone, 26);
    b->setText(caption);
    return b;
}

const QString settings_filter = QStringLiteral("settings|*.ini|all files|*.*");

// One axis' column: room for the longest caption ("max path length  [mm]") beside its number.
constexpr int axis_width = 230;

} // namespace

Tf_axodef::Tf_axodef(Taxo* stage_, QWidget* owner) : stagewin::Form(owner), stage(stage_)
{
    setObjectName(QStringLiteral("f_axodef"));
    setWindowTitle(QStringLiteral("AXO Definitions & Resolutions 2"));
    QWidget* c = client();

    m_move = menuBar()->addAction(QStringLiteral("move tests"));
    m_move->setObjectName(QStringLiteral("m_move"));
    m_spezial = menuBar()->addMenu(QStringLiteral("spezial"));
    m_spezial->setObjectName(QStringLiteral("m_spezial"));
    m_spezial->menuAction()->setVisible(false);
    m_koenner = m_spezial->addAction(QStringLiteral("koenner"));
    m_koenner->setObjectName(QStringLiteral("m_koenner"));
    // The shortcut works while the menu is hidden.
    m_koenner->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+T")));
    // Qt ignores the shortcut of an action that sits only in hidden widgets, so the action is
    // added to the window itself as well.
    addAction(m_koenner);
    connect(m_move, &QAction::triggered, this, [this] { m_moveClick(); });
    connect(m_koenner, &QAction::triggered, this, [this] { m_koennerClick(); });

    // Both panels must exist before the loop below, since build_axis() puts one column into each
    // of them.
    cp_hardware = panel(c, "cp_hardware", QStringLiteral("hardeware"), 226);
    cp_default = panel(c, "cp_default", QStringLiteral("default values"), 80);
    for (int i = 0; i < 3; ++i)
        build_axis(i);

    cp_special = panel(c, "cp_special", QStringLiteral("special"), 120);
    cb_vollstrom = add<Tcb>(cp_special, "cb_vollstrom", alTop, 20);
    cb_vollstrom->setText(QStringLiteral("full current"));
    cb_vollstrom->setToolTip(QStringLiteral("if not checked, half current for all axes"));
    cb_vollstrom->setChecked(true);
    cb_reduceaftermove = add<Tcb>(cp_special, "cb_reduceaftermove", alTop, 20);
    cb_reduceaftermove->setText(QStringLiteral("reduce after moving"));
    cb_reduceaftermove->setChecked(true);
    p_slantwise = row(cp_special, "p_slantwise", 24);
    ev_xystepsize = add<stagewin::Tev>(p_slantwise, "ev_xystepsize", alLeft, 200);
    ev_xystepsize->set_text(QStringLiteral("stepsize slantwise"));
    ev_xystepsize->set_valmin(1);
    ev_xystepsize->set_valmax(100);
    ev_xystepsize->set_value(100);
    l_accuracy = label(p_slantwise, "l_accuracy", QString(), alClient, 0);
    ev_moverest = number(cp_special, QStringLiteral("ev_moverest"), QStringLiteral("repeat move rest "), 0, 10, 0, 0);
    // Connected after the start value is set and l_accuracy exists. An earlier signal would run
    // changed() on a window that is only half built.
    connect(ev_xystepsize, &stagewin::Tev::valuechanged, this, [this] { changed(); });

    // The adapter's information (serial number and description) wraps in its narrow column
    // to up to three lines.
    cp_buttons = panel(c, "cp_buttons", QStringLiteral("USB"), 160);
    auto* top = row(cp_buttons, "p_usb", 58);
    p_ids = add<sonavix::TFlatPanel>(top, "p_ids", alLeft, 200);
    label(p_ids, "l_ids", QStringLiteral("USB ID-String:"), alLeft, 90);
    e_ids = add<QLineEdit>(p_ids, "e_ids", alClient, 0);
    // Set before textChanged is connected. From then on a change of this text runs e_idsChange(),
    // which closes the stage.
    e_ids->setText(QStringLiteral("BKCT"));
    // Hidden partner of e_ids. e_idsChange() copies typed text into it, and FormCreate(),
    // FormShow() and b_loadClick() copy it back, so an ID that arrives here with loaded settings
    // reaches the line edit.
    sv_ids = add<stagewin::Tsv>(p_ids, "sv_ids", alRight, 10);
    sv_ids->set_l1_text(QStringLiteral("BKCT"));
    bp_usbopen = add<Tbp>(top, "bp_usbopen", alLeft, 120);
    bp_usbopen->set_Caption(QStringLiteral("USB Open/Close"));
    l_usbinfo = label(top, "l_usbinfo", QStringLiteral("usbinfo"), alLeft, 160);
    l_error = label(cp_buttons, "l_error", QStringLiteral("error"), alTop, 44);
    p_save = row(cp_buttons, "p_save", 30);
    b_save = button(p_save, "b_save", QStringLiteral("Save settings to file "));
    b_load = button(p_save, "b_load", QStringLiteral("Load settings from file"));
    b_close = button(p_save, "b_close", QStringLiteral("Close"));
    connect(e_ids, &QLineEdit::textChanged, this, [this] { e_idsChange(); });
    connect(bp_usbopen, &Tbp::OnClick, this, [this] { bp_usbopenClick(); });
    connect(b_save, &Tb::OnClick, this, [this] { b_saveClick(); });
    connect(b_load, &Tb::OnClick, this, [this] { b_loadClick(); });
    connect(b_close, &Tb::OnClick, this, [this] { b_closeClick(); });
    // Resizes of these two rows are reported to eventFilter(), which lays out their contents
    // again.
    top->installEventFilter(this);
    p_save->installEventFilter(this);
    // Three columns of 230 and a margin of 26 make 716 pixels.
    resize(3 * axis_width + 26, 640);
}

// Builds the column of one axis in both cp_hardware and cp_default; i is 0 for X, 1 for Y and 2
// for Z. The letter is counted up from 'x' and goes into the object names, so i = 1 gives
// ev_yslope, rg_ystepsize and l_yminweg.
void Tf_axodef::build_axis(int i)
{
    const QString x = QString(QLatin1Char(static_cast<char>('x' + i)));
    const QString X = x.toUpper();
    axis_controls& a = ax[static_cast<std::size_t>(i)];
    a.panel = add<sonavix::TFlatPanel>(cp_hardware, ("p_" + x + "axis").toLatin1().constData(), alLeft, axis_width);
    a.panel->set_Caption(QString());
    label(a.panel, "", X + "-axis", alTop, 16);
    a.slope = number(a.panel, "ev_" + x + "slope", QString::fromUtf8("slope / 360\xc2\xb0 [mm]"), 0.1, 360, 2, 6);
    a.number = number(a.panel, "ev_" + x + "number", QString::fromUtf8("steps / 360\xc2\xb0"), 1, 1000, 0, 200);
    a.number->setToolTip(QString::fromUtf8(" = 360\xc2\xb0 / winkelschritt"));
    a.stepsize = add<Trg>(a.panel, ("rg_" + x + "stepsize").toLatin1().constData(), alTop, 44);
    a.stepsize->setTitle(QStringLiteral("step size"));
    // The stage receives the index and not the caption, as stepsizeindex, so the order of these
    // items matters: 0 is 1/16 and 1 is the full step.
    a.stepsize->set_Items({QStringLiteral("1/16"), QStringLiteral("1 / 1")});
    a.stepsize->set_Columns(2);
    a.stepsize->set_ItemIndex(0);
    a.invert = add<Tcb>(a.panel, ("cb_" + x + "invert").toLatin1().constData(), alTop, 20);
    a.invert->setText("invert " + X + "-direction");
    a.minweg = label(a.panel, ("l_" + x + "minweg").toLatin1().constData(), QStringLiteral("smallest distance = "), alTop, 52);

    auto* d = add<sonavix::TFlatPanel>(cp_default, ("p_" + x + "default").toLatin1().constData(), alLeft, axis_width);
    d->set_Caption(QString());
    // The Z axis starts with a path of 200 mm, X and Y with 430 mm.
    a.max = number(d, "ev_" + x + "max",
                   i == 2 ? QStringLiteral("max path length  [mm]") : QStringLiteral("max path length [mm]"), 100, 500, 0,
                   i == 2 ? 200 : 430);
    a.vposi = number(d, "ev_" + x + "vposi", QStringLiteral("position speed  [%]"), 5, 100, 0, 100);

    // Connected only after the defaults are in place. While the first axis is being built,
    // changed() would reach the labels of the other axes and ev_xystepsize, which do not exist
    // yet.
    for (stagewin::Tev* e : {a.slope, a.number, a.max, a.vposi})
        connect(e, &stagewin::Tev::valuechanged, this, [this] { changed(); });
    connect(a.stepsize, &Trg::OnClick, this, [this] { changed(); });
    connect(a.invert, &Tcb::OnClick, this, [this] { changed(); });
}

Tf_axodef::~Tf_axodef()
{
    // Controls that go with the window may still report a change while they are destroyed
    // (the library's number field does when it loses the focus); the window is gone by then.
    for (QObject* c : findChildren<QObject*>())
        QObject::disconnect(c, nullptr, this, nullptr);
}

void Tf_axodef::FormCreate()
{
    p_ids->set_BevelOuter(bvNone);
    sv_ids->setVisible(false);
    resize(3 * axis_width + 26, height());
    p_save->set_BevelOuter(bvNone);
    // If the ID differs from the text already in the edit, this runs e_idsChange() and closes the
    // stage.
    e_ids->setText(sv_ids->l1_text());
    cp_buttonsResize();
    p_saveResize();
}

void Tf_axodef::showEvent(QShowEvent* e)
{
    stagewin::Form::showEvent(e);
    FormShow();
}

// Runs at each show, and again when the expert mode is switched. It brings the expert parts in
// line with koenner, refreshes the calculations and fits the height to the panels in use.
void Tf_axodef::FormShow()
{
    m_spezial->menuAction()->setVisible(koenner);
    cp_special->setVisible(koenner);
    // After typing, both texts are equal; Qt then emits no textChanged and an open link stays
    // open. Only a differing ID closes it.
    e_ids->setText(sv_ids->l1_text());
    changed();
    int h = menuBar()->isVisible() ? menuBar()->sizeHint().height() : 0;
    for (stagewin::Tcp* p : {cp_hardware, cp_default, cp_special, cp_buttons})
        if (!p->isHidden())
            h += p->height();
    resize(width(), h);
    // This method can also be called while the window is closed, and must not try to bring it to
    // the front then.
    if (isVisible()) {
        raise();
        activateWindow();
    }
}

axis_settings Tf_axodef::axis_values(int achse) const
{
    axis_settings v;
    // An axis outside 1 to 3 gets the default settings instead of reading past the array. Axis 1
    // is stored at index 0.
    if (achse < 1 || achse > 3)
        return v;
    const axis_controls& a = ax[static_cast<std::size_t>(achse - 1)];
    v.slope_mm = a.slope->value();
    v.steps = a.number->rvalue();
    // Without a selection the index is -1, which is raised to 0 and so counts as 1/16.
    v.stepsizeindex = std::max(a.stepsize->ItemIndex(), 0);
    v.invert = a.invert->isChecked();
    v.maxpath = a.max->rvalue();
    v.vposi = a.vposi->rvalue();
    return v;
}

void Tf_axodef::changed()
{
    if (!stage)
        return;
    // The stage is told first, so that the texts are built from its figures after the change and
    // not from those before it.
    stage->value_change();
    show_calculations();
}

void Tf_axodef::show_calculations()
{
    if (!stage)
        return;
    for (int i = 1; i <= 3; ++i) {
        const r_axis& a = stage->ax(i);
        // The divisors turn nm into µm, thousandths of a degree into degrees and nm per second
        // into mm per second. A mindist of 2500 is shown as 2.50 µm, a vmax of 30000000 as 30.0
        // mm/sec.
        ax[static_cast<std::size_t>(i - 1)].minweg->setText(sonavix::ui_text(
            "min.distance\t= " + value_text(a.mindist / 1000.0, 2) + QString::fromUtf8(" \xc2\xb5m") + "\r" +
            "min. angle" + "\t" + "= " + value_text(a.minangle / 1000.0, 3) + QString::fromUtf8(" \xc2\xb0") + "\r" +
            "max. speed" + "\t" + "~ " + value_text(a.vmax / 1000000.0, 1) + " mm/sec"));
    }
    // More than display: this is where the stage's own step size for slantwise moves is set, so a
    // call of this method also changes the stage.
    stage->xy_stepsize = ev_xystepsize->rvalue();
    const double n = ev_xystepsize->rvalue();
    // The accuracy is the smallest distance times the step size. With a mindist of 2500 nm and a
    // step size of 100 it is 250 µm.
    l_accuracy->setText("   --> Accuracy:\tX =" + value_text(stage->ax(1).mindist * n / 1000, 2) +
                        QString::fromUtf8(" \xc2\xb5m") + "\t" + "Y =" + value_text(stage->ax(2).mindist * n / 1000, 2) +
                        QString::fromUtf8(" \xc2\xb5m") + "\t");
}

// Runs at each change of the text, so the first typed character already closes the link. The
// button is then released to match.
void Tf_axodef::e_idsChange()
{
    if (stage)
        stage->close();
    sv_ids->set_l1_text(e_ids->text());
    bp_usbopen->set_checked(false);
}

void Tf_axodef::hold(bool on)
{
    // b_save and b_close are left out and stay usable during a run.
    for (QWidget* w : std::initializer_list<QWidget*>{cp_hardware, cp_default, cp_special, p_ids, bp_usbopen, b_load})
        w->setEnabled(!on);
}

void Tf_axodef::bp_usbopenClick()
{
    // During a run the click has no effect on the link; the button is put back to the real state.
    if (stage && stage->held())
        bp_usbopen->set_checked(stage->is_open());
    else if (bp_usbopen->checked() && stage)
        bp_usbopen->set_checked(stage->open(true));
}

void Tf_axodef::m_moveClick()
{
    if (f_axomove)
        f_axomove->show();
}

void Tf_axodef::m_koennerClick()
{
    koenner = !koenner;
    // Shows or hides the expert menu and the special panel and fits the height to the result.
    FormShow();
}

void Tf_axodef::b_closeClick() { close(); }

// raus chooses the direction: true writes the controls to the file, false fills them from it. The
// file name is substituted for this one regwrite() only, and the steps must stay in this order.
void Tf_axodef::settings_file(bool raus, const QString& file)
{
    // Settled on the program's file first, so that the substitute name is not replaced.
    oreg.init();
    oreg.free();
    oreg.subst_ininame(file);
    // An explicit save writes even while automatic saving is off. (The library's form base
    // always writes; the switch of its base class changes nothing there.)
    ::TFautoform& base = *this;
    // The reference to the base type selects its save2ini even if the form class in between has a
    // member of the same name. The old value is put back after the transfer, so the user's choice
    // about automatic saving survives.
    const bool keep = base.save2ini;
    base.save2ini = true;
    regwrite(raus);
    base.save2ini = keep;
    // The next use of the settings goes back to the program's own file.
    oreg.set_is_init(false);
}

void Tf_axodef::b_saveClick()
{
    sonavix::FileDialogRequest r;
    r.filter = settings_filter;
    r.default_ext = QStringLiteral("ini");
    const sonavix::FileDialogAnswer a = sonavix::ui().save_file(r);
    // A cancelled dialog and an empty name both leave the settings untouched.
    if (!a.accepted || a.file_name.isEmpty())
        return;
    settings_file(true, a.file_name);
}

void Tf_axodef::b_loadClick()
{
    // hold() already disables the button; this test also refuses a call that arrives in another
    // way.
    if (stage && stage->held())
        return;
    sonavix::FileDialogRequest r;
    r.filter = settings_filter;
    const sonavix::FileDialogAnswer a = sonavix::ui().open_file(r);
    if (!a.accepted || a.file_name.isEmpty())
        return;
    settings_file(false, a.file_name);
    // The loaded ID is in sv_ids now. Copying it to the edit closes the link if the ID is a
    // different one, and changed() then passes the loaded numbers on to the stage.
    e_ids->setText(sv_ids->l1_text());
    changed();
}

void Tf_axodef::closeEvent(QCloseEvent* e)
{
    // Written before the base class handles the event. b_closeClick() ends up here too, because
    // close() sends this event. Unlike an explicit save, this one leaves save2ini as it is.
    regwrite(true);
    stagewin::Form::closeEvent(e);
}

void Tf_axodef::cb_millClick()
{
    FormShow();
    if (f_axomove && f_axomove->isVisible())
        f_axomove->FormShow();
}

void Tf_axodef::cp_buttonsResize()
{
    QWidget* top = p_ids->parentWidget();
    // The info label gets half of the width that the ID panel, the open button and a width equal
    // to b_close leave over. With 716 pixels, 200, 120 and 238 taken, 158 remain and the label
    // gets 79. The lower bound keeps a narrow window from giving a negative width.
    const int w = std::max(0, (top->width() - p_ids->width() - bp_usbopen->width() - b_close->width()) / 2);
    set_width(l_usbinfo, w);
    realign(top);
}

void Tf_axodef::p_saveResize()
{
    const int w = p_save->width() / 3;
    set_geometry(b_save, QRect(0, 2, w, 26));
    set_geometry(b_close, QRect(p_save->width() - w, 2, w, 26));
    // The middle button takes what the integer division leaves: at 700 pixels the outer ones are
    // 233 wide and this one is 234.
    set_geometry(b_load, QRect(w, 2, p_save->width() - 2 * w, 26));
}

// Only watches. The result comes from the base class, so the resize still reaches the row itself.
bool Tf_axodef::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::Resize) {
        if (o == p_save)
            p_saveResize();
        else if (p_ids && o == p_ids->parentWidget())
            cp_buttonsResize();
    }
    return stagewin::Form::eventFilter(o, e);
}

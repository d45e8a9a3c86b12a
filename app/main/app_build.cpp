/*
 * Builds the controls of the program's pages and fits their sizes. Each builder creates its
 * control through add with a parent, a name, an alignment and a size, sets its properties and
 * returns it for further changes. The size is a height for controls aligned to the top and a width
 * for those aligned to the left. The fitting functions measure children as they are at the call,
 * so they belong after a page is filled, and again after children are shown, hidden or resized.
 */
#include "app/main/app_build.h"

#include "foundation/widgets/k_fbutton.h"

namespace appbuild {

using namespace sonavix::vcl;

namespace {

// Wrapped text on top or at the bottom: the label grows to the lines its width gives the
// text, so none is cut at a narrow width.
class WrapLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        QLabel::resizeEvent(e);
        const TAlign a = sonavix::vcl::align(this);
        if (!wordWrap() || (a != alTop && a != alBottom))
            return;
        // The label only grows and never shrinks back here. Setting the height brings a further
        // resize event, which ends the chain because the height then meets the need at the same
        // width.
        const int need = heightForWidth(width());
        if (need > height())
            set_height(this, need);
    }
};

} // namespace

sonavix::TFlatPanel* row(QWidget* parent, const char* name, int height)
{
    auto* p = add<sonavix::TFlatPanel>(parent, name, alTop, height);
    p->set_BevelOuter(bvNone);
    p->set_ParentColor(true);
    return p;
}

sonavix::TFlatPanel* plain_panel(QWidget* parent, const char* name, TAlign align, int size)
{
    auto* p = add<sonavix::TFlatPanel>(parent, name, align, size);
    p->set_BevelOuter(bvNone);
    return p;
}

Tfbutton* flat_button(QWidget* parent, const char* name, const QString& caption, TAlign align, int size,
                      bool latching)
{
    auto* b = add<Tfbutton>(parent, name, align, size);
    b->set_Caption(caption);
    if (latching) {
        // A group of its own that may be all up makes the button latch on each click.
        b->set_GroupIndex(1);
        b->set_AllowAllUp(true);
    }
    return b;
}

Tmcb* check_panel(QWidget* parent, const char* name, bool checked, const QString& caption)
{
    auto* m = add<Tmcb>(parent, name, alTop, 20);
    // A null caption leaves the control's own text alone, while an empty but non-null one replaces
    // it.
    if (!caption.isNull())
        m->set_Caption(caption);
    m->set_checked(checked);
    return m;
}

QLabel* label(QWidget* parent, const char* name, const QString& text, TAlign align, int size)
{
    auto* l = add<WrapLabel>(parent, name, align, size);
    l->setText(text);
    l->setWordWrap(true);
    return l;
}

Tcollapse* panel(QWidget* parent, const char* name, const QString& caption, int height)
{
    auto* p = add<Tcollapse>(parent, name, alTop, height);
    p->set_headercaption(caption);
    p->set_Collapsedenabled(true);
    return p;
}

Tev* number(QWidget* parent, const char* name, const QString& caption, double lo, double hi, int decimals,
            double step, double value, TAlign align, int size)
{
    auto* e = add<Tev>(parent, name, align, size);
    // The limits, decimals and step are in place before the value, so the value meets a control
    // that already knows its range.
    e->set_text(caption);
    e->set_valmin(lo);
    e->set_valmax(hi);
    e->set_anzstellen(decimals);
    e->set_increment(step);
    e->set_value(value);
    return e;
}

Trg* choice(QWidget* parent, const char* name, const QString& caption, const QStringList& items, int index,
            TAlign align, int size, int columns)
{
    auto* r = add<Trg>(parent, name, align, size);
    r->setTitle(caption);
    // The items come before the index, which refers to them.
    r->set_Items(items);
    r->set_Columns(columns);
    r->set_ItemIndex(index);
    return r;
}

Tsv* display(QWidget* parent, const char* name, const QString& t0, const QString& t1, TAlign align, int size)
{
    auto* s = add<Tsv>(parent, name, align, size);
    s->set_l0_text(t0);
    s->set_l1_text(t1);
    s->set_l2_visible(false);
    return s;
}

Tb* button(QWidget* parent, const char* name, const QString& caption, TAlign align, int size)
{
    auto* b = add<Tb>(parent, name, align, size);
    b->setText(caption);
    return b;
}

Tcb* check(QWidget* parent, const char* name, const QString& caption, bool checked, TAlign align, int size)
{
    auto* c = add<Tcb>(parent, name, align, size);
    c->setText(caption);
    c->setChecked(checked);
    return c;
}

sonavix::TFlatSpeedButton* toggle(QWidget* parent, const char* name, const QString& caption, TAlign align,
                                  int size, int group)
{
    auto* b = add<sonavix::TFlatSpeedButton>(parent, name, align, size);
    b->set_Caption(caption);
    // A group of its own that may be all up makes the button latch on each click.
    static int next_group = 1000;
    // Group 0 asks for a button that latches alone: the first two such calls get 1000 and 1001.
    // The counter is shared by all callers, so groups passed in should stay below 1000. Buttons
    // given the same group there work as a choice, without leave to be all up.
    b->set_GroupIndex(group != 0 ? group : next_group++);
    b->set_AllowAllUp(group == 0);
    // A button that is down shows it, as the program's flat buttons do.
    b->set_ColorDown(Tfbutton::down_colour);
    return b;
}

void not_stored(QWidget* w)
{
    // The properties are found by their text alone; a misspelt name would just create another
    // dynamic property without an error.
    w->setProperty("reg_read", QVariant::fromValue(k_valuewins::m_anaus::aus));
    w->setProperty("reg_write", QVariant::fromValue(k_valuewins::m_anaus::aus));
}

sonavix::TFlatPanel* scrollbox(QWidget* parent, QScrollArea*& area, int width)
{
    area = add<QScrollArea>(parent, "pc_scrollbox", sonavix::vcl::alLeft, width);
    // The panel follows the width of the view, and its minimum height decides when the vertical
    // bar appears. fit_to_contents can supply that height; content that is too wide is cut, as the
    // horizontal bar is off.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Made without a parent because setWidget takes ownership of it.
    auto* p = new sonavix::TFlatPanel();
    p->setObjectName(QStringLiteral("p_scrollbox"));
    p->set_BevelOuter(sonavix::vcl::bvNone);
    area->setWidget(p);
    return p;
}

void fit_to_contents(QWidget* column)
{
    // Heights are added up as for a single stack, without gaps: 20 and 40 give 60, and a hidden
    // child of 100 adds nothing. isHidden, unlike isVisible, still counts children whose window
    // has not been shown yet.
    int h = 0;
    for (QWidget* w : column->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!w->isHidden())
            h += w->height();
    column->setMinimumHeight(h);
}

void free_lent(const QWidget* page, std::initializer_list<QPointer<QWidget>> parts)
{
    // Parts still inside the page's window are left to it. A part already destroyed has a null
    // pointer and is skipped, also when an earlier deletion in this loop took it along.
    for (const QPointer<QWidget>& p : parts)
        if (p && p->window() != page)
            delete p.data();
}

void fit_button_bar(QWidget* bar)
{
    int w = 4;
    for (QWidget* c : bar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (c->isHidden())
            continue;
        // Buttons without text and those of zero width keep their size. A caption 50 pixels wide
        // needs 56, so a button of 40 grows to 56; with a picture button of 25 beside it the bar
        // becomes 4 + 56 + 25 = 85.
        if (auto* b = qobject_cast<sonavix::TFlatButtonBase*>(c); b && b->width() > 0 && !b->text().isEmpty()) {
            QString caption = b->text();
            // The mnemonic mark is not drawn, so it must not count in the width.
            caption.remove(QLatin1Char('&'));
            const int need = b->fontMetrics().horizontalAdvance(caption) + 6;
            if (b->width() < need)
                sonavix::vcl::set_width(b, need);
        }
        // Added after the button has been widened, so that the bar has room for the new width.
        w += c->width();
    }
    sonavix::vcl::set_width(bar, w);
}

} // namespace appbuild

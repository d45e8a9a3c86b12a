/*
 * Builds the dialog for the bar positions and the line style and keeps its choices ready for the
 * calling diagram. A click in a group runs set_values, which copies the chosen sides into the
 * hidden sample diagram; FormShow goes the other way and sets the groups from the sample at each
 * show. The line style stays in its radio group, where the caller reads it. The dialog object must
 * therefore outlive its closing until the caller has read both.
 */
#include "stagelib/diagram/uf_diadef.h"

#include "foundation/controls/k_CollapsePanel_axo.h"
#include "foundation/controls/k_valuewins_toggles.h"
#include "foundation/types/bkvar.h"
#include "stagelib/diagram/k_diaxn.h"

#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

namespace vcl = sonavix::vcl;

Tf_diadef::Tf_diadef(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("f_diadef"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(5, 5, 5, 5);

    rg_linestyle = new Trg(this);
    rg_linestyle->setObjectName(QStringLiteral("rg_linestyle"));
    rg_linestyle->setTitle(QStringLiteral("line style"));
    rg_linestyle->set_Columns(3);
    rg_linestyle->set_Items({QStringLiteral("Line"), QStringLiteral("Points"), QStringLiteral("Line + Points")});
    // Nothing is preselected: -1 tells the caller to leave the line styles of its series alone.
    rg_linestyle->set_ItemIndex(-1);
    lay->addWidget(rg_linestyle);

    l_info = new QLabel(this);
    l_info->setObjectName(QStringLiteral("l_info"));
    l_info->setWordWrap(true);
    l_info->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lay->addWidget(l_info);

    cp_navigation = new axo::Tcp(this);
    cp_navigation->setObjectName(QStringLiteral("cp_navigation"));
    cp_navigation->set_headercaption(QStringLiteral("navigation"));
    auto* navlay = new QVBoxLayout(cp_navigation);
    navlay->setContentsMargins(2, 18, 2, 2);
    rg_navxalign = new Trg(cp_navigation);
    rg_navxalign->setObjectName(QStringLiteral("rg_navxalign"));
    rg_navxalign->setTitle(QStringLiteral("x-navigation"));
    rg_navxalign->set_Columns(2);
    // The item order is a contract with set_values and FormShow: index 0 is bottom and 1 is top,
    // and for the y bar below 0 is left and 1 is right.
    rg_navxalign->set_Items({QStringLiteral("bottom"), QStringLiteral("top")});
    navlay->addWidget(rg_navxalign);
    rg_navyalign = new Trg(cp_navigation);
    rg_navyalign->setObjectName(QStringLiteral("rg_navyalign"));
    rg_navyalign->setTitle(QStringLiteral("y-navigation"));
    rg_navyalign->set_Columns(2);
    rg_navyalign->set_Items({QStringLiteral("left"), QStringLiteral("right")});
    navlay->addWidget(rg_navyalign);
    lay->addWidget(cp_navigation);

    b_close = new Tb(this);
    b_close->setObjectName(QStringLiteral("b_close"));
    b_close->setText(QStringLiteral("close"));
    lay->addWidget(b_close);

    // A real diagram that stays hidden and serves as the store for the two bar sides. Its object
    // name is part of the keys its settings are read with.
    dia_dummy = new TNiax(this);
    dia_dummy->setObjectName(QStringLiteral("dia_dummy"));
    dia_dummy->hide();

    popup = new QMenu(this);
    popup->addAction(QStringLiteral("123"));

    // Connected only after dia_dummy exists, because set_values writes to it.
    connect(rg_navxalign, &Trg::OnClick, this, [this] { set_values(); });
    connect(rg_navyalign, &Trg::OnClick, this, [this] { set_values(); });
    connect(rg_linestyle, &Trg::OnClick, this, [this] { set_values(); });
    connect(b_close, &Tb::OnClick, this, [this] { b_closeClick(); });

    // The sample reads its own settings, as every navigable diagram of a form does.
    dia_dummy->regwrite(false, objectName());
    // Has to come after the controls are made, since it uses the sample, the groups and the label
    // without null checks.
    FormCreate();
}

void Tf_diadef::FormCreate()
{
    dia_dummy->hide();
    // With koenner false the group is hidden, its index stays -1 and the caller changes no line
    // style.
    rg_linestyle->setVisible(koenner);
    cp_navigation->set_headercaption(QString());
    setWindowTitle(QStringLiteral("diagram definitions"));
    l_info->setText(QStringLiteral("following properties are valid for all diagrams starting program next time:"));
    // The size depends on the label text and on whether the line style group is visible, so it is
    // adjusted last.
    adjustSize();
}

void Tf_diadef::FormShow()
{
    // Any side other than top is shown as bottom, and below any side other than left as right.
    rg_navxalign->set_ItemIndex(dia_dummy->navx_align() == vcl::alTop ? 1 : 0);
    rg_navyalign->set_ItemIndex(dia_dummy->navy_align() == vcl::alLeft ? 0 : 1);
}

void Tf_diadef::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    FormShow();
}

// Both groups are evaluated at every click, whichever was clicked. A group without a selection
// (-1) falls to default and leaves that bar's side unchanged.
void Tf_diadef::set_values()
{
    switch (rg_navxalign->ItemIndex()) {
    case 0: dia_dummy->set_navx_align(vcl::alBottom); break;
    case 1: dia_dummy->set_navx_align(vcl::alTop); break;
    default: break;
    }
    switch (rg_navyalign->ItemIndex()) {
    case 0: dia_dummy->set_navy_align(vcl::alLeft); break;
    case 1: dia_dummy->set_navy_align(vcl::alRight); break;
    default: break;
    }
}

// Closing this way makes exec() return the rejected result, so that result cannot tell whether the
// user chose anything.
void Tf_diadef::b_closeClick() { close(); }

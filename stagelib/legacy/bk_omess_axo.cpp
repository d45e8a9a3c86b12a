#include "stagelib/legacy/bk_omess_axo.h"

#include <QApplication>
#include <QFrame>

namespace axo {

Tf_mymessage* f_mymessage = nullptr;

void mymessage_init()
{
    if (f_mymessage || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    f_mymessage = new Tf_mymessage(nullptr);
    QObject::connect(f_mymessage, &QObject::destroyed, [] { f_mymessage = nullptr; });
}

void mymessage_final()
{
    // A host that ended its application first has taken the window system with it.
    if (QCoreApplication::instance())
        delete f_mymessage; // its destruction clears the global
    f_mymessage = nullptr;
}

void mymessage_show(const QString& title, const QString& txt)
{
    if (!f_mymessage)
        return;
    f_mymessage->p_timer->hide();
    f_mymessage->layout_text(txt);
    f_mymessage->place(title);
    f_mymessage->setWindowTitle(title);
    f_mymessage->show();
    f_mymessage->repaint_now();
}

void mymessage_close()
{
    if (f_mymessage)
        f_mymessage->close();
}

} // namespace axo

/*
 * Builds the button rows of the plot and of one axis, and turns a click into an action. The three
 * axis buttons get their zoom actions here; the plot's ten start without one, so until setAction
 * is called a click only reaches listeners. A setter repaints through changed(), and only when the
 * value differs.
 */
#include "platform/plot/plot_toolbar.h"

#include "platform/plot/plot_axis.h"

namespace sonavix {

PlotButton::PlotButton(QObject* parent, const QString& caption)
    : PlotPart(parent), caption_(caption)
{
}

void PlotButton::setVisible(bool v)
{
    if (visible_ == v)
        return;
    visible_ = v;
    changed();
}

void PlotButton::click()
{
    // The flag lives in this stack frame, so a listener that writes it has to be connected
    // directly, not queued.
    bool handled = false;
    emit Click(&handled);
    if (!handled && action_)
        action_();
}

PlotToolButtons::PlotToolButtons(QObject* parent) : PlotPart(parent)
{
    // The order matters: the accessors in the header index this list, so "Zoom in" must stay at 5.
    for (const char* caption : {"Copy", "Print", "Save", "Zoom XY", "Zoom mode", "Zoom in",
                                "Zoom out", "Previous zoom", "Next zoom", "Zoom off"})
        list_.push_back(new PlotButton(this, QString::fromLatin1(caption)));
}

PlotToolBar::PlotToolBar(QObject* parent) : PlotPart(parent), buttons_(new PlotToolButtons(this)) {}

void PlotToolBar::setVisible(bool v)
{
    if (visible_ == v)
        return;
    visible_ = v;
    changed();
}

void PlotToolBar::setOffset(int v)
{
    if (offset_ == v)
        return;
    offset_ = v;
    changed();
}

AxisToolButtons::AxisToolButtons(PlotAxis* axis) : PlotPart(axis)
{
    list_.push_back(new PlotButton(this, QStringLiteral("Zoom in")));
    list_.push_back(new PlotButton(this, QStringLiteral("Zoom out")));
    list_.push_back(new PlotButton(this, QStringLiteral("Zoom off")));
    list_[0]->setAction([axis] { axis->ZoomIn(); });
    list_[1]->setAction([axis] { axis->ZoomOut(); });
    list_[2]->setAction([axis] { axis->ZoomOff(); });
}

AxisToolBar::AxisToolBar(PlotAxis* axis) : PlotPart(axis), buttons_(new AxisToolButtons(axis))
{
    // Built under the axis, then moved here; the parent chain still leads through the axis to the
    // plot.
    buttons_->setParent(this);
}

void AxisToolBar::setVisible(bool v)
{
    if (visible_ == v)
        return;
    visible_ = v;
    changed();
}

} // namespace sonavix

/*
 * Turns a left-button drag on the bar into a new height or width for the bound control. The press
 * records the global pointer position and the control's size, each move works out the size afresh
 * from those two values, and the release ends the drag and emits Moved.
 */
#include "app/ascan/ascan_splitter.h"

#include <QMouseEvent>

#include <algorithm>

Tsplitter::Tsplitter(QWidget* parent, QWidget* bound, bool horizontal)
    : QWidget(parent), control(bound), horizontal_(horizontal)
{
    setCursor(horizontal ? Qt::SplitVCursor : Qt::SplitHCursor);
}

void Tsplitter::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || !control)
        return;
    dragging_ = true;
    const QPoint g = e->globalPosition().toPoint();
    grab_ = horizontal_ ? g.y() : g.x();
    start_size_ = horizontal_ ? control->height() : control->width();
}

void Tsplitter::mouseMoveEvent(QMouseEvent* e)
{
    if (!dragging_ || !control)
        return;
    const QPoint g = e->globalPosition().toPoint();
    const int delta = (horizontal_ ? g.y() : g.x()) - grab_;
    // The bar and whatever fills the rest keep at least min_size as well.
    const QWidget* p = control->parentWidget();
    const int room = p ? (horizontal_ ? p->height() : p->width()) - (horizontal_ ? height() : width()) - min_size
                       : start_size_ + delta;
    // Sorting the two bounds keeps std::clamp valid in a cramped parent: room 20 with min_size 30
    // clamps to 20..30, where the unsorted pair would be undefined behaviour.
    const int size = std::clamp(start_size_ + delta, std::min(min_size, room), std::max(min_size, room));
    if (horizontal_)
        sonavix::vcl::set_height(control, size);
    else
        sonavix::vcl::set_width(control, size);
}

void Tsplitter::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || !dragging_)
        return;
    dragging_ = false;
    emit Moved(this);
}

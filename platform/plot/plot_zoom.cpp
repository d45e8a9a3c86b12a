// Zoom of both axes and the zoom history of a plot.
#include "platform/plot/plot_widget.h"

namespace sonavix {

namespace {
// At most 99 steps back are possible, since the current state takes one of the entries.
constexpr size_t history_limit = 100;
}

PlotWidget::ZoomState PlotWidget::zoom_state() const
{
    return ZoomState{xaxis_->zoomed_, xaxis_->zoom_lo_, xaxis_->zoom_hi_,
                     yaxis_->zoomed_, yaxis_->zoom_lo_, yaxis_->zoom_hi_};
}

void PlotWidget::apply_zoom_state(const ZoomState& s)
{
    xaxis_->zoom_view(s.xz, s.xlo, s.xhi);
    yaxis_->zoom_view(s.yz, s.ylo, s.yhi);
}

// The depth counter lets only the outermost call record and notify, so the two axis changes inside
// ZoomTo become one step even if an axis starts a zoom action itself.
void PlotWidget::zoomAction(const std::function<void()>& f)
{
    ++zoom_depth_;
    f();
    if (--zoom_depth_ > 0)
        return;
    const ZoomState s = zoom_state();
    const ZoomState& cur = history_[hist_pos_];
    // Bounds count only while an axis is zoomed; leftover bounds of an unzoomed axis make no new
    // step.
    const bool same = s.xz == cur.xz && s.yz == cur.yz && (!s.xz || (s.xlo == cur.xlo && s.xhi == cur.xhi)) &&
                      (!s.yz || (s.ylo == cur.ylo && s.yhi == cur.yhi));
    if (!same) {
        // A new step discards the states ahead: with 5 states and position 2, three stay, the new
        // one gets index 3 and NextZoom has nowhere to go.
        history_.resize(hist_pos_ + 1);
        history_.push_back(s);
        if (history_.size() > history_limit)
            history_.erase(history_.begin());
        hist_pos_ = int(history_.size()) - 1;
    }
    update();
    emit ZoomChanged();
}

void PlotWidget::ZoomTo(double x1, double x2, double y1, double y2)
{
    zoomAction([&] {
        xaxis_->ZoomTo(x1, x2);
        yaxis_->ZoomTo(y1, y2);
    });
}

void PlotWidget::ZoomIn()
{
    zoomAction([&] {
        xaxis_->ZoomIn();
        yaxis_->ZoomIn();
    });
}

void PlotWidget::ZoomOut()
{
    zoomAction([&] {
        xaxis_->ZoomOut();
        yaxis_->ZoomOut();
    });
}

void PlotWidget::ZoomOff()
{
    zoomAction([&] {
        xaxis_->ZoomOff();
        yaxis_->ZoomOff();
    });
}

void PlotWidget::PrevZoom()
{
    if (!CanPrevZoom())
        return;
    // Only the position moves and nothing is erased here, so NextZoom can return to the state just
    // left.
    apply_zoom_state(history_[--hist_pos_]);
    update();
    emit ZoomChanged();
}

void PlotWidget::NextZoom()
{
    if (!CanNextZoom())
        return;
    apply_zoom_state(history_[++hist_pos_]);
    update();
    emit ZoomChanged();
}

} // namespace sonavix

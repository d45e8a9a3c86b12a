/*
 * Joins the scope's lists of channels, links, zones and labels to the extent, legend, painting and
 * hit-test hooks of PlotWidget. Callers get the lists as pointers without setters, so they edit a
 * list's contents rather than replace the list. A channel reads the point limit back through its
 * plot while storing points, so the limit acts on incoming data and not at paint time.
 */
#pragma once
// The scope diagram: channels of x/y points with cursors, cursor links, channel links, zones,
// elliptic zones and text labels over them.
#include "platform/plot/plot_widget.h"

namespace sonavix {

class TSLScope : public PlotWidget {
    Q_OBJECT
    Q_PROPERTY(int PointLimit READ PointLimit WRITE setPointLimit)
    Q_PROPERTY(sonavix::ScopeChannels* Channels READ Channels CONSTANT)
    Q_PROPERTY(sonavix::CursorLinks* CursorLinks READ CursorLinks CONSTANT)
    Q_PROPERTY(sonavix::ChannelLinks* ChannelLinks READ ChannelLinks CONSTANT)
    Q_PROPERTY(sonavix::PlotZones* Zones READ Zones CONSTANT)
    Q_PROPERTY(sonavix::PlotZones* Ellipses READ Ellipses CONSTANT)
    Q_PROPERTY(sonavix::PlotLabels* Labels READ Labels CONSTANT)
public:
    explicit TSLScope(QWidget* parent = nullptr);

    // Most points a channel keeps.
    int PointLimit() const { return point_limit_; }
    void setPointLimit(int n);
    ScopeChannels* Channels() const { return channels_; }
    // The type needs its namespace because the member function of the same name hides it inside
    // the class.
    sonavix::CursorLinks* CursorLinks() const { return cursor_links_; }
    sonavix::ChannelLinks* ChannelLinks() const { return channel_links_; }
    PlotZones* Zones() const { return zones_; }
    PlotZones* Ellipses() const { return ellipses_; }
    PlotLabels* Labels() const { return labels_; }

    bool dataExtent(int axis_kind, double& lo, double& hi) const override;

protected:
    void paintData(QPainter& p, const PlotFrame& f) const override;
    void legendEntries(QList<LegendEntry>& out) const override;
    bool hitTest(const PlotFrame& f, QPointF mouse, QPointF& at, QString& text,
                 int& color) const override;

private:
    // The list is a parameter because zones and ellipses share the type PlotZones.
    void paintZones(QPainter& p, const PlotFrame& f, const PlotZones* zones) const;
    void paintCursorLinks(QPainter& p, const PlotFrame& f, bool bands) const;
    void paintChannelLinks(QPainter& p, const PlotFrame& f) const;
    void paintLabels(QPainter& p, const PlotFrame& f) const;

    int point_limit_ = 100000;
    ScopeChannels* channels_;
    sonavix::CursorLinks* cursor_links_;
    sonavix::ChannelLinks* channel_links_;
    PlotZones* zones_;
    PlotZones* ellipses_;
    PlotLabels* labels_;
    // Mutable because painting is const. ScopeChannel::polyline() clears and refills the vector it
    // is given, so a kept vector retains its allocation.
    mutable std::vector<std::vector<QPointF>> lines_; // per channel, reused between paints
};

} // namespace sonavix

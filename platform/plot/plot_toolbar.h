#pragma once
// Tool-bar buttons of a plot. A click first goes to whoever listens to Click (which may mark it
// handled); only an unhandled click runs the button's own action.
#include "platform/plot/plot_types.h"

#include <functional>

namespace sonavix {

class PlotButton : public PlotPart {
    Q_OBJECT
    Q_PROPERTY(bool Visible READ Visible WRITE setVisible)
public:
    PlotButton(QObject* parent, const QString& caption);
    bool Visible() const { return visible_; }
    void setVisible(bool v);
    QString caption() const { return caption_; }
    // Clicks the button as the mouse would.
    void click();
    // The button's own action, run by an unhandled click.
    void setAction(std::function<void()> action) { action_ = std::move(action); }

signals:
    void Click(bool* handled);

private:
    QString caption_;
    std::function<void()> action_;
    bool visible_ = true;
};

class PlotToolButtons : public PlotPart {
    Q_OBJECT
    Q_PROPERTY(sonavix::PlotButton* Copy READ Copy CONSTANT)
    Q_PROPERTY(sonavix::PlotButton* Print READ Print CONSTANT)
    Q_PROPERTY(sonavix::PlotButton* Save READ Save CONSTANT)
    Q_PROPERTY(sonavix::PlotButton* ZoomXY READ ZoomXY CONSTANT)
    Q_PROPERTY(sonavix::PlotButton* ZoomMode READ ZoomMode CONSTANT)
    Q_PROPERTY(sonavix::PlotButton* ZoomIn READ ZoomIn CONSTANT)
    Q_PROPERTY(sonavix::PlotButton* ZoomOut READ ZoomOut CONSTANT)
    Q_PROPERTY(sonavix::PlotButton* PrevZoom READ PrevZoom CONSTANT)
    Q_PROPERTY(sonavix::PlotButton* NextZoom READ NextZoom CONSTANT)
    Q_PROPERTY(sonavix::PlotButton* ZoomOff READ ZoomOff CONSTANT)
public:
    explicit PlotToolButtons(QObject* parent);
    PlotButton* Copy() const { return list_[0]; }
    PlotButton* Print() const { return list_[1]; }
    PlotButton* Save() const { return list_[2]; }
    PlotButton* ZoomXY() const { return list_[3]; }
    PlotButton* ZoomMode() const { return list_[4]; }
    PlotButton* ZoomIn() const { return list_[5]; }
    PlotButton* ZoomOut() const { return list_[6]; }
    PlotButton* PrevZoom() const { return list_[7]; }
    PlotButton* NextZoom() const { return list_[8]; }
    PlotButton* ZoomOff() const { return list_[9]; }
    const QList<PlotButton*>& all() const { return list_; }

private:
    QList<PlotButton*> list_;
};

// The plot's tool bar: a row of buttons at the top left; Offset moves it down (or, negative,
// out of sight above the top edge).
class PlotToolBar : public PlotPart {
    Q_OBJECT
    Q_PROPERTY(bool Visible READ Visible WRITE setVisible)
    Q_PROPERTY(int Offset READ Offset WRITE setOffset)
    Q_PROPERTY(sonavix::PlotToolButtons* Buttons READ Buttons CONSTANT)
public:
    explicit PlotToolBar(QObject* parent);
    bool Visible() const { return visible_; }
    void setVisible(bool v);
    int Offset() const { return offset_; }
    void setOffset(int v);
    PlotToolButtons* Buttons() const { return buttons_; }

private:
    PlotToolButtons* buttons_;
    bool visible_ = true;
    int offset_ = 0;
};

class PlotAxis;

class AxisToolButtons : public PlotPart {
    Q_OBJECT
    Q_PROPERTY(sonavix::PlotButton* ZoomIn READ ZoomIn CONSTANT)
    Q_PROPERTY(sonavix::PlotButton* ZoomOut READ ZoomOut CONSTANT)
    Q_PROPERTY(sonavix::PlotButton* ZoomOff READ ZoomOff CONSTANT)
public:
    explicit AxisToolButtons(PlotAxis* axis);
    PlotButton* ZoomIn() const { return list_[0]; }
    PlotButton* ZoomOut() const { return list_[1]; }
    PlotButton* ZoomOff() const { return list_[2]; }
    const QList<PlotButton*>& all() const { return list_; }

private:
    QList<PlotButton*> list_;
};

// Zoom buttons of one axis, drawn in the axis area; hidden unless switched on.
class AxisToolBar : public PlotPart {
    Q_OBJECT
    Q_PROPERTY(bool Visible READ Visible WRITE setVisible)
    Q_PROPERTY(sonavix::AxisToolButtons* Buttons READ Buttons CONSTANT)
public:
    explicit AxisToolBar(PlotAxis* axis);
    bool Visible() const { return visible_; }
    void setVisible(bool v);
    AxisToolButtons* Buttons() const { return buttons_; }

private:
    AxisToolButtons* buttons_;
    bool visible_ = false;
};

} // namespace sonavix

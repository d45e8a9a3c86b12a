#pragma once
// Range slider of the diagrams: a track between two arrow buttons with a block whose ends
// (handles) mark the visible part Start..Finish of the whole range Min..Max. Drag a handle to
// zoom, the block to scroll, click beside the block to page, press an arrow to step (with
// auto-repeat), double-click to show the whole range. A vertical slider counts its values
// upwards.
#include <QTimer>
#include <QWidget>

#include <cstdint>

#include "platform/flatpanel/vcl_control.h"

class TZoom : public QWidget {
    Q_OBJECT
    SONAVIX_VCL_CONTROL

public:
    enum TOrientation { Horizontal, Vertical };
    Q_ENUM(TOrientation)
    enum TZoomStatus { st_NONE, st_LEFT, st_RIGHT, st_BOTH };
    Q_ENUM(TZoomStatus)
    // What a point of the slider is (hit_test).
    enum THitArea { ha_none, ha_first_arrow, ha_page_back, ha_first_handle, ha_middle,
                    ha_second_handle, ha_page_forward, ha_second_arrow };
    Q_ENUM(THitArea)

    Q_PROPERTY(double Min READ get_Min WRITE set_Min)
    Q_PROPERTY(double Max READ get_Max WRITE set_Max)
    Q_PROPERTY(double Start READ get_Start WRITE set_Start)
    Q_PROPERTY(double Finish READ get_Finish WRITE set_Finish)
    Q_PROPERTY(bool DblClkEnable READ get_DblClkEnable WRITE set_DblClkEnable)
    Q_PROPERTY(TOrientation Orientation READ get_Orientation WRITE set_Orientation)
    Q_PROPERTY(int color1 READ get_color1 WRITE set_color1)
    Q_PROPERTY(int color2 READ get_color2 WRITE set_color2)
    Q_PROPERTY(int color3 READ get_color3 WRITE set_color3)

    explicit TZoom(QWidget* parent = nullptr);

    double get_Min() const { return FMin; }
    double get_Max() const { return FMax; }
    double get_Start() const;
    double get_Finish() const;
    bool get_DblClkEnable() const { return FDblClk; }
    TOrientation get_Orientation() const { return FOrientation; }
    int get_color1() const { return col[0]; }
    int get_color2() const { return col[1]; }
    int get_color3() const { return col[2]; }

    void set_Min(double x);
    void set_Max(double x);
    void set_Start(double x);
    void set_Finish(double x);
    void set_DblClkEnable(bool v) { FDblClk = v; }
    void set_Orientation(TOrientation v);
    // index 0..2: color1..color3 (TColor)
    void set_color(int index, int value);
    void set_color1(int v) { set_color(0, v); }
    void set_color2(int v) { set_color(1, v); }
    void set_color3(int v) { set_color(2, v); }

    // The unmirrored visible part, measured from the first end (left or top).
    double raw_start() const { return FStart; }
    double raw_finish() const { return FFinish; }
    // Pixel positions of the two handles along the slider.
    int handle_first() const { return FSL; }
    int handle_second() const { return FSR; }
    double step() const { return FStep; }
    TZoomStatus status() const { return Status; }
    QTimer* repeat_timer() { return &Timer; }

    // Length along the slider in pixels.
    int length() const;
    // Shortest length that leaves room for both arrows and both handles; below it only the
    // arrows work.
    static constexpr int min_length = 12 + 30 + 12;

    THitArea hit_test(QPoint p) const;
    void update_handles();
    void step_back();
    void step_forward();
    void page_back(int p);
    void page_forward(int p);
    void drag_to(int p);

signals:
    void OnScrolling(TZoom* sender);
    void OnZooming(TZoom* sender);
    void OnChanged(TZoom* sender);

public slots:
    // One tick of the arrow repeat: replays the remembered mouse-down.
    void timer_tick();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    int along(QPoint p) const { return FOrientation == Horizontal ? p.x() : p.y(); }
    double scale() const;
    void mouse_down(QPoint p);
    void changed();

    int FSL = 0;
    int FSR = 0;
    double FMin = 0;
    double FMax = 100;
    double FStart = 0;
    double FFinish = 100;
    double FStep = 1;
    TZoomStatus Status = st_NONE;
    int XS = 0;
    bool FDblClk = true;
    TOrientation FOrientation = Horizontal;
    QTimer Timer;
    QPoint hPoint;
    bool LeftMoving = false;
    bool RightMoving = false;
    int col[3] = {0x808080, 0xC0C0C0, 0};
};

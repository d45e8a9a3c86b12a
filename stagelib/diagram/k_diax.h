#pragma once
// Tdiax_n0: the stage library's diagram component. A panel that plots up to ten data series
// (lines, dots or bars) against a linear x axis and a linear or logarithmic y axis, with ticks,
// labels, captions, a dotted grid, an optional frame, axes that scale themselves to round
// bounds, a two-cursor ruler and a minimum interval between drawings.
//
// The axes and the grid are drawn into a background buffer only when the diagram is dirty;
// otherwise the stored background is copied and only the series are drawn again.
#include "stagelib/diagram/k_diax_data.h"

#include "platform/flatpanel/vcl_control.h"

#include <QFont>
#include <QImage>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class QFrame;
class QLabel;
class Tdiax_n0;

// A paint box: shows its own image.
class TDiaxBox : public QWidget {
    Q_OBJECT
public:
    TDiaxBox(Tdiax_n0* diagram, QWidget* parent);
    QImage image;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    Tdiax_n0* dia_;
};

// Mouse event of the diagram: sender, button (the one pressed or released; NoButton for a
// move), modifiers, position in the sender.
using EDiaxMouse = std::function<void(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X,
                                      int Y)>;

class Tdiax_n0 : public QWidget {
    Q_OBJECT
    SONAVIX_VCL_CONTROL
    SONAVIX_VCL_ENABLED

public:
    static constexpr int series_count = 10;

    explicit Tdiax_n0(QWidget* parent = nullptr);
    ~Tdiax_n0() override;

    // --- properties ---
    TAchsex& x_Achse() { return *fx; }
    TAchsex& y_Achse() { return *fy; }
    // Series 1..10.
    TDatenX& Daten(int i) { return *fdaten.at(std::size_t(i - 1)); }
    // Takes over every value of src into series i.
    void set_Daten(int i, const TDaten& src) { Daten(i).assign(src); }
    Tdiagrammart Diagrammart() const { return fdiagrammart; }
    void set_Diagrammart(Tdiagrammart v);
    bool Rahmen() const { return frahmen; }
    void set_Rahmen(bool v);
    int Rand() const { return frand; }
    void set_Rand(int v);
    TColor Color() const { return fcolor; }
    virtual void set_Color(TColor v);
    sonavix::vcl::TAlign AlignDia() const;
    void set_AlignDia(sonavix::vcl::TAlign v);
    int yexp() const { return fyexp; }
    void set_yexp(int v);
    bool x_Achse_visible() const { return fx_visible; }
    void set_x_Achse_visible(bool v);
    bool y_Achse_visible() const { return fy_visible; }
    void set_y_Achse_visible(bool v);
    QFont x_Achse_Font() const { return fx_font; }
    void set_x_Achse_Font(const QFont& f);
    QFont y_Achse_Font() const { return fy_font; }
    void set_y_Achse_Font(const QFont& f);
    TColor cursorcol1 = 0;
    TColor cursorcol2 = 0;
    int cursorbreite() const { return fcursorbreite; }
    void set_cursorbreite(int v); // 1..20, 0 gives 1
    int interval() const { return finterval; }
    void set_interval(int v); // ms between drawings; 0 draws every time
    int datenboxwidth() const { return fdbw; }
    int datenboxheight() const { return fdbh; }
    // What the data box shows (the drawing buffer).
    const QImage& canvas() const { return fbuffer; }
    int Tag = 0;

    EDiaxMouse OnDatenMouseDown;
    EDiaxMouse OnDatenMouseMove;
    EDiaxMouse OnDatenMouseUp;
    // Mouse moves over the diagram area, the axis boxes and the caption boxes.
    EDiaxMouse OnMouseMove;
    std::function<void(QObject*)> OnAfterDraw;

    // --- operations ---
    // Reads (false) or writes (true) interval under Name + "_interval" in section.
    void regwrite(bool raus, const QString& section);
    // Draws when a drawing is due.
    void redraw_if_due();
    bool drawing_due() const;
    // Draws now (autoscale, axes when dirty, series, ruler).
    void redraw();
    // Marks the diagram dirty and draws if due, as a paint of the data box does.
    void paint_now();
    void mark_dirty() { fdirty = true; }
    bool dirty() const { return fdirty; }
    // Number of series to draw: the highest index of a visible series, 0 when none.
    int series_to_draw() const { return fanzahl; }
    // After loading from a form.
    virtual void Loaded();

    // Conversions between data-box pixels and values.
    double x_from_pixel(int px) const;
    double y_from_pixel(int py) const;
    int pixel_from_x(double x) const;
    int pixel_from_y(double y) const;

    // Texts of the labels.
    QString x_label(double v) const;
    QString y_label(double v) const;

    // --- ruler ---
    bool ruler_on() const { return fruler_on; }
    struct ruler_cursor {
        double x = 0, y = 0;
        bool set = false;
    };
    const ruler_cursor& cursor(int i) const { return fcur[std::size_t(i - 1) & 1]; }
    QString ruler_text() const;
    QWidget* ruler_panel() const;

    // The parts, for layouts and tests.
    QWidget* area() const { return farea; }
    TDiaxBox* datenbox() const { return fbox_data; }
    TDiaxBox* xbox() const { return fbox_x; }
    TDiaxBox* ybox() const { return fbox_y; }
    TDiaxBox* xcaptionbox() const { return fbox_xcap; }
    TDiaxBox* ycaptionbox() const { return fbox_ycap; }

    // Called by the boxes.
    virtual void datenbox_mouse_down(Qt::MouseButton b, Qt::MouseButtons held, Qt::KeyboardModifiers s, QPoint p);
    void datenbox_mouse_move(Qt::MouseButtons held, Qt::KeyboardModifiers s, QPoint p);
    void datenbox_mouse_up(Qt::MouseButton b, Qt::KeyboardModifiers s, QPoint p);
    void box_mouse_move(QObject* box, Qt::KeyboardModifiers s, QPoint p);
    void datenbox_paint();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    // Ruler handling of a press; true when it used the press.
    bool ruler_mouse_down(Qt::MouseButton b, Qt::MouseButtons held, QPoint p);

private:
    friend class diax_painter;
    void series_changed();
    void axis_changed() { fdirty = true; }
    void autoscale_axes();
    void measure();
    void place();
    void paint_axes_and_background();
    void draw_series(QImage& img);
    void draw_lines(QImage& img, bool skip_bars);
    void draw_bars(QImage& img);
    void update_ruler(QImage& img);
    void show_boxes();

    std::unique_ptr<TAchsex> fx;
    std::unique_ptr<TAchsex> fy;
    std::array<std::unique_ptr<TDatenX>, series_count> fdaten;
    QWidget* farea = nullptr;
    TDiaxBox* fbox_x = nullptr;
    TDiaxBox* fbox_y = nullptr;
    TDiaxBox* fbox_data = nullptr;
    TDiaxBox* fbox_ycap = nullptr;
    TDiaxBox* fbox_xcap = nullptr;
    QFrame* fruler_panel = nullptr;
    QLabel* fruler_label = nullptr;
    QImage fbuffer;     // drawing buffer
    QImage fbackground; // background buffer

    Tdiagrammart fdiagrammart = Linien;
    bool frahmen = false;
    int frand = 5;
    TColor fcolor = sonavix::clWhite;
    int fyexp = 5;
    bool fx_visible = true;
    bool fy_visible = true;
    QFont fx_font;
    QFont fy_font;
    int fcursorbreite = 0;
    int finterval = 0;

    bool fdirty = true;
    int fanzahl = 0;
    bool fexp_labels = false;
    int fx_height = 0, fx_over = 0, fy_width = 0, fy_over = 0;
    int fxcap_h = 0, fycap_h = 0;
    int fdbw = 1, fdbh = 1;
    std::int64_t flast_draw_us = 0;
    bool fever_drawn = false;
    bool fin_paint = false;
    bool fruler_on = false;
    std::array<ruler_cursor, 2> fcur{};
    TColor fruler_colour = sonavix::clRed;
};

class TDiax : public Tdiax_n0 {
    Q_OBJECT
public:
    using Tdiax_n0::Tdiax_n0;
};

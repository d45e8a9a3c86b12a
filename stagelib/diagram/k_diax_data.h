#pragma once
// The diagram component's model: data series (TDaten), axes (TAchse) and the rules that scale
// an axis to round bounds covering a range. No widgets here.
#include "platform/flatpanel/vcl_types.h"

#include <Qt>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

enum Tlinienstyle { Linie, Punkt, LuP };
enum Tachsenart { linear, logarithmisch };
enum Tdiagrammart { Linien, Balken, Beides };

// One data series: x and y arrays of 16385 doubles; only indexes below Punktanzahl (at most
// 16383) are drawn.
class TDaten {
public:
    static constexpr int array_size = 16385;
    static constexpr int max_points = 16383;

    TDaten();
    virtual ~TDaten() = default;
    TDaten(const TDaten&) = delete;
    TDaten& operator=(const TDaten&) = delete;
    // Takes over every value of src; the change notification stays this object's.
    void assign(const TDaten& src);

    std::vector<double> x;
    std::vector<double> y;
    double* px() { return x.data(); }
    double* py() { return y.data(); }
    const std::uint16_t* ppunktanzahl() const { return &fpunktanzahl; }

    // Set by the owning diagram.
    std::function<void()> OnChange;

    TColor Color() const { return fcolor; }
    void set_Color(TColor v);
    bool visible() const { return fvisible; }
    void set_visible(bool v);
    Tlinienstyle lineStyle() const { return flinestyle; }
    void set_lineStyle(Tlinienstyle v);
    Qt::PenStyle Style() const { return fstyle; }
    void set_Style(Qt::PenStyle v);
    int Breite() const { return fbreite; }
    void set_Breite(int v); // 1..5, 0 or less gives 1
    int Punktanzahl() const { return fpunktanzahl; }
    void set_Punktanzahl(int v); // at most 16383; also startp 0, stopp the count
    int startp() const { return fstartp; }
    void set_startp(int v);
    int stopp() const { return fstopp; }
    void set_stopp(int v); // at most Punktanzahl
    int Drawfak() const { return fdrawfak; }
    void set_Drawfak(int v); // at least 1

    // Count 0 and both arrays zero.
    void clear();
    // Index of the first point whose x value is greater than xv; Punktanzahl when none.
    int get_xpos(double xv) const;
    // Merge the x (or y) range of all points into lo..hi.
    void minmax_x(double& lo, double& hi) const;
    void minmax_y(double& lo, double& hi) const;
    // Merge the y range of the points i1..i2 (clipped to the array) into lo..hi.
    void minmax_y_between(int i1, int i2, double& lo, double& hi) const;

private:
    void changed();

    TColor fcolor = sonavix::clRed;
    bool fvisible = false;
    Tlinienstyle flinestyle = Linie;
    Qt::PenStyle fstyle = Qt::SolidLine;
    int fbreite = 1;
    std::uint16_t fpunktanzahl = 0;
    std::uint16_t fstartp = 0;
    std::uint16_t fstopp = 0;
    std::uint16_t fdrawfak = 1;
};

class TDatenX : public TDaten {};

// Bounds, ticks and decimals an axis takes from a scaling.
struct axis_scale {
    double minimum = 0;
    double maximum = 0;
    int tickanzahl = 0;
    int dezimalstellen = 0;
};

// Round step for the range lo..hi and the rounded-down lo; false when the range gives no
// usable step (non-finite values, or bounds too large or too small to step through).
bool diax_round_step(double lo, double hi, double& lo_r, double& step);
// Tick count and decimals of a range mn..mx in steps of step.
void diax_ticks_for_step(double mn, double mx, double step, int& tickanzahl, int& dezimalstellen);
// Round bounds that cover lo..hi with 0 as a tick when the range crosses zero; false (out
// untouched) when no usable scale exists.
bool diax_scale_linear(double lo, double hi, axis_scale& out);
// Logarithmic axis: minimum 1, maximum the smallest power of ten not below hi.
axis_scale diax_scale_log(double hi);

class TAchse {
public:
    virtual ~TAchse() = default;

    double Minimum() const { return fminimum; }
    void set_Minimum(double v); // always 1 on a logarithmic axis
    double Maximum() const { return fmaximum; }
    void set_Maximum(double v);
    int Tickanzahl() const { return ftickanzahl; }
    void set_Tickanzahl(int v); // 0..28
    int Dezimalstellen() const { return fdezimalstellen; }
    void set_Dezimalstellen(int v); // 0..4
    int Ticklaenge() const { return fticklaenge; }
    void set_Ticklaenge(int v); // 0..20
    int Tickbreite() const { return ftickbreite; }
    void set_Tickbreite(int v); // 0..4
    int Linienbreite() const { return flinienbreite; }
    void set_Linienbreite(int v); // 0..5
    Tachsenart Art() const { return fart; }
    void set_Art(Tachsenart v);
    bool Gitterlinien() const { return fgitterlinien; }
    void set_Gitterlinien(bool v);
    int Zwischenticks() const { return fzwischenticks; }
    void set_Zwischenticks(int v); // negative gives 0
    QString achslabel() const { return fachslabel; }
    void set_achslabel(const QString& v);
    bool autoscale() const { return fautoscale; }
    void set_autoscale(bool v);
    bool show_numbers() const { return fshow_numbers; }
    void set_show_numbers(bool v) { fshow_numbers = v; } // does not notify

    std::function<void()> OnChange;

    // Scales the axis to cover lo..hi (linear or logarithmic by Art); true when its minimum or
    // maximum changed.
    bool scale(double lo, double hi);
    // Minimum and maximum in order, equal ones 0.01 apart, without notifying.
    void put_in_order();

private:
    void changed();

    double fminimum = 0;
    double fmaximum = 5;
    int ftickanzahl = 4;
    int fdezimalstellen = 0;
    int fticklaenge = 5;
    int ftickbreite = 2;
    int flinienbreite = 2;
    Tachsenart fart = linear;
    bool fgitterlinien = true;
    int fzwischenticks = 0;
    QString fachslabel;
    bool fautoscale = false;
    bool fshow_numbers = true;
};

class TAchsex : public TAchse {};

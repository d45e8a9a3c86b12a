#include "app/sfs/sfs_rules.h"

#include "app/diagrams/ufr_dia.h"

#include <algorithm>
#include <cmath>
#include <numbers>

int sfs_speed_code(double speed) { return std::max(1, static_cast<int>(std::lrint(speed / 12.0))); }

sfs_trigger_plan sfs_plan_trigger(float expected, int pathsteps)
{
    sfs_trigger_plan p;
    p.expected = expected;
    p.pathsteps = pathsteps;
    if (expected >= 2)
        p.trigsw = static_cast<int>(std::trunc(std::fabs(double(pathsteps)) / (double(expected) - 1.0)));
    if (p.trigsw < 1) {
        p.message = QStringLiteral("The scan step is finer than one motor step:\rno trigger spacing possible.\rPlease choose a larger step.");
        return p;
    }
    const int spacings = static_cast<int>(std::lrint(expected)) - 1;
    p.movesteps = spacings * p.trigsw;
    p.fak = static_cast<float>(expected / (double(p.movesteps) / p.trigsw + 1.0));
    p.ok = true;
    return p;
}

int sfs_line_index(int i, int dir, int last) { return dir == 1 ? i : std::max(0, last - i); }

sfs_arc sfs_angle_steps(float r, float width, float accuracy, double mdeg_per_step)
{
    sfs_arc a;
    if (!(r > 0) || !(width > 0) || !(accuracy > 0) || !(mdeg_per_step > 0)) {
        a.message = QStringLiteral("line offset, width, accuracy and the angle step of the rotation must be larger than 0");
        return a;
    }
    const float atan_deg = static_cast<float>(std::atan(width / 2.0f / r) * 180.0 / std::numbers::pi);
    a.half_angle = std::min(static_cast<float>(max_half_angle), atan_deg);
    const double d = mdeg_per_step / 1000.0;
    int e = static_cast<int>(std::lrint((2.0 * a.half_angle / (width / accuracy)) / d));
    if (e < 2)
        e = 1;
    // Smallest f with d * e * f >= b; a hair of rounding does not add an increment.
    const double step = d * e;
    int f = static_cast<int>(std::ceil(a.half_angle / step - 1e-9));
    f = std::max(f, 0);
    a.count = 2 * f;
    a.spacing = e;
    a.increment = step;
    a.ok = true;
    return a;
}

int sfs_row_cells(float width, float accuracy)
{
    if (!(accuracy > 0) || width < 0)
        return 0;
    return static_cast<int>(std::lrint(width / accuracy)) + 1;
}

int sfs_row_cell(double x, float accuracy, int cols)
{
    if (!(accuracy > 0) || cols <= 0 || !std::isfinite(x))
        return -1;
    // Cell k is centred on (k - (cols - 1) / 2) * accuracy: the middle cell on the beam's
    // start direction, every shot in the cell whose centre is nearest.
    const double v = x / accuracy + (cols - 1) / 2.0;
    if (v < -1 || v > cols + 1)
        return -1;
    const int k = static_cast<int>(std::lrint(v));
    return k >= 0 && k < cols ? k : -1;
}

double sfs_row_half_extent(float accuracy, int cols)
{
    return accuracy > 0 && cols > 0 ? cols * double(accuracy) / 2 : 0.0;
}

void sfs_fill_row(double* row, int cols)
{
    for (int k = 1; k < cols; ++k)
        if (row[k] == 0)
            row[k] = row[k - 1];
}

sfs_basin sfs_check_basin(double offset, double depth, int scans)
{
    sfs_basin b;
    b.depth = depth;
    auto delta = [&] { b.delta = scans > 1 ? b.depth / scans : 0.0; };
    delta();
    b.length = offset + b.depth;
    while (b.length > basin_length && b.depth > 0) {
        b.depth -= 1;
        b.reduced = true;
        delta();
        b.length = offset + b.depth;
    }
    return b;
}

QString sfs_basin_text()
{
    return QStringLiteral("Selected parameters are too large,\rthe maximum length is ") + QString::number(basin_length) +
           QStringLiteral("mm\r(keep in mind the line offset)\rParameter was adapted");
}

QString sfs_state_text(int state)
{
    switch (state) {
    case 0:
        return QStringLiteral("Scan finished!");
    case 1:
        return QStringLiteral("error moving to start position");
    case 2:
        return QStringLiteral("endswitch while  moving to start position");
    case 5:
        return QStringLiteral("scan not started");
    case 10:
        return QStringLiteral("error initializing array");
    case 11:
        return QStringLiteral("error start moving");
    case 12:
        return QStringLiteral("endswitch while measuring");
    case 13:
        return QStringLiteral("trigger could not be switched off, scan not evaluated");
    case 14:
        return QStringLiteral("error while moving, line not evaluated");
    case 100:
        return QStringLiteral("Scan canceled");
    default:
        return QString();
    }
}

QString sfs_final_text(int state, const QString& stage_error)
{
    QString t = sfs_state_text(state);
    if (state != 0) {
        t = QString::number(state) + QStringLiteral(": ") + t;
        if (!stage_error.isEmpty())
            t += QStringLiteral("\r(") + stage_error + QStringLiteral(")");
    }
    return t;
}

QString sfs_angle_header()
{
    const QChar tab = QLatin1Char('\t');
    return QStringLiteral("rad [mm]") + tab + QString::fromUtf8("angle [°] ") + tab + QStringLiteral("amp") + tab + QStringLiteral("vel");
}

QString sfs_angle_line(float r, float angle, float amp, float time)
{
    const QChar tab = QLatin1Char('\t');
    return float_to_strf(r, TFloatFormat::ffFixed, 5, 1) + tab + float_to_strf(angle, TFloatFormat::ffFixed, 5, 1) + tab +
           float_to_strf(amp, TFloatFormat::ffFixed, 4, 3) + tab + float_to_strf(time, TFloatFormat::ffFixed, 4, 2);
}

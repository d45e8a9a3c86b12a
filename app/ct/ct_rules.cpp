/*
 * Holds the arithmetic of a CT scan and the naming and moving of its result files, apart from page
 * and stage. Echo amplitude and time from ct_amp_time are what ct_point_values turns into
 * attenuation and velocity change. The trigger plan is made before a move, while the short-pass
 * checks and the speed reduction judge the rows that arrived. Result files share one base name,
 * and their fixed order links ct_result_targets to ct_rename_results.
 */
#include "app/ct/ct_rules.h"

#include "platform/files/whole_file.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

ct_echo ct_amp_time(const float* env, const float* x, int danz, float threshold_v, float prev_time)
{
    ct_echo e;
    e.time = prev_time;
    if (!env || !x || danz <= 0)
        return e;
    int imax = 0;
    for (int i = 1; i < danz; ++i)
        if (env[i] > env[imax])
            imax = i;
    e.amp = env[imax];
    for (int i = 0; i <= danz - 2; ++i)
        if (env[i] >= threshold_v) {
            e.time = x[i];
            break;
        }
    e.xmax = imax > 0 ? x[imax] : 0.0f;
    return e;
}

ct_point ct_point_values(float amp, float time, float ref_time, double prev_vel)
{
    ct_point p;
    // The floor keeps the logarithm finite, so att cannot exceed about 16.1.
    const float a = std::max(amp, 1e-7f);
    p.att = std::log(1.0 / double(a));
    p.shown_amp = a;
    // Zero time would divide by zero, so the previous velocity is carried on.
    if (time == 0.0f) {
        p.vel = prev_vel;
        p.shown_amp = 1.0f;
    } else {
        p.vel = -(double(time) - double(ref_time)) / double(time) * 100.0;
    }
    return p;
}

ct_trigger_plan ct_plan_trigger(std::int64_t weg_nm, std::int64_t step_nm, int pathsteps)
{
    ct_trigger_plan p;
    if (step_nm == 0) {
        p.message = QStringLiteral("scan step too small for the trigger\r(at least one motor step)");
        return p;
    }
    // Points are intervals plus one: 10 mm in 1 mm steps expects 11.
    p.expected = float(std::fabs(double(weg_nm) / double(step_nm)) + 1.0);
    p.pathsteps = std::abs(pathsteps);
    if (p.expected <= 1.0f || p.pathsteps <= 0) {
        p.message = QStringLiteral("scan path too short for the trigger");
        return p;
    }
    // Truncating keeps the trigger spacing at or below the wanted one: 1005 motor steps over 10
    // intervals give 100, hence trigcount 11.05 and fak about 0.995.
    p.trigsw = int(std::trunc(double(p.pathsteps) / (double(p.expected) - 1.0)));
    if (p.trigsw <= 0) {
        p.message = QStringLiteral("scan step too small for the trigger\r(at least one motor step)");
        return p;
    }
    p.trigcount = float(double(p.pathsteps) / p.trigsw + 1.0);
    p.fak = p.expected / p.trigcount;
    p.ok = true;
    return p;
}

bool ct_first_pass_short(float expected, int wpos)
{
    // wpos counts from zero. With 100 expected, 10 missing rows pass and 11 are short.
    return expected / 10.0f < std::nearbyint(expected - float(wpos + 1));
}

// Integer division: below wpos 10 a single error makes the line short.
bool ct_line_short(int errorsum, int wpos) { return errorsum > wpos / 10; }

int ct_decreased_speed(double speed, int wpos, float expected)
{
    if (!(expected > 0))
        return int(std::nearbyint(speed));
    // Speed falls with the share of rows received: 80 with 50 of 100 rows gives 40.
    const double share = std::clamp(double(wpos + 1) / double(expected), 0.0, 1.0);
    return std::clamp(int(std::nearbyint(speed * share)), 10, 100);
}

QString ct_default_save_name(const QDateTime& t)
{
    return QStringLiteral("CT-") + t.toString(QStringLiteral("yyyy.MM.dd_hh.mm")) + QStringLiteral(".dat");
}

QStringList ct_result_targets(const QString& base)
{
    return {base + QStringLiteral("_amp.dat"), base + QStringLiteral("_vel.dat"), base + QStringLiteral("_org.dat"),
            base + QStringLiteral("_org.bin")};
}

// One existing target is enough to reject a base, so all four files get the same suffix.
QString ct_unique_base(const QString& base)
{
    auto free_of = [](const QString& b) {
        for (const QString& t : ct_result_targets(b))
            if (QFileInfo::exists(t))
                return false;
        return true;
    };
    if (free_of(base))
        return base;
    for (int k = 1;; ++k) {
        const QString b = base + QLatin1Char('_') + QString::number(k);
        if (free_of(b))
            return b;
    }
}

namespace {

// from becomes to: renamed in one step, or (across file systems) copied whole beside the target
// and renamed there before from is removed. A target is replaced only with replace.
bool move_result(const QString& from, const QString& to, bool replace, QString* why)
{
    if (QFileInfo::exists(to) && !replace) {
        *why = QString::fromLocal8Bit(std::strerror(EEXIST));
        return false;
    }
    if (write_denied(to)) {
        *why = QString::fromLocal8Bit(std::strerror(EACCES));
        return false;
    }
    // rename(2) replaces the target in one step: the old result is never deleted first.
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    // Saved at once, since later calls may overwrite errno.
    const int e = errno;
    if (e != EXDEV) {
        *why = QString::fromLocal8Bit(std::strerror(e));
        return false;
    }
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly)) {
        *why = in.errorString();
        return false;
    }
    sonavix::WholeFile out(to);
    if (out.open()) {
        while (!in.atEnd() && out.ok()) {
            const QByteArray chunk = in.read(1 << 20);
            if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
                break;
            out.write(chunk);
        }
    }
    // Leaving before the commit keeps a partly read copy from replacing the target.
    if (in.error() != QFileDevice::NoError) {
        *why = in.errorString();
        return false;
    }
    if (!out.commit()) {
        *why = out.why();
        return false;
    }
    in.close();
    QFile::remove(from);
    return true;
}

} // namespace

// Sources and targets pair by index, so a file not written must keep its place as an empty entry.
// A failed move does not stop the others; its source is returned and stays on disk.
QStringList ct_rename_results(const QStringList& sources, const QString& base, bool replace, QStringList* why)
{
    QStringList kept;
    const QStringList targets = ct_result_targets(base);
    for (int i = 0; i < sources.size() && i < targets.size(); ++i) {
        const QString& from = sources[i];
        if (from.isEmpty() || !QFileInfo::exists(from))
            continue; // not written in this run
        QString reason;
        if (move_result(from, targets[i], replace, &reason))
            continue;
        kept << from;
        if (why)
            *why << sonavix::not_saved_text(QStringLiteral("CT results"), targets[i], reason);
    }
    return kept;
}

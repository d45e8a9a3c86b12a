#include "app/ct/u_ctsave.h"

#include "app/def/uf_def.h"
#include "app/diagrams/ufr_dia.h"
#include "foundation/tools/bk_files.h"
#include "foundation/tools/bk_oreg.h"
#include "foundation/ui/bk_omess.h"
#include "instrument/params/orvi_type.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

namespace {

const QChar tz = QLatin1Char('\t');

struct ct_files {
    bool named = false;
    QString amp, vel, org, orgbin;
    o_fchar f_amp, f_vel, f_org;
    o_funt f_orgbin;
    int bin_danz = 0; // samples per record of org.bin, fixed by its header
    // A file that could not be created is not tried again until the files are closed.
    bool amp_failed = false, vel_failed = false, org_failed = false, orgbin_failed = false;
    QStringList unwritten; // files of this run that stopped taking lines (disk full, denied)
};

ct_files& state()
{
    static ct_files f;
    return f;
}

ct_files& files()
{
    if (!state().named)
        ct_save_init();
    return state();
}

QString fixed(double v, int precision, int digits)
{
    return float_to_strf(v, TFloatFormat::ffFixed, precision, digits);
}

// Samples per A-scan, limited to what the shared rows hold.
int current_danz()
{
    int n = aparaset.syncpara.danz;
    n = std::min<int>(n, int(ascan_x.size()));
    return std::max(n, 0);
}

// The folder made, an old file removed, a new one opened for writing.
bool create_text(o_fchar& f, const QString& name)
{
    f.fclose();
    QDir().mkpath(QFileInfo(name).absolutePath());
    if (QFileInfo::exists(name))
        QFile::remove(name);
    return f.fnew(name);
}

// A file that stopped taking lines is said once, while the run goes on.
void report_unwritten(const QString& name)
{
    ct_files& f = state();
    if (f.unwritten.contains(name))
        return;
    f.unwritten << name;
    if (omessage && qobject_cast<QApplication*>(QCoreApplication::instance()))
        omessage->show(QStringLiteral("CT results"), QStringLiteral("unable to write ") + name + QStringLiteral("\rsaving of this file stopped"));
}

bool put_line(o_fchar& f, const QString& name, const QString& line) { return append_whole_line(f, name, line); }

bool write_floats(o_funt& f, const std::vector<float>& v)
{
    if (!f.is_open())
        return false;
    // Little-endian IEEE floats, the byte order of the files on every platform we build for.
    static_assert(sizeof(float) == 4);
    std::vector<char> bytes(v.size() * 4);
    if (!v.empty())
        std::memcpy(bytes.data(), v.data(), bytes.size());
    // A record the disk took only in part is cut off again; the file takes no more.
    const qint64 good = f.ff.pos();
    if (f.BlockWrite(bytes.data(), qint64(bytes.size())) == qint64(bytes.size()) && f.ff.flush())
        return true;
    const QString name = f.ff.fileName();
    f.fclose();
    if (QFileInfo(name).size() > good)
        QFile::resize(name, good);
    return false;
}

} // namespace

void ct_save_init()
{
    ct_files& f = state();
    const QString base = oreg.programpath + QStringLiteral("data/");
    f.amp = base + QStringLiteral("amp.ct");
    f.vel = base + QStringLiteral("vel.ct");
    f.org = base + QStringLiteral("org.ct");
    f.orgbin = base + QStringLiteral("org.bin");
    f.named = true;
}

QString ct_amp_name() { return files().amp; }
QString ct_vel_name() { return files().vel; }
QString ct_org_name() { return files().org; }
QString ct_orgbin_name() { return files().orgbin; }

bool write_ct_header(bool amp, const std::vector<double>& x)
{
    ct_files& f = files();
    o_fchar& t = amp ? f.f_amp : f.f_vel;
    const QString& name = amp ? f.amp : f.vel;
    if (!create_text(t, name))
        return false;
    QString line = QStringLiteral("° | mm");
    for (double v : x)
        line += tz + fixed(v, 4, 1);
    return put_line(t, name, line);
}

bool write_ct_row(bool amp, const std::vector<double>& v, float angle)
{
    ct_files& f = files();
    o_fchar& t = amp ? f.f_amp : f.f_vel;
    if (!t.is_open())
        return false;
    QString line = fixed(angle, 4, 1);
    for (double d : v)
        line += tz + fixed(d, 4, 3);
    if (put_line(t, amp ? f.amp : f.vel, line))
        return true;
    // Never created again: that would delete the lines already written.
    (amp ? f.amp_failed : f.vel_failed) = true;
    report_unwritten(amp ? f.amp : f.vel);
    return false;
}

bool save_ct_results(const std::vector<double>& x, const std::vector<double>& att,
                     const std::vector<double>& vel, float angle)
{
    ct_files& f = files();
    bool ok = true;
    if (!f.f_amp.is_open() && !f.amp_failed && !write_ct_header(true, x)) {
        f.amp_failed = true;
        report_unwritten(f.amp);
    }
    ok = write_ct_row(true, att, angle) && ok;
    if (!f.f_vel.is_open() && !f.vel_failed && !write_ct_header(false, x)) {
        f.vel_failed = true;
        report_unwritten(f.vel);
    }
    ok = write_ct_row(false, vel, angle) && ok;
    return ok;
}

bool write_org_header()
{
    ct_files& f = files();
    if (!create_text(f.f_org, f.org))
        return false;
    QString line = QStringLiteral("pos[mm]") + tz + QStringLiteral("angle[°]");
    const int n = current_danz();
    for (int i = 0; i < n; ++i)
        line += tz + fixed(ascan_x[std::size_t(i)], 4, 3);
    line += tz + (depth_fak != 1.0 ? QStringLiteral("depth[mm]") : QStringLiteral("time[µs]"));
    return put_line(f.f_org, f.org, line);
}

bool write_org_row(float pos, float angle)
{
    ct_files& f = files();
    if (!f.f_org.is_open())
        return false;
    QString line = fixed(pos, 4, 1) + tz + fixed(angle, 4, 1);
    const int n = std::min<int>(current_danz(), int(ascan_in.size()));
    for (int i = 0; i < n; ++i)
        line += tz + fixed(ascan_in[std::size_t(i)], 4, 3);
    if (put_line(f.f_org, f.org, line))
        return true;
    f.org_failed = true;
    report_unwritten(f.org);
    return false;
}

bool write_orgbin_header()
{
    ct_files& f = files();
    f.f_orgbin.fclose();
    if (QFileInfo::exists(f.orgbin))
        QFile::remove(f.orgbin);
    if (!f.f_orgbin.nnew(f.orgbin, 1))
        return false;
    const int n = current_danz();
    f.bin_danz = n;
    std::vector<float> rec(std::size_t(n) + 2, 0.0f);
    rec[0] = float(n);
    for (int i = 0; i < n; ++i)
        rec[std::size_t(i) + 2] = ascan_x[std::size_t(i)];
    return write_floats(f.f_orgbin, rec);
}

bool write_orgbin_row(float pos, float angle)
{
    ct_files& f = files();
    if (!f.f_orgbin.is_open())
        return false;
    // Every record has the length the header announced.
    const int n = f.bin_danz;
    std::vector<float> rec(std::size_t(n) + 2, 0.0f);
    rec[0] = pos;
    rec[1] = angle;
    const int have = std::min<int>(n, int(ascan_in.size()));
    for (int i = 0; i < have; ++i)
        rec[std::size_t(i) + 2] = ascan_in[std::size_t(i)];
    if (write_floats(f.f_orgbin, rec))
        return true;
    f.orgbin_failed = true;
    report_unwritten(f.orgbin);
    return false;
}

bool save_org(int kind, float pos, float angle)
{
    ct_files& f = files();
    if (kind == 1) {
        if (!f.f_org.is_open() && !f.org_failed && !write_org_header()) {
            f.org_failed = true;
            report_unwritten(f.org);
        }
        return write_org_row(pos, angle);
    }
    if (kind == 2) {
        if (!f.f_orgbin.is_open() && !f.orgbin_failed && !write_orgbin_header()) {
            f.orgbin_failed = true;
            report_unwritten(f.orgbin);
        }
        return write_orgbin_row(pos, angle);
    }
    return true;
}

void ct_close_files()
{
    ct_files& f = files();
    f.f_amp.fclose();
    f.f_vel.fclose();
    f.f_org.fclose();
    f.f_orgbin.fclose();
    f.amp_failed = f.vel_failed = f.org_failed = f.orgbin_failed = false;
}

void ct_delete_files()
{
    ct_close_files();
    ct_files& f = files();
    f.unwritten.clear();
    for (const QString& name : {f.amp, f.vel, f.org, f.orgbin})
        QFile::remove(name);
}

QStringList ct_unwritten_files() { return files().unwritten; }

bool ct_files_open()
{
    ct_files& f = files();
    return f.f_amp.is_open() || f.f_vel.is_open() || f.f_org.is_open() || f.f_orgbin.is_open();
}

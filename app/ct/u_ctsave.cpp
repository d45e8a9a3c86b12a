#include "app/ct/u_ctsave.h"

#include "app/def/uf_def.h"
#include "app/diagrams/ufr_dia.h"
#include "foundation/tools/bk_files.h"
#include "foundation/tools/bk_oreg.h"
#include "platform/files/whole_file.h"
#include "instrument/params/orvi_type.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace {

const QChar tz = QLatin1Char('\t');
const QString what = QStringLiteral("CT results");

// One result file of the run: its lines stream into a temporary file beside the target, which
// replaces an older file of the name only when the run ends and every byte reached the disk.
struct out_file {
    QString name;
    std::unique_ptr<sonavix::WholeFile> f; // set while the run writes the file
    QString why;                           // the first failure: the file takes no more
    bool is_open() const { return f != nullptr; }
};

struct ct_files {
    bool named = false;
    QString base; // the program folder the names were formed from
    out_file amp, vel, org, orgbin;
    int bin_danz = 0; // samples per record of org.bin, fixed by its header
    QStringList unwritten; // "CT results not saved to <file>: <reason>", each file once
    QStringList saved;     // targets this run replaced
};

ct_files& state()
{
    static ct_files f;
    return f;
}

ct_files& files()
{
    ct_files& f = state();
    // The names follow the program folder (set at the start; tests move it), never while a
    // run writes.
    const bool open = f.amp.f || f.vel.f || f.org.f || f.orgbin.f;
    if (!f.named || (!open && f.base != oreg.programpath))
        ct_save_init();
    return f;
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

// The file takes no more; what it holds is dropped and the older file of the name stays. Said
// once, with the system's reason, in the run's final message.
void fail(out_file& o, const QString& why)
{
    if (!o.why.isEmpty())
        return;
    o.why = why.isEmpty() ? QStringLiteral("write error") : why;
    o.f.reset(); // removes the temporary file
    state().unwritten << sonavix::not_saved_text(what, o.name, o.why);
}

// The folder made when missing, the temporary file created.
bool create(out_file& o)
{
    if (!o.why.isEmpty())
        return false;
    o.f.reset();
    QDir().mkpath(QFileInfo(o.name).absolutePath());
    auto f = std::make_unique<sonavix::WholeFile>(o.name);
    if (!f->open()) {
        fail(o, f->why());
        return false;
    }
    o.f = std::move(f);
    return true;
}

// The file's bytes handed to the system now; false with the system's reason.
bool flush(sonavix::WholeFile& f, QString* why)
{
    auto* d = qobject_cast<QFileDevice*>(&f.device());
    errno = 0;
    if (d && d->flush())
        return true;
    const int e = errno;
    *why = e ? QString::fromLocal8Bit(std::strerror(e)) : f.device().errorString();
    return false;
}

bool put(out_file& o, const QByteArray& bytes)
{
    if (!o.f)
        return false;
    // Pushed to the disk at once: a full disk shows now, not at the end of the run.
    QString why;
    if (o.f->write(bytes) && flush(*o.f, &why))
        return true;
    fail(o, o.f->why().isEmpty() ? why : o.f->why());
    return false;
}

// Latin-1 text (the degree and micro signs of the headers) with CR LF.
bool put_line(out_file& o, const QString& line) { return put(o, line.toLatin1() + "\r\n"); }

bool write_floats(out_file& o, const std::vector<float>& v)
{
    // Little-endian IEEE floats, the byte order of the files on every platform we build for.
    static_assert(sizeof(float) == 4);
    QByteArray bytes(qsizetype(v.size() * 4), Qt::Uninitialized);
    if (!v.empty())
        std::memcpy(bytes.data(), v.data(), std::size_t(bytes.size()));
    return put(o, bytes);
}

QString table_header(const std::vector<double>& x)
{
    QString line = QStringLiteral("° | mm");
    for (double v : x)
        line += tz + fixed(v, 4, 1);
    return line;
}

QString table_row(const std::vector<double>& v, float angle)
{
    QString line = fixed(angle, 4, 1);
    for (double d : v)
        line += tz + fixed(d, 4, 3);
    return line;
}

// Replaces the older file by the run's one; false (and said) when that failed.
bool commit(out_file& o)
{
    if (!o.f)
        return false;
    const bool done = o.f->commit();
    if (done)
        state().saved << o.name;
    else
        fail(o, o.f->why());
    o.f.reset();
    return done;
}

} // namespace

void ct_save_init()
{
    ct_files& f = state();
    const QString base = oreg.programpath + QStringLiteral("data/");
    f.amp.name = base + QStringLiteral("amp.ct");
    f.vel.name = base + QStringLiteral("vel.ct");
    f.org.name = base + QStringLiteral("org.ct");
    f.orgbin.name = base + QStringLiteral("org.bin");
    f.base = oreg.programpath;
    f.named = true;
}

QString ct_amp_name() { return files().amp.name; }
QString ct_vel_name() { return files().vel.name; }
QString ct_org_name() { return files().org.name; }
QString ct_orgbin_name() { return files().orgbin.name; }

bool write_ct_header(bool amp, const std::vector<double>& x)
{
    out_file& o = amp ? files().amp : files().vel;
    return create(o) && put_line(o, table_header(x));
}

bool write_ct_row(bool amp, const std::vector<double>& v, float angle)
{
    out_file& o = amp ? files().amp : files().vel;
    return put_line(o, table_row(v, angle));
}

bool save_ct_results(const std::vector<double>& x, const std::vector<double>& att,
                     const std::vector<double>& vel, float angle)
{
    ct_files& f = files();
    // The two tables hold the same angles: when one takes no more, neither is kept.
    auto drop_pair = [&] {
        const QString why = !f.amp.why.isEmpty() ? f.amp.why : f.vel.why;
        fail(f.amp, why);
        fail(f.vel, why);
        return false;
    };
    if (!f.amp.why.isEmpty() || !f.vel.why.isEmpty())
        return drop_pair();
    if (!f.amp.is_open() && !write_ct_header(true, x))
        return drop_pair();
    if (!f.vel.is_open() && !write_ct_header(false, x))
        return drop_pair();
    if (!write_ct_row(true, att, angle) || !write_ct_row(false, vel, angle))
        return drop_pair();
    return true;
}

bool write_org_header()
{
    out_file& o = files().org;
    if (!create(o))
        return false;
    QString line = QStringLiteral("pos[mm]") + tz + QStringLiteral("angle[°]");
    const int n = current_danz();
    for (int i = 0; i < n; ++i)
        line += tz + fixed(ascan_x[std::size_t(i)], 4, 3);
    line += tz + (depth_fak != 1.0 ? QStringLiteral("depth[mm]") : QStringLiteral("time[µs]"));
    return put_line(o, line);
}

bool write_org_row(float pos, float angle)
{
    out_file& o = files().org;
    if (!o.is_open())
        return false;
    QString line = fixed(pos, 4, 1) + tz + fixed(angle, 4, 1);
    const int n = std::min<int>(current_danz(), int(ascan_in.size()));
    for (int i = 0; i < n; ++i)
        line += tz + fixed(ascan_in[std::size_t(i)], 4, 3);
    return put_line(o, line);
}

bool write_orgbin_header()
{
    ct_files& f = files();
    if (!create(f.orgbin))
        return false;
    const int n = current_danz();
    f.bin_danz = n;
    std::vector<float> rec(std::size_t(n) + 2, 0.0f);
    rec[0] = float(n);
    for (int i = 0; i < n; ++i)
        rec[std::size_t(i) + 2] = ascan_x[std::size_t(i)];
    return write_floats(f.orgbin, rec);
}

bool write_orgbin_row(float pos, float angle)
{
    ct_files& f = files();
    if (!f.orgbin.is_open())
        return false;
    // Every record has the length the header announced.
    const int n = f.bin_danz;
    std::vector<float> rec(std::size_t(n) + 2, 0.0f);
    rec[0] = pos;
    rec[1] = angle;
    const int have = std::min<int>(n, int(ascan_in.size()));
    for (int i = 0; i < have; ++i)
        rec[std::size_t(i) + 2] = ascan_in[std::size_t(i)];
    return write_floats(f.orgbin, rec);
}

bool save_org(int kind, float pos, float angle)
{
    ct_files& f = files();
    if (kind == 1) {
        if (!f.org.is_open() && !write_org_header())
            return false;
        return write_org_row(pos, angle);
    }
    if (kind == 2) {
        if (!f.orgbin.is_open() && !write_orgbin_header())
            return false;
        return write_orgbin_row(pos, angle);
    }
    return true;
}

void ct_close_files()
{
    ct_files& f = files();
    // The tables replace their older files together or not at all.
    if (f.amp.is_open() || f.vel.is_open()) {
        auto flushed = [](out_file& o) {
            if (!o.is_open())
                return false;
            QString why;
            if (flush(*o.f, &why))
                return true;
            fail(o, why);
            return false;
        };
        const bool amp_ok = flushed(f.amp);
        const bool vel_ok = flushed(f.vel);
        if (amp_ok && vel_ok && commit(f.amp)) {
            commit(f.vel);
        } else {
            const QString why = !f.amp.why.isEmpty() ? f.amp.why : f.vel.why;
            fail(f.amp, why);
            fail(f.vel, why);
        }
    }
    commit(f.org);
    commit(f.orgbin);
}

void ct_begin_files()
{
    ct_files& f = files();
    for (out_file* o : {&f.amp, &f.vel, &f.org, &f.orgbin}) {
        o->f.reset();
        o->why.clear();
    }
    f.unwritten.clear();
    f.saved.clear();
}

QStringList ct_unwritten_files() { return files().unwritten; }

QStringList ct_saved_sources()
{
    ct_files& f = files();
    QStringList s;
    for (const out_file* o : {&f.amp, &f.vel, &f.org, &f.orgbin})
        s << (f.saved.contains(o->name) ? o->name : QString());
    return s;
}

bool ct_files_open()
{
    ct_files& f = files();
    return f.amp.is_open() || f.vel.is_open() || f.org.is_open() || f.orgbin.is_open();
}

qint64 ct_largest_file_bytes()
{
    ct_files& f = files();
    qint64 n = 0;
    for (const out_file* o : {&f.amp, &f.vel, &f.org, &f.orgbin})
        if (o->f)
            n = std::max(n, o->f->device().pos());
    return n;
}

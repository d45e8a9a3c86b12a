#include "instrument/raw/orvi_arr.h"

#include "foundation/tools/bk_fileseam.h"
#include "foundation/ui/bk_omess.h"
#include "foundation/ui/ui_services.h"
#include "platform/files/whole_file.h"

#include <QFile>
#include <QFileInfo>

#include <sys/uio.h>
#include <unistd.h>

#include <climits>

#include <cerrno>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

int scan_rows = 0;

std::function<void(const QString&, const QString&)> TOrviarr::message_hook;
std::int64_t TOrviarr::memory_budget = 0;

namespace {

// Round half to even into an int; NaN gives 0, values beyond the int range are clamped. Row
// heads may come from a file and hold anything.
int rint_int(double v)
{
    if (std::isnan(v))
        return 0;
    const double r = std::nearbyint(v);
    return static_cast<int>(std::clamp(r, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

// Counters of missed shots stop at the largest int: counters in a file may jump anywhere.
void add_to(int& sum, int c)
{
    sum = static_cast<int>(std::min<std::int64_t>(std::int64_t{sum} + c, std::numeric_limits<int>::max()));
}

int count_of(float v, int hi)
{
    return std::clamp(rint_int(v), 0, hi);
}

// Bytes the ring may take: half the machine's memory unless set. Beyond it the ring reports
// "out of memory" instead of letting the system end the program.
std::int64_t ring_budget()
{
    if (TOrviarr::memory_budget > 0)
        return TOrviarr::memory_budget;
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || page <= 0)
        return std::numeric_limits<std::int64_t>::max();
    return std::int64_t{pages} * page / 2;
}

const QString oom_text = QStringLiteral("out of memory\rplease reduce PRF,B-mode image width or data number");

} // namespace

TOrviarr::TOrviarr()
{
    out1.f = &fraw;
    out1.name = &rawdat;
    out2.f = &fraw2;
    out2.name = &rawdat2;
    init_arr1(&aparaset);
}

TOrviarr::~TOrviarr()
{
    close_files();
    fraw2.fclose();
}

void TOrviarr::message(const QString& title, const QString& text)
{
    if (message_hook)
        message_hook(title, text);
    else if (omessage)
        omessage->show(title, text);
}

void TOrviarr::box(const QString& title, const QString& text)
{
    if (message_hook)
        message_hook(title, text);
    else
        sonavix::ui().message(title, text, sonavix::MsgKind::Error);
}

// ---- ring ---------------------------------------------------------------------------------

bool TOrviarr::init_zeile1(p_paraset pparaset, p_zeile pzeile)
{
    pzeile->headrow = pparaset->rzeile.headrow;
    const int nch = count_of(pparaset->headarr.sc_anz, orvi_max_channels);
    const int danz = count_of(pparaset->headarr.danz, orvi_max_danz);
    try {
        for (int i = 1; i <= orvi_max_channels; ++i) {
            if (i <= nch)
                pzeile->data[i].assign(static_cast<std::size_t>(danz), 0.0f);
            else
                Arrsingle().swap(pzeile->data[i]);
        }
    } catch (const std::bad_alloc&) {
        message(QStringLiteral("ring buffer"), oom_text);
        return false;
    }
    return true;
}

bool TOrviarr::init_arr1(p_paraset pparaset)
{
    r_dataarr& d = datarr;
    try {
        lparaset = *pparaset;
    } catch (const std::bad_alloc&) {
        message(QStringLiteral("ring buffer"), oom_text);
        return false;
    }
    if (!init_zeile1(pparaset, &pparaset->rzeile))
        return false;
    d.headarr = pparaset->headarr;
    const int spl = count_of(pparaset->headarr.spl, raw_max_spl);
    int total = spl + 10;
    bool ok = true;
    try {
        d.lines.clear();
        d.lines.shrink_to_fit();
        d.lines.resize(static_cast<std::size_t>(total));
        d.errors.assign(static_cast<std::size_t>(total), 0);
        d.rb1.assign(static_cast<std::size_t>(total), 0);
    } catch (const std::bad_alloc&) {
        d.lines.clear();
        d.errors.clear();
        d.rb1.clear();
        total = 0;
        ok = false;
    }
    d.rpos = 0;
    d.wpos = 0;
    last_allz = -1;
    last_row = -1;
    scan_firstallz = -1;
    d.posv = 1;
    d.run_z = 0;
    d.run_f = 0;
    d.errorsum = 0;

    // A ring beyond the budget is refused as a whole, before anything is allocated for it.
    const std::int64_t row_bytes = static_cast<std::int64_t>(sizeof(r_zeile)) +
        std::int64_t{count_of(pparaset->headarr.sc_anz, orvi_max_channels)} * count_of(pparaset->headarr.danz, orvi_max_danz) * 4;
    if (ok && total * row_bytes > ring_budget()) {
        message(QStringLiteral("ring buffer"), oom_text);
        d.lines.clear();
        d.errors.clear();
        d.rb1.clear();
        d.lanz = -11;
        return false;
    }
    int b = -1;
    for (int i = 0; ok && i < total; ++i) {
        if (!init_zeile1(pparaset, &d.lines[static_cast<std::size_t>(i)])) {
            ok = false;
            break;
        }
        b = i;
    }
    if (!ok && total == 0)
        message(QStringLiteral("ring buffer"), oom_text);
    d.lanz = b - 10;
    renew_head(out1, pparaset);
    return ok;
}

void TOrviarr::renew_head(raw_out& o, p_paraset p)
{
    // A run sets up the ring for its own set after the acquisition has started (and its first
    // row may already be recorded): the open recording's header takes the set its rows are now
    // taken with, so that the file carries the run's values. Rows of another layout could not
    // be described by one header; those keep the file's. A scan that goes on appending over
    // its range's changes (raw_keep) keeps the header it began with: each row's delay says
    // where that row begins.
    if (raw_keep || !o.f->is_open() || o.failed || count_of(p->headarr.sc_anz, orvi_max_channels) != o.nch ||
        count_of(p->headarr.danz, orvi_max_danz) != o.ndanz)
        return;
    const std::vector<std::uint8_t> front = raw_front_bytes(p->headarr);
    const int fd = o.f->ff.handle();
    std::size_t done = 0;
    while (done < front.size()) {
        const ssize_t k = ::pwrite(fd, front.data() + done, front.size() - done, static_cast<off_t>(done));
        if (k < 0 && errno == EINTR)
            continue;
        if (k <= 0) {
            out_fail(o, k < 0 ? QString::fromLocal8Bit(std::strerror(errno)) : QStringLiteral("nothing written"));
            return;
        }
        done += static_cast<std::size_t>(k);
    }
}

int TOrviarr::nachher(int z, int* pvz) const
{
    if (z + 1 < datarr.lanz)
        return z + 1;
    *pvz = -*pvz;
    return 0;
}

int TOrviarr::vorher(int z, int* pvz) const
{
    if (z - 1 >= 0)
        return z - 1;
    *pvz = -*pvz;
    return datarr.lanz - 1;
}

int TOrviarr::error_sum() const
{
    std::int64_t s = 0;
    for (int e : datarr.errors)
        s += e;
    return static_cast<int>(std::clamp<std::int64_t>(s, 0, std::numeric_limits<int>::max()));
}

void TOrviarr::store_at(int pos, p_paraset p, int err)
{
    r_dataarr& d = datarr;
    if (pos < 0 || pos >= static_cast<int>(d.lines.size()))
        return;
    const auto at = static_cast<std::size_t>(pos);
    r_zeile& row = d.lines[at];
    const int nch = std::min<int>(p->syncpara.sc_anz, orvi_max_channels);
    for (int ch = 1; ch <= nch; ++ch) {
        const std::size_t n = std::min({static_cast<std::size_t>(p->syncpara.danz), row.data[ch].size(), p->rzeile.data[ch].size()});
        std::copy_n(p->rzeile.data[ch].begin(), n, row.data[ch].begin());
    }
    d.errors[at] = err;
    d.rb1[at] = rint_int(drv_rb1 / 65536.0 * 100);
    row.headrow = p->rzeile.headrow;
}

void TOrviarr::add_zeile(p_paraset pparaset)
{
    r_dataarr& d = datarr;
    r_headrow& hr = pparaset->rzeile.headrow;
    if (!(hr.allz >= 0)) // a step without a frame (also a NaN counter from a file)
        return;
    if (scan_mode && scan_row_label) {
        const int first = scan_firstallz < 0 ? rint_int(hr.allz) : scan_firstallz;
        const double pos = std::nearbyint((double(hr.allz) - first) * scan_fak);
        if (pos >= 0)
            scan_row_label(hr, static_cast<int>(std::min(pos, double(datarr.lanz))));
    }
    if (rawsave && !raw_held)
        save_zeile(pparaset);
    const int allz = rint_int(hr.allz);
    if (scan_firstallz < 0)
        scan_firstallz = allz;
    const int nch = pparaset->syncpara.sc_anz;
    // The counter advances by one shot per recorded channel; the first row since a start has no
    // predecessor to miss shots against.
    auto missed = [&](std::int64_t now) {
        return last_allz < 0 ? 0 : static_cast<int>(std::clamp<std::int64_t>(now - last_allz - nch, 0, std::numeric_limits<int>::max()));
    };

    if (!scan_mode) {
        d.wpos = nachher(d.wpos, &d.posv);
        const int c = missed(allz);
        last_allz = allz;
        store_at(d.wpos, pparaset, c);
        add_to(d.run_f, c);
        d.run_z = last_allz - scan_firstallz;
    } else {
        ++scan_rows;
        const double pos = std::nearbyint((double(hr.allz) - scan_firstallz) * scan_fak);
        // A counter below the first one (a wrap, a rewound file) has no place in the scan.
        if (!(pos >= 0))
            return;
        const int t = static_cast<int>(std::min(pos, double(d.lanz)));
        if (t < 0)
            return;
        // The rows carry their positions in place of the counter; the counter itself stays the
        // shot counter, so that the ring goes on counting missed shots after the scan. The scan
        // counts rows: those since its first and those that got no shot of their own.
        if (d.wpos >= t) {
            hr.allz = static_cast<float>(t);
            const int c = last_row < 0 ? 0 : static_cast<int>(std::clamp<std::int64_t>(std::int64_t{t} - last_row - nch, 0, std::numeric_limits<int>::max()));
            last_row = t;
            store_at(t, pparaset, c);
            add_to(d.run_f, c);
        } else {
            for (int i = d.wpos + 1; i <= t; ++i) {
                hr.allz = static_cast<float>(i);
                last_row = i;
                const int c = i < t ? 1 : 0;
                store_at(i, pparaset, c);
                add_to(d.run_f, c);
            }
        }
        last_allz = allz;
        d.wpos = t;
        d.run_z = last_row;
    }
    d.errorsum = error_sum();
}

bool TOrviarr::get_zeile(int posi, p_paraset pparaset)
{
    const r_dataarr& d = datarr;
    if (d.wpos < 0 || posi < 0 || posi >= static_cast<int>(d.lines.size()))
        return false;
    const r_zeile& row = d.lines[static_cast<std::size_t>(posi)];
    const int nch = std::min<int>(aparaset.syncpara.sc_anz, orvi_max_channels);
    for (int ch = 1; ch <= nch; ++ch) {
        Arrsingle& dst = pparaset->rzeile.data[ch];
        std::fill(dst.begin(), dst.end(), 0.0f);
        const std::size_t n = std::min({static_cast<std::size_t>(aparaset.syncpara.danz), dst.size(), row.data[ch].size()});
        std::copy_n(row.data[ch].begin(), n, dst.begin());
    }
    pparaset->rzeile.headrow = row.headrow;
    return true;
}

bool TOrviarr::average_calc(p_paraset pparaset)
{
    if (average_anz < 1)
        return false;
    const float k = 1.0f / static_cast<float>(average_anz);
    const int nch = std::min<int>(pparaset->syncpara.sc_anz, orvi_max_channels);
    for (int ch = 1; ch <= orvi_max_channels; ++ch) {
        Arrsingle& a = average_zeile.data[ch];
        if (ch > nch) {
            a.clear();
            continue;
        }
        const Arrsingle& src = pparaset->rzeile.data[ch];
        a.resize(src.size());
        for (std::size_t i = 0; i < src.size(); ++i)
            a[i] = src[i] * k;
    }
    int z = datarr.wpos;
    int pv = datarr.posv;
    for (int j = 1; j < average_anz; ++j) {
        z = vorher(z, &pv);
        if (!get_zeile(z, pparaset))
            continue;
        for (int ch = 1; ch <= nch; ++ch) {
            Arrsingle& a = average_zeile.data[ch];
            const Arrsingle& src = pparaset->rzeile.data[ch];
            const std::size_t n = std::min(a.size(), src.size());
            for (std::size_t i = 0; i < n; ++i)
                a[i] += src[i] * k;
        }
    }
    return true;
}

// ---- raw files ------------------------------------------------------------------------------
//
// Rows go straight to the file descriptor, whole rows at a time, so nothing waits in a buffer
// and a failed write can be cut back to the last whole row while the file stays open: a full
// disk stops the recording and leaves a readable file. The QFile of the o_funt only opens and
// closes the file.

namespace {

// Writes the pieces in order, going on after partial writes; false with the reason otherwise.
bool write_all(int fd, std::vector<iovec>& parts, QString* why)
{
    std::size_t first = 0;
    while (first < parts.size()) {
        const int n = static_cast<int>(std::min<std::size_t>(parts.size() - first, IOV_MAX));
        const ssize_t k = ::writev(fd, parts.data() + first, n);
        if (k < 0 && errno == EINTR)
            continue;
        if (k <= 0) {
            *why = k < 0 ? QString::fromLocal8Bit(std::strerror(errno)) : QStringLiteral("nothing written");
            return false;
        }
        auto left = static_cast<std::size_t>(k);
        while (first < parts.size() && left >= parts[first].iov_len)
            left -= parts[first++].iov_len;
        if (left > 0) {
            parts[first].iov_base = static_cast<char*>(parts[first].iov_base) + left;
            parts[first].iov_len -= left;
        }
    }
    return true;
}

bool write_all(int fd, const std::uint8_t* p, std::size_t n, QString* why)
{
    std::vector<iovec> one{{const_cast<std::uint8_t*>(p), n}};
    return write_all(fd, one, why);
}

} // namespace

void TOrviarr::out_fail(raw_out& o, const QString& why)
{
    const QString name = *o.name;
    if (o.f->is_open()) {
        o.failed = true;
        const int fd = o.f->ff.handle();
        if (fd >= 0 && ::ftruncate(fd, o.good) == 0)
            o.f->ff.seek(o.good);
    }
    raw_err = QStringLiteral("unable to write ") + name + u'\r' + why;
    const QString text = raw_err + QStringLiteral("\rraw saving stopped");
    if (&o == &out1 && raw_stopped) {
        // The owner stops the recording and says so; each failure is told once.
        o.reported = name;
        raw_stopped(text);
        return;
    }
    if (o.reported != name || o.f->is_open())
        message(QStringLiteral("raw data"), text);
    o.reported = name;
}

bool TOrviarr::out_head(raw_out& o, p_paraset p)
{
    o.failed = false;
    o.good = 0;
    if (!o.f->fnew(*o.name)) {
        // The system's reason; a folder the fault hook denies answers as an unwritable one.
        const QString why = o.name->isEmpty()      ? QStringLiteral("no file name")
                            : write_denied(*o.name) ? QString::fromLocal8Bit(std::strerror(EACCES))
                                                    : o.f->ff.errorString();
        out_fail(o, why);
        return false;
    }
    o.reported.clear();
    raw_err.clear();
    o.nch = count_of(p->headarr.sc_anz, orvi_max_channels);
    o.ndanz = std::max(count_of(p->headarr.danz, orvi_max_danz), std::min(raw_pad_danz, orvi_max_danz));
    sof_sdata = 4 * o.ndanz;
    r_headarr head = p->headarr;
    if (raw_pad_danz > 0)
        head.danz = static_cast<float>(o.ndanz);
    const std::vector<std::uint8_t> front = raw_front_bytes(head);
    QString why;
    if (!write_all(o.f->ff.handle(), front.data(), front.size(), &why)) {
        out_fail(o, why);
        return false;
    }
    o.good = static_cast<qint64>(front.size());
    return true;
}

bool TOrviarr::out_row(raw_out& o, p_paraset p)
{
    if (!o.f->is_open()) {
        // Closed by its owner: the next row starts a new file.
        if (!out_head(o, p))
            return false;
    } else if (o.failed) {
        return false;
    }
    const std::size_t block = static_cast<std::size_t>(o.ndanz) * 4;
    const std::size_t size = raw_row_size + static_cast<std::size_t>(o.nch) * block;
    // A row shorter than the file's blocks is not written, unless a scan asked for padding;
    // one longer than a padded file's blocks is not written either.
    const std::size_t own = static_cast<std::size_t>(count_of(p->headarr.danz, orvi_max_danz));
    const bool padding = raw_pad_danz > 0;
    std::size_t used = static_cast<std::size_t>(o.ndanz);
    if (padding) {
        if (own > used)
            return false;
        used = own;
    }
    for (int ch = 1; ch <= o.nch; ++ch)
        if (p->rzeile.data[ch].size() < used)
            return false;
    // The row head and the channels' own arrays go out in one call, without a copy.
    o.head = headrow_to_singles(p->rzeile.headrow);
    o.parts.clear();
    o.parts.push_back({o.head.data(), raw_row_size});
    if (used < static_cast<std::size_t>(o.ndanz))
        o.pad.assign(static_cast<std::size_t>(o.ndanz) - used, 0.0f);
    for (int ch = 1; ch <= o.nch; ++ch) {
        o.parts.push_back({p->rzeile.data[ch].data(), used * 4});
        if (used < static_cast<std::size_t>(o.ndanz))
            o.parts.push_back({o.pad.data(), (static_cast<std::size_t>(o.ndanz) - used) * 4});
    }
    QString why;
    if (!write_all(o.f->ff.handle(), o.parts, &why)) {
        out_fail(o, why);
        return false;
    }
    o.good += static_cast<qint64>(size);
    return true;
}

bool TOrviarr::save_head(p_paraset pparaset) { return out_head(out1, pparaset); }
bool TOrviarr::save_zeile(p_paraset pparaset) { return out_row(out1, pparaset); }
bool TOrviarr::save_head2(p_paraset pparaset) { return out_head(out2, pparaset); }
bool TOrviarr::save_zeile2(p_paraset pparaset) { return out_row(out2, pparaset); }

int TOrviarr::save_arr2(p_paraset pparaset)
{
    // A circle file is written whole or not at all: an older file of the name stays as it was.
    const QString name = rawdat2;
    sonavix::WholeFile f(name);
    auto failed = [&] {
        // Named in full: a circle file's name is relative to the working folder. A box with OK:
        // the user must learn that the dump is lost, and the message window would be left up.
        box(QStringLiteral("circle file"),
                sonavix::not_saved_text(QStringLiteral("circle file"), QFileInfo(name).absoluteFilePath(), f.why()));
        return -1;
    };
    const std::vector<std::uint8_t> front = raw_front_bytes(pparaset->headarr);
    if (!f.open() || !f.write(reinterpret_cast<const char*>(front.data()), static_cast<qint64>(front.size())))
        return failed();
    const int nch = count_of(pparaset->headarr.sc_anz, orvi_max_channels);
    const int ndanz = count_of(pparaset->headarr.danz, orvi_max_danz);
    const std::size_t block = static_cast<std::size_t>(ndanz) * 4;
    std::vector<std::uint8_t> row(raw_row_size + static_cast<std::size_t>(nch) * block);
    int bad = 0;
    int pv = 1;
    int z = datarr.wpos;
    const int n = std::max(datarr.lanz, 1);
    for (int i = 0; i < n && f.ok(); ++i) {
        z = nachher(z, &pv);
        bool whole = get_zeile(z, pparaset);
        // Rows are never padded: a row shorter than the file's blocks is left out.
        for (int ch = 1; whole && ch <= nch; ++ch)
            whole = pparaset->rzeile.data[ch].size() >= static_cast<std::size_t>(ndanz);
        if (!whole) {
            ++bad;
            continue;
        }
        const std::array<float, 16> head = headrow_to_singles(pparaset->rzeile.headrow);
        raw_put_singles(row.data(), head.data(), head.size());
        for (int ch = 1; ch <= nch; ++ch)
            raw_put_singles(row.data() + raw_row_size + (ch - 1) * block, pparaset->rzeile.data[ch].data(),
                            static_cast<std::size_t>(ndanz));
        f.write(reinterpret_cast<const char*>(row.data()), static_cast<qint64>(row.size()));
    }
    if (!f.commit())
        return failed();
    return bad;
}

void TOrviarr::close_files()
{
    if (!raw_keep)
        fraw.fclose();
    fsimul.fclose();
    farray.fclose();
}

// ---- simulation -----------------------------------------------------------------------------

bool TOrviarr::load_head(p_paraset pparaset)
{
    auto fail = [&] {
        fsimende = true;
        simcut = 0;
        fsimul.fclose();
        message(QStringLiteral("simulation"), QStringLiteral("unable to load ") + simdat + QStringLiteral("\rsimulation finished !"));
        return false;
    };
    fsimul.fclose();
    if (!fsimul.fopen(simdat))
        return fail();
    simloop = 0;
    bsimfak = 0;
    simloopallz = 0;
    simlastallz = 0;
    std::uint8_t front[raw_sizes_size + raw_head_size];
    const qint64 got = fsimul.BlockRead(front, sizeof front);
    r_headarr head;
    raw_layout layout;
    if (got < 0 || raw_parse_front(front, static_cast<std::size_t>(got), &head, &layout) != raw_fault::none)
        return fail();
    fileheadpos = layout.first_row();
    fsize = fsimul.FileSize();
    if (fileheadpos > fsize || !fsimul.Seek(fileheadpos))
        return fail();
    sof_arr = layout.sof_arr;
    sof_row = layout.sof_row;
    sof_ldata = 4 * layout.ndanz;
    simlayout = layout;
    simhead = head;
    pparaset->headarr = head;
    if (!init_zeile1(pparaset, &pparaset->rzeile))
        return fail();
    fsimende = false;
    fileposi = fileheadpos;
    simcut = raw_cut_bytes(layout, fsize);
    simcut_told = false;
    return true;
}

qint64 TOrviarr::sim_rows() const
{
    const std::int64_t rowb = simlayout.row_bytes();
    if (!fsimul.is_open() || rowb <= 0 || fsize < fileheadpos)
        return 0;
    return (fsize - fileheadpos) / rowb;
}

bool TOrviarr::sim_goto(qint64 row)
{
    if (row < 0 || row >= sim_rows())
        return false;
    const qint64 at = fileheadpos + row * simlayout.row_bytes();
    if (!fsimul.Seek(at))
        return false;
    fileposi = at;
    fsimende = false;
    return true;
}

int TOrviarr::load_zeile(p_paraset pparaset)
{
    if (!fsimul.is_open() && !load_head(pparaset))
        return -1;
    fileposi = fsimul.FilePos();
    const std::int64_t rowb = simlayout.row_bytes();
    // A row must lie whole in the file; a truncated last row (of any channel) ends the file.
    if (fileposi + rowb > fsize) {
        if (simcut > 0 && !simcut_told) {
            simcut_told = true;
            message(QStringLiteral("simulation"), simdat + QStringLiteral(": the last row is cut short and was dropped"));
        }
        if (simrepeat && fileheadpos + rowb <= fsize) {
            if (!fsimul.Seek(fileheadpos))
                return -1;
            fileposi = fileheadpos;
            ++simloop;
            simloopallz = simlastallz;
            bsimfak = 0;
        } else {
            fsimende = true;
            return -1;
        }
    }
    try {
        simbuf.resize(static_cast<std::size_t>(rowb));
    } catch (const std::bad_alloc&) {
        return -1;
    }
    if (fsimul.BlockRead(simbuf.data(), rowb) != rowb)
        return -1;
    std::array<float, 16> head;
    raw_get_singles(head.data(), simbuf.data(), head.size());
    pparaset->rzeile.headrow = headrow_from_singles(head);
    const std::size_t block = static_cast<std::size_t>(simlayout.ndanz) * 4;
    for (int ch = 1; ch <= simlayout.nch; ++ch) {
        Arrsingle& dst = pparaset->rzeile.data[ch];
        const std::size_t n = std::min(dst.size(), static_cast<std::size_t>(simlayout.ndanz));
        raw_get_singles(dst.data(), simbuf.data() + simlayout.sof_row + (ch - 1) * block, n);
    }
    simlastallz = rint_int(pparaset->rzeile.headrow.allz);
    return simlayout.ndanz;
}

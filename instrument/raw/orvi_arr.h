#pragma once
// TOrviarr: the store of measured rows. It keeps the newest rows in a ring (or, in scan mode, at
// positions given by the unit's shot counter), counts missed shots, averages the newest rows,
// appends every row to a raw-data file while raw saving is on, dumps the ring into a second raw
// file, replays raw files as simulation and converts a raw file into text.
#include "foundation/tools/bk_files.h"
#include "instrument/params/orvi_type.h"
#include "instrument/raw/raw_format.h"

#include <QString>
#include <QStringList>

#include <sys/uio.h>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

// The ring and its bookkeeping.
struct r_dataarr {
    int lanz = 0;  // usable ring length
    int rpos = 0;  // read position for the users
    int wpos = 0;  // position of the newest row
    int posv = 1;  // +1, negated at each wrap
    r_headarr headarr; // header of the initialised set
    std::vector<r_zeile> lines;
    std::vector<int> errors; // missed shots before each row
    std::vector<int> rb1;    // channel A's queue fill before each row's fetch, % of 64 KiB
    int errorsum = 0; // sum of errors
    int run_z = 0;    // shots since the first row
    int run_f = 0;    // missed shots since the first row
};

// Rows stored in scan mode since the scans last cleared it.
extern int scan_rows;

class TOrviarr : public TOrvitype {
public:
    TOrviarr();
    ~TOrviarr() override;
    TOrviarr(const TOrviarr&) = delete;
    TOrviarr& operator=(const TOrviarr&) = delete;

    // The simulation file has no further row.
    bool simende() const { return fsimende; }

    // Ring for the set p (its header's spl, sc_anz and danz); false after the out-of-memory
    // message, keeping the rows that could be set up.
    bool init_arr1(p_paraset pparaset);
    // Row head from p, channel arrays of the header's danz zeros, unused channels emptied.
    bool init_zeile1(p_paraset pparaset, p_zeile pzeile);

    // Stores p's row (ring or scan mode); rows without a frame (allz < 0) are ignored. Appends it
    // to the raw file while rawsave is on and the recording is not held.
    void add_zeile(p_paraset pparaset);
    // Row at posi into p; false when there is no such row.
    bool get_zeile(int posi, p_paraset pparaset);
    // average_zeile := mean of p's row and the average_anz - 1 rows before wpos. Refused (false,
    // nothing changed) when average_anz is below 1.
    bool average_calc(p_paraset pparaset);
    int error_sum() const;
    // Ring neighbours; *pvz is negated on a wrap.
    int vorher(int z, int* pvz) const;
    int nachher(int z, int* pvz) const;

    // Raw file (rawdat): created anew by save_head, one row appended by save_zeile.
    bool save_head(p_paraset pparaset);
    bool save_zeile(p_paraset pparaset);
    // Second raw file (rawdat2), the same way.
    bool save_head2(p_paraset pparaset);
    bool save_zeile2(p_paraset pparaset);
    // The whole ring, oldest first, into the file rawdat2 (a circle file), written whole or not
    // at all; the result is the number of rows that could not be read, -1 (after the message
    // "circle file not saved to <file>: <reason>") when the file could not be written.
    int save_arr2(p_paraset pparaset);

    // Simulation file: header into p (false after "unable to load"), then row by row; the result
    // is the row's sample count, -1 at the end or on a fault. A cut last row is dropped, and said
    // so once when the replay first reaches it.
    bool load_head(p_paraset pparaset);
    int load_zeile(p_paraset pparaset);
    // Bytes of a cut last row in the simulation file (0: whole rows only); set by load_head.
    qint64 sim_cut() const { return simcut; }
    // Header of the simulation file last opened.
    const r_headarr& sim_head() const { return simhead; }
    // Whole rows of the open simulation file (0 while none is open).
    qint64 sim_rows() const;
    // The next load_zeile reads row (0-based) of the open simulation file; false, with the file
    // where it stood, for a row it does not hold.
    bool sim_goto(qint64 row);

    // Raw file dat into the text file dat + ".txt"; tz separates the fields. The file is read
    // once, whole rows only, whatever the ring's own replay does meanwhile; the text file is
    // written whole or not at all (an older one stays as it was). *cut_short tells that the
    // file's last row was cut short and not converted; on failure *why says what failed.
    bool convert2ascii(const QString& dat, const QString& tz, bool* cut_short = nullptr, QString* why = nullptr);
    // The text's two header lines and one row's line (without line ends).
    static QStringList head2ascii(const QString& tz, const r_headarr& head, int sof_arr, int sof_row);
    static QString row2ascii(const QString& tz, p_paraset pparaset);

    // Closes the raw, simulation and array files (the driver's stop); the raw file stays open
    // while raw_keep is set.
    void close_files();
    // Why the last raw-file append failed; empty while recording works.
    const QString& raw_error() const { return raw_err; }
    // Told, in place of the message, when the raw file (rawdat) could not be created or
    // written: the text names the file and the reason. The owner then stops raw saving; the
    // file ends on its last whole row.
    std::function<void(const QString& text)> raw_stopped;

    // Channel A's queue fill (bytes) before the fetch of the row being added; set by the driver.
    int drv_rb1 = 0;

    o_funt fraw, fraw2, fsimul, farray;
    QString rawdat = QStringLiteral("rawdat.barr");
    QString rawdat2 = QStringLiteral("rawdat2.barr");
    QString simdat = QStringLiteral("simdat.barr");
    QString simdat_save, arrdat;
    bool rawsave = false;
    // Raw saving stays on, but rows are not recorded: set when the program restarts the
    // acquisition on its own (after a run), so that the recording on disk is not begun anew
    // behind the user's back; cleared by the user's next start.
    bool raw_held = false;
    bool autoname = false;
    bool simul = false;
    bool simrepeat = false;
    int simloop = 0;
    int simlastallz = 0;
    int simloopallz = 0;
    int bsimfak = 0;
    r_dataarr datarr;
    int average_anz = 1;
    r_zeile average_zeile;
    bool scan_mode = false;
    int scan_firstallz = -1;
    float scan_fak = 1.0f;
    // A scan whose rows change their length (its range follows its arcs) sets these for its
    // run. raw_pad_danz > 0: the raw files begun meanwhile hold rows of at least this many
    // samples per channel, and a shorter row is written with zeros after its own samples (its
    // head's delay says where they begin); a longer row is not written. raw_keep: the restarts
    // of the acquisition go on appending to the raw file instead of beginning it anew.
    int raw_pad_danz = 0;
    bool raw_keep = false;
    // Scan mode: labels a row (its head's reserve) by its position in the scan before it is
    // stored and recorded.
    std::function<void(r_headrow& head, int position)> scan_row_label;

    // Messages of the ring (out of memory, unable to load, raw saving stopped). Tests and tools
    // may replace it; by default the program's message window shows them.
    static std::function<void(const QString& title, const QString& text)> message_hook;
    // Bytes a ring may take (0: half the machine's memory); larger rings are out of memory.
    static std::int64_t memory_budget;

private:
    // One output raw file and what its header promised.
    struct raw_out {
        o_funt* f = nullptr;
        QString* name = nullptr;
        int nch = 0;
        int ndanz = 0;
        qint64 good = 0;     // end of the last whole row
        bool failed = false; // a write failed: this file takes no more rows
        QString reported;    // file whose creation failure was shown
        std::array<float, 16> head{};
        std::vector<iovec> parts;
        std::vector<float> pad; // zeros after a short row's samples
    };
    bool out_head(raw_out& o, p_paraset p);
    void renew_head(raw_out& o, p_paraset p);
    bool out_row(raw_out& o, p_paraset p);
    void out_fail(raw_out& o, const QString& why);
    void store_at(int pos, p_paraset p, int err);
    void message(const QString& title, const QString& text);
    // A failure the user must acknowledge: a message box with OK (or the hook).
    void box(const QString& title, const QString& text);

    bool fsimende = true;
    int sof_arr = raw_head_size;
    int sof_row = raw_row_size;
    int sof_sdata = 0;
    int sof_ldata = 0;
    qint64 fsize = 0;
    qint64 fileheadpos = 0;
    qint64 fileposi = 0;
    qint64 simcut = 0;       // bytes of a cut last row
    bool simcut_told = false; // the cut row was reported (the conversion reports it itself)
    int last_allz = -1; // shot counter of the newest row, in a scan too
    int last_row = -1;  // position of the newest row of a scan
    raw_out out1, out2;
    QString raw_err;
    raw_layout simlayout; // layout of the open simulation file
    r_headarr simhead;    // and its header
    std::vector<std::uint8_t> simbuf;
};

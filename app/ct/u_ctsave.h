#pragma once
// Result files of a CT run: the projections of every angle as text tables (amp.ct, vel.ct) and
// every evaluated A-scan with its position and angle as text (org.ct) or 32-bit floats
// (org.bin). They are written under fixed names in the program's data/ folder while the run
// lasts; the run renames them afterwards. Text files: Latin-1, CRLF, TAB-separated, numbers
// with the locale's decimal separator.
#include <QString>
#include <QStringList>

#include <vector>

// Full names of the four files (program folder + "data/amp.ct", "data/vel.ct", "data/org.ct",
// "data/org.bin"); formed from oreg's programpath at the first use.
QString ct_amp_name();
QString ct_vel_name();
QString ct_org_name();
QString ct_orgbin_name();
// Forms the names again from the current programpath (tests that change the program folder).
void ct_save_init();

// Every file of a run streams into a temporary file beside its target and replaces an older
// file of that name only when the run closes it whole; a file that fails takes no more lines,
// is dropped (the older file stays as it was) and is named in ct_unwritten_files() with the
// system's reason. amp.ct and vel.ct hold the same angles: they are kept together or not at all.

// Appends one line to amp.ct (att) and vel.ct (vel); a file not open yet is first created with
// its header line from x (positions in mm). False when a file could not be created or written.
bool save_ct_results(const std::vector<double>& x, const std::vector<double>& att,
                     const std::vector<double>& vel, float angle);
// kind 1: one line to org.ct; kind 2: one record to org.bin (each created with its header
// first); any other kind writes nothing and returns true. The A-scan is ascan_in over ascan_x.
bool save_org(int kind, float pos, float angle);

// Creating a file: its folder is made when missing, then the header written into the file's
// temporary; it stays open. False (and nothing written) when it cannot be created.
bool write_ct_header(bool amp, const std::vector<double>& x);
bool write_org_header();
bool write_orgbin_header();
// Appending one record to an open file; false when not open or the write fails.
bool write_ct_row(bool amp, const std::vector<double>& v, float angle);
bool write_org_row(float pos, float angle);
bool write_orgbin_row(float pos, float angle);

// End of a run: the files written whole replace their older ones.
void ct_close_files();
// Start of a run: drops what an unfinished run left open; the files of earlier runs stay until
// this run's own replace them.
void ct_begin_files();
// The former name of ct_begin_files, kept for callers of the run's start: it deletes nothing.
inline void ct_delete_files() { ct_begin_files(); }
bool ct_files_open(); // any of the four is open
// "CT results not saved to <file>: <reason>" for each file of the run (since ct_begin_files)
// that could not be written.
QStringList ct_unwritten_files();
// The four fixed names (amp.ct, vel.ct, org.ct, org.bin), each empty unless this run saved it:
// only these are renamed after the run.
QStringList ct_saved_sources();
// Bytes written so far into the largest file the run has open (tests that fill the disk).
qint64 ct_largest_file_bytes();

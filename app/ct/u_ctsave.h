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

// Appends one line to amp.ct (att) and vel.ct (vel); a file not open yet is first created with
// its header line from x (positions in mm). False when a file could not be created or written.
bool save_ct_results(const std::vector<double>& x, const std::vector<double>& att,
                     const std::vector<double>& vel, float angle);
// kind 1: one line to org.ct; kind 2: one record to org.bin (each created with its header
// first); any other kind writes nothing and returns true. The A-scan is ascan_in over ascan_x.
bool save_org(int kind, float pos, float angle);

// Creating a file: its folder is made when missing, an old file of that name deleted, then the
// header written; the file stays open. False (and nothing written) when it cannot be created.
bool write_ct_header(bool amp, const std::vector<double>& x);
bool write_org_header();
bool write_orgbin_header();
// Appending one record to an open file; false when not open or the write fails.
bool write_ct_row(bool amp, const std::vector<double>& v, float angle);
bool write_org_row(float pos, float angle);
bool write_orgbin_row(float pos, float angle);

// Closes all four files (end of a run).
void ct_close_files();
// Closes and deletes all four files (start of a run).
void ct_delete_files();
bool ct_files_open(); // any of the four is open
// Files of the run (since ct_delete_files) that stopped taking lines: each was said once in
// the message window and reads back to its last whole line.
QStringList ct_unwritten_files();

#pragma once
// The raw-data file (*.barr, also circle files and the scans' second raw files), as bytes:
//   header size, row-head size (two little-endian Singles: 128.0 and 64.0),
//   the header (32 Singles), then per row the row head (16 Singles) and sc_anz channel blocks of
//   danz Singles each.
// A reader takes both sizes from the file and the block length and count from its header. Files
// come from outside, so every value is checked before it sizes anything. No I/O here.
#include "instrument/params/orvi_type.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int raw_head_size = 128; // bytes of r_headarr
constexpr int raw_row_size = 64;   // bytes of r_headrow
constexpr int raw_sizes_size = 8;  // the two size Singles in front of the header
// Largest header or row head a reader accepts; anything beyond the records is skipped.
constexpr int raw_max_part_size = 1 << 20;
// Largest ring a file's header may ask for.
constexpr int raw_max_spl = 100000;
// Header reserve slot of a B-scan recording: mm of X travel from one row to the next, the rows
// lying at 0, 1, 2 ... times it from the path's start; 0 or less (a header's default is -10):
// not known.
constexpr int raw_reserve_row_travel = 10;

// Why a raw file is refused; none when it may be used.
enum class raw_fault {
    none,
    too_short,    // fewer bytes than the sizes and the header
    bad_sizes,    // size fields not finite, below 128 / 64, or absurdly large
    not_finite,   // a header value is NaN or infinite
    bad_channels, // sc_anz not 1..4
    bad_code,     // a used channel's code not 1..4
    bad_danz,     // danz not 1..10000
    bad_spl,      // ring rows not 1..raw_max_spl
};
QString raw_fault_text(raw_fault f);

// What a reader needs to know of a file, taken from its first bytes.
struct raw_layout {
    int sof_arr = raw_head_size;
    int sof_row = raw_row_size;
    int nch = 0;   // channel blocks per row
    int ndanz = 0; // Singles per channel block
    // Bytes from the file's start to its first row, and of one whole row.
    std::int64_t first_row() const { return raw_sizes_size + std::int64_t{sof_arr}; }
    std::int64_t row_bytes() const { return sof_row + std::int64_t{nch} * ndanz * 4; }
};

// Bytes of a cut last row: what a file of file_size bytes holds after its whole rows (0 when
// it ends on a row's end or does not reach its first row).
std::int64_t raw_cut_bytes(const raw_layout& layout, std::int64_t file_size);

// Size fields (the first 8 bytes of a file).
raw_fault raw_parse_sizes(const std::uint8_t* p, std::size_t n, int* sof_arr, int* sof_row);
// Header checks: finite values, 1..4 channels with codes 1..4, 1..10000 samples, 1..raw_max_spl rows.
raw_fault raw_check_head(const r_headarr& h);
// The whole front of a file: sizes and header (the first 128 bytes of a longer header).
// On success *head and *layout describe the file.
raw_fault raw_parse_front(const std::uint8_t* p, std::size_t n, r_headarr* head, raw_layout* layout);

// Little-endian Singles to and from bytes.
void raw_put_singles(std::uint8_t* dst, const float* src, std::size_t count);
void raw_get_singles(float* dst, const std::uint8_t* src, std::size_t count);

// The sizes and header as a writer puts them at a file's start (136 bytes).
std::vector<std::uint8_t> raw_front_bytes(const r_headarr& h);

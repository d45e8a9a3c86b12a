#pragma once
// The measuring parameter set of the ORVI unit: the settings as the control window edits them
// (r_syncpara), the float header and row head that raw-data files carry (r_headarr, r_headrow),
// one measured row (r_zeile), and the 25-byte parameter block the unit receives (r_bytepara).
// TOrvitype converts between them and grades how far two sets differ.
#include "foundation/types/bkvar.h"

#include <array>
#include <cassert>
#include <cstdint>
#include <type_traits>

// Fixed array indexed 1..N, so indices read as the unit's channel numbers (sc_cha[1] is the
// first recorded channel). Out-of-range indices trip an assertion in debug builds.
template <typename T, int N>
struct arr1 {
    std::array<T, N> a{};

    static constexpr int low = 1;
    static constexpr int high = N;

    T& operator[](int i)
    {
        assert(i >= 1 && i <= N);
        return a[static_cast<std::size_t>(i - 1)];
    }
    const T& operator[](int i) const
    {
        assert(i >= 1 && i <= N);
        return a[static_cast<std::size_t>(i - 1)];
    }
    auto begin() { return a.begin(); }
    auto end() { return a.end(); }
    auto begin() const { return a.begin(); }
    auto end() const { return a.end(); }
    bool operator==(const arr1&) const = default;
};

constexpr int orvi_max_danz = 10000; // samples fetched (and kept) per shot and channel, at most
constexpr int orvi_max_channels = 4; // recorded channels per shot, at most

// Synchronous part: the settings as the control window and the unit see them.
struct r_syncpara {
    std::uint16_t danz = 0;       // samples kept per channel and shot (after thinning)
    std::uint8_t samplerate = 0;  // 0 = 100 MHz, 1 = 50 MHz, 2 = 25 MHz, 3 = 10 MHz
    std::uint8_t channel = 0;     // channel code of the first recorded channel
    std::uint16_t prt = 0;        // pulse repetition time, us
    std::uint16_t trig_delay = 0; // trigger delay, us
    std::uint8_t rt = 0;          // T/R arrangement 0..4
    std::uint8_t gain = 0;        // gain byte as sent (255 - the window's gain value)
    std::uint8_t trans = 0;       // output byte as sent (255 - the window's output value)
    std::uint8_t filter1 = 0;
    std::uint8_t filter2 = 0;
    std::uint8_t schalterset = 0; // 0 the program sets T/R, gain, output, trigger; 1 the front switches
    std::uint8_t triggerset = 0;  // 0 internal, 1 external
    std::uint8_t setrefresh = 0;  // 0 or 1; also picks the repetition-time base (50 or 250 us)
    std::uint8_t adc = 0;         // auxiliary ADCs: 0 off, 1 first, 2 second, 3 both
    std::uint8_t sc_anz = 0;      // recorded channels per shot, 1..4
    arr1<std::uint8_t, 4> sc_cha; // channel code per recorded channel: 1 NF, 2 HF, 3 TGC, 4 ?
    arr1<std::uint8_t, 4> sc_rt;  // T/R arrangement per recorded channel
    std::int32_t danzkorrfak = 0; // thinning factor 1, 2 or 5
    std::uint16_t getbyte = 0;    // bytes per shot and channel the unit sends (head + samples)
    std::uint8_t igain = 0;       // gain step 0..7
    std::uint8_t itrans = 0;      // output step 0..6
    std::uint8_t schallmode = 0;  // 1 reflection (rt 0 or 3), 0 transmission

    bool operator==(const r_syncpara&) const = default;
};

// Raw-file header: 32 Singles (128 bytes) in this order.
struct r_headarr {
    float spl = 0; // rows of the ring buffer
    float danz = 0;
    float samplerate = 0;
    float prt = 0;
    float setrefresh = 0;
    float triggerset = 0; // taken from the unit's trigger bit in every frame
    float sk1 = 0;        // probe code of socket 1
    float sk2 = 0;        // probe code of socket 2
    float sync = 0;       // +1 after entering asynchronous mode, -1 after synchronous
    float filter1 = 0;
    float filter2 = 0;
    float sc_anz = 0;
    arr1<float, 4> sc_cha;
    arr1<float, 4> sc_rt;
    arr1<float, 12> reserve;

    bool operator==(const r_headarr&) const = default;
};

// Row head: 16 Singles (64 bytes) in this order, one per stored row.
struct r_headrow {
    float trig_delay = 0;
    float rt = 0;      // T/R arrangement reported by the unit
    float igain = 0;   // gain step reported by the unit
    float ioutput = 0; // output step reported by the unit
    float ss = 0;      // transmit level: raw byte, or volts after an information query
    float allz = 0;    // shot counter (24 bits); -1 marks a row without a new frame
    float leerz = 0;   // 16-bit counter of the frame head
    float runtime = 0; // run stopwatch at the fetch, us
    float adc1 = 0;
    float adc2 = 0;
    arr1<float, 6> reserve; // reserve[6]: channel code of the last decoded frame

    bool operator==(const r_headrow&) const = default;
};

static_assert(std::is_standard_layout_v<r_headarr> && sizeof(r_headarr) == 128);
static_assert(std::is_standard_layout_v<r_headrow> && sizeof(r_headrow) == 64);

// Field order of the files, as plain float arrays (the file writer turns them into bytes).
std::array<float, 32> headarr_to_singles(const r_headarr& h);
r_headarr headarr_from_singles(const std::array<float, 32>& v);
std::array<float, 16> headrow_to_singles(const r_headrow& h);
r_headrow headrow_from_singles(const std::array<float, 16>& v);

// One measured row: its head and one sample array per recorded channel (empty beyond sc_anz).
struct r_zeile {
    r_headrow headrow;
    arr1<Arrsingle, 4> data;
};

struct r_paraset {
    r_syncpara syncpara;
    r_headarr headarr;
    r_zeile rzeile;
};

// Parameter block, 25 bytes in this order in memory; the words high byte first.
// The order on the wire differs and is the driver's business.
struct r_bytepara {
    bpaar prt{};        // steps of 2.56 us above the base 50 or 250 us
    bpaar getanz{};     // transfer per shot and channel in 4-byte units
    bpaar trig_delay{}; // steps of 40 ns
    std::uint8_t samplerate = 0; // 0 = 100 MHz, 4 = 50 MHz
    std::uint8_t channel = 0;
    std::uint8_t adcset = 0; // bit 0 ADC 1, bit 2 ADC 2
    std::uint8_t gain = 0;
    std::uint8_t trans = 0;
    std::uint8_t rt = 0; // encoded
    std::uint8_t filter1 = 0;
    std::uint8_t filter2 = 0;
    std::uint8_t triggerset = 0;
    std::uint8_t setrefresh = 0;
    std::uint8_t anzsyncch = 0;
    std::uint8_t syncch1 = 0, syncch2 = 0, syncch3 = 0, syncch4 = 0;
    std::uint8_t syncrt1 = 0, syncrt2 = 0, syncrt3 = 0, syncrt4 = 0; // encoded

    bool operator==(const r_bytepara&) const = default;
};
static_assert(sizeof(r_bytepara) == 25);

// The main window's display parameters.
struct r_paramain {
    std::uint8_t samplerate = 0; // rate choice
    double beginms = 0;          // start of the shown range
    double endms = 0;            // end of the shown range
    std::int32_t svel = 0;       // sound velocity, m/s
    std::uint8_t units = 0;      // unit of the diagrams

    bool operator==(const r_paramain&) const = default;
};

using p_paraset = r_paraset*;
using p_syncpara = r_syncpara*;
using p_bytepara = r_bytepara*;
using p_zeile = r_zeile*;

// Value of a block word (high byte first) and back.
std::uint16_t bpaar_word(const bpaar& b);
bpaar word_bpaar(std::uint16_t w);

// Change levels of check_paraset.
enum : int {
    para_level_none = 0,    // nothing differs
    para_level_display = 1, // only displayed information changed
    para_level_block = 2,   // the unit needs a new parameter block
    para_level_setup = 3,   // buffers and the acquisition must be set up anew
};

class TOrvitype {
public:
    // Resets aparaset from the zero templates.
    TOrvitype();
    virtual ~TOrvitype() = default;

    // With setit, builds the block from the synchronous part and corrects the part; then always
    // decodes the block back into the part.
    void para2byte(bool setit, p_bytepara pbytepara, p_syncpara psyncpara);
    // Synchronous part, header and row head from the zero templates; sample arrays emptied.
    void paraset2zero(p_paraset pparaset);
    // Synchronous part from header and row head (a raw file's header becoming the current set).
    void head2para(p_paraset pparaset);
    // Header and row head from the synchronous part.
    void para2head(p_paraset pparaset);
    // How far pnew differs from pold: 0..3 (see the para_level_ constants). With sim the row
    // head's T/R arrangement is not compared.
    int check_paraset(const r_paraset* pnew, const r_paraset* pold, bool sim);

private:
    // T/R arrangement to unit byte (encode) and back.
    static std::uint8_t rt_code(bool encode, std::uint8_t value);
};

// Zero templates: all 0 except the reserves, which hold -1, -2, ...
extern const r_syncpara zero_syncpara;
extern const r_headarr zero_headarr;
extern const r_headrow zero_headrow;

extern r_paraset aparaset;   // current set, holding the newest row
extern r_paraset lparaset;   // previous set, the reference for change detection
extern r_bytepara bytepara;  // parameter block last built

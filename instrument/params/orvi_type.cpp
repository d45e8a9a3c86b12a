/*
 * Converts the measuring parameter set between its forms and grades the difference between two
 * sets. para2byte builds the unit's block from the settings and then decodes it into the same
 * settings, so the caller is left with values the block can really express. head2para and
 * para2head copy settings from and to the float header and row head; reading floats goes through
 * rounding and clamping, as the integer fields are narrow. Constructing a TOrvitype resets the
 * shared aparaset from the zero templates.
 */
#include "instrument/params/orvi_type.h"

#include <algorithm>
#include <cmath>
#include <bit>
#include <limits>

namespace {

r_headarr make_zero_headarr()
{
    r_headarr h;
    for (int i = 1; i <= 12; ++i)
        h.reserve[i] = static_cast<float>(-i);
    return h;
}

r_headrow make_zero_headrow()
{
    r_headrow h;
    for (int i = 1; i <= 6; ++i)
        h.reserve[i] = static_cast<float>(-i);
    return h;
}

// Round half to even and clamp into 0..hi; NaN gives 0. Values read back from a raw file's
// float header may be anything, and must not overflow the integer fields.
template <typename T>
T round_into(double v, double hi = static_cast<double>(std::numeric_limits<T>::max()))
{
    if (std::isnan(v))
        return 0;
    // Converting an out-of-range double to an integer is undefined, so the clamp comes before the
    // cast. For a 16-bit field -3 gives 0, 70000 and infinity give 65535, and 2.5 gives 2.
    const double r = std::clamp(std::nearbyint(v), 0.0, hi);
    return static_cast<T>(r);
}

// Sum of absolute differences; rounded at the end by the caller.
double diff(double a, double b)
{
    return std::fabs(a - b);
}

// A rounded sum counts as a change unless it is exactly 0; NaN (a corrupt header value) counts.
bool changed(double sum)
{
    // The equality is negated because comparing NaN yields false, which makes a NaN sum count as
    // changed. A total of up to 0.5 rounds to 0 and passes as no change.
    return !(std::nearbyint(sum) == 0.0);
}

} // namespace

const r_syncpara zero_syncpara{};
const r_headarr zero_headarr = make_zero_headarr();
const r_headrow zero_headrow = make_zero_headrow();

r_paraset aparaset;
r_paraset lparaset;
r_bytepara bytepara;

// Both records are nothing but their Singles in file order (checked in the header).
std::array<float, 32> headarr_to_singles(const r_headarr& h)
{
    // bit_cast compiles only while both types have the same size and are trivially copyable, so a
    // new header field must take its room from the reserve.
    return std::bit_cast<std::array<float, 32>>(h);
}

r_headarr headarr_from_singles(const std::array<float, 32>& v)
{
    return std::bit_cast<r_headarr>(v);
}

std::array<float, 16> headrow_to_singles(const r_headrow& h)
{
    return std::bit_cast<std::array<float, 16>>(h);
}

r_headrow headrow_from_singles(const std::array<float, 16>& v)
{
    return std::bit_cast<r_headrow>(v);
}

std::uint16_t bpaar_word(const bpaar& b)
{
    return static_cast<std::uint16_t>((b[0] << 8) | b[1]);
}

bpaar word_bpaar(std::uint16_t w)
{
    return {static_cast<std::uint8_t>(w >> 8), static_cast<std::uint8_t>(w & 0xFF)};
}

TOrvitype::TOrvitype()
{
    // aparaset is global: constructing a further object also discards the current settings and
    // row.
    paraset2zero(&aparaset);
}

// The two directions invert each other for 0..4. Another arrangement, say 7, is sent as 5 and
// reads back as 0.
std::uint8_t TOrvitype::rt_code(bool encode, std::uint8_t value)
{
    if (encode) {
        switch (value) {
        case 1: return 9;
        case 2: return 6;
        case 3: return 10;
        case 4: return 21;
        default: return 5; // 0 and anything out of range
        }
    }
    switch (value) {
    case 9: return 1;
    case 6: return 2;
    case 10: return 3;
    case 21: return 4;
    default: return 0; // 5; a block built here never holds another byte
    }
}

void TOrvitype::para2byte(bool setit, p_bytepara pbytepara, p_syncpara psyncpara)
{
    r_bytepara& b = *pbytepara;
    r_syncpara& s = *psyncpara;
    const int prt0 = s.setrefresh == 0 ? 50 : 250;

    if (setit) {
        b.gain = s.gain;
        b.trans = s.trans;
        b.filter1 = s.filter1;
        b.filter2 = s.filter2;

        // The block only knows two rates. 25 and 10 MHz are sampled at 50 MHz and thinned by 2 or
        // 5, and an unknown choice is corrected to 50 MHz without thinning.
        switch (s.samplerate) {
        case 0: b.samplerate = 0; s.danzkorrfak = 1; break;
        case 1: b.samplerate = 4; s.danzkorrfak = 1; break;
        case 2: b.samplerate = 4; s.danzkorrfak = 2; break;
        case 3: b.samplerate = 4; s.danzkorrfak = 5; break;
        default:
            b.samplerate = 4;
            s.danzkorrfak = 1;
            s.samplerate = 1;
            break;
        }

        s.danz = std::min<std::uint16_t>(s.danz, orvi_max_danz);
        // n counts samples before thinning, so the limit can shorten the kept set. With danz 4000
        // and factor 5, n is capped from 20000 to 10000, getanz becomes 20064 / 4 = 5016, and
        // decoding leaves danz at 2000.
        const int n = std::min(s.danz * s.danzkorrfak, orvi_max_danz);

        b.triggerset = s.triggerset;
        b.setrefresh = s.setrefresh;
        b.syncch1 = s.sc_cha[1];
        b.syncch2 = s.sc_cha[2];
        b.syncch3 = s.sc_cha[3];
        b.syncch4 = s.sc_cha[4];
        b.anzsyncch = s.sc_anz;
        b.channel = s.sc_cha[1];
        b.syncrt1 = rt_code(true, s.sc_rt[1]);
        b.syncrt2 = rt_code(true, s.sc_rt[2]);
        b.syncrt3 = rt_code(true, s.sc_rt[3]);
        b.syncrt4 = rt_code(true, s.sc_rt[4]);
        b.rt = rt_code(true, s.sc_rt[1]);

        switch (s.adc) {
        case 1: b.adcset = 1; break;
        case 2: b.adcset = 4; break;
        case 3: b.adcset = 5; break;
        default: b.adcset = 0; break;
        }

        // A time below the base would give a negative step count, so it is raised first. With base
        // 50, 100 us gives 50 * 25 / 64 = 19.53, so 20 steps, which decode to 101.2 and leave prt
        // at 101.
        if (s.prt < prt0)
            s.prt = static_cast<std::uint16_t>(prt0);
        const auto prtw = round_into<std::uint16_t>((s.prt - prt0) * 25.0 / 64.0);

        // Delays above 2621 us saturate the word at 65535 and read back as 2621.
        auto trigw = round_into<std::uint16_t>(s.trig_delay * 25.0);
        if (trigw == 0)
            trigw = 1; // never an all-zero delay word; 40 ns still reads back as 0 us

        // 64 head bytes plus 2 per sample, in whole 4-byte units. An odd n loses one sample: n = 5
        // gives 74 / 4 = 18 units, or 72 bytes, which hold 4.
        const auto getanz = static_cast<std::uint16_t>(std::min((2 * n + 64) / 4, max_word));

        b.prt = word_bpaar(prtw);
        b.trig_delay = word_bpaar(trigw);
        b.getanz = word_bpaar(getanz);
    }

    // Decoding: what the unit will actually do with this block.
    s.gain = b.gain;
    s.trans = b.trans;
    s.filter1 = b.filter1;
    s.filter2 = b.filter2;
    s.triggerset = b.triggerset;
    s.setrefresh = b.setrefresh;
    s.sc_anz = b.anzsyncch;
    s.sc_cha[1] = b.syncch1;
    s.sc_cha[2] = b.syncch2;
    s.sc_cha[3] = b.syncch3;
    s.sc_cha[4] = b.syncch4;
    s.channel = b.channel;

    // Code 4 covers the choices 1, 2 and 3 alike, so the block cannot tell them apart and the part
    // keeps its own value.
    if (b.samplerate < 3)
        s.samplerate = 0;

    s.sc_rt[1] = rt_code(false, b.syncrt1);
    s.sc_rt[2] = rt_code(false, b.syncrt2);
    s.sc_rt[3] = rt_code(false, b.syncrt3);
    s.sc_rt[4] = rt_code(false, b.syncrt4);
    s.rt = s.sc_rt[1];
    s.schallmode = (s.rt == 0 || s.rt == 3) ? 1 : 0;

    // An unknown code leaves adc as it was; a block just built holds one of these four.
    switch (b.adcset) {
    case 0: s.adc = 0; break;
    case 1: s.adc = 1; break;
    case 4: s.adc = 2; break;
    case 5: s.adc = 3; break;
    default: break;
    }

    s.prt = round_into<std::uint16_t>(bpaar_word(b.prt) / 25.0 * 64.0 + prt0);
    s.trig_delay = round_into<std::uint16_t>(bpaar_word(b.trig_delay) / 25.0);

    // The word can describe up to 65535 * 4 = 262140 bytes, more than getbyte can hold, hence the
    // cap.
    const int bytes = bpaar_word(b.getanz) * 4;
    s.getbyte = static_cast<std::uint16_t>(bytes < 32767.5 ? bytes : 32767);

    // A set that was never built has no thinning factor yet: count it as 1 instead of dividing by 0.
    const int fak = s.danzkorrfak >= 1 ? s.danzkorrfak : 1;
    // Fewer than 64 bytes leave no samples: an all-zero block gives (0 - 64) / 2 = -32 with factor
    // 1, which the next line raises to 0.
    const int kept = ((s.getbyte - 64) / 2) / fak;
    s.danz = static_cast<std::uint16_t>(std::max(kept, 0));
}

void TOrvitype::paraset2zero(p_paraset pparaset)
{
    pparaset->syncpara = zero_syncpara;
    pparaset->headarr = zero_headarr;
    pparaset->rzeile.headrow = zero_headrow;
    // Swapping with an empty temporary releases the sample memory, where clearing could keep it
    // reserved.
    for (auto& d : pparaset->rzeile.data)
        Arrsingle().swap(d);
}

// Fields with no counterpart read here, such as gain, trans, adc, channel and danzkorrfak, keep
// their old values. A later para2byte with setit derives channel and danzkorrfak anew.
void TOrvitype::head2para(p_paraset pparaset)
{
    r_syncpara& s = pparaset->syncpara;
    const r_headarr& h = pparaset->headarr;
    const r_headrow& r = pparaset->rzeile.headrow;

    s.trig_delay = round_into<std::uint16_t>(r.trig_delay);
    s.rt = round_into<std::uint8_t>(r.rt);
    s.igain = round_into<std::uint8_t>(r.igain);
    s.itrans = round_into<std::uint8_t>(r.ioutput);

    s.danz = round_into<std::uint16_t>(h.danz, orvi_max_danz);
    s.samplerate = round_into<std::uint8_t>(h.samplerate);
    s.prt = round_into<std::uint16_t>(h.prt);
    s.filter1 = round_into<std::uint8_t>(h.filter1);
    s.filter2 = round_into<std::uint8_t>(h.filter2);
    s.setrefresh = round_into<std::uint8_t>(h.setrefresh);
    s.triggerset = round_into<std::uint8_t>(h.triggerset);
    s.sc_anz = round_into<std::uint8_t>(h.sc_anz, orvi_max_channels);
    // The clamp of sc_anz to 4 keeps i inside the arrays whatever the file holds. Entries beyond
    // the count keep their old values.
    for (int i = 1; i <= s.sc_anz; ++i) {
        s.sc_cha[i] = round_into<std::uint8_t>(h.sc_cha[i]);
        s.sc_rt[i] = round_into<std::uint8_t>(h.sc_rt[i]);
    }
}

// Values that do not come from the settings, such as spl, the probe codes and the shot counter,
// stay untouched.
void TOrvitype::para2head(p_paraset pparaset)
{
    const r_syncpara& s = pparaset->syncpara;
    r_headarr& h = pparaset->headarr;
    r_headrow& r = pparaset->rzeile.headrow;

    r.trig_delay = s.trig_delay;
    r.rt = s.rt;
    r.igain = s.igain;
    r.ioutput = s.itrans;

    h.danz = s.danz;
    h.samplerate = s.samplerate;
    h.prt = s.prt;
    h.filter1 = s.filter1;
    h.filter2 = s.filter2;
    h.setrefresh = s.setrefresh;
    h.triggerset = s.triggerset;
    h.sc_anz = s.sc_anz;
    // sc_anz is a plain byte here and may exceed the arrays, so the loop has its own limit.
    const int n = std::min<int>(s.sc_anz, orvi_max_channels);
    for (int i = 1; i <= n; ++i) {
        h.sc_cha[i] = s.sc_cha[i];
        h.sc_rt[i] = s.sc_rt[i];
    }
}

// Each level has its own sum of absolute differences, so opposite changes cannot cancel out.
// Settings, header and row head are compared side by side because some values exist in only one of
// them.
int TOrvitype::check_paraset(const r_paraset* pnew, const r_paraset* pold, bool sim)
{
    const r_syncpara& sn = pnew->syncpara;
    const r_syncpara& so = pold->syncpara;
    const r_headarr& hn = pnew->headarr;
    const r_headarr& ho = pold->headarr;
    const r_headrow& rn = pnew->rzeile.headrow;
    const r_headrow& ro = pold->rzeile.headrow;

    const double sum1 = diff(hn.sk1, ho.sk1) + diff(hn.sk2, ho.sk2) + diff(rn.ss, ro.ss);

    double sum2 = diff(sn.rt, so.rt) + diff(sn.trans, so.trans) + diff(sn.gain, so.gain)
                  + diff(sn.trig_delay, so.trig_delay) + diff(sn.adc, so.adc)
                  + diff(sn.filter1, so.filter1) + diff(sn.filter2, so.filter2)
                  + diff(rn.ioutput, ro.ioutput) + diff(rn.igain, ro.igain)
                  + diff(hn.setrefresh, ho.setrefresh);
    // Even with sim, a change of the settings' own rt still counts through the sum above.
    if (!sim)
        sum2 += diff(rn.rt, ro.rt);

    double sum3 = diff(hn.triggerset, ho.triggerset) + diff(hn.spl, ho.spl) + diff(sn.danz, so.danz)
                  + diff(sn.channel, so.channel) + diff(sn.prt, so.prt)
                  + diff(sn.samplerate, so.samplerate) + diff(sn.triggerset, so.triggerset)
                  + diff(sn.sc_anz, so.sc_anz);
    const int n = std::min<int>(sn.sc_anz, orvi_max_channels);
    // Only the new set's channels are compared; a channel added or dropped already shows in the
    // sc_anz difference.
    for (int i = 1; i <= n; ++i) {
        if (sn.sc_cha[i] != so.sc_cha[i] || sn.sc_rt[i] != so.sc_rt[i])
            sum3 += 1;
    }

    // The highest level is tested first and covers the lower ones: a new gain together with a new
    // danz returns para_level_setup.
    if (changed(sum3))
        return para_level_setup;
    if (changed(sum2))
        return para_level_block;
    if (changed(sum1))
        return para_level_display;
    return para_level_none;
}

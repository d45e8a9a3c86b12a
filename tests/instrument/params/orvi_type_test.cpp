/*
 * Checks how acquisition settings are packed into the unit's byte block and read back, how they
 * travel through the float header and row head of a record, and how two sets are graded for
 * change. para2byte with true builds the block and then decodes it into the same settings, so
 * these end up holding what the block can express; with false it only decodes. para2head and
 * head2para carry the settings to the headers and back, and check_paraset compares two whole sets.
 * Creating a TOrvitype resets the global aparaset, so anything a test puts there beforehand is
 * lost.
 */
#include "instrument/params/orvi_type.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Valid settings from which the tests vary single fields. The channel arrays count from 1, so
// sc_cha[1] is the first recorded channel. With 1000 samples the frame takes 64 + 2 * 1000 = 2064
// bytes, which the block carries as 516.
r_syncpara base_sync()
{
    r_syncpara s;
    s.danz = 1000;
    s.samplerate = 1;
    s.prt = 1000;
    s.trig_delay = 10;
    s.sc_anz = 1;
    s.sc_cha[1] = 2;
    return s;
}

// Input settings first, then the expected block, then the settings after decoding. The table fills
// these by position, so moving or inserting a field shifts the meaning of the values behind it.
struct BlockCase {
    const char* what;
    std::uint8_t samplerate;
    std::uint16_t danz;
    std::uint16_t prt;
    std::uint8_t setrefresh;
    std::uint16_t trig_delay;
    // block
    std::uint8_t block_rate;
    // Steps of 2.56 above a base of 50, or of 250 when setrefresh is 1. For 1000 that is 950 /
    // 2.56 = 371.09, sent as 371; a value below the base sends 0.
    std::uint16_t prt_word;
    // The frame's bytes divided by four, remainder dropped. 501 samples need 64 + 1002 = 1066
    // bytes, which gives 266, so only 1064 bytes and 500 samples come back.
    std::uint16_t getanz_word;
    // 25 counts for each unit of trig_delay, held between 1 and 65535: 10 gives 250, 0 still sends
    // 1, and 3000 would need 75000.
    std::uint16_t trig_word;
    // decoded part
    int fak;
    // Rates 1, 2 and 3 share block code 4, so the code alone cannot restore them and the rate
    // already in the settings is kept. An unknown rate has become 1 by then.
    std::uint8_t samplerate_out;
    // Four times getanz_word, with the 64 bytes of the frame head included.
    std::uint16_t getbyte;
    // (getbyte - 64) / 2 / fak. The fetch ends at 10000 samples before thinning: 8000 with factor
    // 2 would need 16000, so 5000 remain, and 3000 with factor 5 leaves 2000.
    std::uint16_t danz_out;
    // Rounded once on the way out and again on the way back, so it may differ from the input: 82
    // gives 12.5, sent as 12, and 12 * 2.56 + 50 = 80.72 comes back as 81.
    std::uint16_t prt_out;
    // The sent word divided by 25: 65535 gives 2621, and the 1 sent for a zero delay comes back as
    // 0.
    std::uint16_t trig_out;
};

const BlockCase block_cases[] = {
    // what                    sr  danz   prt  ref trig  brate pw   getanz trigw  fak sr gbyte  danz  prt  trig
    {"100 MHz odd count",      0,  501,   1000, 0, 10,   0,   371,  266,   250,   1, 0, 1064,  500,  1000, 10},
    {"25 MHz fetch limited",   2,  8000,  1000, 0, 10,   4,   371,  5016,  250,   2, 2, 20064, 5000, 1000, 10},
    {"10 MHz fetch limited",   3,  3000,  1000, 0, 10,   4,   371,  5016,  250,   5, 3, 20064, 2000, 1000, 10},
    {"50 MHz",                 1,  2000,  1000, 0, 10,   4,   371,  1016,  250,   1, 1, 4064,  2000, 1000, 10},
    {"unknown rate falls to 1",7,  100,   1000, 0, 10,   4,   371,  66,    250,   1, 1, 264,   100,  1000, 10},
    {"count above 10000",      0,  20000, 1000, 0, 10,   0,   371,  5016,  250,   1, 0, 20064, 10000,1000, 10},
    {"prt below base 50",      0,  100,   40,   0, 10,   0,   0,    66,    250,   1, 0, 264,   100,  50,   10},
    {"prt on base 250",        0,  100,   1000, 1, 10,   0,   293,  66,    250,   1, 0, 264,   100,  1000, 10},
    {"prt tie 12.5 to even",   0,  100,   82,   0, 10,   0,   12,   66,    250,   1, 0, 264,   100,  81,   10},
    {"prt at the word limit",  0,  100,   65535,0, 10,   0,   25580,66,    250,   1, 0, 264,   100,  65535,10},
    {"zero delay sends 1",     0,  100,   1000, 0, 0,    0,   371,  66,    1,     1, 0, 264,   100,  1000, 0},
    {"delay at the word limit",0,  100,   1000, 0, 3000, 0,   371,  66,    65535, 1, 0, 264,   100,  1000, 2621},
};

} // namespace

TEST(OrviParaBlock, BuildAndDecodeTable)
{
    TOrvitype t;
    for (const auto& c : block_cases) {
        SCOPED_TRACE(c.what);
        // Fresh settings for each case, because the build overwrites its input with the decoded
        // values.
        r_syncpara s = base_sync();
        s.samplerate = c.samplerate;
        s.danz = c.danz;
        s.prt = c.prt;
        s.setrefresh = c.setrefresh;
        s.trig_delay = c.trig_delay;
        r_bytepara b;
        t.para2byte(true, &b, &s);

        EXPECT_EQ(b.samplerate, c.block_rate);
        EXPECT_EQ(bpaar_word(b.prt), c.prt_word);
        EXPECT_EQ(bpaar_word(b.getanz), c.getanz_word);
        EXPECT_EQ(bpaar_word(b.trig_delay), c.trig_word);

        EXPECT_EQ(s.danzkorrfak, c.fak);
        EXPECT_EQ(s.samplerate, c.samplerate_out);
        EXPECT_EQ(s.getbyte, c.getbyte);
        EXPECT_EQ(s.danz, c.danz_out);
        EXPECT_EQ(s.prt, c.prt_out);
        EXPECT_EQ(s.trig_delay, c.trig_out);
    }
}

TEST(OrviParaBlock, MemoryLayoutIsHighByteFirstInFieldOrder)
{
    TOrvitype t;
    r_syncpara s = base_sync();
    s.trig_delay = 0;
    s.gain = 0xAA;
    s.trans = 0xBB;
    s.filter1 = 0x11;
    s.filter2 = 0x22;
    s.triggerset = 1;
    s.setrefresh = 1;
    // With setrefresh on, the base is 250: 750 / 2.56 = 292.97, rounded to 293, which is 0x0125.
    s.prt = 1000;
    r_bytepara b;
    t.para2byte(true, &b, &s);

    // Three two-byte words and 19 single bytes make 25. Comparing raw memory also catches padding
    // or a reordered member, which checks by field name would miss.
    unsigned char raw[25];
    std::memcpy(raw, &b, sizeof raw);
    const unsigned char expected[25] = {
        0x01, 0x25,       // prt word 293
        0x02, 0x04,       // getanz 516
        0x00, 0x01,       // delay 0 -> low byte 1
        4, 2, 0, 0xAA, 0xBB, 5, 0x11, 0x22, 1, 1, // rate, channel, adcset, gain, trans, rt .. setrefresh
        1, 2, 0, 0, 0, 5, 5, 5, 5};              // anzsyncch, syncch1..4, syncrt1..4
    EXPECT_EQ(0, std::memcmp(raw, expected, sizeof raw));
}

TEST(OrviParaBlock, ChannelsArrangementsAndAdcs)
{
    TOrvitype t;
    r_syncpara s = base_sync();
    s.rt = 2;      // not sent: the first recorded channel decides
    s.channel = 9; // likewise
    s.sc_anz = 3;
    s.sc_cha = {{2, 3, 1, 4}};
    s.sc_rt = {{3, 1, 4, 9}};
    r_bytepara b;
    t.para2byte(true, &b, &s);
    // The count does not cut the lists: the fourth channel and its arrangement are still written
    // to the block below.
    EXPECT_EQ(b.anzsyncch, 3);
    EXPECT_EQ(b.channel, 2);
    EXPECT_EQ(b.rt, 10);
    EXPECT_EQ((std::array{b.syncrt1, b.syncrt2, b.syncrt3, b.syncrt4}), (std::array<std::uint8_t, 4>{10, 9, 21, 5}));
    EXPECT_EQ((std::array{b.syncch1, b.syncch2, b.syncch3, b.syncch4}), (std::array<std::uint8_t, 4>{2, 3, 1, 4}));
    EXPECT_EQ(s.rt, 3);
    EXPECT_EQ(s.channel, 2);
    EXPECT_EQ(s.schallmode, 1);
    EXPECT_EQ(s.sc_rt, (arr1<std::uint8_t, 4>{{3, 1, 4, 0}})); // out of range went out as 5 -> 0

    // Every arrangement encodes and decodes back; transmission (1, 2, 4) is not reflection.
    const std::uint8_t codes[] = {5, 9, 6, 10, 21};
    const std::uint8_t schall[] = {1, 0, 0, 1, 0};
    for (std::uint8_t rt = 0; rt <= 4; ++rt) {
        s.sc_rt[1] = rt;
        t.para2byte(true, &b, &s);
        EXPECT_EQ(b.rt, codes[rt]);
        EXPECT_EQ(s.rt, rt);
        EXPECT_EQ(s.schallmode, schall[rt]);
    }

    // Inputs 2 and 3 travel as 4 and 5. Input 4 lies outside the range, is sent as 0 and comes
    // back as 0.
    const std::uint8_t adcset[] = {0, 1, 4, 5, 0};
    const std::uint8_t adc_back[] = {0, 1, 2, 3, 0};
    for (std::uint8_t adc = 0; adc <= 4; ++adc) {
        s.adc = adc;
        t.para2byte(true, &b, &s);
        EXPECT_EQ(b.adcset, adcset[adc]);
        EXPECT_EQ(s.adc, adc_back[adc]);
    }
}

TEST(OrviParaBlock, DecodeOnlyKeepsValuesInRange)
{
    TOrvitype t;
    r_syncpara s; // never built: no thinning factor yet
    s.samplerate = 2;
    s.adc = 3;
    r_bytepara b;
    b.samplerate = 4;
    b.adcset = 2;                  // not a value this side builds: adc stays
    b.getanz = word_bpaar(0);      // shorter than a frame head
    b.prt = word_bpaar(65535);     // far above what a Word holds once decoded
    b.setrefresh = 1;
    b.syncrt1 = 33;                // not an arrangement code
    t.para2byte(false, &b, &s);
    // Code 4 fits several rates, so the 2 set above survives.
    EXPECT_EQ(s.samplerate, 2);
    EXPECT_EQ(s.adc, 3);
    EXPECT_EQ(s.getbyte, 0);
    // Taking the 64 head bytes from a count of 0 would go negative; the result stops at 0.
    EXPECT_EQ(s.danz, 0);
    // 65535 * 2.56 + 250 is about 168020, so the decoded value saturates.
    EXPECT_EQ(s.prt, 65535);
    EXPECT_EQ(s.rt, 0);

    b.getanz = word_bpaar(20000); // 80000 bytes: the byte count saturates
    t.para2byte(false, &b, &s);
    EXPECT_EQ(s.getbyte, 32767);
    // (32767 - 64) / 2 = 16351.5, cut to 16351. No thinning divides it, although the rate is 2.
    EXPECT_EQ(s.danz, 16351);

    b.samplerate = 0;
    t.para2byte(false, &b, &s);
    // Code 0 stands for one rate only, so here decoding does replace the 2.
    EXPECT_EQ(s.samplerate, 0);
}

TEST(OrviParaSet, ZeroTemplatesAndReset)
{
    // Dirties the settings, the header and the row data, so that a reset missing one of them
    // shows.
    aparaset.syncpara.danz = 77;
    aparaset.headarr.reserve[3] = 5;
    aparaset.rzeile.data[2].assign(10, 1.0f);
    TOrvitype t; // creating one resets the current set
    EXPECT_EQ(aparaset.syncpara, r_syncpara{});
    for (int i = 1; i <= 12; ++i)
        EXPECT_EQ(aparaset.headarr.reserve[i], -i);
    for (int i = 1; i <= 6; ++i)
        EXPECT_EQ(aparaset.rzeile.headrow.reserve[i], -i);
    EXPECT_EQ(aparaset.headarr.spl, 0);
    for (const auto& d : aparaset.rzeile.data)
        EXPECT_TRUE(d.empty());
}

TEST(OrviParaSet, FileOrderOfHeaderAndRowHead)
{
    // Each value written here is its expected index plus one, so a shifted field is easy to spot:
    // sc_rt[4] = 20 must land in v[19]. The reserve fields keep their template values and end with
    // -12 in v[31].
    r_headarr h = zero_headarr;
    h.spl = 1;
    h.sc_anz = 12;
    h.sc_cha[1] = 13;
    h.sc_rt[4] = 20;
    auto v = headarr_to_singles(h);
    EXPECT_EQ(v[0], 1);
    EXPECT_EQ(v[11], 12);
    EXPECT_EQ(v[12], 13);
    EXPECT_EQ(v[19], 20);
    EXPECT_EQ(v[31], -12);
    EXPECT_EQ(headarr_from_singles(v), h);

    r_headrow r = zero_headrow;
    r.allz = 6;
    r.adc2 = 10;
    auto w = headrow_to_singles(r);
    EXPECT_EQ(w[5], 6);
    EXPECT_EQ(w[9], 10);
    EXPECT_EQ(w[15], -6);
    EXPECT_EQ(headrow_from_singles(w), r);
}

TEST(OrviParaSet, HeaderRoundTripAndUntouchedFields)
{
    TOrvitype t;
    r_paraset p;
    t.paraset2zero(&p);
    // A reference into p, so the edits below change the set that para2head and head2para work on.
    auto& s = p.syncpara;
    s = base_sync();
    s.trig_delay = 33;
    s.rt = 3;
    s.igain = 7;
    s.itrans = 6;
    s.filter1 = 4;
    s.filter2 = 5;
    s.setrefresh = 1;
    s.triggerset = 1;
    s.sc_anz = 2;
    s.sc_cha = {{2, 3, 0, 0}};
    s.sc_rt = {{3, 3, 0, 0}};
    t.para2head(&p);
    // The row head keeps itrans under the name ioutput.
    EXPECT_EQ(p.rzeile.headrow.ioutput, 6);
    EXPECT_EQ(p.headarr.sc_cha[2], 3);
    EXPECT_EQ(p.headarr.sc_cha[3], 0);

    // A copy is needed, since s itself is overwritten by head2para.
    const r_syncpara before = s;
    s.gain = 1;
    s.trans = 2;
    s.channel = 3;
    s.adc = 1;
    s.schalterset = 1;
    // Unlike the five fields changed above, danz and trig_delay are held in the headers, so
    // head2para must bring the old values back.
    s.danz = 0;
    s.trig_delay = 0;
    t.head2para(&p);
    r_syncpara expect = before;
    expect.gain = 1;
    expect.trans = 2;
    expect.channel = 3;
    expect.adc = 1;
    expect.schalterset = 1;
    EXPECT_EQ(s, expect);
}

TEST(OrviParaSet, CorruptHeaderValuesAreClampedIntoTheFields)
{
    TOrvitype t;
    r_paraset p;
    t.paraset2zero(&p);
    // Converting a float that is out of range or NaN to an integer is undefined in C++, so the
    // limits have to apply before the conversion. NaN becomes 0 and infinity the field's largest
    // value.
    p.headarr.danz = 1e9f;
    p.headarr.prt = -5;
    p.headarr.samplerate = std::numeric_limits<float>::quiet_NaN();
    p.headarr.sc_anz = 9;
    p.headarr.filter1 = 2.5f; // tie rounds to even
    p.headarr.sc_cha = {{1, 2, 3, 300}};
    p.rzeile.headrow.trig_delay = std::numeric_limits<float>::infinity();
    t.head2para(&p);
    EXPECT_EQ(p.syncpara.danz, orvi_max_danz);
    EXPECT_EQ(p.syncpara.prt, 0);
    EXPECT_EQ(p.syncpara.samplerate, 0);
    EXPECT_EQ(p.syncpara.sc_anz, 4);
    EXPECT_EQ(p.syncpara.filter1, 2);
    EXPECT_EQ(p.syncpara.sc_cha[4], 255);
    EXPECT_EQ(p.syncpara.trig_delay, 65535);

    p.syncpara.sc_anz = 200; // para2head and check_paraset never index past channel 4
    t.para2head(&p);
    EXPECT_EQ(t.check_paraset(&p, &p, false), para_level_none);
}

TEST(OrviParaSet, ChangeLevels)
{
    TOrvitype t;
    r_paraset old;
    t.paraset2zero(&old);
    old.syncpara = base_sync();
    old.syncpara.sc_anz = 2;
    old.syncpara.sc_cha = {{2, 3, 0, 0}};
    // Settings, header and row head are compared separately, so they must agree before a case
    // changes just one of them.
    t.para2head(&old);
    old.headarr.sk1 = 1;
    old.rzeile.headrow.ss = 100;

    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas in the table cannot capture anything.
        void (*change)(r_paraset&);
        bool sim;
        int level;
    };
    // Level 1 covers probe codes, 2 covers values such as gain, and 3 covers channels, ring rows
    // and prt. Small differences are summed before rounding, ties to even: 0.25 + 0.25 = 0.5 gives
    // none, 0.3 + 0.3 = 0.6 gives level 1. NaN counts as a change.
    const Case cases[] = {
        {"itself", [](r_paraset&) {}, false, 0},
        {"probe code", [](r_paraset& p) { p.headarr.sk1 = 2; }, false, 1},
        {"level half rounds to none", [](r_paraset& p) { p.rzeile.headrow.ss = 100.5f; }, false, 0},
        {"two quarters tie to none", [](r_paraset& p) { p.headarr.sk1 = 1.25f; p.headarr.sk2 = 0.25f; }, false, 0},
        {"two small parts add up", [](r_paraset& p) { p.headarr.sk1 = 1.3f; p.headarr.sk2 = 0.3f; }, false, 1},
        {"gain", [](r_paraset& p) { p.syncpara.gain = 1; }, false, 2},
        {"row head output", [](r_paraset& p) { p.rzeile.headrow.ioutput = 2; }, false, 2},
        {"row head rt", [](r_paraset& p) { p.rzeile.headrow.rt = 2; }, false, 2},
        {"row head rt in simulation", [](r_paraset& p) { p.rzeile.headrow.rt = 2; }, true, 0},
        {"header refresh", [](r_paraset& p) { p.headarr.setrefresh = 1; }, false, 2},
        {"switch set is never compared", [](r_paraset& p) { p.syncpara.schalterset = 1; }, false, 0},
        {"channel count", [](r_paraset& p) { p.syncpara.sc_anz = 3; }, false, 3},
        {"recorded channel code", [](r_paraset& p) { p.syncpara.sc_cha[2] = 1; }, false, 3},
        {"channel beyond the count", [](r_paraset& p) { p.syncpara.sc_cha[4] = 1; }, false, 0},
        {"ring rows", [](r_paraset& p) { p.headarr.spl = 50; }, false, 3},
        {"highest level wins", [](r_paraset& p) { p.syncpara.prt = 2000; p.syncpara.gain = 9; p.headarr.sk2 = 3; }, false, 3},
        {"corrupt header value", [](r_paraset& p) { p.headarr.sk2 = std::nanf(""); }, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts from the old set each time, so changes do not pile up across cases.
        r_paraset now = old;
        c.change(now);
        EXPECT_EQ(t.check_paraset(&now, &old, c.sim), c.level);
    }
}

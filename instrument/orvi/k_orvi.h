#pragma once
// TOrvi: the driver of the ORVI unit. The unit hangs on one dual-channel FTDI adapter: channel A
// (cha) carries the measured frames, channel B (chb) one-byte commands and the unit's one-byte,
// bit-reversed replies. This part holds the connection, the command exchanges with the unit's
// controller states, the information queries and the error texts.
#include "foundation/stopwatch/bk_otimer.h"
#include "instrument/orvi/orvi_control.h"
#include "instrument/params/orvi_type.h"
#include "instrument/raw/orvi_arr.h"
#include "instrument/usb/k_usb.h"

#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>

// The unit's controller: no known state, idle loop, synchronous streaming, asynchronous shots.
enum TOrvistatus { mcnone, mcloop, mcsync, mcasync };
// Bit mode of channel A as last set: unknown, synchronous FIFO, reset to the default mode.
enum Tusbbitmode { bitnone, bitsync, bitasync };

// Error codes of the driver.
enum : int {
    orvi_err_ok = 0,
    orvi_err_usbpara = 10,
    orvi_err_not_in_loop = 11,
    orvi_err_para_send = 101,
    orvi_err_para_echo = 102,
    orvi_err_fifo = 103,
    orvi_err_cmd_send = 110,
    orvi_err_cmd_echo = 111,
    orvi_err_closed = -1000,
    orvi_err_not_open = -4,
    orvi_err_no_init = -3,
    orvi_err_destroyed = -2,
    orvi_err_created = -1,
};

// Commands of channel B.
namespace orvi {
constexpr std::uint8_t cmd_enter_async = 2;
constexpr std::uint8_t cmd_para_async = 3;
constexpr std::uint8_t cmd_leave_async = 4;
constexpr std::uint8_t cmd_para_sync = 5;
constexpr std::uint8_t cmd_leave_sync = 6;
constexpr std::uint8_t cmd_adc_version = 35;
constexpr std::uint8_t cmd_info1 = 36;
constexpr std::uint8_t cmd_tr_version = 38;
constexpr std::uint8_t cmd_info2 = 39;
constexpr std::uint8_t cmd_probe1 = 40;
constexpr std::uint8_t cmd_probe2 = 41;
constexpr std::uint8_t cmd_transmit_level = 42;
constexpr std::uint8_t cmd_status = 250;
constexpr std::uint8_t reply_loop = 251;
constexpr std::uint8_t reply_async = 252;
constexpr std::uint8_t reply_sync = 253;

constexpr int reply_window_ms = 10;  // a query's reply or a command's echo
constexpr int echo_window_ms = 200;  // the echo of a parameter message
constexpr int open_tries = 3;        // channel set-ups tried by one open_usb
} // namespace orvi

// Counters of the acquisition, read by the scans and the service window: read rounds of the last
// synchronous fetch, and channel frames read with samples in synchronous mode (never reset here).
extern int fetch_rounds;
extern int blocks_read;

class TOrvi : public QObject {
public:
    explicit TOrvi(QObject* owner = nullptr);
    ~TOrvi() override;

    // Stores the ID strings and passes them to the channels (each also accepts the built-in ID).
    void init(const QString& strA, const QString& strB);
    bool open_usb();
    // Marks the connection closed; the channels stay open until the driver is destroyed.
    void close_usb();
    // Cycles both adapter ports under a "reset MC" message, then opens again.
    void recycle();
    // check_loop ends with 0.
    bool connected();

    TOrvistatus get_MCstatus();
    bool get_MCversions();
    bool get_MCinfos();
    // Change level of aparaset against lparaset (0..3); lparaset takes the new header and row head.
    int get_infos();
    // Brings the controller back to its idle loop; the result is err (0 or 11).
    int check_loop();
    // Leaves whatever mode the controller is believed to be in; echoes are not checked.
    void leave_mode();

    // One query: the reversed reply byte, 0 when none came within 10 ms, -1 when the write failed.
    int ask_byte(std::uint8_t b);
    // One command with echo: the last reversed byte read within 10 ms (compare it with b).
    int send_cmd(std::uint8_t b);
    // A parameter message (cmd and bytepara) with its echo within 200 ms; the result is err.
    int send_para(std::uint8_t cmd);
    // Channel set-up with time-outs T and latency L; the result is the sum of the failed steps.
    int set_usbchannel(Tusb& channel, std::uint32_t T, std::uint8_t L);
    // Both channels; err 10 and the connection marked not open when either fails.
    int set_usbpara(std::uint32_t T, std::uint8_t L);
    // Splits the information bytes into aparaset's row head and header (as a frame head's are).
    void split_infobytes();

    // --- acquisition (k_orvi_acq.cpp) ---
    // Mode 0 replays the simulation file, 1 streams synchronously, 2 takes asynchronous single
    // shots, 3 asynchronous with one request at the start. A unit that cannot be opened falls
    // back to mode 0.
    bool start_adc(int mode);
    // In an asynchronous mode while running only the new parameter block is sent.
    bool restart_adc(int mode);
    // Leaves the acquisition; returns the mode last asked for.
    int stop_adc();
    // One asynchronous shot of channel 1..4, or 5 for the double shot; the result is err.
    int async_request(std::uint8_t ch);
    // One acquisition step: reads the pending frames into rows of the ring buffer. The result is
    // the samples per channel of the best read, -1 when nothing came, -2 for data without a head.
    int hole_Data(bool onlylast);

    static QString sk_text(int value);
    int ss_convert(int value) const;
    static float get_sps(std::uint8_t sr);
    QString errstr(int nr) const;

    int err() const { return ferr; }
    short inverted() const { return f_inverted; }
    void set_inverted(int v) { f_inverted = v < 0 ? -1 : 1; }
    Tusbbitmode usbbitmode() const { return fusbbitmode; }
    std::uint8_t adcmode() const { return fadcmode; }
    bool running() const { return frunning; }

    // Change notification, fired after connection and state changes.
    std::function<void()> onorvichange;
    // The control window (not owned; may be null).
    TOrviControl* f_orvi = nullptr;

    Tusb* cha = nullptr; // frames from the unit
    Tusb* chb = nullptr; // commands and replies
    TOrvistatus MCstatus = mcnone;
    int kopfoffset = 0;
    QString testtext;
    int ferr = orvi_err_created;
    bool are_open = false; // both channels open and configured
    int rb1 = 0, rb2 = 0;
    std::uint8_t adcversion = 0, trversion = 0;
    QString adcversionstr, trversionstr;
    std::uint8_t infobyte1 = 0, infobyte2 = 0;
    // The ring buffer of measured rows and the raw files (owned); its simul tells whether rows
    // come from the simulation file.
    TOrviarr* Tarr = nullptr;
    bool readonemore = false;
    bool correct_reading = true;
    // Time-out of a parameter message's echo (ms) and the adapter latencies (ms) for the
    // synchronous start (fast) and for opening, asynchronous mode and leaving a mode (slow).
    int para_tout = orvi::echo_window_ms;
    std::uint8_t latenz_fast = 2;
    std::uint8_t latenz_slow = 2;
    int testtag = -1, tzall1 = -1, tzall2 = -1, tzfehl1 = -1, tzfehl2 = -1, testdall = -1, testdfehl = -1;
    double testz1 = -1, testz2 = -1, testdz = -1;
    o_timer testtimer;
    double runtime = 0;
    std::uint32_t runza = 0;
    std::uint8_t* pinb = nullptr; // channel A's input buffer

private:
    void changed();
    // Acquisition helpers (k_orvi_acq.cpp).
    bool sim_start();
    int start_sync();
    int start_async();
    void stop_sync();
    void stop_async();
    // One frame into data[row] of the current set, re-read while it belongs to another channel.
    int read_zeile(int row);
    int read_frame(int row);
    bool get_kopf(bool decode, int count);
    int get_zeile_data(int row, int count);
    // Waits up to ms for a reply byte, reading only what the queue shows as waiting; stops early
    // when done(reversed byte) is true. Returns whether any byte came; last := the last one.
    bool await_reply(int ms, const std::function<bool(std::uint8_t)>& done, std::uint8_t* last);
    void sleep_ms(int ms);

    struct SsPoint {
        float digit;
        float volts;
    };
    std::array<SsPoint, 24> ss_values{};
    std::uint8_t foverbyte = 4;
    QString inistrA, inistrb;
    int loffset = 1;
    short f_inverted = 1;
    int fakt_ch = 0;
    o_timer touttimer;
    o_timer runtimer;
    Tusbbitmode fusbbitmode = bitnone;
    std::uint8_t fadcmode = 0;
    std::uint8_t ladcmode = 0;
    bool frunning = false;
    TOrvitype otype; // change levels
    int check_depth = 0; // check_loop calls in progress
};

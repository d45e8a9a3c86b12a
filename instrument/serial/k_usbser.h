#pragma once
// Tusbserial: one FTDI adapter, found and opened by Tusb, used as a byte-oriented serial link
// with modem lines: line settings, single-byte and block reads against the read time-out, a
// byte write that checks its echo, purging, the CTS input, the RTS output and the controller
// reset (a pulse on RTS that the controller answers on CTS). Base of the stage controller.
#include "instrument/usb/k_usb.h"

#include <array>
#include <cstdint>

// Level of a modem line; NONE: the line could not be read or set.
enum class Zustand { HIGH, LOW, NONE };

using bytearr = std::array<std::uint8_t, 17>;

class Tusbserial : public Tusb {
public:
    // Line defaults (8N1, 115200 baud, 400 ms time-outs, latency 2 ms), then the ID strings
    // (none when ids is empty).
    explicit Tusbserial(QObject* owner = nullptr, const QString& ids = {});
    ~Tusbserial() override;

    // Tusb's open, then data characteristics and baud rate; ferr := the first failing status.
    bool open() override;
    void close() override;
    // Opens anew when closed or after a failure, else empties the receive buffer; true when
    // CTS can be read.
    bool reopen();
    // Drops every byte received and not yet read.
    bool clearReceivefifo();
    // anz bytes into the input buffer; null unless all anz came (the pointer stays valid until
    // the next read).
    const std::uint8_t* Readdata(std::uint8_t anz);
    // One byte; false and ferr -1 when none came within the read time-out.
    bool Readbyte(std::uint8_t& erg);
    // Writes one byte and reads it back; true when the echo equals it.
    bool Writebyte(std::uint8_t inhalt);
    bool wait_for_CTS_HIGH();
    bool wait_for_CTS_LOW();
    // Reset pulse on RTS; true when the controller answered on CTS.
    bool MC_reset();
    void set_rts(Zustand z);
    Zustand get_cts();

    Zustand CTS() { return get_cts(); }
    int err() const { return ferr; }
    Zustand fRTS = Zustand::HIGH; // NONE once setting RTS failed

    static constexpr int cts_wait_ms = 1000;

protected:
    // 0 ok, the FTDI status of the failed call, -1 when a single-byte read got nothing.
    int ferr = 0;

private:
    // use_top_reading: the value read at the top of a round (after a reopen) ends the loop.
    bool wait_for_CTS(Zustand wanted, bool use_top_reading);
};

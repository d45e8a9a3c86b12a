#include "instrument/serial/k_usbser.h"

#include "foundation/stopwatch/bk_otimer.h"
#include "platform/clock/clock.h"

#include <algorithm>
#include <cstring>

namespace {
// Pace of the CTS polls; a test's manual clock moves on with it.
constexpr std::int64_t cts_poll_us = 1000;
constexpr float reset_pause_us = 20;
} // namespace

Tusbserial::Tusbserial(QObject* owner, const QString& ids) : Tusb(owner)
{
    ReadTimeOut = 400;
    WriteTimeOut = 400;
    InSize = 2048;
    OutSize = 2048;
    Latency = 2;
    FT_Enable_Error_Report = false;
    FT_Current_DataBits = 8;
    FT_Current_StopBits = 0; // one stop bit
    FT_Current_Parity = 0;
    FT_Current_Baud = 115200;
    ferr = 0;
    if (!ids.isEmpty())
        init(ids);
}

Tusbserial::~Tusbserial()
{
    if (FT_HANDLE != 0)
        Tusb::close();
}

bool Tusbserial::open()
{
    ferr = 0;
    if (!Tusb::open()) {
        ferr = Tusb::err();
        return false;
    }
    ferr = Set_USB_Device_DataCharacteristics();
    if (ferr == 0)
        ferr = Set_USB_Device_BaudRate();
    // A fresh link may drive RTS again, even after an earlier failure left it unusable.
    if (ferr == 0)
        fRTS = Zustand::HIGH;
    return ferr == 0;
}

void Tusbserial::close() { Tusb::close(); }

bool Tusbserial::reopen()
{
    if (!is_open() || ferr != 0) {
        close();
        open();
    }
    if (is_open())
        clearReceivefifo();
    return get_cts() != Zustand::NONE;
}

bool Tusbserial::clearReceivefifo()
{
    // The receive side: a reply that came too late must not be taken for the next one.
    ferr = Purge_USB_Device_Out();
    return ferr == 0;
}

const std::uint8_t* Tusbserial::Readdata(std::uint8_t anz)
{
    std::memset(FT_In_Buffer.data(), 0, std::size_t{anz} + 1);
    const int got = Read_USB_Device_Buffer(anz);
    ferr = FT_IO_Status;
    if (ferr == 0 && got == anz)
        return FT_In_Buffer.data();
    return nullptr;
}

bool Tusbserial::Readbyte(std::uint8_t& erg)
{
    FT_In_Buffer[0] = 0;
    const int got = Read_USB_Device_Buffer(1);
    ferr = got == 1 ? FT_IO_Status : -1;
    if (ferr == 0)
        erg = FT_In_Buffer[0];
    return ferr == 0;
}

bool Tusbserial::Writebyte(std::uint8_t inhalt)
{
    Purge_USB_Device_Out();
    FT_Out_Buffer[0] = inhalt;
    bool ok = false;
    if (Write_USB_Device_Buffer(1) == 1) {
        std::uint8_t echo = 0;
        ok = Readbyte(echo) && echo == inhalt;
    }
    ferr = FT_IO_Status;
    return ok;
}

bool Tusbserial::wait_for_CTS(Zustand wanted, bool use_top_reading)
{
    o_timer t;
    t.init(cts_wait_ms);
    bool over = false;
    for (;;) {
        Zustand z = get_cts();
        if (z == Zustand::NONE) {
            reopen();
            z = get_cts();
        }
        over = t.over_cont();
        if (!use_top_reading)
            z = get_cts();
        if (over || z == wanted)
            break;
        sonavix::active_clock().sleep_us(cts_poll_us);
    }
    return !over;
}

bool Tusbserial::wait_for_CTS_HIGH() { return wait_for_CTS(Zustand::HIGH, false); }
bool Tusbserial::wait_for_CTS_LOW() { return wait_for_CTS(Zustand::LOW, true); }

bool Tusbserial::MC_reset()
{
    o_timer pause;
    wait_for_CTS_LOW();
    if (fRTS != Zustand::NONE)
        set_rts(Zustand::HIGH);
    pause.Pause(reset_pause_us, false);
    if (fRTS != Zustand::NONE)
        set_rts(Zustand::LOW);
    pause.Pause(reset_pause_us, false);
    if (fRTS != Zustand::NONE)
        set_rts(Zustand::HIGH);
    if (fRTS == Zustand::NONE)
        return false;
    return wait_for_CTS_HIGH();
}

void Tusbserial::set_rts(Zustand z)
{
    fRTS = z;
    const int st = z == Zustand::LOW ? Clr_USB_Device_RTS() : Set_USB_Device_RTS();
    if (st != 0)
        fRTS = Zustand::NONE;
}

Zustand Tusbserial::get_cts()
{
    if (Get_USB_Device_ModemStatus() != 0)
        return Zustand::NONE;
    return (FT_Modem_Status & sonavix::FT_MODEM_CTS) ? Zustand::LOW : Zustand::HIGH;
}

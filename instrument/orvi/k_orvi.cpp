/*
 * Drives a unit on two USB channels: single command bytes and a longer parameter message go out on
 * channel B, and the replies are polled there within a time window. open_usb opens and sets up
 * both channels, and check_loop brings the controller back to its idle loop, which the version and
 * information queries need first. The methods share ferr, are_open and MCstatus: a failed write or
 * set-up clears are_open, and the next open_usb then opens both channels again. Reported values go
 * into aparaset, are checked by otype and are then copied to lparaset for the next comparison.
 */
#include "instrument/orvi/k_orvi.h"

#include "foundation/ui/bk_omess.h"
#include "instrument/orvi/orvi_wire.h"
#include "platform/clock/clock.h"

#include <QCoreApplication>

#include <cmath>

namespace {

// Poll step of the reply waits: short enough for the 10 ms window, long enough not to spin.
constexpr std::int64_t poll_step_us = 100;

} // namespace

TOrvi::TOrvi(QObject* owner) : QObject(owner)
{
    // The driver owns its channels and frees them itself.
    cha = new Tusb;
    chb = new Tusb;
    Tarr = new TOrviarr;
    init("ORVIA", "ORVIB");
    // Points into channel A's own buffer, so it is valid just as long as cha lives.
    pinb = cha->FT_In_Buffer.data();
    // Digits must fall from entry to entry, because ss_convert treats each neighbouring pair as
    // one segment. The ends at 255 and 0 cover every value of a byte.
    ss_values = {{{255, 500},  {204, 400},  {154, 302},  {153, 300},  {152, 298},  {87, 170.6f},
                  {86, 168.6f}, {85, 166.7f}, {49, 96.1f}, {48, 94.1f}, {47, 92.2f}, {28, 54.9f},
                  {27, 52.9f}, {26, 51.0f}, {16, 31.4f}, {15, 29.4f}, {14, 27.5f}, {10, 19.6f},
                  {9, 17.6f},  {8, 15.7f},  {7, 13.7f},  {6, 11.8f},  {1, 2.0f},   {0, 0}}};
}

TOrvi::~TOrvi()
{
    are_open = false;
    cha->close();
    chb->close();
    delete cha;
    delete chb;
    cha = chb = nullptr;
    delete Tarr;
    Tarr = nullptr;
    ferr = orvi_err_destroyed;
}

void TOrvi::changed()
{
    if (onorvichange)
        onorvichange();
}

// Waits go through the active clock, so replacing that clock replaces these waits too. Widening
// before the multiplication keeps long waits from overflowing a 32-bit int, which would happen
// from 2147484 ms.
void TOrvi::sleep_ms(int ms) { sonavix::active_clock().sleep_us(std::int64_t{ms} * 1000); }

void TOrvi::init(const QString& strA, const QString& strB)
{
    inistrA = strA;
    inistrb = strB;
    cha->init(strA);
    chb->init(strB);
}

// --- exchanges on channel B -------------------------------------------------------------------

bool TOrvi::await_reply(int ms, const std::function<bool(std::uint8_t)>& done, std::uint8_t* last)
{
    // Only bytes the queue shows as waiting are read: a blocking read would sit out the whole
    // read time-out of the channel and miss the reply window.
    auto& clk = sonavix::active_clock();
    // Becomes true with the first byte read, even if done accepts none. At time-out the result
    // therefore says only that something came, and the caller must look at last to see what.
    bool any = false;
    touttimer.init(ms);
    for (;;) {
        if (chb->Get_USB_Device_QueueStatus() == 0 && chb->FT_Q_Bytes > 0 && chb->Read_USB_Device_Buffer(1) == 1) {
            // Converted before it is stored or tested, so done and the caller both see the
            // translated value, not the byte as it was received.
            any = true;
            *last = orvi_bitreverse[chb->FT_In_Buffer[0]];
            if (done(*last))
                return true;
            // Goes straight back to the queue without sleeping. The window is checked only when no
            // byte could be read, so bytes already waiting are still taken at its end.
            continue;
        }
        if (touttimer.over_cont())
            return any;
        clk.sleep_us(poll_step_us);
    }
}

// Sends one byte and takes the first byte that comes back as the answer. Returns -1 if the write
// failed and 0 if nothing came in the window, so silence and a real reply of 0 look the same to
// the caller.
int TOrvi::ask_byte(std::uint8_t b)
{
    chb->Purge_USB_Device_Out();
    chb->FT_In_Buffer[0] = 0;
    chb->FT_Out_Buffer[0] = b;
    if (chb->Write_USB_Device_Buffer(1) < 1) {
        are_open = false;
        ferr = orvi_err_cmd_send;
        return -1;
    }
    ferr = 0;
    std::uint8_t last = 0;
    return await_reply(orvi::reply_window_ms, [](std::uint8_t) { return true; }, &last) ? last : 0;
}

// Unlike ask_byte, this waits for the echo of b and skips other bytes. It returns the last byte
// seen, or 0 on silence. A missing echo leaves ferr at 0, so success shows only in the return
// value; leave_mode asks for the status afterwards instead.
int TOrvi::send_cmd(std::uint8_t b)
{
    chb->Purge_USB_Device_Out();
    chb->FT_In_Buffer[0] = 0;
    chb->FT_Out_Buffer[0] = b;
    if (chb->Write_USB_Device_Buffer(1) < 1) {
        are_open = false;
        ferr = orvi_err_cmd_send;
        return -1;
    }
    ferr = 0;
    std::uint8_t last = 0;
    await_reply(orvi::reply_window_ms, [b](std::uint8_t r) { return r == b; }, &last);
    return last;
}

// Sends the message built from cmd and bytepara and expects cmd back as the echo. Returns 0, or
// the code for a failed write or a wrong echo; only the failed write clears are_open.
int TOrvi::send_para(std::uint8_t cmd)
{
    ferr = 0;
    chb->Purge_USB_Device_Out();
    chb->FT_In_Buffer[0] = 0;
    const auto msg = orvi_param_message(cmd, bytepara);
    std::copy(msg.begin(), msg.end(), chb->FT_Out_Buffer.begin());
    if (chb->Write_USB_Device_Buffer(orvi_param_message_size) < static_cast<int>(orvi_param_message_size)) {
        are_open = false;
        ferr = orvi_err_para_send;
    }
    touttimer.Pause(1000, false);
    if (ferr == 0) {
        std::uint8_t last = 0;
        await_reply(para_tout, [cmd](std::uint8_t r) { return r == cmd; }, &last);
        // last starts at 0, so for any cmd other than 0 silence fails this test just as a wrong
        // byte does.
        if (last != cmd)
            ferr = orvi_err_para_echo;
    }
    // Done after success and failure alike: ask_byte accepts the first byte it finds, so a late
    // one left here could pass for the next answer.
    chb->Purge_both();
    cha->Purge_both();
    return ferr;
}

// --- channel set-up ---------------------------------------------------------------------------

int TOrvi::set_usbchannel(Tusb& ch, std::uint32_t T, std::uint8_t L)
{
    ferr = 0;
    if (!ch.is_open()) {
        ferr = 1;
        return ferr;
    }
    ch.FT_Current_FlowControl = sonavix::FT_FLOW_RTS_CTS;
    ch.FT_XON_Value = 0;
    ch.FT_XOFF_Value = 0;
    // Each failed step adds its own power of two, so the sum names the steps: 18 means time-outs
    // (2) and buffer sizes (16) failed. A failed step does not stop the later ones.
    int sum = 0;
    // Each step is tried once more after 10 ms before it counts as failed.
    auto step = [&](int value, const std::function<int()>& f) {
        if (f() == 0)
            return true;
        sleep_ms(10);
        if (f() == 0)
            return true;
        sum += value;
        return false;
    };
    step(2, [&] { return ch.Set_USB_Device_TimeOuts(T, T); });
    // One member serves both channels, so after set_usbpara it holds the outcome for channel B,
    // which is set up last.
    fusbbitmode = step(4, [&] { return ch.Set_USB_Device_BitMode(0, 0); }) ? bitasync : bitnone;
    step(8, [&] {
        ch.Latency = L;
        return ch.Set_USB_Device_LatencyTimer(L);
    });
    step(16, [&] { return ch.Set_USB_Parameters(65536, 65536); });
    step(32, [&] { return ch.Set_USB_Device_FlowControl(); });
    ch.Purge_both();
    ch.FT_In_Buffer.fill(0);
    ch.FT_Out_Buffer.fill(0);
    sleep_ms(1);
    return sum;
}

// Sets up both channels even if the first one fails, then reduces the two sums to a single code.
// On failure are_open is cleared, which open_usb reads as its signal to try again.
int TOrvi::set_usbpara(std::uint32_t T, std::uint8_t L)
{
    const int ra = set_usbchannel(*cha, T, L);
    ferr = 0;
    const int rb = set_usbchannel(*chb, T, L);
    if (ra != 0 || rb != 0) {
        ferr = orvi_err_usbpara;
        are_open = false;
    } else {
        ferr = 0;
    }
    changed();
    return ferr;
}

// --- connection -------------------------------------------------------------------------------

bool TOrvi::open_usb()
{
    if (inistrA.isEmpty() || inistrb.isEmpty()) {
        close_usb();
        // Set after close_usb, which writes its own code into ferr.
        ferr = orvi_err_no_init;
        if (omessage)
            omessage->show("ORVI", "USB init string not set");
    } else {
        // Only a failed set-up repeats the loop; a channel that does not open ends it at once. On
        // a repeat are_open is false, so both channels are opened afresh.
        for (int attempt = 1;; ++attempt) {
            if (are_open) {
                if (!cha->is_open())
                    cha->open();
                if (!chb->is_open())
                    chb->open();
            } else {
                cha->open();
                ferr = cha->err();
                if (cha->is_open())
                    chb->open();
            }
            are_open = cha->is_open() && chb->is_open();
            ferr = are_open ? 0 : orvi_err_not_open;
            if (!are_open)
                break;
            set_usbpara(500, latenz_slow);
            // set_usbpara may have cleared the flag that was true just above.
            if (!are_open) {
                // A set-up that keeps failing ends here with err 10.
                if (attempt < orvi::open_tries)
                    continue;
                break;
            }
            chb->Purge_both();
            cha->Purge_both();
            // Inside check_loop the versions wait: reading them would call check_loop again.
            if (adcversionstr.isEmpty() && check_depth == 0)
                get_MCversions();
            break;
        }
    }
    changed();
    // Without a connection the data array switches to simulation, and back again once the channels
    // open.
    Tarr->simul = !are_open;
    return are_open;
}

void TOrvi::close_usb()
{
    are_open = false;
    MCstatus = mcnone;
    changed();
    ferr = orvi_err_closed;
}

void TOrvi::recycle()
{
    if (omessage) {
        omessage->show("info", "reset MC\rmoment please");
        // Lets the message be painted before the sleep below blocks the thread. There may be no
        // application object, hence the test.
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
    }
    if (!are_open)
        open_usb();
    cha->Cycle_USB_Port();
    chb->Cycle_USB_Port();
    sleep_ms(2000);
    if (omessage)
        omessage->close();
    changed();
    open_usb();
}

// Not a passive query: check_loop may send leave commands, set the channels up again, reopen them
// or even cycle the port.
bool TOrvi::connected() { return check_loop() == 0; }

// --- controller state -------------------------------------------------------------------------

TOrvistatus TOrvi::get_MCstatus()
{
    // Reset first, so a failed write (-1), silence or an unknown reply all end as mcnone.
    MCstatus = mcnone;
    switch (ask_byte(orvi::cmd_status)) {
    case orvi::reply_loop: MCstatus = mcloop; break;
    case orvi::reply_sync: MCstatus = mcsync; break;
    case orvi::reply_async: MCstatus = mcasync; break;
    default: break;
    }
    return MCstatus;
}

// Picks the command from the last known status and then asks for the new one. With mcnone the mode
// is unknown, so both leave commands are sent.
void TOrvi::leave_mode()
{
    switch (MCstatus) {
    case mcnone:
        send_cmd(orvi::cmd_leave_sync);
        send_cmd(orvi::cmd_leave_async);
        break;
    case mcsync: send_cmd(orvi::cmd_leave_sync); break;
    case mcasync: send_cmd(orvi::cmd_leave_async); break;
    case mcloop: break;
    }
    MCstatus = get_MCstatus();
}

// Tries ever stronger measures and stops escalating once the controller reports its idle loop. The
// first leave_mode runs even if MCstatus already says mcloop, so a stale status is always checked
// against the unit.
int TOrvi::check_loop()
{
    // open_usb reads this depth: step 3 or 4 may call it, and without the counter its version
    // query would lead back here.
    ++check_depth;
    // 1. Leave the mode, up to three times.
    for (int i = 0; i < 3 && (i == 0 || MCstatus != mcloop); ++i)
        leave_mode();
    // 2. Set the channels up again.
    if (MCstatus != mcloop) {
        set_usbpara(500, latenz_slow);
        leave_mode();
        if (MCstatus != mcloop)
            leave_mode();
    }
    // 3. Reopen.
    if (MCstatus != mcloop) {
        if (!are_open)
            open_usb();
        cha->Purge_both();
        chb->Purge_both();
        // Skipped if reopening or the last command left an error; step 4 then follows directly.
        if (ferr == 0)
            ferr = set_usbpara(500, latenz_slow);
        if (ferr == 0)
            leave_mode();
    }
    // 4. Let the adapter re-enumerate: the controller restarts in its idle loop.
    if (MCstatus != mcloop) {
        if (!cha->is_open())
            cha->open();
        if (cha->is_open()) {
            cha->Cycle_USB_Port();
            sleep_ms(500);
            open_usb();
            // Asked directly, without leave_mode: after the restart only the loop reply counts,
            // and a sync or async reply is recorded as mcnone.
            MCstatus = ask_byte(orvi::cmd_status) == orvi::reply_loop ? mcloop : mcnone;
        }
    }
    // Replaces whatever code the steps left behind, so callers get either 0 or this one error.
    ferr = MCstatus == mcloop ? 0 : orvi_err_not_in_loop;
    --check_depth;
    changed();
    return ferr;
}

// --- information ------------------------------------------------------------------------------

bool TOrvi::get_MCversions()
{
    check_loop();
    if (MCstatus != mcloop)
        return false;
    const int a = ask_byte(orvi::cmd_adc_version);
    const int t = a < 0 ? -1 : ask_byte(orvi::cmd_tr_version);
    if (a < 0 || t < 0)
        return false; // the command channel failed: nothing worth keeping came
    // Stored only after both queries have come through, so a failed write leaves the earlier
    // version pair untouched.
    adcversion = static_cast<std::uint8_t>(a);
    adcversionstr = orvi_version_text(a);
    trversion = static_cast<std::uint8_t>(t);
    trversionstr = orvi_version_text(t);
    return true;
}

// Unpacks the two information bytes into the current set. An infobyte1 of 0x71 gives rt 1 (bits
// 0-1), ioutput 4 (bits 2-4) and igain 3 (bits 5-7); an infobyte2 of 0x85 gives 5 for reserve[6]
// and trigger 1.
void TOrvi::split_infobytes()
{
    auto& row = aparaset.rzeile.headrow;
    row.rt = static_cast<float>(infobyte1 & 3);
    row.ioutput = static_cast<float>((infobyte1 >> 2) & 7);
    row.igain = static_cast<float>(infobyte1 >> 5);
    row.reserve[6] = static_cast<float>(infobyte2 & 7);
    const int trigger = infobyte2 >> 7;
    aparaset.headarr.triggerset = static_cast<float>(trigger);
    if (aparaset.syncpara.schalterset == 1 && f_orvi)
        f_orvi->set_rg_trigger(trigger);
}

bool TOrvi::get_MCinfos()
{
    check_loop();
    if (MCstatus != mcloop)
        return false;
    int r = ask_byte(orvi::cmd_info1);
    // A failed write keeps the earlier value; the same test guards each query below.
    if (r != -1)
        infobyte1 = static_cast<std::uint8_t>(r);
    r = ask_byte(orvi::cmd_info2);
    if (r != -1)
        infobyte2 = static_cast<std::uint8_t>(r);
    r = ask_byte(orvi::cmd_probe1);
    // The reply is about 25 times the probe code, and rounding absorbs small deviations: 52 gives
    // 2, which sk_text shows as 2 MHz, and 250 gives 10, no probe.
    if (r != -1)
        aparaset.headarr.sk1 = static_cast<float>(std::nearbyint(r / 25.0));
    r = ask_byte(orvi::cmd_probe2);
    if (r != -1)
        aparaset.headarr.sk2 = static_cast<float>(std::nearbyint(r / 25.0));
    // The raw digit, as every frame head carries it: the displays turn it into volts, and the
    // first frame must not look like a change of the transmit level.
    r = ask_byte(orvi::cmd_transmit_level);
    if (r != -1)
        aparaset.rzeile.headrow.ss = static_cast<float>(r);
    // The order matters: the unit's values are unpacked first, then get_infos may override them
    // with the program's settings.
    split_infobytes();
    get_infos();
    return true;
}

int TOrvi::get_infos()
{
    auto& sp = aparaset.syncpara;
    if (sp.schalterset == 0) {
        // The program sets T/R, gain, output and trigger: the unit's reports are overridden.
        aparaset.rzeile.headrow.rt = sp.rt;
        aparaset.rzeile.headrow.igain = sp.igain;
        aparaset.rzeile.headrow.ioutput = sp.itrans;
        aparaset.headarr.triggerset = sp.triggerset;
    }
    // Needs the previous set for its comparison, so lparaset may be updated only after this call.
    const int level = otype.check_paraset(&aparaset, &lparaset, Tarr->simul);
    lparaset.headarr = aparaset.headarr;
    lparaset.rzeile.headrow = aparaset.rzeile.headrow;
    return level;
}

// --- texts and conversions --------------------------------------------------------------------

QString TOrvi::sk_text(int value)
{
    switch (value) {
    case 0: return QStringLiteral("unknown");
    case 1: return QStringLiteral("1 MHz");
    case 2: return QStringLiteral("2 MHz");
    case 3: return QStringLiteral("4 MHz");
    case 10: return QStringLiteral("no probe");
    default: return QStringLiteral("?");
    }
}

// Interpolates linearly between neighbouring table points and rounds to whole volts. For 100 the
// segment runs from digit 152 (298 V) to 87 (170.6 V): the slope is 1.96, and 298 - 1.96 * 52
// gives 196. Values outside 0 to 255 return 0.
int TOrvi::ss_convert(int value) const
{
    int found = -1;
    for (int i = 1; i < static_cast<int>(ss_values.size()); ++i)
        if (ss_values[i].digit <= value && value <= ss_values[i - 1].digit)
            found = i;
    // A digit that is itself a table entry fits two segments and the later one wins; both give the
    // same volts, for example 400 for 204.
    if (found < 0)
        return 0;
    const SsPoint& p = ss_values[found];
    const SsPoint& q = ss_values[found - 1];
    const double slope = (double{p.volts} - q.volts) / (double{p.digit} - q.digit);
    if (slope == 0)
        return 0;
    return static_cast<int>(std::nearbyint(q.volts + slope * (value - q.digit)));
}

// Code 0 and every code not listed give the highest rate, 100e6.
float TOrvi::get_sps(std::uint8_t sr)
{
    switch (sr) {
    case 1: return 50e6f;
    case 2: return 25e6f;
    case 3: return 10e6f;
    default: return 100e6f;
    }
}

// The cases are plain numbers while ferr is mostly set from named constants, so a changed constant
// needs its case changed here too. Unknown numbers give an empty string.
QString TOrvi::errstr(int nr) const
{
    switch (nr) {
    case 0: return QStringLiteral("ok");
    case 10: return QStringLiteral("error set USB parameters");
    case 11: return QStringLiteral("MC not in loop");
    case 101: return QStringLiteral("send parameter: error sending 12bytes");
    case 102: return QStringLiteral("send parameter: wrong answer to 12bytes");
    case 103: return QStringLiteral("after send parameter: ftdi fifo not in sync mode");
    case 110: return QStringLiteral("send command: error sending 1 byte");
    case 111: return QStringLiteral("send command: wrong answer to 1 byte");
    case -1000: return QStringLiteral("usb closed");
    case -4: {
        QString t = QStringLiteral("USB not open\rmaybe no or wrong adapter found\r(please also check inistring)");
        // Say why the adapter refused, when the layer knows (missing permission, in use).
        for (const Tusb* ch : {cha, chb})
            if (ch && !ch->is_open() && !ch->open_detail.isEmpty())
                return t + "\r" + ch->open_detail;
        return t;
    }
    case -3: return QStringLiteral("USB not init");
    case -2: return QStringLiteral("after destroy");
    case -1: return QStringLiteral("after create");
    default: return {};
    }
}

// TOrvi's acquisition: starting, restarting and stopping the ADC, and the acquisition step that
// reads the unit's frames from channel A into rows of the ring buffer.
#include "instrument/orvi/k_orvi.h"

#include "instrument/orvi/orvi_frames.h"

#include <algorithm>
#include <cmath>

int fetch_rounds = 0;
int blocks_read = 0;

namespace {

int round_code(float v)
{
    return std::isfinite(v) ? static_cast<int>(std::nearbyint(v)) : -1;
}

} // namespace

// --- start and stop ---------------------------------------------------------------------------

bool TOrvi::start_adc(int mode)
{
    bool result = true;
    if (frunning)
        stop_adc();
    stop_adc();
    otype.para2byte(true, &bytepara, &aparaset.syncpara);
    ladcmode = static_cast<std::uint8_t>(mode);
    if (!Tarr->init_arr1(&aparaset))
        return false;
    fadcmode = open_usb() ? static_cast<std::uint8_t>(mode) : 0;
    Tarr->simul = false;
    if (fadcmode != 0)
        result = f_orvi ? f_orvi->get_mcinfo() : true;
    if (result) {
        if (!Tarr->init_arr1(&aparaset))
            return false;
        switch (fadcmode) {
        case 0:
            Tarr->simul = true;
            result = sim_start();
            break;
        case 1: result = start_sync() == 0; break;
        case 2: result = start_async() == 0; break;
        case 3:
            result = start_async() == 0;
            if (result)
                async_request(aparaset.syncpara.channel);
            break;
        default: return start_adc(0);
        }
        runza = 0;
        runtimer.init(0);
    }
    frunning = result;
    return result;
}

bool TOrvi::sim_start()
{
    Tarr->fsimul.fclose();
    const int n = Tarr->load_zeile(&aparaset);
    aparaset.headarr.triggerset = 0;
    // The first row only proves the file: the first step replays it again, so that the replay
    // (and a recording of it) holds every row of the file.
    if (n > 0)
        Tarr->sim_goto(0);
    return n > 0;
}

int TOrvi::start_sync()
{
    ferr = 0;
    aparaset.headarr.sync = -1;
    if (!are_open)
        open_usb();
    if (ferr == 0 && MCstatus != mcloop)
        ferr = check_loop();
    if (ferr == 0)
        ferr = set_usbpara(100, latenz_fast);
    if (ferr != 0)
        return ferr;
    foverbyte = 4;
    if (send_para(orvi::cmd_para_sync) != 0) {
        ferr = orvi_err_cmd_echo;
        return ferr;
    }
    // Channel A into the synchronous FIFO; a second try at once before giving up.
    if (cha->Set_USB_Device_BitMode(0xFF, 0x40) == 0 || cha->Set_USB_Device_BitMode(0xFF, 0x40) == 0) {
        fusbbitmode = bitsync;
        MCstatus = mcsync;
    } else {
        ferr = orvi_err_fifo;
        MCstatus = mcnone;
    }
    return ferr;
}

int TOrvi::start_async()
{
    ferr = 0;
    aparaset.headarr.sync = 1;
    if (!are_open)
        open_usb();
    if (MCstatus != mcloop)
        ferr = check_loop();
    if (ferr == 0)
        ferr = set_usbpara(500, latenz_slow);
    if (ferr != 0) {
        ferr = orvi_err_cmd_echo;
    } else {
        foverbyte = 5;
        if (send_cmd(orvi::cmd_enter_async) != orvi::cmd_enter_async)
            ferr = orvi_err_para_echo;
        if (ferr == 0 && send_para(orvi::cmd_para_async) == 0)
            MCstatus = mcasync;
    }
    changed();
    return ferr;
}

bool TOrvi::restart_adc(int mode)
{
    if ((mode == 2 || mode == 3) && frunning && ferr == 0) {
        otype.para2byte(true, &bytepara, &aparaset.syncpara);
        if (send_para(orvi::cmd_para_async) == 0)
            return true;
    }
    // A running replay goes on from the row it stands at (unless a unit to stream from is asked
    // for and answers); only the ring is set up anew. Read from its first row again, a recording
    // would show its first rows to every line of a replayed scan (whose line set-up changes the
    // ring length).
    if (frunning && fadcmode == 0 && Tarr->simul && (mode == 0 || !open_usb())) {
        frunning = Tarr->init_arr1(&aparaset);
        return frunning;
    }
    return start_adc(mode);
}

int TOrvi::stop_adc()
{
    switch (fadcmode) {
    case 0: ferr = 0; break;
    case 1: stop_sync(); break;
    case 2:
    case 3: stop_async(); break;
    default: break;
    }
    if (ferr == 0)
        frunning = false;
    Tarr->close_files();
    return ladcmode;
}

void TOrvi::stop_sync()
{
    ferr = 0;
    if (!are_open)
        open_usb();
    if (ferr == 0)
        ferr = set_usbpara(500, latenz_slow); // also takes channel A out of the FIFO mode
    if (ferr == 0 && send_cmd(orvi::cmd_leave_sync) != orvi::cmd_leave_sync)
        ferr = orvi_err_cmd_echo;
    if (ferr != 0)
        check_loop();
    else
        MCstatus = mcloop;
    cha->Purge_both();
    chb->Purge_both();
    changed();
}

void TOrvi::stop_async()
{
    ferr = 0;
    if (!are_open)
        open_usb();
    if (ferr == 0 && send_cmd(orvi::cmd_leave_async) != orvi::cmd_leave_async)
        ferr = orvi_err_cmd_echo;
    if (ferr != 0)
        check_loop();
    else
        MCstatus = mcloop;
}

int TOrvi::async_request(std::uint8_t ch)
{
    ferr = MCstatus != mcasync ? start_async() : 0;
    if (ferr == 0) {
        if (ch >= 1 && ch <= 5) {
            const std::uint8_t c = static_cast<std::uint8_t>(10 + ch);
            if (send_cmd(c) != c)
                ferr = orvi_err_cmd_echo;
        } else {
            ferr = -orvi_err_cmd_echo;
        }
    }
    fakt_ch = -static_cast<int>(ch);
    return ferr;
}

// --- one acquisition step ---------------------------------------------------------------------

int TOrvi::hole_Data(bool /*onlylast*/)
{
    r_headrow& head = aparaset.rzeile.headrow;
    const int nch = aparaset.syncpara.sc_anz;
    const int frame = aparaset.syncpara.getbyte + foverbyte;
    head.allz = -1; // a row that receives no frame is ignored by the ring
    int result = -1;
    rb1 = rb2 = 0;
    ++runza;
    runtime = runtimer.lz();
    // A failed query (the adapter is gone) counts as nothing waiting.
    auto waiting = [this] { return cha->Get_USB_Device_QueueStatus() == 0 ? static_cast<int>(cha->FT_Q_Bytes) : 0; };

    switch (fadcmode) {
    case 0:
        result = Tarr->load_zeile(&aparaset);
        Tarr->drv_rb1 = rb1;
        Tarr->add_zeile(&aparaset);
        break;
    case 1:
        rb1 = rb2 = waiting();
        head.runtime = static_cast<float>(runtime);
        fetch_rounds = 0;
        do {
            // A row is kept only when every channel of the round brought samples: a missing
            // one would show the samples of an earlier shot.
            bool whole = true;
            head.allz = -1;
            for (int row = 1; row <= nch; ++row) {
                const int r = read_zeile(row);
                result = std::max(result, r);
                if (r > 0)
                    ++blocks_read;
                else
                    whole = false;
            }
            if (readonemore) {
                readonemore = false;
                result = std::max(result, read_zeile(std::max(nch, 1)));
            }
            if (!whole)
                head.allz = -1;
            Tarr->drv_rb1 = rb1;
            Tarr->add_zeile(&aparaset);
            rb2 = waiting();
            ++fetch_rounds;
        } while (nch > 0 && rb2 >= frame * nch);
        break;
    case 2: {
        rb1 = waiting();
        bool whole = true;
        if (f_orvi && f_orvi->cb_double()) {
            async_request(5);
            rb1 = waiting();
            const int r1 = read_zeile(1);
            const int r2 = read_zeile(2);
            result = std::max({-1, r1, r2});
            whole = r1 > 0 && r2 > 0;
        } else {
            for (int row = 1; row <= nch; ++row) {
                async_request(static_cast<std::uint8_t>(std::clamp(round_code(aparaset.headarr.sc_cha[row]), 0, 255)));
                const int r = read_zeile(row);
                result = std::max(result, r);
                whole = whole && r > 0;
            }
        }
        rb2 = waiting();
        head.allz = whole ? static_cast<float>(runza) : -1.0f;
        head.leerz = 0;
        head.runtime = static_cast<float>(runtime);
        Tarr->drv_rb1 = rb1;
        Tarr->add_zeile(&aparaset);
        break;
    }
    default: break; // mode 3 fetches nothing
    }
    if (f_orvi && f_orvi->visible())
        f_orvi->messung_anzeigen(result);
    return result;
}

int TOrvi::read_zeile(int row)
{
    int result = read_frame(row);
    if (!correct_reading || row < 1 || row > orvi_max_channels)
        return result;
    // Only a frame that arrived has a channel code to compare.
    const int expected = round_code(aparaset.headarr.sc_cha[row]);
    for (int i = 0; i < 6 && result >= 0 && round_code(aparaset.rzeile.headrow.reserve[6]) != expected; ++i)
        result = read_frame(row);
    return result;
}

int TOrvi::read_frame(int row)
{
    kopfoffset = loffset;
    const int frame = std::clamp(aparaset.syncpara.getbyte + foverbyte, 0, int(Tusb::buffer_size));
    const int got = cha->Read_USB_Device_Buffer(static_cast<std::uint32_t>(frame));
    if (got <= 10)
        return -1;
    const int result = get_zeile_data(row, got);
    // The rest of this frame (a frame that came late, or in pieces) is read and dropped, so the
    // next read starts at the next frame's head.
    const int rest = kopfoffset + frame - got;
    if (result > 0 && rest > 0)
        cha->Read_USB_Device_Buffer(static_cast<std::uint32_t>(std::min(rest, int(Tusb::buffer_size))));
    return result;
}

bool TOrvi::get_kopf(bool decode, int count)
{
    const int k = orvi_find_head(pinb, count, kopfoffset);
    if (k < 0)
        return false;
    kopfoffset = k;
    if (!decode)
        return true;
    loffset = k;
    const orvi_head h = orvi_read_head(pinb + k);
    r_headrow& row = aparaset.rzeile.headrow;
    row.allz = static_cast<float>(h.allz);
    row.leerz = h.leerz;
    row.adc1 = h.adc1;
    row.adc2 = h.adc2;
    infobyte1 = h.info1;
    aparaset.headarr.sk1 = static_cast<float>(std::nearbyint(h.probe1 / 25.0));
    aparaset.headarr.sk2 = static_cast<float>(std::nearbyint(h.probe2 / 25.0));
    row.ss = h.ss;
    infobyte2 = h.info2;
    split_infobytes();
    return true;
}

int TOrvi::get_zeile_data(int row, int count)
{
    if (!get_kopf(true, count))
        return -2;
    Arrsingle* dst = (row >= 1 && row <= orvi_max_channels) ? &aparaset.rzeile.data[row] : nullptr;
    return orvi_decode_samples(pinb, count, kopfoffset, aparaset.syncpara.danzkorrfak, f_inverted,
                               dst ? dst->data() : nullptr, dst ? static_cast<int>(dst->size()) : 0);
}

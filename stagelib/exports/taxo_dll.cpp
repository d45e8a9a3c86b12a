/*
 * Runs the stage on top of Taxo, with ferr holding the outcome of each operation. open() connects
 * and initialises the controller, then narrows a failure down by the adapter's description.
 * move_to() drives the axes in turn, and move_stop() ends that sequence through movecanceled.
 * release() switches the currents off before it closes the link.
 */
#include "stagelib/exports/taxo_dll.h"

#include "instrument/stage/axo_wire.h"

#include <algorithm>
#include <climits>
#include <cstdint>

TaxoDll::TaxoDll(QObject* owner) : Taxo(owner) {}

bool TaxoDll::open(bool an)
{
    if (!an) {
        close();
        return ferr == 0;
    }
    ferr = 0;
    if (is_open())
        close();
    FT_Current_Baud = link_baud;
    ReadTimeOut = link_timeout_ms;
    WriteTimeOut = link_timeout_ms;
    Latency = 2;
    InSize = 2048;
    OutSize = 2048;
    init(views().ids());
    if (!Tusbserial::open()) {
        ferr = Tusb::err() == usb_err_wrong_adapter ? axo_err_wrong_adapter : axo_err_no_adapter;
    } else {
        send_init(); // its answer is judged by the init state below
        // mc_var 3 counts as initialised. In any other state one reset is tried before the opening
        // counts as failed.
        if (mc_var != 3) {
            make_reset();
            if (mc_var != 3)
                ferr = axo_err_no_init;
        }
        if (ferr != 0) {
            // The description tells whether the right adapter answered. Empty id strings are
            // skipped because every text contains the empty string.
            const QString desc = description.toUpper();
            bool named = false;
            for (const QString& s : idstrings())
                named = named || (!s.isEmpty() && desc.contains(s.toUpper()));
            ferr = named ? axo_err_no_connection : axo_err_wrong_adapter;
        }
        if (is_open()) {
            // The opening's own diagnosis stays the code: a silent controller also fails these
            // queries, which would hide why.
            const int code = ferr;
            read_endswitches();
            read_version();
            if (code != 0)
                ferr = code;
        }
    }
    show_erg();
    return ferr == 0;
}

QString TaxoDll::errtxt(int code)
{
    QString t;
    if (code < 0) {
        // The adapter layer has texts for its own statuses only; any other code is "other
        // error" as on the positive side (the lowest Integer has no positive counterpart).
        const int nr = code == INT_MIN ? 0 : -code;
        t = nr != 0 && !status_text(QString(), nr).isEmpty() ? Tusb::errtxt(nr) : QStringLiteral("other error");
    } else if (code == axo_err_no_connection)
        t = QStringLiteral("adapter found, but no connection to scanner\r(no reset)");
    else if ((code >= 205 && code <= 207) || (code >= 601 && code <= 604))
        t = QStringLiteral("other error");
    else
        t = axo_code_text(code);
    // The state text follows any code, 0 included, after a carriage return.
    const QString st = axo_state_text(MCstatus);
    if (!st.isEmpty())
        t += "\r" + st;
    return t;
}

bool TaxoDll::move_to(std::uint8_t speed, const int3arr& zpos)
{
    movecanceled = false;
    for (std::uint8_t a = 1; a <= 3; ++a)
        if (!ax(a).enabled)
            Taxo::axes_enabled(a, true);
    // A failing axis does not stop the later ones; first keeps the earliest code, and only a
    // cancel ends the loop.
    int first = 0;
    for (std::uint8_t a = 1; a <= 3 && !movecanceled; ++a) {
        // 64 bits are needed: from -2,000,000,000 to 2,000,000,000 is 4,000,000,000, which the
        // clamp limits to 2,147,483,647.
        const std::int64_t d = std::int64_t{zpos[a - 1u]} - aktpos()[a - 1u];
        if (d == 0)
            continue;
        const int e = move_it(speed, a, int(std::clamp<std::int64_t>(d, INT32_MIN, INT32_MAX)), nullptr);
        if (e != 0 && first == 0)
            first = e;
    }
    if (first == 0)
        return true;
    ferr = first;
    return false;
}

int TaxoDll::move_stop()
{
    bool acknowledged = false;
    switch (get_MCstatus()) {
    case mc_poll: break;
    case mc_pcf: acknowledged = send_expect(axo_cmd::stop, mc_pcf); break;
    default:
        reopen();
        MC_reset();
        break;
    }
    // Set after the switch so that the cancel code replaces whatever the reopening or reset left
    // in ferr.
    ferr = axo_err_cancel;
    movecanceled = true;
    return acknowledged ? 1 : 0;
}

bool TaxoDll::read_counter(int& out)
{
    if (Taxo::read_counter(out))
        return true;
    ferr = axo_err_cts_lost;
    return false;
}

void TaxoDll::set_zero()
{
    faktpos = {0, 0, 0};
    show_pos();
}

bool TaxoDll::axes_enabled(std::uint8_t achse, bool an)
{
    // The base call may change ferr; the old code comes back only on failure.
    const int keep = ferr;
    const bool ok = Taxo::axes_enabled(achse, an);
    if (!ok)
        ferr = keep;
    return ok;
}

void TaxoDll::release()
{
    bool any_on = false;
    for (const r_axis& a : axis)
        any_on = any_on || a.enabled;
    // The link is opened only if a current is flagged on, and through Tusbserial, which skips the
    // initialisation in open(). If that fails, close() still runs.
    if (any_on) {
        if (!is_open())
            Tusbserial::open();
        if (is_open())
            for (std::uint8_t a = 1; a <= 3; ++a)
                Taxo::axes_enabled(a, false);
    }
    close();
}

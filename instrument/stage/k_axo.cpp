/*
 * Carries the link and command half of the stage controller, the recalculation of its axis model
 * and the refresh of its windows. Command bytes go out through send_command, which decodes the
 * reply into MCstatus; the queries demand an expected state and then read their data bytes.
 * Opening sets the link parameters and ID, then lets check_open bring the controller to its
 * initialised state. Stage codes collect in ferr and link errors in Tusbserial::ferr, and err()
 * merges them for show_err.
 */
#include "instrument/stage/k_axo.h"

#include "foundation/ui/bk_omess.h"
#include "instrument/stage/axo_wire.h"

#include <QApplication>
#include <QCoreApplication>

#include <cmath>
#include <cstdlib>
#include <cstring>

Taxo* o_axo = nullptr;

// o_axo is cleared first, so handlers run by close or free no longer find the object. free() opens
// the link again when an axis is still marked enabled.
void k_axo_finalization()
{
    if (!o_axo)
        return;
    Taxo* t = o_axo;
    o_axo = nullptr;
    t->close();
    t->free();
}

// The headless views come first because calc_resolutions already reports to views_. The factory's
// windows then meet a calculated model, and value_change replaces the defaults with their
// settings.
Taxo::Taxo(QObject* owner) : Tusbserial(owner), views_(std::make_unique<TaxoHeadless>())
{
    for (auto& a : axis) {
        a = r_axis{};
        a.slope = 6000;
        a.steps = 200;
        a.stepsizeindex = 0;
        a.switch_ = -1;
    }
    calc_resolutions();
    if (const auto& make = taxo_views_factory()) {
        if (auto v = make(*this, owner))
            views_ = std::move(v);
    }
    value_change();
}

Taxo::~Taxo()
{
    if (o_axo == this)
        o_axo = nullptr;
}

// Needs an object made with new, and no member may be touched after the call. A closed link is
// opened here because the switch-off commands have to reach the controller.
void Taxo::free()
{
    bool any_on = false;
    for (const auto& a : axis)
        any_on = any_on || a.enabled;
    if (any_on) {
        link_ready();
        if (is_open())
            for (std::uint8_t a = 1; a <= 3; ++a)
                axes_enabled(a, false);
    }
    close();
    views_->free_windows();
    delete this;
}

// views_ is kept non-null, and the held state is passed on at once, as new windows would not know
// of it.
void Taxo::set_views(std::unique_ptr<TaxoViews> v)
{
    views_ = v ? std::move(v) : std::make_unique<TaxoHeadless>();
    views_->show_held(held_);
}

void Taxo::set_held(bool on)
{
    held_ = on;
    views_->show_held(on);
}

void Taxo::fire(const std::function<void()>& f)
{
    if (f)
        f();
}

void Taxo::process_events()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

void Taxo::busy_message(bool on)
{
    // The message window needs a widget application; the library's tests run without one.
    if (simul || !qobject_cast<QApplication*>(QCoreApplication::instance()) || !omessage)
        return;
    if (on)
        omessage->show(QStringLiteral("info"), QStringLiteral("check USB "));
    else
        omessage->close();
}

// --- protocol ---------------------------------------------------------------------------------

TMCS Taxo::send_command(std::uint8_t b)
{
    // Gives nosend when the byte could not be written and mc_noconn when no reply came; otherwise
    // the state comes from decode_reply.
    std::memset(FT_In_Buffer.data(), 0, 11);
    FT_Out_Buffer[0] = b;
    TMCS s = nosend;
    if (Write_USB_Device_Buffer(1) == 1) {
        const int got = Read_USB_Device_Buffer(1);
        s = got == 1 ? decode_reply(b, FT_In_Buffer[0]) : mc_noconn;
    }
    MCstatus = s;
    // An earlier link error is kept, so the first cause is not overwritten by those that follow.
    if (Tusbserial::ferr == 0)
        Tusbserial::ferr = FT_IO_Status;
    views_->show_status(s);
    return s;
}

bool Taxo::send_expect(std::uint8_t b, TMCS s) { return send_command(b) == s; }

bool Taxo::read_reply(std::uint8_t& v) { return Readbyte(v); }

TMCS Taxo::get_MCstatus() { return send_command(axo_cmd::status); }

bool Taxo::read_init()
{
    // The presets 10 and 11 tell a refused query from a refused init, since mc_var is otherwise
    // the controller's answer; check_open wants 3 and make_reset 2.
    mc_var = 10;
    if (!send_expect(axo_cmd::query_init, mc_poll))
        return false;
    return read_reply(mc_var);
}

bool Taxo::send_init()
{
    mc_var = 11;
    if (!send_expect(axo_cmd::init, mc_poll))
        return false;
    return read_init();
}

// True says that the reset gave state 2 and init was sent, not that init worked; the caller has to
// look at mc_var again.
bool Taxo::make_reset()
{
    MC_reset();
    read_init();
    if (mc_var != 2)
        return false;
    send_init();
    return true;
}

bool Taxo::read_version()
{
    std::uint8_t v = 0;
    if (!send_expect(axo_cmd::version, mc_poll) || !read_reply(v))
        return false;
    mcversionbyte = v;
    views_->show_version(QStringLiteral("\u00b5C version: ") + QString::number(v / 10.0, 'f', 2));
    return true;
}

bool Taxo::read_endswitches()
{
    std::uint8_t bits = 0;
    if (!send_expect(axo_cmd::query_switches, mc_poll) || !read_reply(bits)) {
        ferr = axo_err_switch_query;
        return false;
    }
    // Two bits per axis, X lowest: 0x08 has bit 3 set, which is axis Y (a = 1), endswitch[1]. A
    // failed query returns above and leaves the old flags standing.
    for (int a = 0; a < 3; ++a) {
        axis[static_cast<std::size_t>(a)].endswitch[0] = (bits >> (2 * a)) & 1;
        axis[static_cast<std::size_t>(a)].endswitch[1] = (bits >> (2 * a + 1)) & 1;
    }
    eps_on = (bits & 0x3F) != 0;
    return true;
}

bool Taxo::read_counter(int& out)
{
    // The idle and the moving controller take different counter commands, so the state is asked
    // first; in other states out stays unchanged. The bytes come low first: 0x10, 0x27, 0x00 give
    // 10000 steps.
    const TMCS s = get_MCstatus();
    bool ok = false;
    if (s == mc_poll)
        ok = send_expect(axo_cmd::counter_idle, mc_poll);
    else if (s == mc_pcf)
        ok = send_expect(axo_cmd::counter_moving, mc_pcf);
    if (!ok)
        return false;
    const std::uint8_t* d = Readdata(3);
    if (!d)
        return false;
    out = bytes3_to_int(d);
    return true;
}

void Taxo::set_link_params()
{
    FT_Current_Baud = link_baud;
    ReadTimeOut = link_timeout_ms;
    WriteTimeOut = link_timeout_ms;
    Latency = 2;
    InSize = 2048;
    OutSize = 2048;
}

bool Taxo::link_ready()
{
    if (is_open())
        return true;
    set_link_params();
    // The ID is fetched from the windows only when none is set. Unlike open(true), this does not
    // run check_open, so a true result says just that the link is open.
    if (idstrings().isEmpty())
        init(views_->ids());
    Tusbserial::open();
    return is_open();
}

bool Taxo::open(bool an)
{
    if (!an) {
        close();
        return ferr == 0;
    }
    ferr = 0;
    busy_message(true);
    if (is_open())
        close();
    set_link_params();
    init(views_->ids());
    if (!Tusbserial::open())
        ferr = Tusb::err() == usb_err_wrong_adapter ? axo_err_wrong_adapter : axo_err_no_adapter;
    else if (check_open())
        ferr = 0;
    busy_message(false);
    show_erg();
    return ferr == 0;
}

bool Taxo::openstr(const QString& idstr)
{
    views_->set_ids(idstr);
    return open(true);
}

bool Taxo::check_open()
{
    try {
        MCstatus = mc_undef;
        if (is_open())
            get_MCstatus();
        // A controller that is moving or in data mode is left as it is: the init sequence below
        // expects mc_poll.
        switch (MCstatus) {
        case mc_pcf: views_->show_version(QStringLiteral("adapter found, but PC moving")); return ferr == 0;
        case mc_manf: views_->show_version(QStringLiteral("adapter found, but manual moving")); return ferr == 0;
        case mc_data: views_->show_version(QStringLiteral("adapter found, but in data mode")); return ferr == 0;
        default: break;
        }
        read_endswitches();
        read_version();
        if (!send_init()) {
            ferr = axo_err_no_connection;
            return false;
        }
        if (mc_var != 3) {
            make_reset();
            if (mc_var != 3)
                ferr = axo_err_no_init;
        }
        // A code left by the switch query also ends here as one of two: check_id separates a lost
        // connection from a foreign adapter.
        if (ferr != 0)
            ferr = check_id() ? axo_err_no_connection : axo_err_wrong_adapter;
    } catch (...) {
        ferr = axo_err_no_connection;
    }
    return ferr == 0;
}

std::int8_t Taxo::connected()
{
    if (!is_open())
        return -1;
    switch (get_MCstatus()) {
    case mc_poll: return 2;
    case mc_pcf: return 1;
    default: return 0;
    }
}

QString Taxo::errtxt(int code)
{
    QString t = code < 0 ? Tusb::errtxt(-code) : axo_code_text(code);
    const QString st = axo_state_text(MCstatus);
    if (!st.isEmpty())
        t += "\r" + st;
    return t;
}

// --- axis model -------------------------------------------------------------------------------

void Taxo::value_change()
{
    for (int a = 1; a <= 3; ++a) {
        const axis_settings v = views_->axis_values(a);
        r_axis& x = ax(a);
        x.slope = static_cast<int>(std::nearbyint(v.slope_mm * 1000));
        x.steps = v.steps;
        x.stepsizeindex = v.stepsizeindex;
        x.maxpath = v.maxpath;
        x.vposi = v.vposi;
        x.dirinvert = v.invert;
    }
    xy_stepsize = views_->xy_stepsize();
    calc_resolutions();
}

void Taxo::calc_resolutions()
{
    for (auto& a : axis) {
        calc_axis(a);
        // mm/s times 1000000 is nm/s, so 2.5 mm/s is kept as 2500000.
        a.vmax = static_cast<int>(std::nearbyint(axis_speed(a, 100, speedfak) * 1000000));
    }
    views_->show_calculations();
}

double Taxo::calc_speed(std::uint8_t achse, std::uint8_t pgeschw) const
{
    if (achse < 1 || achse > 3)
        return 0;
    return axis_speed(ax(achse), pgeschw, speedfak);
}

int Taxo::weg_to_sw(int fak, int weg) { return weg_to_steps(fak, weg); }

// --- window refresh ---------------------------------------------------------------------------

switch_colours Taxo::get_switches(int nr) const
{
    switch_colours c;
    if (nr < 1 || nr > 3)
        return c;
    const r_axis& a = ax(nr);
    c.third = a.endswitch[1] ? axo_colour_active : axo_colour_ok;
    c.first = a.endswitch[0] ? axo_colour_active : axo_colour_ok;
    return c;
}

void Taxo::show_pos()
{
    views_->show_positions(faktpos);
    fire(onaktpos);
}

void Taxo::show_eps()
{
    views_->show_switches({get_switches(1), get_switches(2), get_switches(3)});
    fire(Onendflag);
}

void Taxo::show_current()
{
    views_->show_currents({axis[0].enabled, axis[1].enabled, axis[2].enabled});
    show_currentreduce();
}

void Taxo::show_currentreduce()
{
    // Each entry is -1 for a switched-off axis, 0 for an enabled one and 1 for an enabled one with
    // reduced current.
    std::array<int, 3> item{};
    for (std::size_t i = 0; i < 3; ++i)
        item[i] = axis[i].enabled ? (axis[i].reduced ? 1 : 0) : -1;
    views_->show_currentreduce(item);
    fire(Oncurrent);
}

void Taxo::show_status() { views_->show_status(MCstatus); }

void Taxo::show_err()
{
    const int e = err();
    views_->show_error("error= " + QString::number(e) + "\r" + errtxt(e), e != 0 ? axo_colour_active : axo_colour_ok);
    views_->show_usbinfo(is_open() ? serialNo + "\r" + description : QStringLiteral("no adapter open"));
}

void Taxo::show_erg()
{
    // Refreshes everything and so fires all four events; handlers can run here while move_it still
    // has inmove set.
    views_->show_open(is_open());
    show_eps();
    show_current();
    show_err();
    show_pos();
    fire(Onshowstatus);
}

#pragma once
// Taxo: the positioning-stage controller. Three stepper axes X, Y, Z behind a microcontroller
// on a serial link: every byte the PC sends is answered by one reply byte carrying the
// controller's state and a check value. Taxo keeps the axis model (step distance and angle,
// step period, speed bytes), the positions in nanometres, and performs single-axis moves that
// wait for their end, moves that only start, moves to targets, the interpolated X/Y move, stop,
// zeroing, currents and the trigger output. It mirrors its state into its two windows through
// TaxoViews and reports changes through four events.
//
// Waits for the end of a move let pending events run, so handlers may run inside them: a move
// asked for meanwhile is refused (-1001), and move_stop ends the running move with 300.
#include "foundation/stopwatch/bk_otimer.h"
#include "instrument/serial/k_usbser.h"
#include "instrument/stage/axo_types.h"
#include "instrument/stage/axo_views.h"

#include <QString>

#include <functional>
#include <memory>

class Taxo : public Tusbserial {
public:
    // Builds the axis model, then the windows (through the installed factory, with owner)
    // and takes the axis settings from them.
    explicit Taxo(QObject* owner = nullptr);
    // Closes the link; windows with an owner stay with their owner.
    ~Taxo() override;
    // What the stage library ends its object with: currents of all axes off when any is on,
    // link closed, both windows freed, then the object itself.
    void free();

    // --- protocol ---
    TMCS send_command(std::uint8_t b);
    bool send_expect(std::uint8_t b, TMCS s);
    bool read_reply(std::uint8_t& v);
    TMCS get_MCstatus();
    bool read_init();
    bool send_init();
    bool make_reset();
    bool read_version();
    bool read_endswitches();
    // Virtual: the stage library marks a failed read as a lost link (310).
    virtual bool read_counter(int& out);
    // an false closes; an true opens with the ID of the definitions window and checks the
    // controller. True when err is 0. Virtual, like the other operations the windows reach
    // (move_to, move_stop, set_zero, axes_enabled): the stage library has its own forms of them.
    virtual bool open(bool an);
    bool openstr(const QString& idstr);
    bool check_open();
    // -1 link closed; else 2 idle, 1 PC move, 0 anything else.
    std::int8_t connected();
    void err_zero() { ferr = 0; }
    // Text of a stage code, of a link status (negative), with the controller state appended.
    QString errtxt(int err) override;
    // ferr when set, else the link's status negated.
    int err() const { return ferr != 0 ? ferr : -Tusbserial::ferr; }

    // --- axis model ---
    void value_change();
    void calc_resolutions();
    double calc_speed(std::uint8_t achse, std::uint8_t pgeschw) const;
    static int weg_to_sw(int fak, int weg);

    // --- moves ---
    int move_it(std::uint8_t speed, std::uint8_t achse, int weg, int* pmoved);
    int move_los(std::uint8_t speed, std::uint8_t achse, int weg);
    bool ende_fahren();
    int get_livepos();
    virtual bool move_to(std::uint8_t speed, const int3arr& zpos);
    bool move_to_zero();
    bool move2zero();
    int move_xy(std::uint8_t speed, int xweg, int yweg, int* pmovx, int* pmovy);
    virtual int move_stop();
    virtual void set_zero();
    void setpos(double x, double y, double z);
    bool move_to_endlagen();
    bool eps(int richtachse) const;
    void update_eps() { read_endswitches(); }
    bool axes_current(bool full);
    virtual bool axes_enabled(std::uint8_t achse, bool an);
    bool axes_stromreduce(std::uint8_t achse, bool an);
    bool trigger_on(bool an);
    bool trigger_weg(int achse, int weg);
    bool trigger_sw(int sw);

    // --- window refresh ---
    switch_colours get_switches(int nr) const;
    void show_eps();
    void show_pos();
    void show_current();
    void show_currentreduce();
    void show_status();
    void show_err();
    void show_erg();
    // One round of the command test.
    bool test();

    // --- access ---
    r_axis& ax(int achse) { return axis[static_cast<std::size_t>(achse - 1)]; }
    const r_axis& ax(int achse) const { return axis[static_cast<std::size_t>(achse - 1)]; }
    const int3arr& aktpos() const { return faktpos; }
    TaxoViews& views() { return *views_; }
    // Replaces the windows (tests, the stage library); null goes back to headless.
    void set_views(std::unique_ptr<TaxoViews> v);
    // A run of the program holds the stage from its start to its last return move: the
    // stage's windows refuse what would move it or change its settings meanwhile.
    void set_held(bool on);
    bool held() const { return held_; }

    // --- events ---
    std::function<void()> onaktpos;
    std::function<void()> Onendflag;
    std::function<void()> Onshowstatus;
    std::function<void()> Oncurrent;

    // --- state ---
    std::uint8_t fspeed = 50;
    bytearr lib{};
    int last_rachse = 1;
    int losposi = 0;
    bool newstart = true;
    bool inmove = false;
    o_timer oti;
    std::uint8_t mc_var = 0;
    std::uint8_t mcversionbyte = 0;
    bool vollstrom = true;
    int xy_stepsize = 1;
    axis_arr axis{};
    bool movecanceled = false;
    double last_speed = 0;
    TMCS MCstatus = mc_poll;
    bool simul = false;
    bool eps_on = false;
    bool dll_movecancel = false;
    std::uint16_t speedfak = 1;

    static constexpr std::uint32_t link_baud = 1152000;
    static constexpr std::uint16_t link_timeout_ms = 1000;

protected:
    int ferr = 0; // stage error code
    bool held_ = false;
    int3arr faktpos{};

private:
    friend class TaxoMoveScope;
    void set_link_params();
    bool link_ready();
    bool set_stepsize(int achse);
    bool send_speed(int p, int achse);
    bool send_count(std::uint8_t cmd, std::int64_t n);
    // An axis switch: on_cmd switches axis 1 on, on_cmd + 1 off; each next axis is two further.
    bool send_axis_switch(std::uint8_t achse, bool an, std::uint8_t on_cmd);
    int prepare_move(std::uint8_t speed, std::uint8_t achse, int n);
    bool start_move(int r);
    int poll_move();
    bool wait_move_end();
    bool xy_part(int r, int fail_start, int fail_wait, int& steps);
    void process_events();
    void fire(const std::function<void()>& f);
    void busy_message(bool on);

    std::unique_ptr<TaxoViews> views_;
    int move_depth_ = 0; // nesting of move requests; the outermost clears movecanceled
};

// The program's stage object (created by the application, freed by it).
extern Taxo* o_axo;
// Closes and frees a remaining o_axo (the end of the stage library).
void k_axo_finalization();

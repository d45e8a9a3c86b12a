#pragma once
// Types, command bytes and error codes of the stage controller and its protocol.
#include <array>
#include <cstdint>

// State of the controller as the last exchange reported it.
enum TMCS : std::uint8_t {
    mc_poll = 0,   // idle, polling for commands
    mc_pcf = 1,    // moving on a PC command
    mc_manf = 2,   // moving by its manual switch
    mc_data = 3,   // waiting for data bytes of a command
    mc_noconn = 4, // no reply byte came
    mc_undef = 5,  // invalid reply (wrong check value or state 4..7)
    nosend = 6,    // the command byte could not be written
};

// Positions X, Y, Z in whole nanometres (index 0 = X).
using int3arr = std::array<std::int32_t, 3>;

struct r_axis {
    int slope = 6000;      // pitch in um per motor revolution
    int mindist = 0;       // nm per step (computed)
    int minangle = 0;      // millidegrees per step (computed)
    int steps = 200;       // full motor steps per revolution
    int stepsizeindex = 0; // 0: 1/16 micro-step, 1: full step
    int minpause = 0;      // shortest step period in us (computed)
    int switch_ = -1;      // carried, not used
    int vmax = 0;          // nm/s at 100 % (computed)
    int vposi = 100;       // positioning speed in percent
    int simzero = 0;       // carried, not used
    int millref = 0;       // carried, not used
    int maxpath = 0;       // maximum path in mm
    std::array<bool, 2> endswitch{}; // at the last query
    bool enabled = false;  // current on
    bool reduced = false;  // current reduction on
    bool dirinvert = false;
    std::int8_t direction = -1; // +1 when dirinvert, else -1
};
using axis_arr = std::array<r_axis, 3>;

// Command bytes of the PC.
namespace axo_cmd {
constexpr std::uint8_t start_x_plus = 1; // 1..6: start X+, X-, Y+, Y-, Z+, Z-
constexpr std::uint8_t speed = 7;        // data: coarse, fine
constexpr std::uint8_t step_count = 8;   // data: 3 bytes, low first
constexpr std::uint8_t current_on_x = 9; // 9/10 X on/off, 11/12 Y, 13/14 Z
constexpr std::uint8_t init = 15;
constexpr std::uint8_t query_init = 16;
constexpr std::uint8_t query_switches = 17;
constexpr std::uint8_t counter_moving = 18;
constexpr std::uint8_t counter_idle = 19;
constexpr std::uint8_t stop = 20;
constexpr std::uint8_t half_current = 21;
constexpr std::uint8_t full_current = 22;
constexpr std::uint8_t reduce_on_x = 23; // 23/24 X on/off, 25/26 Y, 27/28 Z
constexpr std::uint8_t stepsize_x = 29;  // 29/30 X 1/16 / full, 31/32 Y, 33/34 Z
constexpr std::uint8_t version = 35;
constexpr std::uint8_t trigger_on = 36;
constexpr std::uint8_t trigger_off = 37;
constexpr std::uint8_t trigger_spacing = 38; // data: 3 bytes, low first
constexpr std::uint8_t status = 100;
} // namespace axo_cmd

// Error codes of the stage.
enum : int {
    axo_ok = 0,
    axo_err_no_adapter = 201,
    axo_err_no_connection = 202,
    axo_err_wrong_adapter = 203,
    axo_err_no_init = 204,
    axo_err_switch_query = 210,
    axo_err_end_position = 211,
    axo_err_direction = 212,
    axo_err_start = 213,
    axo_err_no_axis = 220,
    axo_err_fix_current = 223,
    axo_err_speed = 224,
    axo_err_step_number = 225,
    axo_err_step_size = 226,
    axo_err_wait_end = 227,
    axo_err_full_current = 228,
    axo_err_xy_send_large_y = 230,
    axo_err_xy_wait_large_y = 231,
    axo_err_xy_send_small_x = 232,
    axo_err_xy_wait_small_x = 233,
    axo_err_xy_send_large_x = 235,
    axo_err_xy_wait_large_x = 236,
    axo_err_xy_send_small_y = 237,
    axo_err_xy_wait_small_y = 238,
    axo_err_rest_x_xy = 254,
    axo_err_rest_y_xy = 255,
    axo_err_cancel_xy = 260,
    axo_err_cancel = 300,
    axo_err_cts_lost = 310, // the stage library: a step count could not be read
    axo_err_wrong_state = 501,
    axo_err_open_allcurrent = 502,
    axo_stop_ok = 601,
    axo_stop_failed = 602,
    axo_stop_idle = 603,
    axo_stop_reset = 604,
    axo_err_busy = -1001, // a move asked for while another runs
};

// TColor values of the status displays.
constexpr std::int32_t axo_colour_active = 1127142; // an active end switch, an error
constexpr std::int32_t axo_colour_ok = 2995300;

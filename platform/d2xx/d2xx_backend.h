#pragma once
// Inside of the D2XX layer: what a back end provides. Not for use outside platform/d2xx.
#include "platform/d2xx/d2xx.h"

#include <memory>
#include <string>
#include <vector>

namespace sonavix::d2xx_detail {

// One device-list entry as a back end sees it.
struct DeviceEntry {
    std::string serial;      // at most 15 characters are listed
    std::string description; // at most 63 characters are listed
    std::uint32_t type = FT_DEVICE_UNKNOWN;
    std::uint32_t id = 0;
    std::uint32_t location = 0;
    bool opened_elsewhere = false; // busy: claimed by another process
    std::string key;               // identity of the channel, stable while it stays plugged in
};

// One open channel.
class Channel {
public:
    virtual ~Channel() = default;

    virtual FT_STATUS read(std::uint8_t* dst, std::uint32_t n, std::uint32_t* got) = 0;
    virtual FT_STATUS write(const std::uint8_t* src, std::uint32_t n, std::uint32_t* written) = 0;
    virtual FT_STATUS queue_status(std::uint32_t* rx) = 0;
    virtual FT_STATUS purge(std::uint32_t mask) = 0;
    virtual FT_STATUS set_timeouts(std::uint32_t read_ms, std::uint32_t write_ms) = 0;
    virtual FT_STATUS set_usb_parameters(std::uint32_t in_size, std::uint32_t out_size) = 0;
    virtual FT_STATUS set_latency(std::uint8_t ms) = 0;
    virtual FT_STATUS get_latency(std::uint8_t* ms) = 0;
    virtual FT_STATUS set_bit_mode(std::uint8_t mask, std::uint8_t mode) = 0;
    virtual FT_STATUS stop_in_task() = 0;
    virtual FT_STATUS restart_in_task() = 0;

    virtual FT_STATUS set_baud(std::uint32_t baud) = 0;
    virtual FT_STATUS set_divisor(std::uint16_t divisor) = 0;
    virtual FT_STATUS set_data_characteristics(std::uint8_t bits, std::uint8_t stop, std::uint8_t parity) = 0;
    virtual FT_STATUS set_flow_control(std::uint16_t mask, std::uint8_t xon, std::uint8_t xoff) = 0;
    virtual FT_STATUS set_rts(bool on) = 0;
    virtual FT_STATUS set_dtr(bool on) = 0;
    virtual FT_STATUS set_break(bool on) = 0;
    virtual FT_STATUS modem_status(std::uint32_t* status) = 0;
    virtual FT_STATUS set_chars(std::uint8_t event_char, bool event_on, std::uint8_t error_char, bool error_on) = 0;

    virtual FT_STATUS reset_device() = 0;
    virtual FT_STATUS reset_port() = 0;
    virtual FT_STATUS cycle_port() = 0;
    virtual FT_STATUS driver_version(std::uint32_t* version) = 0;

    virtual FT_STATUS ee_read(FT_PROGRAM_DATA* data) = 0;
    virtual FT_STATUS ee_program(const FT_PROGRAM_DATA* data) = 0;
    virtual FT_STATUS ee_read_word(std::uint32_t address, std::uint16_t* value) = 0;
    virtual FT_STATUS ee_write_word(std::uint32_t address, std::uint16_t value) = 0;
    virtual FT_STATUS ee_erase() = 0;
    virtual FT_STATUS ee_ua_size(std::uint32_t* size) = 0;
    virtual FT_STATUS ee_ua_read(std::uint8_t* data, std::uint32_t capacity, std::uint32_t* read) = 0;
    virtual FT_STATUS ee_ua_write(const std::uint8_t* data, std::uint32_t size) = 0;
};

class Backend {
public:
    virtual ~Backend() = default;
    // Fresh enumeration, in a stable order.
    virtual std::vector<DeviceEntry> enumerate() = 0;
    // Opens the entry (taken from a fresh enumeration). On failure, *detail may explain.
    virtual FT_STATUS open(const DeviceEntry& e, std::unique_ptr<Channel>* out, std::string* detail) = 0;
    virtual std::uint32_t library_version() = 0;
};

std::unique_ptr<Backend> make_libftdi_backend();
std::unique_ptr<Backend> make_virtual_backend();

// Copies text into a fixed buffer, zero-terminated, cut to fit.
void copy_text(char* dst, std::size_t capacity, const std::string& text);

} // namespace sonavix::d2xx_detail

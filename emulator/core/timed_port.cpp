/*
 * Keeps a device's output in two stages: chunks stamped with a due time wait in pending_, and
 * settle() moves them into arrived_ once the process clock has reached that time. No thread drives
 * this: rx_available(), purge() and reset_device() settle when the host calls them, while
 * rx_take() hands out only what an earlier call has already moved. Host writes and line changes go
 * straight to the PortModel, which schedules its answers with send_at().
 */
#include "emulator/core/timed_port.h"

#include "platform/clock/clock.h"

#include <algorithm>
#include <cstring>

namespace sonavix::emu {

TimedPort::TimedPort(PortModel& model, PortIdentity identity) : model_(model), id_(std::move(identity))
{
    // The registry is given this object's address, so the port must stay where it is until the
    // destructor unregisters it.
    register_virtual_port(this);
}

TimedPort::~TimedPort() { unregister_virtual_port(this); }

void TimedPort::send_at(std::int64_t due_us, const std::uint8_t* data, std::size_t n)
{
    // An empty chunk would make rx_next_us() name a time at which no byte arrives.
    if (n == 0)
        return;
    Chunk c{due_us, std::vector<std::uint8_t>(data, data + n)};
    // Stable: a chunk due at the same time as earlier ones goes after them.
    auto it = std::upper_bound(pending_.begin(), pending_.end(), due_us,
                               [](std::int64_t t, const Chunk& k) { return t < k.due_us; });
    pending_.insert(it, std::move(c));
}

void TimedPort::drop_output()
{
    pending_.clear();
    arrived_.clear();
    arrived_head_ = 0;
}

std::size_t TimedPort::pending_bytes() const
{
    std::size_t n = 0;
    for (const auto& c : pending_)
        n += c.bytes.size();
    return n;
}

void TimedPort::plug()
{
    // plugs_ counts changes from absent to present, so plugging a port that is already present
    // leaves it alone.
    if (!present_) {
        present_ = true;
        ++plugs_;
    }
}

FT_STATUS TimedPort::host_open(std::string* why)
{
    if (open_refusal_ != FT_OK) {
        if (why)
            *why = open_refusal_why_;
        return open_refusal_;
    }
    ++open_handles_;
    ++opens_;
    return FT_OK;
}

void TimedPort::host_close()
{
    if (open_handles_ > 0)
        --open_handles_;
}

FT_STATUS TimedPort::write(const std::uint8_t* data, std::uint32_t n, std::uint32_t* written)
{
    *written = 0;
    if (write_fails_)
        return FT_IO_ERROR;
    // A short write still returns FT_OK and shows only in *written: 5 bytes with a limit of 3 pass
    // on the first 3.
    const std::uint32_t k = write_limit_ ? std::min(n, *write_limit_) : n;
    *written = k;
    if (k > 0)
        model_.received(*this, data, k, active_clock().now_us());
    return FT_OK;
}

void TimedPort::settle(std::int64_t now_us)
{
    // The model goes first: it may queue output that is already due, and the loop below then
    // delivers it in the same call.
    model_.advance(*this, now_us);
    while (!pending_.empty() && pending_.front().due_us <= now_us) {
        auto& b = pending_.front().bytes;
        arrived_.insert(arrived_.end(), b.begin(), b.end());
        pending_.pop_front();
    }
}

std::uint32_t TimedPort::rx_available()
{
    settle(active_clock().now_us());
    return static_cast<std::uint32_t>(arrived_.size() - arrived_head_);
}

std::uint32_t TimedPort::rx_take(std::uint8_t* dst, std::uint32_t n)
{
    const std::size_t k = std::min<std::size_t>(n, arrived_.size() - arrived_head_);
    if (k > 0)
        std::memcpy(dst, arrived_.data() + arrived_head_, k);
    arrived_head_ += k;
    // Taking bytes only moves the head index; consumed bytes are erased when the buffer runs empty
    // or more than 1 MiB of them has piled up.
    if (arrived_head_ == arrived_.size()) {
        arrived_.clear();
        arrived_head_ = 0;
    } else if (arrived_head_ > (1u << 20)) {
        arrived_.erase(arrived_.begin(), arrived_.begin() + static_cast<std::ptrdiff_t>(arrived_head_));
        arrived_head_ = 0;
    }
    return static_cast<std::uint32_t>(k);
}

std::int64_t TimedPort::rx_next_us()
{
    std::int64_t next = pending_.empty() ? -1 : pending_.front().due_us;
    const std::int64_t own = model_.next_output_us(*this);
    // -1 means no output, so it must not win as the smaller number: pending 500 and own -1 give
    // 500.
    if (own >= 0 && (next < 0 || own < next))
        next = own;
    return next;
}

void TimedPort::purge(std::uint32_t mask)
{
    if (mask & FT_PURGE_RX) {
        // Settling first puts the bytes already due into the purge; later ones stay in pending_
        // and still arrive.
        settle(active_clock().now_us());
        arrived_.clear();
        arrived_head_ = 0;
    }
}

FT_STATUS TimedPort::set_bit_mode(std::uint8_t mask, std::uint8_t mode)
{
    if (bit_mode_fails_)
        return FT_IO_ERROR;
    bit_mode_ = mode;
    model_.bit_mode_changed(*this, mask, mode);
    return FT_OK;
}

FT_STATUS TimedPort::set_baud(std::uint32_t baud)
{
    baud_ = baud;
    return FT_OK;
}

FT_STATUS TimedPort::set_rts(bool on)
{
    rts_ = on;
    model_.rts_changed(*this, on);
    return FT_OK;
}

std::uint32_t TimedPort::modem_status() { return model_.modem_status(*this); }

FT_STATUS TimedPort::reset_device()
{
    // The chip's buffers are cleared; the device behind it keeps its state.
    settle(active_clock().now_us());
    arrived_.clear();
    arrived_head_ = 0;
    return FT_OK;
}

FT_STATUS TimedPort::cycle_port()
{
    bit_mode_ = 0;
    model_.port_cycled(*this);
    return FT_OK;
}

} // namespace sonavix::emu

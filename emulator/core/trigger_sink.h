#pragma once
// Where an emulated device delivers trigger pulses (clock times of the rising edges). A pulse
// may arrive a little after its time: the sender hands pulses over as its own model advances,
// which happens whenever the host talks to it, so a receiver must accept pulses dated in the
// past, in time order.
#include "emulator/core/trigger_line.h"

#include <cstdint>

namespace sonavix::emu {

class TriggerSink {
public:
    virtual ~TriggerSink() = default;
    virtual void trigger_pulse(std::int64_t at_us) = 0;
};

// Puts the pulses on a trigger wire, for a receiver that reads the wire.
class TriggerLineSink final : public TriggerSink {
public:
    explicit TriggerLineSink(TriggerLine& line) : line_(line) {}
    void trigger_pulse(std::int64_t at_us) override { line_.pulse(at_us); }

private:
    TriggerLine& line_;
};

} // namespace sonavix::emu

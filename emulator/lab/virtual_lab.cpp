/*
 * Builds the one emulated lab on the first request made while the virtual back end is active, and
 * wires the stage to the unit.
 */
#include "emulator/lab/virtual_lab.h"

#include "platform/d2xx/d2xx.h"

#include <memory>

namespace sonavix::emu {

namespace {
std::unique_ptr<VirtualLab>& lab()
{
    static std::unique_ptr<VirtualLab> l;
    return l;
}
} // namespace

VirtualLab::VirtualLab()
{
    orvi.connect_external_trigger(&trigger_wire);
    stage.connect_trigger(&stage_output);
    // The lambda keeps this, so the lab must not be moved or copied.
    orvi.set_stage_position_source([this](std::int64_t t) { return stage.position_at(t); });
}

VirtualLab* install_virtual_lab()
{
    if (active_backend() != FtdiBackend::virtual_devices)
        return nullptr;
    if (!lab())
        lab() = std::make_unique<VirtualLab>();
    return lab().get();
}

VirtualLab* virtual_lab() { return lab().get(); }

} // namespace sonavix::emu

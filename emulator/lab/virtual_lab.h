#pragma once
// The emulated instrument the program works with when the FTDI layer runs on its virtual back end
// (SONAVIX_FTDI=virtual): the ORVI unit, the stage controller, and the wire on which the stage
// controller's trigger output reaches the unit's external trigger input. Tests and the program
// reach the devices here to drive faults.
#include "emulator/core/trigger_line.h"
#include "emulator/core/trigger_sink.h"
#include "emulator/orvi/orvi_unit.h"
#include "emulator/stage/stage_controller.h"

namespace sonavix::emu {

struct VirtualLab {
    VirtualLab();
    TriggerLine trigger_wire; // stage trigger output -> ORVI external trigger input
    OrviUnit orvi;
    StageController stage; // answers to the stage's default ID "BKCT"
    TriggerLineSink stage_output{trigger_wire};
};

// Creates the lab once when the virtual back end is active and returns it; nullptr while the
// real adapters are in use.
VirtualLab* install_virtual_lab();
// The installed lab, or nullptr.
VirtualLab* virtual_lab();

} // namespace sonavix::emu

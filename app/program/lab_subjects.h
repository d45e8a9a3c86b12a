#pragma once
// The virtual instrument as the program composes it: the subject in the water tank follows the
// mode (A-, B- and M-mode the plate, CT-mode the cylinder, SFS the beam: across it for line
// scans, along it for angle scans), unless SONAVIX_SCENE names one ("plate", "cylinder",
// "beam") to keep whatever the mode. The stage is read as the program's stage settings count
// it, so the subjects lie where the program's X and angles say; the beam's receiver stands at
// the sound-field window's line offset from the transducer.
#include "emulator/signal/lab_scenes.h"

#include <QString>

#include <optional>

namespace sonavix::emu {
struct VirtualLab;
}

// The subject a SONAVIX_SCENE value names; none for an empty or unknown one.
std::optional<sonavix::emu::Subject> subject_named(const QString& name);
// The subject of a mode (mode_nr), the scan kind under way (1 line, 2 angle, 0 none) and a
// subject fixed by name.
sonavix::emu::Subject subject_for(int mode, int scan_kind, std::optional<sonavix::emu::Subject> fixed);
// The lab's unit gets the subjects; fixed is the value of SONAVIX_SCENE (an unknown one is
// reported on stderr and the subject follows the mode). Returns the subjects, owned by the unit.
sonavix::emu::LabScenes* compose_virtual_lab(sonavix::emu::VirtualLab& lab, const QString& fixed);

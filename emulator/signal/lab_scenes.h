#pragma once
// The subjects of the virtual instrument's water tank behind one signal: the plate with a step
// and a hole under a reflection probe, the cylinder with an off-centre bore between a
// transducer pair, and a transducer's beam seen by a receiver on the stage. Whoever composes
// the instrument says, shot by shot, which subject stands in the tank, how the stage's
// micro-steps read in mm and degrees, and how far the receiver stands from the beam's
// transducer; without a chooser the plate stands there. The designs are set by the
// constructor: the simulation files are rendered from the same ones.
#include "emulator/signal/beam_field.h"
#include "emulator/signal/ct_phantom.h"
#include "emulator/signal/plate_scene.h"

#include <functional>

namespace sonavix::emu {

enum class Subject {
    plate,       // X carries the probe along the plate
    cylinder,    // X carries the transducer pair across the cylinder, Z turns it
    beam_across, // X carries the receiver across the beam (line scans)
    beam_along,  // X carries the receiver away from the transducer, Z turns the transducer (arcs)
};

struct SubjectChoice {
    Subject subject = Subject::plate;
    // Stage micro-steps per mm of X and per degree of Z, negative where the motor runs against
    // the coordinate.
    double x_microsteps_per_mm = 1e6 / 1875;
    double z_microsteps_per_degree = 3200.0 / 360.0;
    // The receiver's distance from the beam's transducer at the stage's zero point.
    double receiver_mm = 60;
};

class LabScenes final : public OrviSignal {
public:
    LabScenes();

    PlateScene plate;
    CtPhantom cylinder;
    BeamField beam;

    // Asked on every shot.
    std::function<SubjectChoice()> choose;

    // The subject of the choice, set up for its stage reading.
    OrviSignal& subject(const SubjectChoice& c);
    void render(const OrviShot& shot, float* out, int n) override;
};

} // namespace sonavix::emu

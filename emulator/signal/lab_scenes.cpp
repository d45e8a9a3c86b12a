#include "emulator/signal/lab_scenes.h"

namespace sonavix::emu {

LabScenes::LabScenes()
{
    // The cylinder: 20 mm across, its bore 6 mm across off its centre, so that an image turned
    // or mirrored shows it elsewhere. Half a volt through water at gain + output 15 dB.
    cylinder.radius_mm = 10;
    cylinder.mu_per_mm = 0.1;
    cylinder.sample_m_s = 1700;
    cylinder.bore_radius_mm = 3;
    cylinder.bore_x_mm = 4;
    cylinder.bore_y_mm = 3;
    cylinder.reference_db = 15;
    // The beam: narrowest 40 mm in front of the transducer, its axis 2 mm beside the stage's
    // zero point.
    beam.focus_mm = 40;
    beam.waist_mm = 2;
    beam.rayleigh_mm = 20;
    beam.axis_mm = 2;
}

OrviSignal& LabScenes::subject(const SubjectChoice& c)
{
    switch (c.subject) {
    case Subject::cylinder:
        cylinder.x_microsteps_per_mm = c.x_microsteps_per_mm;
        cylinder.z_microsteps_per_degree = c.z_microsteps_per_degree;
        return cylinder;
    case Subject::beam_across:
    case Subject::beam_along:
        beam.x_microsteps_per_mm = c.x_microsteps_per_mm;
        beam.z_microsteps_per_degree = c.z_microsteps_per_degree;
        beam.x_along_beam = c.subject == Subject::beam_along;
        beam.distance_mm = c.receiver_mm;
        return beam;
    case Subject::plate: break;
    }
    plate.microsteps_per_mm_x = c.x_microsteps_per_mm;
    return plate;
}

void LabScenes::render(const OrviShot& shot, float* out, int n)
{
    subject(choose ? choose() : SubjectChoice{}).render(shot, out, n);
}

} // namespace sonavix::emu

#include "app/program/lab_subjects.h"

#include "app/def/uf_def.h"
#include "app/sfs/u_sfsmessen.h"
#include "app/sfs/uf_sfs.h"
#include "emulator/lab/virtual_lab.h"
#include "foundation/controls/k_valuewins_ev.h"
#include "instrument/stage/axo_wire.h"
#include "instrument/stage/k_axo.h"

#include <cstdio>
#include <memory>

using sonavix::emu::Subject;

std::optional<Subject> subject_named(const QString& name)
{
    const QString n = name.trimmed().toLower();
    if (n == QStringLiteral("plate"))
        return Subject::plate;
    if (n == QStringLiteral("cylinder"))
        return Subject::cylinder;
    if (n == QStringLiteral("beam"))
        return Subject::beam_across;
    return std::nullopt;
}

Subject subject_for(int mode, int scan_kind, std::optional<Subject> fixed)
{
    Subject s = fixed ? *fixed : Subject::plate;
    if (!fixed) {
        if (mode == 4)
            s = Subject::cylinder;
        else if (mode == 6)
            s = Subject::beam_across;
    }
    // Arcs need the receiver mounted along the beam.
    if (s == Subject::beam_across && scan_kind == 2)
        s = Subject::beam_along;
    return s;
}

sonavix::emu::LabScenes* compose_virtual_lab(sonavix::emu::VirtualLab& lab, const QString& fixed)
{
    const std::optional<Subject> named = subject_named(fixed);
    if (!fixed.trimmed().isEmpty() && !named)
        std::fprintf(stderr, "sonavix: SONAVIX_SCENE=%s names no scene (plate, cylinder, beam); the scene follows the mode\n",
                     qPrintable(fixed));
    auto scenes = std::make_unique<sonavix::emu::LabScenes>();
    sonavix::emu::LabScenes* out = scenes.get();
    // The last stage reading stays in force while the program has no stage object.
    scenes->choose = [named, last = sonavix::emu::SubjectChoice{}]() mutable {
        last.subject = subject_for(mode_nr, sfs_kind, named);
        if (o_axo) {
            const r_axis& x = o_axo->ax(1);
            const r_axis& z = o_axo->ax(3);
            if (x.mindist != 0)
                last.x_microsteps_per_mm = x.direction * 1e6 / x.mindist;
            // Arcs are mounted so that their start direction carries the receiver away from the
            // transducer, as the scan counts its radii.
            if (last.subject == Subject::beam_along && sfs_dir < 0)
                last.x_microsteps_per_mm = -last.x_microsteps_per_mm;
            if (step_angle_deg(z) > 0)
                last.z_microsteps_per_degree = z.direction / step_angle_deg(z);
        }
        if (f_sfs)
            last.receiver_mm = f_sfs->ev_lineoffset->value();
        return last;
    };
    lab.orvi.set_signal(std::move(scenes));
    return out;
}

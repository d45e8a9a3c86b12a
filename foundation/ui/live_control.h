#pragma once
// While a scan runs, the program holds every input control of its windows. A control marked
// here stays live, with all it holds: one whose handler only changes what is shown, or one
// that stops the stage. Nothing that changes the acquisition, the stage or a scan's data may
// be marked.
#include <QObject>
#include <QVariant>

namespace sonavix {

inline constexpr const char* live_control_property = "sonavix_live";

inline void keep_live(QObject* control)
{
    if (control)
        control->setProperty(live_control_property, true);
}

inline bool kept_live(const QObject* control) { return control && control->property(live_control_property).toBool(); }

} // namespace sonavix

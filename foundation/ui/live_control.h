#pragma once
// While a scan runs, the program holds every input control of its windows. A control marked
// here stays live, with all it holds: one whose handler only changes what is shown, or one
// that stops the stage. Nothing that changes the acquisition, the stage or a scan's data may
// be marked.
#include <QObject>
#include <QVariant>
#include <QWidget>

namespace sonavix {

inline constexpr const char* live_control_property = "sonavix_live";

inline void keep_live(QObject* control)
{
    if (control)
        control->setProperty(live_control_property, true);
}

inline bool kept_live(const QObject* control) { return control && control->property(live_control_property).toBool(); }

// Enabled as the program set the control itself: a disabled page around it, or a scan's hold,
// greys it without changing that. Rules that read "while the button is enabled" ask this, not
// isEnabled(), which a disabled parent or the hold would turn false.
inline bool given_enabled(const QWidget* w) { return w && !w->testAttribute(Qt::WA_ForceDisabled); }

} // namespace sonavix

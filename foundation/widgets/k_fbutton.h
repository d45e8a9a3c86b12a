#pragma once
// The program's standard push and toggle button: a flat button whose frame and face take
// the down colour while it is down and the face colour while it is up, so a toggle button
// shows plainly whether it is pressed.
#include "foundation/controls/k_valuewins_base.h"
#include "platform/flatbutton/flatbutton.h"

class Tfbutton : public sonavix::TFlatButton {
    Q_OBJECT
    Q_PROPERTY(bool enabled READ get_enabled WRITE set_enabled)
    Q_PROPERTY(bool Enabled READ get_enabled WRITE set_enabled)
    // Kept for the forms; the form base does not store this class.
    Q_PROPERTY(k_valuewins::m_anaus reg_read MEMBER freg_read)
    Q_PROPERTY(k_valuewins::m_anaus reg_write MEMBER freg_write)

public:
    static constexpr TColor face_colour = 0xC6BDB2;
    static constexpr TColor down_colour = 0xE6B911;
    // The colour value a form leaves out when it is stored.
    static constexpr TColor stored_default_colour = 14805739;

    explicit Tfbutton(QWidget* parent = nullptr);

    bool get_enabled() const { return fenabled; }
    // Also removes the strike-out from the font.
    void set_enabled(bool v);

    // Toggles Down, then clicks as if the user had clicked.
    void doclick();
    // Recolours, repaints, then the flat button's click (fires OnClick).
    void Click() override;
    // Frame, focus and edge colours := ColorDown while down, else Color.
    void recolour();

    TColor font_colour_at_creation() const { return fcolor; }

private:
    TColor fcolor = 0;
    bool fenabled = true;
    m_anaus freg_read = m_anaus::aus;
    m_anaus freg_write = m_anaus::aus;
};

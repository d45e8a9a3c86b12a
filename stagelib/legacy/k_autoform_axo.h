#pragma once
// The stage library's form base: an older form of the program's TFautoform.
//
// - It always writes its settings when destroyed (there is no save2ini).
// - A missing "windowstate" key opens the window normal (1).
// - The window cannot be minimized: a minimize request restores the last other state (fws);
//   with fmini = taskleiste the window is hidden instead. The state written is the current
//   one (aws follows every state change), and with fewer than two screens a maximized
//   window is moved to 0, 0.
// - Its walker stores Tev, Tsv, Tevp, Tcb, Trg, Tbp, the library's collapsible panel, the
//   combo box Tcobo and the library's diagrams; not the flat check box, the panel check box
//   or the edit.
//
// Create windows as with the program's base: auto* f = axo::TFautoform::create<TFmine>(owner).
#include "foundation/forms/k_autoform.h"

namespace axo {

class TFautoform : public ::TFautoform {
    Q_OBJECT

public:
    explicit TFautoform(QWidget* owner = nullptr);
    ~TFautoform() override;

    // The library's walker: reads (false) or writes (true) the stored controls under owner.
    static void walk(QObject* owner, bool raus, const QString& section);

protected:
    int windowstate_default() const override { return 1; }
    bool may_write() const override { return true; }
    void walk_controls(bool raus, const QString& section) override { walk(this, raus, section); }
    void changeEvent(QEvent* e) override;

private:
    // Always written.
    using ::TFautoform::save2ini;
    void state_changed();

    bool inresize = false;
};

} // namespace axo

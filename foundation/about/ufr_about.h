#pragma once
// The main window's about frame: the branding's logo, a clock in its place on request, and the
// version line at the bottom. A click on the logo opens the about box; a right click puts the
// clock in its place and a click on the clock brings the logo back.
#include <QDateTime>
#include <QLabel>

#include <functional>

#include "foundation/about/k_about.h"
#include "platform/flatpanel/flatpanel.h"
#include "platform/flatpanel/tframe.h"

class Tfr_about : public sonavix::TFrame {
    Q_OBJECT

public:
    explicit Tfr_about(QWidget* parent = nullptr);

    // Sizes the frame, reads the version strings and shows the logo and the version line.
    void init();
    // Refreshes the clock while it is shown (the main window calls it when the program idles).
    void is_idle();
    void show_about();
    void im_logoMouseDown(Qt::MouseButton button);
    void l_logoClick();

    sonavix::TFlatPanel* p_logo;
    Tlogo_image* im_logo;
    QLabel* l_logo; // the clock
    sonavix::TFlatPanel* FP_version;

    // Date and time the clock shows; tests install their own.
    static std::function<QDateTime()> now;

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    bool in_init_ = false;
};

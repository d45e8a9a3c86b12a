#pragma once
// The diagram frame with the program's FFT range: cursors 2 and 3 ("Cursor FFT 1",
// "Cursor FFT 2") mark the part of the A-scan the spectra are computed from, shown as the
// band of cursor link 0 ("FFT range"). The range is held by the A-scan page's frame and
// handed to the measuring cycle as fft_from / fft_to.
#include "app/diagrams/ufr_dia.h"

class Tfsv;
class Tfr_diaf;

// The A-scan page's fr_dia1 (set by the A-scan page); null: each frame is its own master.
extern Tfr_diaf* fft_range_master;
// The A-scan page's "Cursorpos in Ascan" display; may be null.
extern Tfsv* fft_range_text;

class Tfr_diaf : public Tfr_dia {
    Q_OBJECT

public:
    explicit Tfr_diaf(QWidget* parent = nullptr, const QString& name = QStringLiteral("fr_dia"));

    // Tfr_dia's Init, then the range cursors (vertical lines, horizontal when the y axis is
    // reversed) and the "FFT range" cursor link.
    void Init() override;
    // Takes the range from this frame's cursors and makes it the program's range.
    void show_fcursor();
    // Copies the range from the master frame into this frame.
    void set_fcursor();
    void ScopeMouseDown(QObject* Sender, Qt::MouseButton Button, sonavix::ShiftState Shift, int X,
                        int Y) override;
    void ScopeResize(QObject* Sender) override;
    void ScopeCursorsPositionChange(QObject* Sender) override;
    void cb_fftcursorClick(QObject* Sender = nullptr);

    // The master frame of the range (fft_range_master, or this frame).
    Tfr_diaf* master();
    // Depth runs along y (reversed y axis): the range ends are y values.
    bool upright() const;

    Tfcb* cb_fftcursor = nullptr;
};

#pragma once
// The CT image frame: one square image (a waterfall of N lines of N values) in a collapsible
// panel whose header is the image's title, kept square and centred when the frame resizes,
// with level colours, printing and a text export of the image.
#include "platform/flatpanel/tframe.h"
#include "platform/flatpanel/vcl_types.h"

#include <QString>

#include <functional>

class QToolBar;
class Tcollapse;
struct RealMatrix;
namespace sonavix {
class TSLWaterfall;
class TFlatPanel;
} // namespace sonavix

// Width / height of the images (1.0 once the first frame is initialised).
extern double ct_image_ratio;

class Tfr_ct : public sonavix::TFrame {
    Q_OBJECT

public:
    explicit Tfr_ct(QWidget* parent = nullptr, const QString& name = QStringLiteral("fr_ct"));
    ~Tfr_ct() override;

    void Init();
    // col1 background, col2 text and axes.
    void set_colors(TColor col1, TColor col2);
    // Gray: black below, white above; colour: blue, lime, yellow, red; inverted reverses them.
    void scopecolor(bool gray, bool inverted);
    void frameResize();
    void wscopeToolBarButtonsPrintClick(bool& Handled);

    // The image: column c of the matrix becomes line c (x), row r its value r (y).
    void show_image(const RealMatrix& m);
    void clear_image();
    // Text export: one line per image column, its values bottom to top, each followed by a tab
    // (Latin-1, CRLF, replaced atomically). True when written.
    bool save_diadata(const QString& dat);

    // The X-axis label handler (the CT window's wscopeAxisCustomLabel).
    std::function<void(double value, QString* text)> onaxislabel;

    Tcollapse* cp_main = nullptr;
    sonavix::TSLWaterfall* wscope = nullptr;
    sonavix::TFlatPanel* fp_cursors = nullptr; // "show cursor values", hidden
    QToolBar* tb1 = nullptr;                   // print toolbar, hidden

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    bool bound_ = false;
};

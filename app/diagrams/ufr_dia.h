#pragma once
// The diagram frame every mode window embeds: one scope with two measuring cursors and their
// read-outs, a store of five channels, the text export of the drawn data, picture saving,
// printing with the information bar, single-diagram setups (*.diaxml) and colour schemes.
// The host learns of zoom and cursor changes through Onzoom and Oncursorchange.
#include "platform/flatpanel/tframe.h"
#include "platform/flatpanel/vcl_types.h"
#include "platform/plot/plot_types.h"

#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QAction;
class QFontMetrics;
class QMenu;
class QToolBar;
class TZoom;
class TNavi;
class Tfsv;
class Tfcb;
class Tcollapse;
namespace sonavix {
class PlotWidget;
class TSLScope;
class TFlatPanel;
class TFlatButton;
class TFlatCheckBox;
} // namespace sonavix

// Number format kinds of the cursor read-outs.
enum class TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

struct cursor_digits {
    TFloatFormat format = TFloatFormat::ffFixed;
    int d1 = 4; // precision in significant digits
    int d2 = 2; // digits after the point (exponent digits for ffExponent)
};

// A number as the read-outs and exports write it, with the locale's decimal separator and no
// group separators. ffExponent: one digit before the point, precision - 1 after, "E", the
// exponent's sign and at least digits exponent digits.
QString float_to_strf(double value, TFloatFormat format, int precision, int digits);

// Helpers of the frames' files.
class TSharedFileDialog;
// Writes a file through write(tmp) into a temporary file beside target, which then replaces
// target; an old target stays untouched when anything fails. True on success.
bool dia_replace_file(const QString& target, const std::function<bool(const QString& tmp)>& write);
// Appends text as one byte per character (Latin-1).
bool dia_append_text(const QString& file, const QString& text);
// dat, or dat + "." + ext when its file name has no extension.
QString dia_default_ext(const QString& dat, const QString& ext);
// The definitions window's dialogs, or the shared ones while there is no definitions window.
TSharedFileDialog* dia_save_dialog();
TSharedFileDialog* dia_open_dialog();
// Where the frames' dialogs open the first time: diagram setups, exported data.
QString dia_setup_folder();
QString dia_data_folder();
// Writes the measuring parameters (ini sections) into file, as the block in front of an
// export; true when written or when there is no definitions window to take them from.
bool dia_save_params(const QString& file);
// The frame painted into a bitmap of its size, made scale times larger (finer pixels).
QImage dia_frame_bitmap(QWidget* frame, double scale = 1.0);
// The places of an information bar's texts in rows of the given width, in order.
std::vector<QRect> dia_infobar_layout(const QStringList& texts, const QFontMetrics& fm, int width);
// Prints a frame: information bar filled and its texts set in rows below the frame, the plot's
// tool bar and hit point off, the scheme "Bright", an image frame at the page's resolution,
// the main window hidden while the bitmap prints; all put back afterwards.
void dia_print_frame(QWidget* frame, QToolBar* infobar, sonavix::PlotWidget* plot);
// "OK, data saved to: " + name, or "Error saving datat to: " + name + ": " + why.
void dia_report_save(bool ok, const QString& name, const QString& why = QString());
// A picture the plot's own Save could not write is told through the program's message boxes.
void dia_route_picture_messages();
// The measuring parameters as the block in front of an export (empty without a definitions
// window); false with why when they could not be had.
bool dia_params_bytes(QByteArray& out, QString& why);

// Every scope has at least this many channels, cursors, channel links, zones, elliptic zones
// and text labels. Channels 0 to 4 carry the live curves, 5 to 9 the stored copies.
constexpr int scope_min_items = 10;
// Colour of the trails and their texts (green).
constexpr int mark_color = 32768;
// "save picture" leaves the next click on the scope's Save button to the scope.
extern bool save_picture_pending;

// Printing of a frame's bitmap; default: the print preview (print_image).
extern std::function<void(const QImage&)> dia_print_image;
// Fills the information bar before printing; default empty: the bar stays as it is.
extern std::function<void(QToolBar*)> dia_fill_infobar;
// Sets the main window's colour scheme index and returns the previous one; default: nothing
// happens and -1 comes back.
extern std::function<int(int)> dia_switch_scheme;

// Colour scheme of a read-out (col1 background, col2 text and edges) and of a flat check box.
void dia_colour_readout(Tfsv* s, TColor col1, TColor col2);
void dia_colour_checkbox(sonavix::TFlatCheckBox* b, TColor col1, TColor col2);
// The information bar of a frame: four text buttons at its bottom, shown while printing.
QToolBar* dia_make_infobar(QWidget* frame);
// A cursor read-out of the read-out panel, with a colour patch when patch is set.
Tfsv* dia_make_readout(QWidget* parent, const char* name, const QString& caption, bool patch);
// Lays the three cursor read-outs of panel out for their texts: side by side on one line, each
// the third of the width, while caption and value fit beside each other; else each caption
// above its value; else each read-out on a row of its own. Sets and returns the panel's height.
int dia_layout_readouts(sonavix::TFlatPanel* panel, Tfsv* a, Tfsv* b, Tfsv* c);

class Tfr_dia : public sonavix::TFrame {
    Q_OBJECT
    Q_PROPERTY(bool oldversion READ oldversion WRITE set_oldversion)

public:
    explicit Tfr_dia(QWidget* parent = nullptr, const QString& name = QStringLiteral("fr_dia"));
    ~Tfr_dia() override;

    // Sets the frame up; hosts call it once after copying dia_oldversion into oldversion.
    virtual void Init();
    // At least scope_min_items of each item kind; names and places the two measuring cursors.
    void reset_it();
    // Applies zoomhw to the two slider bars.
    void redraw();
    // Rewrites the three read-outs and fires Oncursorchange.
    void show_cursor();
    // col1 background, col2 text, axes and grid.
    void set_colors(TColor col1, TColor col2);
    void set_cursordigits(TFloatFormat xformat, int xd1, int xd2, TFloatFormat yformat, int yd1,
                          int yd2);
    // The .dat export; reports the outcome in a message box. True when the file was written.
    bool save_diadata(const QString& dat);
    // Single-diagram setups: the frame with all its controls. True on success.
    bool save_setup(const QString& file);
    bool load_setup(const QString& file);

    // Applies the cursor state and lays out the read-outs.
    void fp_cursorsResize(QObject* Sender = nullptr);
    // Channels 5 to 9 follow channels 0 to 4 while "Show Store" is checked.
    void cb_showstoreClick(QObject* Sender = nullptr);
    virtual void ScopeMouseDown(QObject* Sender, Qt::MouseButton Button, sonavix::ShiftState Shift,
                                int X, int Y);

    // Handlers of the frame's own controls.
    virtual void ScopeCursorsPositionChange(QObject* Sender);
    virtual void ScopeResize(QObject* Sender);
    void cb_cursorClick(QObject* Sender = nullptr);
    void fp_cursorsClick(QObject* Sender = nullptr);
    void m_cursorClick(QObject* Sender = nullptr);
    void m_cursorvaluesClick(QObject* Sender = nullptr);
    void Pop_optionsPopup(QObject* Sender = nullptr);
    void ZoomChanged(QObject* Sender = nullptr);
    void ZoomClick(QObject* Sender = nullptr);
    void ScopeToolBarButtonsPrintClick(QObject* Sender, bool& Handled);
    void ScopeToolBarButtonsSaveClick(QObject* Sender, bool& Handled);
    void m_savepictureClick(QObject* Sender = nullptr);
    void m_savedataClick(QObject* Sender = nullptr);
    void savediagramsettings1Click(QObject* Sender = nullptr);
    void loaddiagramseetings1Click(QObject* Sender = nullptr);
    void b_storeClick(QObject* Sender = nullptr);

    // The bitmap the print handler prints: the whole frame as it is painted now.
    QImage print_bitmap();

    bool oldversion() const { return foldversion; }
    void set_oldversion(bool v) { foldversion = v; }

    // Published controls.
    sonavix::TFlatPanel* pnBottom = nullptr;
    sonavix::TFlatPanel* pnLeft = nullptr;
    sonavix::TFlatPanel* pnBlock = nullptr;
    TZoom* Zoomx = nullptr;
    TZoom* Zoomy = nullptr;
    TNavi* Navix = nullptr;
    TNavi* Naviy = nullptr;
    sonavix::TFlatPanel* p_dia = nullptr;
    sonavix::TSLScope* Scope = nullptr;
    sonavix::TFlatPanel* fp_cursors = nullptr;
    Tfsv* fsv_cur1 = nullptr;
    Tfsv* fsv_cur2 = nullptr;
    Tfsv* fsv_curd = nullptr;
    sonavix::TFlatPanel* fp_options = nullptr;
    Tcollapse* cp_more = nullptr;
    Tfcb* cb_cursor = nullptr;
    Tfcb* cb_showstore = nullptr;
    sonavix::TFlatButton* b_store = nullptr;
    QToolBar* tb1 = nullptr;
    QMenu* Pop_save = nullptr;
    QAction* m_savepicture = nullptr;
    QAction* m_savedata = nullptr;
    QAction* savediagramsettings1 = nullptr;
    QAction* loaddiagramseetings1 = nullptr;
    QMenu* Pop_options = nullptr;
    QAction* m_cursor = nullptr;
    QAction* m_cursorvalues = nullptr;

    cursor_digits cx_digit, cy_digit;
    int zoomhw = 20; // thickness of the two slider bars in pixels

signals:
    // Every zoom action (Sender: the frame).
    void Onzoom(QObject* Sender);
    // After the read-outs were rewritten (Sender: the frame).
    void Oncursorchange(QObject* Sender);

protected:
    void resizeEvent(QResizeEvent* e) override;
    void fire_zoom();
    void bind_zoom_events();

    bool resizeactive = false;
    bool foldversion = false;

private:
    void build();
    bool zoom_bound_ = false;
};

// A page sets up its frames' scopes with these: a channel's name and visibility, the title and
// the axis labels, a fixed or an automatic y range.
void dia_channel(Tfr_dia* fr, int i, const QString& name, bool visible);
void dia_labels(Tfr_dia* fr, const QString& title, const QString& y, const QString& x);
void dia_fixed_y(Tfr_dia* fr, double lo, double hi);
void dia_auto_y(Tfr_dia* fr);

#pragma once
// The frame of two-dimensional images: one waterfall with two cursors and their read-outs,
// colour schemes and level colours, printing with the information bar, picture saving and a
// text export of the image data.
#include "platform/flatpanel/tframe.h"
#include "platform/flatpanel/vcl_types.h"
#include "platform/plot/plot_types.h"

#include <QImage>
#include <QString>

class QAction;
class QMenu;
class QToolBar;
class Tfsv;
class Tfcb;
namespace sonavix {
class LevelDisplay;
class TSLWaterfall;
class TFlatPanel;
} // namespace sonavix

// An image line holds the danz samples of a row in reverse order (value j is sample
// danz - 1 - j), so image row r shows sample danz - 1 - r, at depth ascan_x[sample]. danz is
// ascan_x.size() - 1. The sample of a row position y (rounded half to even); -1 when the row
// lies outside 0 .. danz - 1.
int waterfall_row_to_sample(double y, int danz);
// The row that shows sample i.
double waterfall_sample_to_row(int i, int danz);

// Level colours of an image: black to white, or blue, lime, yellow, red; inverted reversed.
void set_level_colours(sonavix::LevelDisplay* levels, bool gray, bool inverted);

// "save picture" leaves the next click on the waterfall's Save button to the waterfall.
extern bool save_picture_pending2;

class Tfr_2dia : public sonavix::TFrame {
    Q_OBJECT
    Q_PROPERTY(bool oldversion READ oldversion WRITE set_oldversion)

public:
    explicit Tfr_2dia(QWidget* parent = nullptr, const QString& name = QStringLiteral("fr_2dia"));
    ~Tfr_2dia() override;

    void Init();
    // Rewrites the three read-outs (no event).
    void show_cursor();
    // col1 background, col2 text and axes.
    void set_colors(TColor col1, TColor col2);
    // Level colours: gray black..white, else blue, lime, yellow, red; inverted reverses them.
    void scopecolor(bool gray, bool inverted);
    // The text export: one line per image column, its values in sample order, each followed
    // by a tab. Reports the outcome in a message box; true when the file was written.
    bool save_diadata(const QString& dat);

    // Handlers of the frame's own controls.
    void ZoomChanged(QObject* Sender = nullptr);
    void ZoomClick(QObject* Sender = nullptr);
    void cb_cursorClick(QObject* Sender = nullptr);
    void fp_cursorsClick(QObject* Sender = nullptr);
    void fp_cursorsResize(QObject* Sender = nullptr);
    void ScopeMouseDown(QObject* Sender, Qt::MouseButton Button, sonavix::ShiftState Shift, int X,
                        int Y);
    void wscopeCursorsPositionChange(QObject* Sender = nullptr);
    void wscopeResize(QObject* Sender = nullptr);
    void wscopeToolBarButtonsPrintClick(QObject* Sender, bool& Handled);
    void wscopeToolBarButtonsSaveClick(QObject* Sender, bool& Handled);
    void m_savepictureClick(QObject* Sender = nullptr);
    void m_save2asciiClick(QObject* Sender = nullptr);

    // The bitmap the print handler prints: the whole frame as it is painted now.
    QImage print_bitmap();

    bool oldversion() const { return foldversion; }
    void set_oldversion(bool v) { foldversion = v; }

    // Published controls.
    sonavix::TSLWaterfall* wscope = nullptr;
    sonavix::TFlatPanel* fp_cursors = nullptr;
    Tfsv* fsv_cur1 = nullptr;
    Tfsv* fsv_cur2 = nullptr;
    Tfsv* fsv_curd = nullptr;
    Tfcb* cb_cursor = nullptr;
    QToolBar* tb1 = nullptr;
    QMenu* Pop_save = nullptr;
    QAction* m_savepicture = nullptr;
    QAction* m_save2ascii = nullptr;

signals:
    // Every zoom action (Sender: the frame).
    void Onzoom(QObject* Sender);
    // A cursor was placed or dragged (Sender: the waterfall), or the read-outs were laid out.
    void Oncursorchange(QObject* Sender);

protected:
    void resizeEvent(QResizeEvent* e) override;

    bool resizeactive = false;
    bool foldversion = false;

private:
    void build();
    bool zoom_bound_ = false;
};

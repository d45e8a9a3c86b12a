#pragma once
// The print preview window: a picture laid out on one page, shown with zoom and paging,
// printed (or written to a PDF file when no printer is installed), saved as a picture file,
// with borders, orientation and printer setup. print_bitmap runs it modally as often as the
// user's choices require.
#include "foundation/forms/k_autoform.h"
#include "foundation/print/pages.h"

#include <QImage>

#include <functional>

class QEventLoop;
class QLabel;
class QToolBar;
class QToolButton;
class Tcp;
class Tevp;
class Trg;
class Tbp;

class Tf_Preview : public TFautoform {
    Q_OBJECT

public:
    explicit Tf_Preview(QWidget* owner = nullptr);
    ~Tf_Preview() override;

    // Zoom steps of the In and Out buttons (percent).
    static constexpr int zoom_steps[6] = {25, 50, 75, 100, 150, 200};

    // Handlers.
    void FormShow();
    void BtnPrintClick();
    void btnsaveClick();
    void btnPrintsetupClick();
    void btnZoomInClick();
    void btnZoomOutClick();
    void btnrefreshClick();
    void BtnCloseClick();
    void btnFirstClick(QObject* Sender);
    void rg_orieClick();
    void evp_bordervaluechanged();
    void b_continueClick();
    void Pages1PreviewPageChanged();
    void Pages1ZoomChanged(int zoom, sonavix::TZoomStatus status);
    // Lays the picture out on the page; false when that failed.
    bool build_page();
    void update_nav_buttons();

    // Runs the window modally until it is closed; tests install a runner that acts on the
    // shown window and returns.
    static std::function<void(Tf_Preview*)> modal_runner;

    int ZoomIndex = 3;
    bool init_done = false;
    sonavix::TPages* Pages1 = nullptr;
    const QImage* bitmap = nullptr;  // the caller's picture (not owned)

    QToolBar* ToolBar1 = nullptr;
    QToolButton *btnPrint = nullptr, *btnsave = nullptr, *btnPrintsetup = nullptr, *btnZoomIn = nullptr,
                *btnZoomOut = nullptr, *btnrefresh = nullptr, *btnClose = nullptr, *btnFirst = nullptr,
                *btnPrev = nullptr, *btnNext = nullptr, *btnLast = nullptr;
    Tcp* cp_buttons = nullptr;
    Trg* rg_orie = nullptr;
    Tevp* evp_border = nullptr;
    Tcp* cp_selection = nullptr;
    QLabel* l_error = nullptr;
    Trg* rg_selection = nullptr;
    Tbp* b_continue = nullptr;
    QLabel* StatusPanel[3] = {nullptr, nullptr, nullptr};

protected:
    void FormCreate() override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    friend void run_preview_modal(Tf_Preview* f);
    QEventLoop* fLoop = nullptr;
};

// Shows the preview of bitmap (not copied, not freed) until the user is done. An empty
// bitmap is refused at once with a message.
void print_bitmap(const QImage& bitmap);
// What the preview's last modal run asked for: 0 done, 1 rebuild, 2 retry after a failure.
int preview_repeat_mode();
// Where a picture that failed to print ten times in a row is written.
QString last_print_error_file();

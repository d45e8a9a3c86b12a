#include "foundation/print/uf_preview.h"
#include "foundation/print/print_env.h"

#include "foundation/controls/brelk2014.h"
#include "foundation/controls/k_valuewins_evp.h"
#include "foundation/controls/k_valuewins_toggles.h"
#include "foundation/tools/bk_oreg.h"
#include "foundation/ui/ui_services.h"
#include "platform/files/whole_file.h"
#include "platform/flatpanel/vcl_control.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QImageWriter>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <exception>

using namespace sonavix;
namespace vcl = sonavix::vcl;

namespace {

Tf_Preview* preview = nullptr;
int fail_count = 0;
int repeat_mode = 0;

const QString preview_title = QStringLiteral("Preview");

QToolButton* tool_button(QToolBar* bar, const char* name, const QString& caption)
{
    auto* b = new QToolButton(bar);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Wide enough for its caption ("Printer Setup" does not fit the usual width).
    QString plain = caption;
    plain.remove(QLatin1Char('&'));
    b->setFixedSize(std::max(68, b->fontMetrics().horizontalAdvance(plain) + 16), 36);
    bar->addWidget(b);
    return b;
}

// Writes img as format into name whole or not at all (an older file of that name stays as it
// was); on failure *why holds the system's reason.
bool save_image(const QImage& img, const QString& name, const char* format, QString* why)
{
    // The folder is the user's choice: one that is gone is said, never made.
    WholeFile f(name);
    QString reason;
    if (f.open()) {
        errno = 0;
        const bool written = img.save(&f.device(), format);
        const int err = errno;
        if (written && f.commit())
            return true;
        if (!written) {
            // The picture writer keeps no reason: the system's is the failed write's errno.
            reason = f.device().errorString();
            if (reason.isEmpty() || reason == QLatin1String("Unknown error"))
                reason = err ? QString::fromLocal8Bit(std::strerror(err)) : QStringLiteral("the picture could not be written");
            f.cancel();
        }
    }
    if (reason.isEmpty())
        reason = f.why();
    if (why)
        *why = reason;
    return false;
}

// While the preview runs, its caller's main window is hidden and the preview does not count
// as a window that ends the program: a message box closing over it would otherwise be taken
// for the last window and end the whole program.
class keep_program_running {
public:
    keep_program_running() : was_(QGuiApplication::quitOnLastWindowClosed())
    {
        QGuiApplication::setQuitOnLastWindowClosed(false);
    }
    ~keep_program_running() { QGuiApplication::setQuitOnLastWindowClosed(was_); }
    keep_program_running(const keep_program_running&) = delete;
    keep_program_running& operator=(const keep_program_running&) = delete;

private:
    bool was_;
};

// The file format of a picture name, chosen by its extension; JPEG for names that give none
// the program can write.
QByteArray format_of(const QString& name)
{
    QByteArray ext = QFileInfo(name).suffix().toLower().toLatin1();
    if (ext == "jpg" || ext == "jpe")
        ext = "jpeg";
    if (ext == "tif")
        ext = "tiff";
    if (!ext.isEmpty() && QImageWriter::supportedImageFormats().contains(ext))
        return ext;
    return "jpeg";
}

// The magnifier pointer over the page, drawn in code.
QCursor magnifier_cursor()
{
    QPixmap pix(32, 32);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(Qt::white, 4));
    p.drawEllipse(QPointF(12, 12), 8, 8);
    p.drawLine(QPointF(18, 18), QPointF(28, 28));
    p.setPen(QPen(Qt::black, 2));
    p.drawEllipse(QPointF(12, 12), 8, 8);
    p.setPen(QPen(Qt::black, 3));
    p.drawLine(QPointF(18, 18), QPointF(28, 28));
    p.end();
    return QCursor(pix, 12, 12);
}

void show_modal(Tf_Preview* f, const QRect& geometry)
{
    f->show();
    f->setGeometry(geometry);
    Tf_Preview::modal_runner(f);
    f->hide();
}

} // namespace

void run_preview_modal(Tf_Preview* f)
{
    QEventLoop loop;
    f->fLoop = &loop;
    if (!f->isVisible())
        f->show();
    loop.exec();
    f->fLoop = nullptr;
}

std::function<void(Tf_Preview*)> Tf_Preview::modal_runner = run_preview_modal;

int preview_repeat_mode() { return repeat_mode; }

QString last_print_error_file() { return oreg_tool::default_tmpinipath() + QStringLiteral("lastprinterror.bmp"); }

Tf_Preview::Tf_Preview(QWidget* owner) : TFautoform(owner)
{
    setObjectName(QStringLiteral("f_Preview"));
    setWindowTitle(preview_title);
    setWindowModality(Qt::ApplicationModal);
    // The callers hide the main window while the preview runs: closing the preview must not
    // end the program as its last window.
    setAttribute(Qt::WA_QuitOnClose, false);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    addToolBar(Qt::TopToolBarArea, ToolBar1);
    btnPrint = tool_button(ToolBar1, "btnPrint", QStringLiteral("&Print"));
    btnsave = tool_button(ToolBar1, "btnsave", QStringLiteral("Save as"));
    btnPrintsetup = tool_button(ToolBar1, "btnPrintsetup", QStringLiteral("Printer &Setup"));
    ToolBar1->addSeparator();
    btnZoomIn = tool_button(ToolBar1, "btnZoomIn", QStringLiteral("&In"));
    btnZoomOut = tool_button(ToolBar1, "btnZoomOut", QStringLiteral("&Out"));
    ToolBar1->addSeparator();
    btnrefresh = tool_button(ToolBar1, "btnrefresh", QStringLiteral("&Refresh"));
    btnClose = tool_button(ToolBar1, "btnClose", QStringLiteral("&Close"));
    ToolBar1->addSeparator();
    btnFirst = tool_button(ToolBar1, "btnFirst", QStringLiteral("&First"));
    btnPrev = tool_button(ToolBar1, "btnPrev", QStringLiteral("Pre&v"));
    btnNext = tool_button(ToolBar1, "btnNext", QStringLiteral("&Next"));
    btnLast = tool_button(ToolBar1, "btnLast", QStringLiteral("&Last"));
    for (QToolButton* b : {btnFirst, btnPrev, btnNext, btnLast}) {
        // One page only: the page buttons stay out of sight.
        for (QAction* a : ToolBar1->actions())
            if (ToolBar1->widgetForAction(a) == b)
                a->setVisible(false);
        connect(b, &QToolButton::clicked, this, [this, b] { btnFirstClick(b); });
    }
    connect(btnPrint, &QToolButton::clicked, this, [this] { BtnPrintClick(); });
    connect(btnsave, &QToolButton::clicked, this, [this] { btnsaveClick(); });
    connect(btnPrintsetup, &QToolButton::clicked, this, [this] { btnPrintsetupClick(); });
    connect(btnZoomIn, &QToolButton::clicked, this, [this] { btnZoomInClick(); });
    connect(btnZoomOut, &QToolButton::clicked, this, [this] { btnZoomOutClick(); });
    connect(btnrefresh, &QToolButton::clicked, this, [this] { btnrefreshClick(); });
    connect(btnClose, &QToolButton::clicked, this, [this] { BtnCloseClick(); });

    QWidget* c = client();
    cp_buttons = new Tcp(c);
    cp_buttons->setObjectName(QStringLiteral("cp_buttons"));
    vcl::set_height(cp_buttons, 40);
    vcl::set_align(cp_buttons, vcl::alBottom);
    rg_orie = new Trg(cp_buttons);
    rg_orie->setObjectName(QStringLiteral("rg_orie"));
    rg_orie->setTitle(QStringLiteral("orientation"));
    rg_orie->set_Columns(2);
    rg_orie->set_Items({QStringLiteral("portait"), QStringLiteral("lanscape")});
    rg_orie->set_ItemIndex(1);
    vcl::set_width(rg_orie, 180);
    vcl::set_align(rg_orie, vcl::alLeft);
    evp_border = new Tevp(cp_buttons);
    evp_border->setObjectName(QStringLiteral("evp_border"));
    evp_border->set_text(QStringLiteral("Borders     X/Y [mm]"));
    evp_border->set_cb_visible(false);
    evp_border->set_val_anzstellen(0);
    evp_border->set_increment(1);
    evp_border->set_valmin(0);
    evp_border->set_valmax(99);
    evp_border->set_val1(10);
    evp_border->set_val2(10);
    vcl::set_width(evp_border, 300);
    vcl::set_align(evp_border, vcl::alLeft);

    Pages1 = new TPages(c);
    Pages1->setObjectName(QStringLiteral("Pages1"));
    vcl::set_align(Pages1, vcl::alClient);

    cp_selection = new Tcp(c);
    cp_selection->setObjectName(QStringLiteral("cp_selection"));
    cp_selection->setWindowTitle(QStringLiteral("error selection"));
    cp_selection->resize(360, 200);
    b_continue = new Tbp(cp_selection);
    b_continue->setObjectName(QStringLiteral("b_continue"));
    b_continue->set_captions(QStringLiteral("Continue"), QStringLiteral("Continue"));
    vcl::set_height(b_continue, 26);
    vcl::set_align(b_continue, vcl::alBottom);
    rg_selection = new Trg(cp_selection);
    rg_selection->setObjectName(QStringLiteral("rg_selection"));
    rg_selection->set_Items({QStringLiteral("Retry (shows the Preview Form)"), QStringLiteral("Cancel")});
    rg_selection->set_ItemIndex(0);
    vcl::set_height(rg_selection, 60);
    vcl::set_align(rg_selection, vcl::alBottom);
    l_error = new QLabel(cp_selection);
    l_error->setObjectName(QStringLiteral("l_error"));
    l_error->setAlignment(Qt::AlignCenter);
    l_error->setWordWrap(true);
    vcl::set_align(l_error, vcl::alClient);
    cp_selection->hide();

    QStatusBar* sb = statusBar();
    sb->setObjectName(QStringLiteral("StatusBar1"));
    const int widths[3] = {20, 110, 50};
    const char* texts[3] = {"err", "  Page 1 of 1", "WIDTH"};
    for (int i = 0; i < 3; ++i) {
        StatusPanel[i] = new QLabel(QString::fromLatin1(texts[i]), sb);
        StatusPanel[i]->setMinimumWidth(widths[i]);
        if (i != 1)
            StatusPanel[i]->setAlignment(Qt::AlignCenter);
        sb->addWidget(StatusPanel[i], i == 2 ? 1 : 0);
    }
    resize(800, 600);
}

Tf_Preview::~Tf_Preview() { init_done = false; }

void Tf_Preview::FormCreate()
{
    init_done = false;
    resize(800, 600);
    Pages1->OnPreviewPageChanged = [this](QObject*) { Pages1PreviewPageChanged(); };
    Pages1->OnZoomChanged = [this](QObject*, int z, TZoomStatus st) { Pages1ZoomChanged(z, st); };
    Pages1->PreviewSurface()->setCursor(magnifier_cursor());
    connect(rg_orie, &Trg::OnClick, this, [this] { rg_orieClick(); });
    connect(evp_border, &Tevp::value1changed, this, [this] { evp_bordervaluechanged(); });
    connect(evp_border, &Tevp::value2changed, this, [this] { evp_bordervaluechanged(); });
    connect(b_continue, &Tbp::OnClick, this, [this] { b_continueClick(); });
    rg_orieClick();
    cp_selection->set_headercaption(QStringLiteral("Printing Error !!!"));
    cp_selection->hide();
    l_error->setText(ui_text(QStringLiteral("\rPlease, retry it again\r(maybe decrease printing resolution (dpi) can help)\ror cancel action\r")));
    init_done = true;
}

void Tf_Preview::showEvent(QShowEvent* e)
{
    TFautoform::showEvent(e);
    FormShow();
}

void Tf_Preview::FormShow()
{
    Pages1->set_Zoom(-2);
    if (Pages1->PageCount() > 1) {
        btnNext->setEnabled(true);
        btnLast->setEnabled(true);
    }
    StatusPanel[2]->setText(printer_installed() ? CurrentPrinterName() + QStringLiteral("  -  ") + CurrentPaperName()
                                                : QStringLiteral("no printer found: printing writes a PDF file"));
    if (cp_selection->isVisible()) {
        QWidget* c = client();
        cp_selection->move((c->width() - cp_selection->width()) / 2, c->height() / 3 - cp_selection->height() / 2);
    }
    raise();
}

void Tf_Preview::closeEvent(QCloseEvent* e)
{
    TFautoform::closeEvent(e);
    if (fLoop)
        fLoop->quit();
}

void Tf_Preview::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    TFautoform::keyPressEvent(e);
}

void Tf_Preview::BtnCloseClick()
{
    repeat_mode = 0;
    close();
}

void Tf_Preview::btnrefreshClick()
{
    repeat_mode = 1;
    close();
}

void Tf_Preview::rg_orieClick()
{
    set_current_printer_landscape(rg_orie->ItemIndex() == 1);
    btnrefreshClick();
}

void Tf_Preview::btnPrintsetupClick()
{
    rg_orieClick();
    if (ui().printer_setup(current_printer())) {
        rg_orie->set_ItemIndex(current_printer_landscape() ? 1 : 0);
        btnrefreshClick();
    }
}

void Tf_Preview::evp_bordervaluechanged()
{
    if (init_done)
        build_page();
}

void Tf_Preview::BtnPrintClick()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString failure;
    bool ok = true;
    QString pdf_name;
    try {
        if (printer_installed()) {
            Pages1->PrintPages(1, 1);
        } else {
            QApplication::restoreOverrideCursor();
            FileDialogRequest r;
            r.title = QStringLiteral("No printer found - print to a PDF file");
            r.filter = QStringLiteral("PDF file (*.pdf)|*.pdf");
            r.default_ext = QStringLiteral("pdf");
            const FileDialogAnswer a = ui().save_file(r);
            if (!a.accepted)
                return;  // nothing printed: the preview stays open
            QString name = a.file_name;
            if (QFileInfo(name).suffix().isEmpty())
                name += QStringLiteral(".pdf");
            QApplication::setOverrideCursor(Qt::WaitCursor);
            pdf_name = name;
            Pages1->PrintPagesPdf(name, 1, 1);
        }
    } catch (const std::exception& e) {
        ok = false;
        failure = QString::fromStdString(e.what());
    } catch (...) {
        ok = false;
    }
    QApplication::restoreOverrideCursor();
    // A picture printed into a file says where it went; a failure says where and why.
    QString text;
    if (ok)
        text = pdf_name.isEmpty() ? QStringLiteral("Image succesfull printed")
                                  : QStringLiteral("Image succesfull printed to \r") + pdf_name;
    else
        text = (pdf_name.isEmpty() ? QStringLiteral("error\rImage was not printed")
                                   : QStringLiteral("error\rImage was not printed to \r") + pdf_name) +
               (failure.isEmpty() ? QString() : QStringLiteral("\r") + failure);
    ui().message(preview_title, text, ok ? MsgKind::Information : MsgKind::Error);
    close();
}

void Tf_Preview::btnsaveClick()
{
    FileDialogRequest r;
    r.filter = QStringLiteral("JPEG-Grafikdatei (*.jpg)|*.jpg|Bitmaps (*.bmp)|*.bmp");
    r.default_ext = QStringLiteral("jpg");
    r.overwrite_prompt = true;
    const FileDialogAnswer a = ui().save_file(r);
    if (!a.accepted)
        return;
    QString name = a.file_name;
    if (QFileInfo(name).suffix().isEmpty())
        name += a.filter_index == 2 ? QStringLiteral(".bmp") : QStringLiteral(".jpg");
    QString why = QStringLiteral("no picture");
    const bool ok = bitmap && save_image(*bitmap, name, format_of(name).constData(), &why);
    if (ok) {
        ui().message(preview_title, QStringLiteral("Image saved to \r") + name);
        close();
    } else {
        ui().message(preview_title, QStringLiteral("Error saving \r") + name + QStringLiteral("\r") + why, MsgKind::Error);
    }
}

void Tf_Preview::btnZoomInClick()
{
    if (ZoomIndex < 5)
        Pages1->set_Zoom(zoom_steps[++ZoomIndex]);
}

void Tf_Preview::btnZoomOutClick()
{
    if (ZoomIndex > 0)
        Pages1->set_Zoom(zoom_steps[--ZoomIndex]);
}

void Tf_Preview::Pages1ZoomChanged(int zoom, TZoomStatus status)
{
    ZoomIndex = zoom <= 25 ? 0 : zoom <= 50 ? 1 : zoom <= 75 ? 2 : zoom <= 100 ? 3 : zoom <= 150 ? 4 : 5;
    StatusPanel[1]->setText(status == zsPercent ? QString::number(zoom) + QLatin1Char('%')
                            : status == zsFit   ? QStringLiteral("Fit")
                                                : QStringLiteral("Width"));
}

void Tf_Preview::btnFirstClick(QObject* Sender)
{
    Pages1->setUpdatesEnabled(false);
    int page = Pages1->Page();
    if (Sender == btnFirst)
        page = 1;
    else if (Sender == btnPrev)
        page -= 1;
    else if (Sender == btnNext)
        page += 1;
    else if (Sender == btnLast)
        page = Pages1->PageCount();
    Pages1->set_Page(page);
    Pages1->horizontalScrollBar()->setValue(0);
    Pages1->verticalScrollBar()->setValue(0);
    Pages1->setUpdatesEnabled(true);
    Pages1->update();
    update_nav_buttons();
}

void Tf_Preview::Pages1PreviewPageChanged()
{
    StatusPanel[0]->setText(QString::asprintf("  Page %d of %d", Pages1->Page(), Pages1->PageCount()));
    update_nav_buttons();
}

void Tf_Preview::update_nav_buttons()
{
    const bool first = Pages1->Page() <= 1;
    const bool last = Pages1->Page() >= Pages1->PageCount();
    btnFirst->setEnabled(!first);
    btnPrev->setEnabled(!first);
    btnNext->setEnabled(!last);
    btnLast->setEnabled(!last);
}

void Tf_Preview::b_continueClick()
{
    if (rg_selection->ItemIndex() < 0)
        b_continue->set_checked(false);
}

bool Tf_Preview::build_page()
{
    try {
        if (!bitmap || bitmap->isNull() || bitmap->width() <= 0 || bitmap->height() <= 0)
            throw EPages("The bitmap is empty.");
        Pages1->Clear();
        Pages1->set_Orientation_landscape(current_printer_landscape());
        Pages1->BeginDoc();
        const float ratio = float(bitmap->width()) / float(bitmap->height());
        const int bx = int(std::lrint(evp_border->val1()));
        const int by = int(std::lrint(evp_border->val2()));
        const QPoint paper = Pages1->PaperSize();
        int w = paper.x() - 2 * bx;
        const int hmax = paper.y() - 2 * by;
        int h = int(std::lrint(w / ratio));
        if (h > hmax) {
            h = hmax;
            w = int(std::trunc(hmax * ratio));
        }
        if (w <= 0 || h <= 0)
            throw EPages("The picture does not fit between the borders.");
        Pages1->DrawBMP({bx, by, bx + w, by + h}, *bitmap);
        Pages1->EndDoc();
        StatusPanel[0]->setText(QString::number(fail_count));
        return true;
    } catch (...) {
        return false;
    }
}

void print_bitmap(const QImage& bitmap)
{
    if (bitmap.isNull() || bitmap.width() <= 0 || bitmap.height() <= 0) {
        ui().message(preview_title, QStringLiteral("The image is empty and cannot be printed."), MsgKind::Error);
        return;
    }
    if (preview)  // one preview at a time
        return;
    const keep_program_running keep;
    fail_count = 0;
    preview = TFautoform::create<Tf_Preview>(nullptr);
    preview->bitmap = &bitmap;
    do {
        const QRect geometry = preview->geometry();
        repeat_mode = 0;
        if (preview->evp_border->val1() < preview->Pages1->rand.x())
            preview->evp_border->set_val1(preview->Pages1->rand.x());
        if (preview->evp_border->val2() < preview->Pages1->rand.y())
            preview->evp_border->set_val2(preview->Pages1->rand.y());
        preview->hide();
        if (preview->build_page()) {
            fail_count = 0;
            show_modal(preview, geometry);
        } else {
            repeat_mode = 2;
            ++fail_count;
        }
        if (fail_count == 10) {
            const QString name = last_print_error_file();
            QDir().mkpath(QFileInfo(name).absolutePath());
            QFile::setPermissions(QFileInfo(name).absolutePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            save_image(bitmap, name, "bmp", nullptr);
        }
        if (fail_count > 10) {
            fail_count = 0;
            preview->cp_selection->show();
            preview->cp_selection->raise();
            preview->ToolBar1->hide();
            preview->b_continue->set_checked(false);
            show_modal(preview, geometry);
            preview->cp_selection->hide();
            preview->ToolBar1->show();
            preview->repaint();
            preview->hide();
            if (preview->rg_selection->ItemIndex() == 0)
                show_modal(preview, geometry);
            else if (preview->rg_selection->ItemIndex() == 1)
                repeat_mode = 0;
        }
    } while (repeat_mode != 0);
    delete preview;
    preview = nullptr;
}

// TPages: creation, the preview (page box, zoom, keys, mouse) and printing.
#include "foundation/print/pages.h"
#include "foundation/print/print_env.h"

#include "foundation/tools/bk_fileseam.h"

#include <QApplication>
#include <QBuffer>
#include <QKeyEvent>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include <unistd.h>

namespace sonavix {

// The paint box that shows the current page.
class TPagesSurface : public QWidget {
public:
    explicit TPagesSurface(TPages* owner) : QWidget(owner), pages(owner) { setObjectName(QStringLiteral("PreviewSurface")); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        pages->page_paint(p, rect());
    }

private:
    TPages* pages;
};

TPages::TPages(QWidget* parent) : QScrollArea(parent)
{
    resize(200, 150);
    setFocusPolicy(Qt::TabFocus);
    setWidgetResizable(false);
    setAlignment(Qt::AlignCenter);
    setFrameShape(QFrame::NoFrame);
    fFont = QFont(QStringLiteral("Courier New"));
    fFont.setPointSize(12);
    fPreviewSurface = new TPagesSurface(this);
    setWidget(fPreviewSurface);
    fPreviewSurface->installEventFilter(this);
    fPreviewSurface->setMouseTracking(true);
    fZoomTimer = new QTimer(this);
    fZoomTimer->setInterval(200);
    connect(fZoomTimer, &QTimer::timeout, this, [this] { ZoomTimerTimer(); });
    SetTabStops({});
    take_metrics();
    place_box();
}

TPages::~TPages() = default;

QWidget* TPages::PreviewSurface() const { return fPreviewSurface; }

int TPages::screen_x(int px) const
{
    return int(std::nearbyint(double(px) * screen_px_per_inch() / fPrinterPxPerInch.x() * fZoom / 100.0));
}

int TPages::screen_y(int px) const
{
    return int(std::nearbyint(double(px) * screen_px_per_inch() / fPrinterPxPerInch.y() * fZoom / 100.0));
}

void TPages::place_box()
{
    if (!fPreviewSurface)
        return;
    fPreviewSurface->resize(screen_x(fPhysicalSizePx.x()) + 20, screen_y(fPhysicalSizePx.y()) + 20);
}

void TPages::draw_stretched(QPainter& p, const page_display& pg, const QRect& r)
{
    const QSize size = pg.size_px.isValid() && !pg.size_px.isEmpty() ? pg.size_px : QSize(fPhysicalSizePx.x(), fPhysicalSizePx.y());
    p.save();
    p.translate(r.topLeft());
    p.scale(double(r.width()) / size.width(), double(r.height()) / size.height());
    paint_page(p, pg);
    p.restore();
}

void TPages::page_paint(QPainter& p, const QRect& box)
{
    p.fillRect(box, palette().color(QPalette::Window));
    const QRect sheet = box.adjusted(10, 10, -10, -10);
    p.fillRect(sheet, Qt::white);
    p.setPen(Qt::gray);
    p.drawRect(sheet.adjusted(0, 0, -1, -1));
    if (fCurrPreviewPage >= 1 && fCurrPreviewPage <= PageCount()) {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        draw_stretched(p, fPages[std::size_t(fCurrPreviewPage - 1)], sheet);
    }
    p.fillRect(QRect(QPoint(sheet.right() + 1, box.top() + 13), QPoint(sheet.right() + 3, box.bottom() - 7)), Qt::gray);
    p.fillRect(QRect(QPoint(box.left() + 13, sheet.bottom() + 1), QPoint(box.right() - 7, sheet.bottom() + 3)), Qt::gray);
}

// ---- pages and zoom ----

void TPages::set_Page(int v)
{
    v = std::clamp(v, 1, std::max(PageCount(), 1));
    if (PageCount() > 0 && v != fCurrPreviewPage) {
        fCurrPreviewPage = v;
        fPreviewSurface->update();
        if (OnPreviewPageChanged)
            OnPreviewPageChanged(this);
    }
}

int TPages::fit_zoom_x() const
{
    return int(double(viewport()->width() - 20) * fPrinterPxPerInch.x() * 100 / fPhysicalSizePx.x() / screen_px_per_inch());
}

int TPages::fit_zoom_y() const
{
    return int(double(viewport()->height() - 20) * fPrinterPxPerInch.y() * 100 / fPhysicalSizePx.y() / screen_px_per_inch());
}

void TPages::set_Zoom(int v)
{
    if (v != -2 && v != -1 && (v < 10 || v > 200))
        return;
    fZoomStatus = v == -2 ? zsFit : v == -1 ? zsWidth : zsPercent;
    if (v == fZoom)
        return;
    if (v == -2)
        fZoom = std::max(std::min(fit_zoom_x(), fit_zoom_y()), 10);
    else if (v == -1)
        fZoom = std::max(fit_zoom_x(), 1);  // a zero zoom would give an empty sheet
    else
        fZoom = v;
    const int step = std::max(1, screen_y(line_height()));
    horizontalScrollBar()->setSingleStep(step);
    verticalScrollBar()->setSingleStep(step);
    place_box();
    if (OnZoomChanged)
        OnZoomChanged(this, fZoom, fZoomStatus);
}

void TPages::resizeEvent(QResizeEvent* e)
{
    QScrollArea::resizeEvent(e);
    if (fZoomStatus == zsFit)
        set_Zoom(-2);
    else if (fZoomStatus == zsWidth)
        set_Zoom(-1);
    else
        place_box();
}

void TPages::ZoomAt(QPoint pos, bool zoom_in)
{
    setUpdatesEnabled(false);
    int z = fZoom;
    if (zoom_in) {
        if (fZoom < 200)
            z = 10 * int(std::lrint((fZoom + 10) / 10.0));
        else
            fZoomTimer->stop();
    } else {
        if (fZoom > 20)
            z = 10 * int(std::lrint((fZoom - 10) / 10.0));
        else
            fZoomTimer->stop();
    }
    const int old = fZoom;
    if (z != fZoom)
        set_Zoom(z);
    if (fZoom == old) {
        setUpdatesEnabled(true);
        return;
    }
    const int sheet_w = std::max(1, screen_x(fPhysicalSizePx.x()));
    const int sheet_h = std::max(1, screen_y(fPhysicalSizePx.y()));
    const QPoint box = fPreviewSurface->pos();
    const int fx = std::clamp((pos.x() - box.x() - 10) * 100 / sheet_w, 0, 100);
    const int fy = std::clamp((pos.y() - box.y() - 10) * 100 / sheet_h, 0, 100);
    horizontalScrollBar()->setValue(fx * horizontalScrollBar()->maximum() / 100);
    verticalScrollBar()->setValue(fy * verticalScrollBar()->maximum() / 100);
    setUpdatesEnabled(true);
    fPreviewSurface->update();
}

void TPages::ZoomTimerTimer() { ZoomAt(fLastMouse, fZoomIn); }

bool TPages::eventFilter(QObject* o, QEvent* e)
{
    if (o == fPreviewSurface) {
        switch (e->type()) {
        case QEvent::MouseButtonPress: {
            auto* me = static_cast<QMouseEvent*>(e);
            const QPoint pos = fPreviewSurface->mapTo(viewport(), me->position().toPoint());
            fLastMouse = pos;
            if (OnMouseDown) {
                OnMouseDown(this, me->button(), pos);
                return true;
            }
            fZoomIn = me->button() == Qt::LeftButton;
            ZoomAt(pos, fZoomIn);
            fZoomTimer->start();
            if (focusPolicy() != Qt::NoFocus)
                setFocus();
            return true;
        }
        case QEvent::MouseMove:
            fLastMouse = fPreviewSurface->mapTo(viewport(), static_cast<QMouseEvent*>(e)->position().toPoint());
            break;
        case QEvent::MouseButtonRelease:
            fZoomTimer->stop();
            return true;
        default: break;
        }
    }
    return QScrollArea::eventFilter(o, e);
}

void TPages::wheelEvent(QWheelEvent* e)
{
    const int key = e->angleDelta().y() < 0 ? Qt::Key_Down : Qt::Key_Up;
    QKeyEvent k(QEvent::KeyPress, key, Qt::NoModifier);
    keyPressEvent(&k);
    e->accept();
}

void TPages::show_page_at(int page, bool at_bottom)
{
    setUpdatesEnabled(false);
    set_Page(page);
    verticalScrollBar()->setValue(at_bottom ? verticalScrollBar()->maximum() : 0);
    setUpdatesEnabled(true);
    fPreviewSurface->update();
}

void TPages::keyPressEvent(QKeyEvent* e)
{
    QScrollBar* v = verticalScrollBar();
    QScrollBar* h = horizontalScrollBar();
    const int step = std::max(1, screen_y(line_height()));
    const int pagestep = std::max(viewport()->height() - step, 0);
    const bool ctrl_only = e->modifiers() == Qt::ControlModifier;
    const int before = v->value();
    switch (e->key()) {
    case Qt::Key_Down:
        v->setValue(before + step);
        if (v->value() == before && fCurrPreviewPage < PageCount())
            show_page_at(fCurrPreviewPage + 1, false);
        break;
    case Qt::Key_Up:
        v->setValue(before - step);
        if (v->value() == before && fCurrPreviewPage > 1)
            show_page_at(fCurrPreviewPage - 1, true);
        break;
    case Qt::Key_Right: h->setValue(h->value() + step); break;
    case Qt::Key_Left: h->setValue(h->value() - step); break;
    case Qt::Key_PageDown:
        if (ctrl_only && fCurrPreviewPage < PageCount()) {
            show_page_at(PageCount(), false);
        } else {
            v->setValue(before + pagestep);
            if (v->value() == before && fCurrPreviewPage < PageCount())
                show_page_at(fCurrPreviewPage + 1, false);
        }
        break;
    case Qt::Key_PageUp:
        if (ctrl_only && fCurrPreviewPage > 1) {
            show_page_at(1, false);
        } else {
            v->setValue(before - pagestep);
            if (v->value() == before && fCurrPreviewPage > 1)
                show_page_at(fCurrPreviewPage - 1, true);
        }
        break;
    case Qt::Key_Plus:
    case Qt::Key_Equal: // the main keyboard's plus key without Shift
    case Qt::Key_Minus:
        if (e->modifiers() & Qt::ControlModifier)
            ZoomAt(viewport()->mapFromGlobal(QCursor::pos()), e->key() != Qt::Key_Minus);
        break;
    default:
        QScrollArea::keyPressEvent(e);
        return;
    }
    e->accept();
}

// ---- printing ----

void TPages::PrintPages(int PrintFrom, int PrintTo)
{
    if (!fHasPrinterInstalled)
        throw EPages("No printer driver is currently installed.");
    bool rescale = false;
    if (CurrentPrinterName() != fCurrentPrinter) {
        take_metrics();
        rescale = true;
    }
    const int first = std::max(PrintFrom - 1, 0);
    const int last = PrintTo == 0 ? PageCount() - 1 : std::min(PrintTo - 1, PageCount() - 1);
    QPrinter& printer = current_printer();
    printer.setDocName(QApplication::applicationName() + QStringLiteral(" document"));
    printer.setPageOrientation(fPhysicalSizePx.x() > fPhysicalSizePx.y() ? QPageLayout::Landscape : QPageLayout::Portrait);
    // The painter's origin is the paper's corner, as the page's own pixel (0, 0).
    printer.setFullPage(true);
    QPainter p;
    if (!p.begin(&printer))
        throw EPages("The printer could not be started.");
    const QRect paper = printer.paperRect(QPrinter::DevicePixel).toRect();
    for (int i = first; i <= last; ++i) {
        const page_display& pg = fPages[std::size_t(i)];
        if (fForceScreenResolution || rescale)
            draw_stretched(p, pg, QRect(QPoint(0, 0), paper.size()));
        else
            paint_page(p, pg);
        if (i < last)
            printer.newPage();
    }
    if (!p.end())
        throw EPages("The printer could not finish the job.");
}

void TPages::PrintPagesPdf(const QString& file, int PrintFrom, int PrintTo)
{
    const int first = std::max(PrintFrom - 1, 0);
    const int last = PrintTo == 0 ? PageCount() - 1 : std::min(PrintTo - 1, PageCount() - 1);
    // The document is made in memory and then replaces the file in one piece: a write that fails
    // (full disk, no write access) leaves no broken PDF behind and tells why.
    QBuffer doc;
    doc.open(QIODevice::WriteOnly);
    {
        QPdfWriter pdf(&doc);
        pdf.setCreator(QApplication::applicationName());
        pdf.setTitle(QApplication::applicationName() + QStringLiteral(" document"));
        pdf.setResolution(fPrinterPxPerInch.y());
        const double w_mm = fPhysicalSizePx.x() * 25.4 / fPrinterPxPerInch.x();
        const double h_mm = fPhysicalSizePx.y() * 25.4 / fPrinterPxPerInch.y();
        const bool landscape = w_mm > h_mm;
        const QPageSize size(QSizeF(std::min(w_mm, h_mm), std::max(w_mm, h_mm)), QPageSize::Millimeter, QString(),
                             QPageSize::ExactMatch);
        if (!pdf.setPageLayout(QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF())))
            throw EPages("The PDF page could not be set up.");
        QPainter p;
        if (!p.begin(&pdf))
            throw EPages("The PDF document could not be started.");
        const QRect full = pdf.pageLayout().fullRectPixels(pdf.resolution());
        for (int i = first; i <= last; ++i) {
            draw_stretched(p, fPages[std::size_t(i)], QRect(QPoint(0, 0), full.size()));
            if (i < last)
                pdf.newPage();
        }
        if (!p.end())
            throw EPages("The PDF document could not be finished.");
    }
    const QByteArray bytes = doc.data();
    if (write_denied(file))
        throw EPages(std::strerror(EACCES));
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        throw EPages(out.errorString().toStdString());
    // Written past Qt's buffer, so that a refused write is told with the system's own reason.
    const char* at = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(out.handle(), at, std::size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const std::string why = n < 0 ? std::strerror(errno) : "nothing written";
            out.cancelWriting();
            throw EPages(why);
        }
        at += n;
        left -= n;
    }
    if (!out.commit())
        throw EPages(out.errorString().toStdString());
}

} // namespace sonavix

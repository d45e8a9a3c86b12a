#include "foundation/print/print_env.h"

#include <QGuiApplication>
#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <utility>
#include <memory>

namespace sonavix {

print_environment& print_env()
{
    static print_environment env;
    return env;
}

namespace {

QStringList installed_names()
{
    if (print_env().printer_names)
        return print_env().printer_names();
    return QPrinterInfo::availablePrinterNames();
}

int to_mm(int px, int res)
{
    return res > 0 ? int(std::nearbyint(double(px) * 254.0 / (double(res) * 10.0))) : 0;
}

} // namespace

bool printer_installed() { return !installed_names().isEmpty(); }

QPrinter& current_printer()
{
    if (print_env().printer)
        return *print_env().printer;
    static std::unique_ptr<QPrinter> own;
    if (!own) {
        const QPrinterInfo info = QPrinterInfo::defaultPrinter();
        own = info.isNull() ? std::make_unique<QPrinter>(QPrinter::HighResolution)
                            : std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    }
    return *own;
}

bool current_printer_metrics(printer_metrics& m)
{
    QPrinter& p = current_printer();
    if (!p.isValid())
        return false;
    m.name = CurrentPrinterName();
    const int res = p.resolution();
    if (res <= 0)
        return false;
    m.px_per_inch = QPoint(res, res);
    const QRect paper = p.paperRect(QPrinter::DevicePixel).toRect();
    if (paper.width() <= 0 || paper.height() <= 0)
        return false;
    m.physical_size_px = QPoint(paper.width(), paper.height());
    // The unprintable border: the page layout's margins (at least the printer's minimum).
    const QMarginsF mm = p.pageLayout().margins(QPageLayout::Millimeter);
    m.physical_offset_px = QPoint(int(std::nearbyint(mm.left() * res / 25.4)), int(std::nearbyint(mm.top() * res / 25.4)));
    return true;
}

bool current_printer_landscape() { return current_printer().pageLayout().orientation() == QPageLayout::Landscape; }

void set_current_printer_landscape(bool landscape)
{
    current_printer().setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
}

QString CurrentPrinterName()
{
    if (!print_env().printer_name.isEmpty())
        return print_env().printer_name;
    if (!printer_installed())
        return {};
    return current_printer().printerName();
}

QString paper_name(int w, int h)
{
    struct named { int w, h; const char* name; };
    static const named table[] = {
        {210, 148, "A5 (210 x 148mm)"},          {297, 210, "A4 (297 x 210mm)"},
        {279, 216, "Letter (11 x 8\u00bd\")"},   {356, 216, "Legal (14 x 8\u00bd\")"},
        {420, 297, "A3 (420 x 297mm)"},          {148, 210, "A5 (148 x 210mm)"},
        {210, 297, "A4 (210 x 297mm)"},          {216, 279, "Letter (8\u00bd x 11\")"},
        {216, 356, "Legal (8\u00bd x 14\")"},    {297, 420, "A3 (297 x 420mm)"},
    };
    for (const named& n : table)
        if (n.w == w && n.h == h)
            return QString::fromUtf8(n.name);
    return QStringLiteral("Custom (%1 x %2mm)").arg(w).arg(h);
}

QString CurrentPaperName()
{
    printer_metrics m;
    if (!printer_installed() || !current_printer_metrics(m))
        return paper_name(0, 0);
    return paper_name(to_mm(m.physical_size_px.x(), m.px_per_inch.x()), to_mm(m.physical_size_px.y(), m.px_per_inch.y()));
}

int screen_px_per_inch()
{
    if (const QScreen* s = QGuiApplication::primaryScreen()) {
        const int dpi = int(std::lrint(s->logicalDotsPerInchY()));
        if (dpi > 0)
            return dpi;
    }
    return 96;
}

int print_picture_ppi()
{
    printer_metrics m;
    if (printer_installed() && current_printer_metrics(m) && m.px_per_inch.x() > 0)
        return std::min(m.px_per_inch.x(), 300);
    return 300;
}

double print_picture_scale(const QSize& picture)
{
    if (picture.width() <= 0 || picture.height() <= 0)
        return 1.0;
    double w_mm = 210, h_mm = 297;
    printer_metrics m;
    if (printer_installed() && current_printer_metrics(m) && m.px_per_inch.x() > 0 && m.px_per_inch.y() > 0) {
        w_mm = m.physical_size_px.x() * 25.4 / m.px_per_inch.x();
        h_mm = m.physical_size_px.y() * 25.4 / m.px_per_inch.y();
    }
    // Either orientation: the preview lets the user turn the page.
    const double mm_per_px = std::max(std::min((w_mm - 20) / picture.width(), (h_mm - 20) / picture.height()),
                                      std::min((h_mm - 20) / picture.width(), (w_mm - 20) / picture.height()));
    if (mm_per_px <= 0)
        return 1.0;
    double scale = print_picture_ppi() * mm_per_px / 25.4;
    // A picture of at most 40 million pixels.
    const double most = std::sqrt(40e6 / (double(picture.width()) * picture.height()));
    scale = std::min(scale, most);
    return std::max(scale, 1.0);
}

} // namespace sonavix

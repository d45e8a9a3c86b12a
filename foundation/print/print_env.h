#pragma once
// The printer the program prints on: one printer object for the whole program (the default
// printer of the system), the list of installed printers, and the measures of the printer's
// page. Tests put a printer of their own in place (a PDF printer), so no real printer is used.
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

class QPrinter;

namespace sonavix {

struct print_environment {
    // Installed printer names; empty function: the system's list.
    std::function<QStringList()> printer_names;
    // The printer in use (not owned); null: the program's own printer object.
    QPrinter* printer = nullptr;
    // Name shown for that printer; empty: the printer object's name.
    QString printer_name;
};
print_environment& print_env();

// Resolution, paper size and unprintable offsets of a printer, in its device pixels.
struct printer_metrics {
    QString name;
    QPoint px_per_inch;
    QPoint physical_size_px;
    QPoint physical_offset_px;
};

// At least one printer is installed.
bool printer_installed();
// The printer in use (the default printer of the system when there is one).
QPrinter& current_printer();
// Measures of the printer in use; false when the printer cannot be asked.
bool current_printer_metrics(printer_metrics& m);
bool current_printer_landscape();
void set_current_printer_landscape(bool landscape);

// The device name of the printer in use; empty without a printer.
QString CurrentPrinterName();
// The name of the printer's paper (for example "A4 (210 x 297mm)").
QString CurrentPaperName();
// The paper name of a size in whole mm.
QString paper_name(int width_mm, int height_mm);

// Pixels per inch of the screen (96 without a screen).
int screen_px_per_inch();

// Pixels per inch at which pictures for the printed page are made: the printer's resolution,
// at most 300; 300 without a printer (the page then goes into a PDF file).
int print_picture_ppi();
// The factor by which a picture of this size (screen pixels) is made larger so that, laid out
// on the printer's paper (either way round) between borders of 10 mm, it has print_picture_ppi
// (at least 1).
double print_picture_scale(const QSize& picture);

} // namespace sonavix

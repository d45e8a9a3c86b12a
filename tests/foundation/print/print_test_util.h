#pragma once
// Printers for the print tests: none at all, or a PDF printer standing in for a real one.
#include "foundation/print/page_display.h"
#include "foundation/print/print_env.h"

#include <QPrinter>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// No printer installed for the lifetime of a scope.
class NoPrinterScope {
public:
    NoPrinterScope();
    ~NoPrinterScope();

private:
    sonavix::print_environment saved_;
};

// A printer that writes a PDF file: A4, the given resolution and unprintable margins.
class PdfPrinterScope {
public:
    PdfPrinterScope(const QString& file, int dpi = 300, double margin_mm = 5, const QString& name = QStringLiteral("Test PDF printer"));
    ~PdfPrinterScope();
    QPrinter printer{QPrinter::HighResolution};

private:
    sonavix::print_environment saved_;
};

// The test output folder for print results ($SONAVIX_TEST_OUTPUT/print), created.
QString print_output_dir();
// Pages of a PDF file (its page objects counted).
int pdf_page_count(const QString& file);
// pdftoppm is installed.
bool have_pdftoppm();
// Rasterises the PDF with pdftoppm at 60 dpi to <prefix>-<n>.png; the files made.
QStringList rasterise_pdf(const QString& pdf, const QString& prefix);

struct text_run {
    QString text;
    int x = 0, y = 0;
};
std::vector<text_run> texts_of(const sonavix::page_display& page);

/*
 * Swaps the shared print environment for the length of a test and examines what was printed. Each
 * scope object keeps the whole environment on construction and puts it back on destruction, so
 * nested scopes must end in reverse order. One leaves no printer at all, the other offers a single
 * printer that writes a PDF. The remaining helpers choose the output folder, count and rasterise
 * PDF pages, and collect text from a page display.
 */
#include "print_test_util.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

using namespace sonavix;

NoPrinterScope::NoPrinterScope() : saved_(print_env())
{
    print_env().printer_names = [] { return QStringList{}; };
    print_env().printer = nullptr;
    print_env().printer_name.clear();
}

NoPrinterScope::~NoPrinterScope() { print_env() = saved_; }

PdfPrinterScope::PdfPrinterScope(const QString& file, int dpi, double margin_mm, const QString& name) : saved_(print_env())
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    printer.setResolution(dpi);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setPageMargins(QMarginsF(margin_mm, margin_mm, margin_mm, margin_mm), QPageLayout::Millimeter);
    // Holds name by value, since the list function can be called after the caller's string is
    // gone.
    print_env().printer_names = [name] { return QStringList{name}; };
    // The environment points into this object; the destructor body restores the old pointer before
    // the member printer is destroyed.
    print_env().printer = &printer;
    print_env().printer_name = name;
}

PdfPrinterScope::~PdfPrinterScope() { print_env() = saved_; }

QString print_output_dir()
{
    QString root = qEnvironmentVariable("SONAVIX_TEST_OUTPUT");
    if (root.isEmpty())
        root = QDir::tempPath() + QStringLiteral("/sonavix-test-output");
    const QString dir = root + QStringLiteral("/print");
    QDir().mkpath(dir);
    return dir;
}

int pdf_page_count(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QString bytes = QString::fromLatin1(f.readAll());
    // The lookahead skips the page tree node: one "/Type /Pages" and two "/Type /Page" count as 2.
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?!s)"));
    return int(bytes.count(page));
}

bool have_pdftoppm() { return !QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty(); }

QStringList rasterise_pdf(const QString& pdf, const QString& prefix)
{
    QProcess p;
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"), pdf, prefix});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    const QFileInfo fi(prefix);
    QStringList made;
    // Matches by prefix, so pages left from earlier runs are listed too; callers delete them
    // first.
    for (const QString& n : QDir(fi.absolutePath()).entryList({fi.fileName() + QStringLiteral("-*.png")}, QDir::Files, QDir::Name))
        made << fi.absolutePath() + QLatin1Char('/') + n;
    return made;
}

std::vector<text_run> texts_of(const page_display& page)
{
    std::vector<text_run> out;
    for (const page_item& it : page.items)
        if (it.kind == page_item::Text)
            out.push_back({it.text, it.p1.x(), it.p1.y()});
    return out;
}

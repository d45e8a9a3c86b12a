// TPages: document state, units, pages, groups, headers and footers, columns and figures.
#include "foundation/print/pages.h"
#include "foundation/print/print_env.h"

#include <QFontMetrics>
#include <QPrinter>

#include <algorithm>
#include <cmath>

namespace sonavix {

namespace {
// Rounds to the nearest integer; under the default rounding mode a tie goes to the even neighbour,
// so 22.5 gives 22 and 23.5 gives 24.
int round_int(double v) { return int(std::nearbyint(v)); }
} // namespace

// ---- metrics and units ----

void TPages::take_metrics()
{
    // Sets resolution, paper size, offsets and rule width from the printer when one can be used,
    // else from the screen's resolution. All millimetre conversions rest on these values, so this
    // has to run before margins, tab stops or columns are set.
    fHasPrinterInstalled = printer_installed();
    if (fHasPrinterInstalled && !fForceScreenResolution) {
        // A throw in this block lands in the catch below, which marks the printer as missing, so
        // the code after it lays out on A4 at screen resolution.
        try {
            printer_metrics m;
            if (!current_printer_metrics(m))
                throw EPages("printer metrics");
            fCurrentPrinter = m.name;
            // Switching the orientation changes the printer's paper metrics, so they are read a
            // second time before use.
            if (current_printer_landscape() != fOrientation_landscape) {
                set_current_printer_landscape(fOrientation_landscape);
                if (!current_printer_metrics(m))
                    throw EPages("printer metrics");
            }
            fPrinterPxPerInch = m.px_per_inch;
            fPhysicalSizePx = m.physical_size_px;
            fPhysicalOffsetPx = m.physical_offset_px;
            // A quarter of a millimetre in pixels and at least 1: at 600 pixels per inch 5.9
            // becomes 6.
            fDefaultLineWidth = std::max(1, round_int(fPrinterPxPerInch.y() / 25.4 * 0.25));
            // The conversion divides by fPrinterPxPerInch, which therefore has to be set first.
            rand = QPoint(px_to_mm_x(fPhysicalOffsetPx.x()), px_to_mm_y(fPhysicalOffsetPx.y()));
            fLineHeight = 0;
            return;
        } catch (...) {
            fHasPrinterInstalled = false;
        }
    }
    const int ppi = screen_px_per_inch();
    printer_metrics m;
    // Reached with a printer when screen resolution is forced: the paper keeps its physical size
    // and is rescaled, so 4960 pixels at 600 per inch become 794 at 96. The resolution test guards
    // the divisions.
    if (fHasPrinterInstalled && current_printer_metrics(m) && m.px_per_inch.x() > 0 && m.px_per_inch.y() > 0) {
        fCurrentPrinter = m.name;
        fPhysicalSizePx = QPoint(round_int(double(m.physical_size_px.x()) * ppi / m.px_per_inch.x()),
                                 round_int(double(m.physical_size_px.y()) * ppi / m.px_per_inch.y()));
    } else {
        fPhysicalSizePx = QPoint(round_int(210 / 25.4 * ppi), round_int(297 / 25.4 * ppi));
    }
    fPrinterPxPerInch = QPoint(ppi, ppi);
    fPhysicalOffsetPx = QPoint(round_int(6 * ppi / 25.4), round_int(6 * ppi / 25.4));
    fDefaultLineWidth = std::max(1, round_int(ppi / 25.4 * 0.3));
    // Here the printer's own setting is left alone; the paper's sides are swapped when they don't
    // match the orientation asked for.
    const bool wide = fPhysicalSizePx.x() > fPhysicalSizePx.y();
    if (wide != fOrientation_landscape)
        fPhysicalSizePx = QPoint(fPhysicalSizePx.y(), fPhysicalSizePx.x());
    // Zero means "not measured"; the next base_line_height() measures the font at the new
    // resolution.
    fLineHeight = 0;
}

// Each length is rounded on its own: 25 mm at 600 pixels per inch is 590.55, stored as 591, and
// px_to_mm_x turns that back into 25.
int TPages::mm_to_px_x(int mm) const { return round_int(mm * fPrinterPxPerInch.x() / 25.4); }
int TPages::mm_to_px_y(int mm) const { return round_int(mm * fPrinterPxPerInch.y() / 25.4); }
int TPages::px_to_mm_x(int px) const { return round_int(px * 25.4 / fPrinterPxPerInch.x()); }
int TPages::px_to_mm_y(int px) const { return round_int(px * 25.4 / fPrinterPxPerInch.y()); }

QFont TPages::canvas_font() const
{
    // Turns the point size into pixels of the document's resolution: 10 pt at 600 per inch gives
    // 83. Qt reports -1 as the point size of a font set in pixels, and 12 pt is used then.
    QFont f = fFont;
    const int pt = fFont.pointSize() > 0 ? fFont.pointSize() : 12;
    f.setPixelSize(std::max(1, round_int(pt * fPrinterPxPerInch.y() / 72.0)));
    return f;
}

int TPages::base_line_height()
{
    // Measured on first use and kept until a font or metrics change sets it back to 0. The minimum
    // of 1 keeps a measured height distinct from that marker.
    if (fLineHeight == 0) {
        const QFontMetrics fm(canvas_font());
        fLineHeight = std::max(1, fm.height() + std::max(0, fm.leading()));
    }
    return fLineHeight;
}

int TPages::line_height()
{
    const int base = base_line_height();
    // Headers and footers are drawn single-spaced whatever the document's line spacing is.
    if (fInHeaderOrFooter)
        return base;
    switch (fLineSpacing) {
    case lsOneAndHalf: return round_int(1.5 * base);
    case lsDouble: return 2 * base;
    case lsSingle: break;
    }
    return base;
}

int TPages::rule_width() const
{
    // Rules grow with the font, 8 pt giving the default width: with a default of 6 pixels, 12 pt
    // gives 9, and bold adds one more.
    return std::max(1, round_int(fDefaultLineWidth * fFont.pointSize() / 8.0)) + (fFont.bold() ? 1 : 0);
}

int TPages::text_width(const QString& s) const { return QFontMetrics(canvas_font()).horizontalAdvance(s); }

int TPages::fit_count(const QString& s, int width) const
{
    // Binary search over prefix lengths. Returns 0 when not even the first character fits, so a
    // caller that loops over the text must still make progress in that case.
    const QFontMetrics fm(canvas_font());
    int lo = 0, hi = int(s.size());
    while (lo < hi) {  // largest prefix whose width fits
        // Rounded up, since with hi one above lo a mid rounded down would equal lo and the loop
        // would not end.
        const int mid = (lo + hi + 1) / 2;
        if (fm.horizontalAdvance(s.left(mid)) <= width)
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

void TPages::set_Font(const QFont& f)
{
    fFont = f;
    fLineHeight = 0;
}

void TPages::set_FontName(const QString& name)
{
    fFont.setFamily(name);
    fLineHeight = 0;
}

void TPages::set_FontSize(int points)
{
    // The upper bound matches the eight bits that encode_format() has for the size.
    fFont.setPointSize(std::clamp(points, 1, 255));
    fLineHeight = 0;
}

void TPages::set_FontStyle(bool bold, bool italic, bool underline)
{
    fFont.setBold(bold);
    fFont.setItalic(italic);
    fFont.setUnderline(underline);
    fLineHeight = 0;
}

page_display* TPages::Canvas()
{
    if (!fOpen)
        return nullptr;
    // The pointer leads into the open group or the last page. Fetch it again after a call that may
    // start a page or open or close a group, as the page list can move its elements when it grows.
    return &target();
}

int TPages::CurrentYPos() const { return px_to_mm_y(fCurrentYPos); }

void TPages::set_CurrentYPos(int mm)
{
    // The test looks at the position before the move: a new page starts if that had already run
    // off the paper. The new position itself is not checked.
    if (fOpen && fCurrentYPos >= fPhysicalSizePx.y())
        start_new_page();
    fCurrentYPos = mm_to_px_y(mm);
}

int TPages::LineHeight() { return px_to_mm_y(line_height()); }

QMargins TPages::PageMargins() const
{
    return {px_to_mm_x(fPageMarginsPx.left()), px_to_mm_y(fPageMarginsPx.top()), px_to_mm_x(fPageMarginsPx.right()),
            px_to_mm_y(fPageMarginsPx.bottom())};
}

void TPages::set_PageMargins(const QMargins& mm)
{
    // Stored in pixels of the current metrics. BeginDoc() sets 10 mm on all sides, so other
    // margins have to be set after it.
    fPageMarginsPx = QMargins(mm_to_px_x(mm.left()), mm_to_px_y(mm.top()), mm_to_px_x(mm.right()), mm_to_px_y(mm.bottom()));
}

QPoint TPages::PaperSize() const
{
    return {round_int(fPhysicalSizePx.x() * 254.0 / (fPrinterPxPerInch.x() * 10.0)),
            round_int(fPhysicalSizePx.y() * 254.0 / (fPrinterPxPerInch.y() * 10.0))};
}

// ---- document ----

void TPages::Clear()
{
    // Headers, footers, columns and tab stops go along with the pages, so they must be added after
    // BeginDoc(), which calls this. Font and line spacing stay.
    fOpen = false;
    fGroupPage.reset();
    fPages.clear();
    ClearHeaders();
    ClearFooters();
    ClearColumns();
    SetTabStops({});
}

void TPages::BeginDoc()
{
    Clear();
    take_metrics();
    SetTabStops({});  // in the pixels of the metrics just taken
    fHangIndent = 0;
    fAlign = taLeft;
    set_PageMargins(QMargins(10, 10, 10, 10));
    fVirtualPageNum = 0;
    if (SpellCheckOutput && SpellCheckDictionary)
        SpellCheckOutput->clear();
    // Has to come before start_new_page(), which throws while no document is open.
    fOpen = true;
    start_new_page();
    // The paper size may have changed, so the zoom is applied again in the same mode: -2 for fit,
    // -1 for width, else the percentage.
    const TZoomStatus st = fZoomStatus;
    set_Zoom(st == zsFit ? -2 : st == zsWidth ? -1 : fZoom);
    place_box();
}

void TPages::EndDoc()
{
    if (!fOpen)
        return;
    // Closed first, so that the group's items reach the page before its footer is drawn.
    if (fGroupPage)
        EndGroup();
    do_footer();
    fOpen = false;
    // A header still pending means no layout call has drawn on the last page, so it is dropped
    // together with its footer. A sole page is kept.
    if (fPages.size() > 1 && !fHeaderDone)
        fPages.pop_back();
    fCurrPreviewPage = 1;
    if (OnPreviewPageChanged)
        OnPreviewPageChanged(this);
    if (QWidget* s = PreviewSurface())
        s->update();
}

page_display& TPages::target()
{
    // An open group takes all drawing until it is copied to a page.
    if (fGroupPage)
        return *fGroupPage;
    if (fPages.empty())
        throw EPages("No document started.");
    return fPages.back();
}

bool TPages::fits(int count)
{
    // In a group the position counts from the group's top, so it is compared with the space the
    // group was given. On a page the limit is the paper less bottom margin and footer: 1123 - 38 -
    // 33 = 1052, so with 15-pixel lines one more fits at 1036 but not at 1037.
    const int need = fCurrentYPos + count * line_height();
    if (fGroupPage)
        return need < fGroupVerticalSpace;
    return need < fPhysicalSizePx.y() - fPageMarginsPx.bottom() - fFooterHeight;
}

void TPages::ensure_space()
{
    // The footer lies below the limit that fits() tests; without this return a footer line coming
    // here would start yet another page.
    if (fInHeaderOrFooter)
        return;
    // The header goes first because it moves the position that fits() tests.
    if (!fHeaderDone)
        do_header();
    if (!fits(1)) {
        start_new_page();
        // If a group was carried over, start_new_page() has already drawn the header.
        if (!fHeaderDone)
            do_header();
    }
}

void TPages::start_new_page()
{
    if (!fOpen)
        throw EPages("No document started.");
    std::optional<page_display> group;
    int group_pos = 0;
    // A group that outgrows its page is taken out whole, so that the old page's footer and the new
    // page's headers go to the pages and not into the group. Moving from an optional leaves it
    // engaged; the reset is what makes target() return the page.
    if (fGroupPage) {
        group_pos = fCurrentYPos;
        group = std::move(fGroupPage);
        fGroupPage.reset();
    }
    // Drawn before the new page is added, while target() still means the old one and
    // fVirtualPageNum still counts it.
    if (!fPages.empty())
        do_footer();
    page_display pg;
    pg.size_px = QSize(fPhysicalSizePx.x(), fPhysicalSizePx.y());
    fPages.push_back(std::move(pg));
    ++fVirtualPageNum;
    fCurrentYPos = fPageMarginsPx.top();
    if (OnNewPage)
        OnNewPage(this, PageCount());
    // The header is only marked as due; the first layout call that draws brings it in, which lets
    // headers be added after BeginDoc().
    fHeaderDone = false;
    fColumnHeaderPrinted = false;
    if (group) {
        do_header();
        // Rows in the moved group would lose their column headers, which stayed on the old page,
        // so these are printed again unless the group carries its own.
        if (fColumnsUsedInGroup && !fColumnHeaderInGroup)
            print_column_headers();
        fPages.back().append(*group, fCurrentYPos);
        // The group ends here: its items are on the page, later drawing goes straight there, and
        // the coming EndGroup() finds nothing to do.
        fCurrentYPos += group_pos;
    }
}

void TPages::NewPage()
{
    if (fGroupPage)
        throw EPages("Cannot call NewPage within a group block.");
    start_new_page();
}

void TPages::NewLine()
{
    // Moves down without a page break, so the position may pass the bottom; the next
    // ensure_space() deals with that.
    if (!fInHeaderOrFooter && !fHeaderDone && fOpen)
        do_header();
    fCurrentYPos += line_height();
}

void TPages::NewLines(int count)
{
    for (int i = 0; i < count; ++i)
        NewLine();
}

bool TPages::HasSpaceForLines(int Count) { return fits(Count); }

void TPages::BeginGroup()
{
    // No group is opened on a page whose header is still due, since nothing has been laid out
    // there and the full height is free. The matching EndGroup() then does nothing.
    if (!fHeaderDone)
        return;
    if (fGroupPage)
        throw EPages("Group already started!");
    // With less than two lines left a fresh page does the group's job, and again none is opened.
    if (!fits(2)) {
        start_new_page();
        return;
    }
    fGroupVerticalSpace = fPhysicalSizePx.y() - fCurrentYPos - fPageMarginsPx.bottom() - fFooterHeight;
    fColumnHeaderInGroup = false;
    fColumnsUsedInGroup = false;
    page_display g;
    g.size_px = QSize(fPhysicalSizePx.x(), fGroupVerticalSpace + fPhysicalOffsetPx.y());
    fGroupPage = std::move(g);
    fGroupVerticalPos = fCurrentYPos;
    // Positions inside the group count from its top; EndGroup() adds the starting position back to
    // both items and position.
    fCurrentYPos = 0;
}

void TPages::EndGroup()
{
    if (!fGroupPage)
        return;
    page_display g = std::move(*fGroupPage);
    fGroupPage.reset();
    fPages.back().append(g, fGroupVerticalPos);
    fCurrentYPos += fGroupVerticalPos;
}

// ---- headers and footers ----

void TPages::do_header()
{
    // Set before drawing, so that layout calls made by the event handlers don't come back here.
    fHeaderDone = true;
    if (fHeaderLines.isEmpty())
        return;
    // Each entry brings its own font, alignment and margins, so the body's are saved and put back
    // afterwards.
    const QFont font = fFont;
    const TTextAlign align = fAlign;
    const QMargins margins = fPageMarginsPx;
    if (OnStartPageHeader)
        OnStartPageHeader(this);
    draw_entries(fHeaderLines, fHeaderRecs);
    if (OnEndPageHeader)
        OnEndPageHeader(this);
    set_Font(font);
    fAlign = align;
    fPageMarginsPx = margins;
    fCurrentYPos += base_line_height() / 2;
}

void TPages::do_footer()
{
    if (fFooterLines.isEmpty() || fPages.empty())
        return;
    const QFont font = fFont;
    const TTextAlign align = fAlign;
    const QMargins margins = fPageMarginsPx;
    const int y = fCurrentYPos;
    // Starts one gap below the body's limit: with a gap of 3 and a footer height of 33, 1123 + 3 -
    // 38 - 33 = 1055, while the body ends at 1052.
    fCurrentYPos = fPhysicalSizePx.y() + fFooterGap - fPageMarginsPx.bottom() - fFooterHeight;
    if (OnStartPageFooter)
        OnStartPageFooter(this);
    draw_entries(fFooterLines, fFooterRecs);
    if (OnEndPageFooter)
        OnEndPageFooter(this);
    set_Font(font);
    fAlign = align;
    fPageMarginsPx = margins;
    fCurrentYPos = y;
}

void TPages::draw_entries(const QStringList& texts, const std::vector<THdrFtrRec>& recs)
{
    // Clears the flag even when an entry throws; left set, it would keep ensure_space() from
    // breaking pages.
    struct reset {
        bool& flag;
        ~reset() { flag = false; }
    } r{fInHeaderOrFooter};
    fInHeaderOrFooter = true;
    for (int i = 0; i < texts.size(); ++i) {
        // Texts and records are parallel lists, so they have to be extended and cleared together.
        const THdrFtrRec& rec = recs[std::size_t(i)];
        set_FontName(rec.FontName);
        fPageMarginsPx.setLeft(rec.LeftMargin);
        fPageMarginsPx.setRight(rec.RightMargin);
        line_entry(texts[i], rec.Format);
    }
}

int TPages::encode_format() const
{
    // Packs the size into bits 0 to 7, the alignment into 8 and 9, then bold, underline and
    // italic. 10 pt, right-aligned and bold gives 10 + 256 + 1024 = 1290. Bits 14 and 15 mark
    // rules, and a position starts at bit 16.
    int f = std::clamp(fFont.pointSize(), 4, 255);
    f |= int(fAlign) << 8;
    if (fFont.bold()) f |= 1 << 10;
    if (fFont.underline()) f |= 1 << 11;
    if (fFont.italic()) f |= 1 << 12;
    return f;
}

void TPages::decode_format(int format)
{
    // Reads the low bits back: 1290 gives size 10, alignment 1 and bold. The font family is not in
    // the number, so the current one stays.
    set_FontSize(format & 0xff);
    set_FontStyle((format & (1 << 10)) != 0, (format & (1 << 12)) != 0, (format & (1 << 11)) != 0);
    fAlign = TTextAlign((format >> 8) & 3);
}

void TPages::add_entry(QStringList& texts, std::vector<THdrFtrRec>& recs, const QString& s, int format)
{
    texts.append(s);
    // Font family and margins are those in force now; later changes don't affect the entry.
    recs.push_back({format, fFont.family(), fPageMarginsPx.left(), fPageMarginsPx.right()});
}

void TPages::footer_added(bool adds_line)
{
    // The first entry opens the footer with a quarter-line gap. Each entry that takes a line adds
    // its height in the current font, so two 15-pixel lines reserve 3 + 15 + 15 = 33 pixels.
    if (fFooterLines.size() == 1) {
        fFooterGap = base_line_height() / 4;
        fFooterHeight = fFooterGap;
    }
    if (adds_line)
        fFooterHeight += line_height();
}

void TPages::AddLineToHeader(bool d) { add_entry(fHeaderLines, fHeaderRecs, {}, encode_format() | (d ? 1 << 14 : 1 << 15)); }
void TPages::AddTextToHeader(const QString& s) { add_entry(fHeaderLines, fHeaderRecs, s, encode_format()); }
void TPages::AddTextToHeaderAt(const QString& s, int x)
{
    // A negative position becomes 0, as its sign bits would overwrite the format below. Position 0
    // can't be told from an entry without one.
    add_entry(fHeaderLines, fHeaderRecs, s, encode_format() | (std::max(x, 0) << 16));
}

void TPages::AddLineToFooter(bool d)
{
    // Added before footer_added(), which knows the first entry by a list size of 1.
    add_entry(fFooterLines, fFooterRecs, {}, encode_format() | (d ? 1 << 14 : 1 << 15));
    footer_added(true);
}

void TPages::AddTextToFooter(const QString& s)
{
    add_entry(fFooterLines, fFooterRecs, s, encode_format());
    footer_added(true);
}

void TPages::AddTextToFooterAt(const QString& s, int x)
{
    add_entry(fFooterLines, fFooterRecs, s, encode_format() | (std::max(x, 0) << 16));
    // Text at a position reserves no height of its own; it shares a line with another entry.
    footer_added(false);
}

void TPages::ClearHeaders()
{
    fHeaderLines.clear();
    fHeaderRecs.clear();
}

void TPages::ClearFooters()
{
    fFooterLines.clear();
    fFooterRecs.clear();
    // Gives the reserved space back to the body, as fits() subtracts this height.
    fFooterHeight = 0;
    fFooterGap = 0;
}

// ---- tab stops ----

void TPages::SetTabStops(const std::vector<int>& tabs)
{
    fTab.fill(0);
    int n = std::min(int(tabs.size()), 20);
    // Trailing zeros don't count: {30, 60, 0, 0} is two stops.
    while (n > 0 && tabs[std::size_t(n - 1)] == 0)
        --n;
    if (n >= 2) {
        fTabCount = n;
        for (int i = 0; i < n; ++i) {
            const int v = tabs[std::size_t(i)];
            if (i == 0 && v <= 0)
                throw EPages("Tabs stops must be greater than 0.");
            if (i > 0 && v <= tabs[std::size_t(i - 1)])
                throw EPages("Tabs stops must be in ascending order");
            fTab[std::size_t(i)] = mm_to_px_x(v);
        }
        return;
    }
    // A single value is a step, so 15 gives stops at 15, 30 and so on up to 300 mm; an empty list
    // steps by 20 mm.
    const int step = n == 1 ? tabs[0] : 20;
    fTabCount = 20;
    for (int i = 0; i < 20; ++i)
        fTab[std::size_t(i)] = mm_to_px_x(step * (i + 1));
}

// ---- columns ----

void TPages::AddColumn(int left, int right, TColAlign align)
{
    const int l = mm_to_px_x(left);
    // Columns must be added from left to right, which draw_cells() relies on. One may begin
    // exactly where the last ends.
    if (!fColumns.empty() && l < fColumns.back().ColRight)
        throw EPages("Columns overlap!");
    fColumns.push_back({l, mm_to_px_x(right), align});
}

TColRec TPages::GetColumnInfo(int index) const
{
    if (index < 0 || index >= ColumnCount())
        throw EPages("GetColumnInfo: index out of range");
    const TColRec& c = fColumns[std::size_t(index)];
    return {px_to_mm_x(c.ColLeft), px_to_mm_x(c.ColRight), c.ColAlign};
}

void TPages::ClearColumns()
{
    fColumns.clear();
    fColumnHeaderList.clear();
}

void TPages::AddColumnHeaders(const QStringList& headers)
{
    QString row;
    // Each cell ends with a null character, so empty cells keep their place. Splitting the row
    // later yields one extra empty cell at the end, which print_column_headers() removes.
    for (const QString& h : headers)
        row += h + QChar(0);
    fColumnHeaderList.emplace_back(row, encode_format());
    fColumnHeaderPrinted = false;
}

void TPages::column_check()
{
    ensure_space();
    if (!fColumnHeaderList.empty() && !fColumnHeaderPrinted) {
        // Asks for two lines beyond the header rows, so that headers don't end up alone at the
        // foot of a page.
        if (!fits(int(fColumnHeaderList.size()) + 2)) {
            start_new_page();
            if (!fHeaderDone)
                do_header();
        }
        print_column_headers();
    }
}

void TPages::print_column_headers()
{
    if (fColumnHeaderList.empty() || fColumns.empty())
        return;
    ensure_space();
    // Set after ensure_space(), since a new page clears it, and before the handlers, so that a row
    // drawn by one of them doesn't print the headers again.
    fColumnHeaderPrinted = true;
    const QFont font = fFont;
    const TTextAlign align = fAlign;
    if (OnStartColumnHeader)
        OnStartColumnHeader(this);
    for (const auto& [row, format] : fColumnHeaderList) {
        decode_format(format);
        QStringList cells = row.split(QChar(0));
        if (!cells.isEmpty() && cells.back().isEmpty())
            cells.removeLast();
        draw_cells(cells.mid(0, 20));
    }
    if (OnEndColumnHeader)
        OnEndColumnHeader(this);
    fCurrentYPos += base_line_height() / 3;
    set_Font(font);
    fAlign = align;
    // These headers now travel with the group, so start_new_page() need not repeat them.
    if (fGroupPage)
        fColumnHeaderInGroup = true;
}

void TPages::DrawTextAcrossCols(const QStringList& cells)
{
    column_check();
    // Checked after column_check(), which may have started a page and ended the group.
    if (fGroupPage)
        fColumnsUsedInGroup = true;
    draw_cells(cells);
}

void TPages::draw_cells(const QStringList& cells)
{
    const int lh = line_height();
    // Cells are drawn from right to left, with limit at the left edge of the last one drawn.
    // Left-aligned text may thus run over empty cells: with columns starting at 0, 100 and 200 and
    // the middle cell empty, the first is clipped after pixel 199.
    int limit = fPhysicalSizePx.x() - fPageMarginsPx.right();
    for (int i = int(cells.size()) - 1; i >= 0; --i) {
        if (i >= ColumnCount() || cells[i].isEmpty())
            continue;
        const TColRec& c = fColumns[std::size_t(i)];
        QString s = cells[i];
        int x = c.ColLeft;
        QRect clip(c.ColLeft, fCurrentYPos, c.ColRight - c.ColLeft, lh);
        if (c.ColAlign == caLeft) {
            clip.setRight(limit - 1);
        } else {
            // Turns "-12.50" into "(12.50)".
            if (c.ColAlign == caCurrency && NegsToParenthesesInCurrCols && s.startsWith(u'-'))
                s = QLatin1Char('(') + s.mid(1) + QLatin1Char(')');
            // Placed by its width without the closing parenthesis, which hangs over the column's
            // edge so that the digits line up with those of positive amounts. The clip is widened
            // to show it.
            if (c.ColAlign == caCurrency && s.endsWith(u')')) {
                const int paren = text_width(QStringLiteral(")"));
                x = c.ColRight - 1 - text_width(s.chopped(1));
                clip.setWidth(clip.width() + paren);
            } else {
                x = c.ColRight - text_width(s) - 1;
            }
        }
        emit_text(s, x, fCurrentYPos, clip);
        limit = c.ColLeft;
    }
    fCurrentYPos += lh;
}

void TPages::DrawLinesInCurrencyCols(bool doublelines)
{
    column_check();
    for (const TColRec& c : fColumns)
        if (c.ColAlign == caCurrency)
            emit_rule(fCurrentYPos, c.ColLeft, c.ColRight, doublelines);
    fCurrentYPos += line_height();
}

// ---- figures ----

void TPages::emit_rule(int y, int x1, int x2, bool doubleline)
{
    const int pw = rule_width();
    const int mid = y + line_height() / 2 - pw / 2;
    page_item it;
    it.kind = page_item::Line;
    it.pen_width = pw;
    // The two strokes of a double rule lie one pen width above and below the middle, which leaves
    // a gap as wide as the pen.
    for (int d : doubleline ? std::vector<int>{-pw, pw} : std::vector<int>{0}) {
        it.p1 = QPoint(x1, mid + d);
        it.p2 = QPoint(x2, mid + d);
        target().items.push_back(it);
    }
}

void TPages::DrawLine(bool doubleline)
{
    ensure_space();
    emit_rule(fCurrentYPos, fPageMarginsPx.left(), fPhysicalSizePx.x() - fPageMarginsPx.right(), doubleline);
    NewLine();
}

void TPages::DrawDashedLine()
{
    ensure_space();
    page_item it;
    it.kind = page_item::Line;
    it.pen_width = 1;
    it.pen_style = Qt::DashLine;
    const int y = fCurrentYPos + line_height() / 2;
    it.p1 = QPoint(fPageMarginsPx.left(), y);
    it.p2 = QPoint(fPhysicalSizePx.x() - fPageMarginsPx.right(), y);
    target().items.push_back(it);
    NewLine();
}

void TPages::DrawBox(int left, int top, int right, int bottom)
{
    // The box has a fixed place, counted from the top of the page or open group, and doesn't move
    // the current position.
    if (!fHeaderDone && !fInHeaderOrFooter)
        do_header();
    page_item it;
    it.kind = page_item::Rect;
    it.pen_width = rule_width();
    it.rect = QRect(QPoint(mm_to_px_x(left), mm_to_px_y(top)), QPoint(mm_to_px_x(right), mm_to_px_y(bottom)));
    target().items.push_back(it);
}

void TPages::DrawBoxFilled(int left, int top, int right, int bottom, TColor Color)
{
    DrawBox(left, top, right, bottom);
    // Relies on DrawBox() having just appended its item at the end.
    page_item& it = target().items.back();
    it.filled = true;
    it.brush = to_qcolor(Color);
}

int TPages::DrawBMP(const TRectMM& rec, const QImage& bmp)
{
    if (bmp.isNull() || bmp.width() <= 0 || bmp.height() <= 0)
        throw EPages("The bitmap is empty.");
    if (!fHeaderDone && !fInHeaderOrFooter)
        do_header();
    page_item it;
    it.kind = page_item::Image;
    // QRect includes its corner points, so one pixel is taken off to make the width exactly right
    // minus left.
    it.rect = QRect(QPoint(mm_to_px_x(rec.left), mm_to_px_y(rec.top)),
                    QPoint(mm_to_px_x(rec.right) - 1, mm_to_px_y(rec.bottom) - 1));
    it.image = bmp.convertToFormat(QImage::Format_RGB32);
    target().items.push_back(std::move(it));
    return 1;
}

void TPages::DrawArrow(QPoint Point1, QPoint Point2, int HeadSize, bool SolidHead)
{
    if (!fHeaderDone && !fInHeaderOrFooter)
        do_header();
    const QPoint a(mm_to_px_x(Point1.x()), mm_to_px_y(Point1.y()));
    const QPoint b(mm_to_px_x(Point2.x()), mm_to_px_y(Point2.y()));
    const int pw = std::max(1, round_int(fDefaultLineWidth * fFont.pointSize() / 8.0));
    page_item line;
    line.kind = page_item::Line;
    line.pen_width = pw;
    line.p1 = a;
    line.p2 = b;
    target().items.push_back(line);
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double len = std::hypot(dx, dy);
    if (len <= 0)  // no direction: no head
        return;
    // The head is converted separately for each axis, as the two resolutions may differ.
    const double hx = mm_to_px_x(std::max(HeadSize, 0)), hy = mm_to_px_y(std::max(HeadSize, 0));
    const double ux = dx / len, uy = dy / len;
    // The head's base lies HeadSize back from the tip, with a corner the same distance to each
    // side: for a tip at (100, 0), an arrow pointing right and a size of 10 pixels, the corners
    // are (90, 10) and (90, -10).
    const QPointF base(b.x() - ux * hx, b.y() - uy * hy);
    page_item head;
    head.kind = page_item::Polygon;
    head.pen_width = pw;
    head.filled = true;
    // An open head is filled with white, and added after the line, so that it covers the shaft's
    // end.
    head.brush = SolidHead ? head.pen : QColor(Qt::white);
    head.polygon << b << QPoint(round_int(base.x() - uy * hx), round_int(base.y() + ux * hy))
                 << QPoint(round_int(base.x() + uy * hx), round_int(base.y() - ux * hy));
    target().items.push_back(head);
}

} // namespace sonavix

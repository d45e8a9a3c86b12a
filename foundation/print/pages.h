#pragma once
// TPages: the page layout component. It builds a printed document as a list of pages (display
// lists at the printer's resolution) with calls that work in millimetres and lines: wrapped
// text with tab stops and a hanging indent, headers and footers with a page-number
// placeholder, columns, groups kept together on one page, rules, boxes, arrows, rotated text
// and bitmaps. It is also the preview of that document (a scroll box with a zoomable page)
// and prints it. Document building: pages_doc.cpp and pages_text.cpp; preview and printing:
// pages_view.cpp.
#include "foundation/print/page_display.h"
#include "platform/flatpanel/vcl_types.h"

#include <QFont>
#include <QMargins>
#include <QPoint>
#include <QScrollArea>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

class QTimer;

namespace sonavix {

enum TColAlign { caLeft, caRight, caCurrency };
enum TLineSpacing { lsSingle, lsOneAndHalf, lsDouble };
enum TZoomStatus { zsPercent, zsFit, zsWidth };
enum TTextAlign { taLeft, taRight, taCenter, taJustified };

// One header or footer entry's font and margins (margins in printer pixels).
struct THdrFtrRec {
    int Format = 0;
    QString FontName;
    int LeftMargin = 0;
    int RightMargin = 0;
};

// One column: printer pixels inside the component, millimetres from GetColumnInfo.
struct TColRec {
    int ColLeft = 0;
    int ColRight = 0;
    TColAlign ColAlign = caLeft;
};

// A rectangle in millimetres, edges as given.
struct TRectMM {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// The layout's own errors ("Columns overlap!" ...).
class EPages : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TPagesSurface;

class TPages : public QScrollArea {
    Q_OBJECT

public:
    explicit TPages(QWidget* parent = nullptr);
    ~TPages() override;

    // ---- document (millimetres) ----
    void BeginDoc();
    void EndDoc();
    void Clear();
    void DrawText(const QString& s);
    void DrawTextAt(const QString& s, int XPos);
    void DrawAngledTextAt(const QString& s, int XPos, int Angle);
    void DrawBox(int left, int top, int right, int bottom);
    void DrawBoxFilled(int left, int top, int right, int bottom, TColor Color);
    // Stretched into rec. Non-zero when drawn; an empty bitmap raises.
    int DrawBMP(const TRectMM& rec, const QImage& bmp);
    void DrawArrow(QPoint Point1, QPoint Point2, int HeadSize, bool SolidHead);
    void DrawLine(bool doubleline);
    void DrawDashedLine();
    void NewLine();
    void NewLines(int count);
    void NewPage();
    void BeginGroup();
    void EndGroup();
    bool HasSpaceForLines(int Count);
    void SetTabStops(const std::vector<int>& tabs);
    void AddLineToHeader(bool doubleline);
    void AddLineToFooter(bool doubleline);
    void AddTextToHeader(const QString& s);
    void AddTextToFooter(const QString& s);
    void AddTextToHeaderAt(const QString& s, int XPos);
    void AddTextToFooterAt(const QString& s, int XPos);
    void AddColumn(int left, int right, TColAlign align);
    TColRec GetColumnInfo(int index) const;
    void AddColumnHeaders(const QStringList& headers);
    void DrawTextAcrossCols(const QStringList& cells);
    void DrawLinesInCurrencyCols(bool doublelines);
    void ColumnHeadersNeeded() { fColumnHeaderPrinted = false; }
    void ClearHeaders();
    void ClearFooters();
    void ClearColumns();
    void ClearColumnHeaders() { fColumnHeaderList.clear(); }

    // ---- properties ----
    bool NegsToParenthesesInCurrCols = false;
    int HangIndent() const { return fHangIndent; }
    void set_HangIndent(int mm) { fHangIndent = mm; }
    TLineSpacing LineSpacing() const { return fLineSpacing; }
    void set_LineSpacing(TLineSpacing v) { fLineSpacing = v; }
    bool Orientation_landscape() const { return fPhysicalSizePx.x() > fPhysicalSizePx.y(); }
    void set_Orientation_landscape(bool landscape) { fOrientation_landscape = landscape; }
    TTextAlign TextAlign() const { return fAlign; }
    void set_TextAlign(TTextAlign v) { fAlign = v; }
    bool ForceScreenResolution() const { return fForceScreenResolution; }
    void set_ForceScreenResolution(bool v) { fForceScreenResolution = v; }
    // The document's font (point size); the canvas uses it at the printer's resolution.
    QFont Font() const { return fFont; }
    void set_Font(const QFont& f);
    void set_FontName(const QString& name);
    void set_FontSize(int points);
    void set_FontStyle(bool bold, bool italic, bool underline);

    // The open page or group, for drawing of the caller's own (null between documents).
    page_display* Canvas();
    int ColumnCount() const { return int(fColumns.size()); }
    int CurrentYPos() const;
    void set_CurrentYPos(int mm);
    int LineHeight();
    QString PrinterName() const { return fCurrentPrinter; }
    QMargins PageMargins() const;  // mm
    void set_PageMargins(const QMargins& mm);
    QPoint PaperSize() const;      // mm
    QPoint PrinterPxPerInch() const { return fPrinterPxPerInch; }
    int VirtualPageNum() const { return fVirtualPageNum; }
    void set_VirtualPageNum(int v) { fVirtualPageNum = v; }
    bool HasPrinterInstalled() const { return fHasPrinterInstalled; }
    // Words missing from the dictionary, with the page they were found on (not owned).
    std::vector<std::pair<QString, int>>* SpellCheckOutput = nullptr;
    const QStringList* SpellCheckDictionary = nullptr;
    // The printer's unprintable left and top margins in whole mm; 0 without a printer.
    QPoint rand;

    // Pages built so far (0-based), each a display list of the paper's pixel size.
    const page_display& page(int index) const { return fPages.at(std::size_t(index)); }
    // The paper in the document's pixels and its unprintable offsets.
    QPoint PhysicalSizePx() const { return fPhysicalSizePx; }
    QPoint PhysicalOffsetPx() const { return fPhysicalOffsetPx; }

    // ---- preview and printing ----
    int Page() const { return fCurrPreviewPage; }
    void set_Page(int v);
    int PageCount() const { return int(fPages.size()); }
    int Zoom() const { return fZoom; }
    // -2 fits the page, -1 the width, 10 to 200 is a percentage; other values are ignored.
    void set_Zoom(int v);
    TZoomStatus ZoomStatus() const { return fZoomStatus; }
    // Pages PrintFrom to PrintTo (1-based; PrintTo 0: the last page) on the current printer.
    void PrintPages(int PrintFrom, int PrintTo);
    // The same pages into a PDF file at the document's own paper size and resolution.
    void PrintPagesPdf(const QString& file, int PrintFrom, int PrintTo);
    // Zooms in or out one step around a point of the viewport.
    void ZoomAt(QPoint pos, bool zoom_in);
    // The zoom repeat timer's tick: zooms again around the last mouse position.
    void ZoomTimerTimer();
    QTimer* ZoomTimer() const { return fZoomTimer; }
    QWidget* PreviewSurface() const;
    // A length in printer pixels at screen scale.
    int screen_x(int px) const;
    int screen_y(int px) const;

    // ---- events ----
    std::function<void(QObject*, int, TZoomStatus)> OnZoomChanged;
    std::function<void(QObject*)> OnPreviewPageChanged;
    std::function<void(QObject*, int)> OnNewPage;
    std::function<void(QObject*)> OnStartPageHeader, OnEndPageHeader, OnStartPageFooter, OnEndPageFooter,
        OnStartColumnHeader, OnEndColumnHeader;
    // Assigned: mouse presses go to it instead of zooming.
    std::function<void(QObject*, Qt::MouseButton, QPoint)> OnMouseDown;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    friend class TPagesSurface;
    // metrics and units
    void take_metrics();
    int mm_to_px_x(int mm) const;
    int mm_to_px_y(int mm) const;
    int px_to_mm_x(int px) const;
    int px_to_mm_y(int px) const;
    QFont canvas_font() const;
    int base_line_height();
    int line_height();
    int rule_width() const;
    int text_width(const QString& s) const;
    int fit_count(const QString& s, int width) const;
    // layout
    page_display& target();
    bool fits(int count);
    void ensure_space();
    void start_new_page();
    void do_header();
    void do_footer();
    void draw_entries(const QStringList& texts, const std::vector<THdrFtrRec>& recs);
    void line_entry(QString text, int format);
    void wrapped_text(const QString& text);
    void aligned_text(QString text);
    void tabbed_line(QString text, QString& rest, int left, int right);
    void break_text(const QString& s, int width, QString& part, QString& rest) const;
    void emit_text(const QString& s, int x, int y, const QRect& clip = {}, double angle = 0);
    void emit_rule(int y, int x1, int x2, bool doubleline);
    int encode_format() const;
    void decode_format(int format);
    void add_entry(QStringList& texts, std::vector<THdrFtrRec>& recs, const QString& s, int format);
    void footer_added(bool adds_line);
    void column_check();
    void print_column_headers();
    void draw_cells(const QStringList& cells);
    void spell_check(const QString& s);
    // view
    void place_box();
    void show_page_at(int page, bool at_bottom);
    int fit_zoom_x() const;
    int fit_zoom_y() const;
    void page_paint(QPainter& p, const QRect& box);
    void draw_stretched(QPainter& p, const page_display& pg, const QRect& r);

    TPagesSurface* fPreviewSurface = nullptr;
    QTimer* fZoomTimer = nullptr;
    std::vector<page_display> fPages;
    std::optional<page_display> fGroupPage;
    bool fOpen = false;  // a canvas is open (between BeginDoc and EndDoc)
    QStringList fHeaderLines, fFooterLines;
    std::vector<THdrFtrRec> fHeaderRecs, fFooterRecs;
    std::vector<TColRec> fColumns;
    std::vector<std::pair<QString, int>> fColumnHeaderList;
    std::array<int, 20> fTab{};
    int fTabCount = 0;
    QString fCurrentPrinter;
    bool fOrientation_landscape = false;
    int fDefaultLineWidth = 1;
    int fVirtualPageNum = 0;
    int fCurrPreviewPage = 0;
    bool fZoomIn = true;
    int fLineHeight = 0;
    TLineSpacing fLineSpacing = lsSingle;
    int fCurrentYPos = 0;
    int fHangIndent = 0;
    TTextAlign fAlign = taLeft;
    QMargins fPageMarginsPx;
    bool fHasPrinterInstalled = false;
    QPoint fPrinterPxPerInch{96, 96};
    QPoint fPhysicalSizePx;
    QPoint fPhysicalOffsetPx;
    int fZoom = 100;
    TZoomStatus fZoomStatus = zsPercent;
    bool fForceScreenResolution = false;
    bool fHeaderDone = false;
    int fFooterHeight = 0;
    int fFooterGap = 0;
    bool fInHeaderOrFooter = false;
    bool fColumnHeaderPrinted = false;
    bool fColumnHeaderInGroup = false;
    bool fColumnsUsedInGroup = false;
    int fGroupVerticalSpace = 0;
    int fGroupVerticalPos = 0;
    QFont fFont;
    QPoint fLastMouse;
};

} // namespace sonavix

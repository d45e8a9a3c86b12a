/*
 * Measures the texts of a laid-out window with font metrics and compares them with the room they
 * have, giving one line of text for each finding. spot_of turns a widget into a Spot, with plain,
 * text_size, body and placed working out what is drawn and where. problems moves that into the
 * window's coordinates and tests it with shown_part, opaque and above. It collects the visible
 * widgets once, and four passes share that list: widget texts, tabs, what a plot paints, and plot
 * titles. Geometry is read as it stands at the call, so layouts must have been applied before.
 */
#pragma once
// Finds the texts of a window that the user cannot read whole: captions, labels, button and
// group titles whose room is narrower (or lower) than the text, texts that lie outside the
// part of the window their parents show, and texts that another control covers.
#include "foundation/controls/k_CollapsePanel_base.h"
#include "platform/flatpanel/flatcheckbox.h"
#include "platform/flatpanel/flatpanel.h"
#include "platform/flatpanel/pagecontrol.h"
#include "platform/plot/plot_items.h"
#include "platform/plot/plot_widget.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTextDocument>
#include <QToolButton>

#include <string>
#include <vector>

namespace text_fit {

// One text and its measurements. A caller that only reports can fill in w and text alone, since
// the report reads nothing else.
struct Spot {
    QWidget* w = nullptr;
    QString text;
    QRect room;   // where the text may be drawn, in w's coordinates
    QRect drawn;  // where it is drawn, in w's coordinates
    // Full size of the text with all its lines. It can be higher than drawn, which for one line
    // counts the ascent only.
    QSize need;
};

// Turns a caption with mnemonics into the text as drawn: "Save && &Exit" becomes "Save & Exit".
inline QString plain(QString t)
{
    // Double ampersands are parked as a control character first; otherwise the removal of the
    // single ones would delete them too.
    t.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    t.remove(QLatin1Char('&'));
    t.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return t;
}

// Size of a text of one or more lines.
inline QSize text_size(const QFontMetrics& fm, const QString& text)
{
    int w = 0;
    QString t = text;
    // A carriage return breaks the line just as a newline does, so "A\rBB" is two lines, as wide
    // as the wider one.
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList lines = t.split(QLatin1Char('\n'));
    for (const QString& l : lines)
        w = std::max(w, fm.horizontalAdvance(l));
    // The leading lies between lines only, so the last one's is taken off: with a line spacing of
    // 16 and a leading of 2, two lines need 2 * 16 - 2 = 30. An empty text still counts as one
    // line.
    return {w, int(lines.size()) * fm.lineSpacing() - fm.leading()};
}

// The text drawn in room with the alignment: its own size, placed as the alignment says.
inline QRect placed(const QRect& room, const QSize& need, Qt::Alignment a)
{
    // Without a centre, right or bottom flag the text stays at the top left. A text larger than
    // the room is not clipped but sticks out of it, which the later checks against the shown part
    // rely on.
    QRect r(room.topLeft(), need);
    // A text 40 wide in a room that starts at 10 and is 100 wide lands at 10 + 30 = 40.
    if (a & Qt::AlignHCenter)
        r.moveLeft(room.left() + (room.width() - need.width()) / 2);
    else if (a & Qt::AlignRight)
        r.moveRight(room.right());
    if (a & Qt::AlignVCenter)
        r.moveTop(room.top() + (room.height() - need.height()) / 2);
    else if (a & Qt::AlignBottom)
        r.moveBottom(room.bottom());
    return r;
}

// The glyph body of a one-line text: the part that must not be cut at top or bottom.
inline QSize body(const QFontMetrics& fm, const QSize& need, const QString& text)
{
    // With several lines the full height counts, since a cut would take whole lines away.
    if (text.contains(QLatin1Char('\n')))
        return need;
    // Descent is left out, so a one-line text in a tight control is not reported for the space
    // below its baseline.
    return {need.width(), fm.ascent()};
}

// Fills s for a widget whose text can be judged and returns false for any other. On false s may be
// partly filled and must not be used. The casts run from label to group box, button and flat
// panel, and the first match decides.
inline bool spot_of(QWidget* w, Spot& s)
{
    s.w = w;
    const QFontMetrics fm = w->fontMetrics();
    if (auto* l = qobject_cast<QLabel*>(w)) {
        // Rich text is skipped because plain font metrics do not give its size, and a label with a
        // pixmap because the picture is what it shows.
        if (l->text().isEmpty() || Qt::mightBeRichText(l->text()) || l->pixmap().isNull() == false)
            return false;
        s.text = plain(l->text());
        // The indent applies on the sides the text is aligned to only.
        const int m = l->margin(), in = std::max(0, l->indent());
        const Qt::Alignment a = l->alignment();
        // With margin 2, indent 5 and left alignment, the left edge moves in by 7 and the right
        // edge by 2. A negative indent, QLabel's default, counts as 0 here.
        s.room = l->contentsRect().adjusted(m + (a & Qt::AlignLeft ? in : 0), m + (a & Qt::AlignTop ? in : 0),
                                            -m - (a & Qt::AlignRight ? in : 0), -m - (a & Qt::AlignBottom ? in : 0));
        // The wrapped height is measured in a rectangle of the room's width and practically
        // unlimited height. A word too long to break makes the result wider than the room, so the
        // width check still finds it.
        if (l->wordWrap()) {
            // Every line the text wraps into must fit, not only the first.
            const QRect b = fm.boundingRect(QRect(0, 0, s.room.width(), 100000), Qt::TextWordWrap, s.text);
            s.need = b.size();
            // Higher than one font line means the text wrapped, and then its whole height must
            // fit; a single line is judged by its ascent.
            s.drawn = placed(s.room, b.height() > fm.height() ? s.need : body(fm, s.need, s.text), l->alignment());
        } else {
            s.need = text_size(fm, s.text);
            s.drawn = placed(s.room, body(fm, s.need, s.text), l->alignment());
        }
        return true;
    }
    if (auto* g = qobject_cast<QGroupBox*>(w)) {
        if (g->title().isEmpty())
            return false;
        s.text = plain(g->title());
        // The style works out the label's place from these options, so they must carry the title
        // and the sub-controls before it is asked.
        QStyleOptionGroupBox o;
        o.initFrom(g);
        o.text = g->title();
        o.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
        const QRect label = g->style()->subControlRect(QStyle::CC_GroupBox, &o, QStyle::SC_GroupBoxLabel, g);
        s.need = text_size(fm, s.text);
        // The title may run on to 2 px before the right edge of the box, whatever width the style
        // gives the label.
        s.room = QRect(label.left(), label.top(), g->width() - label.left() - 2, label.height());
        // The height is capped at the label's own, so a group title can fail on its width or place
        // but not on the height check.
        s.drawn = QRect(label.topLeft(), QSize(s.need.width(), std::min(label.height(), fm.ascent())));
        return true;
    }
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        if (b->text().isEmpty())
            return false;
        s.text = plain(b->text());
        s.need = text_size(fm, s.text);
        QStyleOptionButton o;
        o.initFrom(b);
        o.text = b->text();
        // The room depends on the kind of button. Check boxes, radio buttons and push buttons ask
        // the style; a TFlatCheckBox gives up 13 + 4 + 1 = 18 px, on the right with taLeftJustify
        // and otherwise on the left; the rest use their rectangle less a small border.
        if (qobject_cast<QCheckBox*>(b))
            s.room = b->style()->subElementRect(QStyle::SE_CheckBoxContents, &o, b);
        else if (qobject_cast<QRadioButton*>(b))
            s.room = b->style()->subElementRect(QStyle::SE_RadioButtonContents, &o, b);
        else if (auto* fc = qobject_cast<sonavix::TFlatCheckBox*>(b))
            s.room = fc->Alignment() == sonavix::vcl::taLeftJustify ? b->rect().adjusted(0, 0, -(13 + 4 + 1), 0)
                                                                    : b->rect().adjusted(13 + 4 + 1, 0, 0, 0);
        else if (qobject_cast<QPushButton*>(b))
            s.room = b->style()->subElementRect(QStyle::SE_PushButtonContents, &o, b).adjusted(2, 0, -2, 0);
        else
            s.room = b->rect().adjusted(2, 1, -2, -1);
        // Texts beside a mark start at the left of their room, while those of other buttons are
        // centred in it.
        const Qt::Alignment a = qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b) ||
                                        qobject_cast<sonavix::TFlatCheckBox*>(b)
                                    ? Qt::AlignLeft | Qt::AlignVCenter
                                    : Qt::AlignCenter;
        s.drawn = placed(s.room, body(fm, s.need, s.text), a);
        return true;
    }
    if (auto* p = qobject_cast<sonavix::TFlatPanel*>(w)) {
        // A TcollapseBase is left out even when it has a caption.
        if (qobject_cast<TcollapseBase*>(w) || p->Caption().isEmpty())
            return false;
        // The caption is taken as it is, without plain, so an ampersand in it counts towards the
        // width.
        s.text = p->Caption();
        s.need = text_size(fm, s.text);
        s.room = p->rect().adjusted(p->BevelWidth() + 2, 0, -p->BevelWidth() - 2, 0);
        const Qt::Alignment a = p->Alignment() == sonavix::vcl::taLeftJustify    ? Qt::AlignLeft | Qt::AlignVCenter
                                : p->Alignment() == sonavix::vcl::taRightJustify ? Qt::AlignRight | Qt::AlignVCenter
                                                                                 : Qt::AlignCenter;
        s.drawn = placed(s.room, body(fm, s.need, s.text), a);
        return true;
    }
    return false;
}

// The part of w that its parents show, in the window's coordinates. What a scroll area hides
// the user scrolls to: its view does not cut, the area it scrolls does.
inline QRect shown_part(QWidget* w, QWidget* window, bool scrolling = false)
{
    // Starts with the whole of w and is cut down by one parent after another; the loop ends before
    // the window itself. The result is empty when a parent shows nothing of w.
    QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
    for (QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget()) {
        // The user scrolls the area's view to what its content holds.
        auto* area = qobject_cast<QAbstractScrollArea*>(p->parentWidget());
        // With scrolling set, the walk ends at the view, so neither the view nor anything outside
        // it cuts. The content widget inside the view has cut already.
        if (scrolling && area && area->viewport() == p)
            break;
        r &= QRect(p->mapTo(window, QPoint(0, 0)), p->size());
    }
    return r;
}

// Tells whether w hides what lies beneath it. Plain containers do not count, but their children
// are in the caller's list and are judged for themselves. A label counts once it has text.
inline bool opaque(QWidget* w)
{
    if (qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractButton*>(w) || qobject_cast<QAbstractScrollArea*>(w) ||
        qobject_cast<sonavix::PlotWidget*>(w) || w->autoFillBackground())
        return true;
    if (auto* l = qobject_cast<QLabel*>(w))
        return !l->text().isEmpty();
    if (auto* p = qobject_cast<sonavix::TFlatPanel*>(w))
        return !p->ParentBackground();
    return false;
}

// True when b is drawn above a (later among the children of their common ancestor).
inline bool above(QWidget* b, QWidget* a)
{
    // Holds a and all its parents, innermost first, so that the entry before a common ancestor is
    // that ancestor's child on a's side.
    std::vector<QWidget*> chain;
    for (QWidget* x = a; x; x = x->parentWidget())
        chain.push_back(x);
    QWidget* cb = b;
    for (QWidget* x = b->parentWidget(); x; cb = x, x = x->parentWidget()) {
        // Starting at 1 keeps chain[i - 1] valid. When one widget contains the other, both sides
        // lead to the same child and the answer is false, so callers treat that case themselves.
        for (std::size_t i = 1; i < chain.size(); ++i) {
            if (chain[i] != x)
                continue;
            QWidget* ca = chain[i - 1];
            const QObjectList& kids = x->children();
            // Qt paints siblings in the order of the child list: a control at index 5 lies above
            // one at index 2.
            return kids.indexOf(cb) > kids.indexOf(ca);
        }
    }
    return false;
}

inline bool visible_in(QWidget* w, QWidget* window)
{
    // isVisibleTo asks whether w would show if the window did, so the window need not be on
    // screen.
    return w->isVisibleTo(window) && w->width() > 0 && w->height() > 0;
}

// Every text of window that is cut or covered, one line each ("where: what").
inline std::vector<std::string> problems(QWidget* window, const QString& where)
{
    std::vector<std::string> out;
    // Names the widget by the object names from the outermost parent inwards, joined with slashes;
    // parents without a name are skipped.
    auto report = [&](const Spot& s, const QString& what) {
        QStringList path;
        for (QWidget* x = s.w; x && x != window; x = x->parentWidget())
            if (!x->objectName().isEmpty())
                path.prepend(x->objectName());
        out.push_back((where + QStringLiteral(": \"") + s.text + QStringLiteral("\" (") + path.join(QLatin1Char('/')) +
                       QStringLiteral(") ") + what)
                          .toStdString());
    };
    // Scrolled-out widgets stay in the list because the user can reach them, while those of which
    // their parents show nothing are dropped.
    std::vector<QWidget*> shown;
    for (QWidget* w : window->findChildren<QWidget*>())
        if (visible_in(w, window) && !shown_part(w, window, true).isEmpty())
            shown.push_back(w);
    for (QWidget* w : shown) {
        Spot s;
        if (!spot_of(w, s))
            continue;
        // One pixel of slack: in a room of 50, a text of 51 passes and one of 52 is reported. Each
        // check ends with continue, so a widget gives its first finding only.
        if (s.need.width() > s.room.width() + 1) {
            report(s, QStringLiteral("needs %1 px, has %2").arg(s.need.width()).arg(s.room.width()));
            continue;
        }
        // Compares the drawn height, not need, with 2 px of slack: an ascent of 12 passes in a
        // room of 10 but not of 9.
        if (s.drawn.height() > s.room.height() + 2) {
            report(s, QStringLiteral("needs %1 px high, has %2").arg(s.drawn.height()).arg(s.room.height()));
            continue;
        }
        const QRect text_in_window(w->mapTo(window, s.drawn.topLeft()), s.drawn.size());
        const QRect part = shown_part(w, window, true);
        // Scrolling is allowed for here, and the shown part is widened by 1 px on each side
        // against rounding in the placement.
        if (!part.adjusted(-1, -1, 1, 1).contains(text_in_window)) {
            report(s, QStringLiteral("lies outside the shown part of its window (text %1,%2 %3x%4, shown %5,%6 %7x%8)")
                          .arg(text_in_window.x()).arg(text_in_window.y()).arg(text_in_window.width())
                          .arg(text_in_window.height()).arg(part.x()).arg(part.y()).arg(part.width()).arg(part.height()));
            continue;
        }
        // Covered where it is on screen now.
        const QRect seen = text_in_window & shown_part(w, window);
        for (QWidget* o : shown) {
            if (seen.isEmpty())
                break;
            // Parents lie behind the text and children belong to the widget itself, so neither
            // counts as a cover.
            if (o == w || o->isAncestorOf(w) || w->isAncestorOf(o) || !opaque(o))
                continue;
            const QRect orect = shown_part(o, window);
            // The text is shrunk by 1 px on each side, so a control that only touches its edge is
            // no cover.
            if (!orect.intersects(seen.adjusted(1, 1, -1, -1)) || !above(o, w))
                continue;
            report(s, QStringLiteral("is covered by ") + o->objectName() + QLatin1Char(' ') +
                          QString::fromLatin1(o->metaObject()->className()));
            break;
        }
    }
    // Tabs: each shown one whole in its bar, whichever is current.
    for (QWidget* w : shown) {
        auto* bar = qobject_cast<QTabBar*>(w);
        if (!bar)
            continue;
        auto* rows = qobject_cast<sonavix::TTabRows*>(bar);
        for (int i = 0; i < bar->count(); ++i) {
            if (!bar->isTabVisible(i))
                continue;
            // A TTabRows tells the place of its tabs itself; any other bar is asked for tabRect.
            const QRect place = rows ? rows->tabPlace(i) : bar->tabRect(i);
            Spot s;
            s.w = bar;
            s.text = plain(bar->tabText(i));
            const QRect in_window(bar->mapTo(window, place.topLeft()), place.size());
            // The place is tested twice, in the bar's own coordinates and then in the window's,
            // where parents may cut the bar.
            if (!bar->rect().contains(place) || !shown_part(bar, window).contains(in_window))
                report(s, QStringLiteral("(tab) lies outside its bar (%1,%2 %3x%4)")
                              .arg(place.x()).arg(place.y()).arg(place.width()).arg(place.height()));
            else if (rows && place.width() < rows->tabSizeHint(i).width())
                report(s, QStringLiteral("(tab) needs %1 px, has %2").arg(rows->tabSizeHint(i).width()).arg(place.width()));
        }
    }
    // What a plot paints: its tool bar buttons in view, and its texts (axis titles, cursor
    // names) clear of the buttons and of the controls placed over the plot.
    for (QWidget* w : shown) {
        auto* plot = qobject_cast<sonavix::PlotWidget*>(w);
        if (!plot)
            continue;
        const sonavix::PlotFrame f = plot->frame(plot->size());
        const QRect part = shown_part(plot, window, true);
        // One cut button is enough for a plot, so the loop ends at the first.
        for (const auto& [button, r] : f.buttons) {
            const QRect in_window(plot->mapTo(window, r.topLeft()), r.size());
            if (!part.contains(in_window)) {
                Spot s;
                s.w = plot;
                s.text = QStringLiteral("tool bar button");
                report(s, QStringLiteral("is cut (%1,%2 %3x%4 in a plot of %5x%6)")
                              .arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).arg(plot->width()).arg(plot->height()));
                break;
            }
        }
        std::vector<std::pair<QString, QRect>> texts;
        if (!f.hlabel.isEmpty())
            texts.emplace_back(plot->XAxis()->Label(), f.hlabel);
        if (!f.vlabel.isEmpty())
            texts.emplace_back(plot->YAxis()->Label(), f.vlabel);
        // Only the texts change places, the rectangles stay: in a vertical plot the horizontal
        // label carries the Y axis text. Both entries must exist before they are indexed.
        if (plot->vertical() && texts.size() == 2)
            std::swap(texts[0].first, texts[1].first);
        for (const auto& [index, r] : f.names)
            texts.emplace_back((*plot->Cursors())[index]->Name(), r);
        for (const auto& [text, r] : texts) {
            Spot s;
            s.w = plot;
            s.text = text;
            const QRect in_window(plot->mapTo(window, r.topLeft()), r.size());
            if (!part.adjusted(-1, -1, 1, 1).contains(in_window)) {
                report(s, QStringLiteral("(plot text) lies outside the plot"));
                continue;
            }
            // Set by the first finding, so a text under a button is not reported again as covered
            // by a control.
            bool bad = false;
            for (const auto& [button, b] : f.buttons)
                if (b.intersects(r.adjusted(1, 1, -1, -1))) {
                    report(s, QStringLiteral("(plot text) lies under a tool bar button"));
                    bad = true;
                    break;
                }
            for (QWidget* o : shown) {
                if (bad)
                    break;
                // Controls inside the plot are passed over here; the title check below does count
                // them.
                if (o == plot || o->isAncestorOf(plot) || plot->isAncestorOf(o) || !opaque(o) || !above(o, plot))
                    continue;
                if (shown_part(o, window).intersects(in_window.adjusted(1, 1, -1, -1))) {
                    report(s, QStringLiteral("(plot text) is covered by ") + o->objectName());
                    bad = true;
                }
            }
        }
    }
    // Plot titles, which the plot paints, against the controls placed over the plot.
    for (QWidget* w : shown) {
        auto* plot = qobject_cast<sonavix::PlotWidget*>(w);
        if (!plot || !plot->Title()->Visible() || plot->Title()->Text().isEmpty())
            continue;
        const sonavix::PlotFrame f = plot->frame(plot->size());
        // Starts from the plot's font and replaces the family and size only where the title sets
        // them; Qt takes no point size of 0 or less.
        QFont font = plot->font();
        if (!plot->Title()->FontName().isEmpty())
            font.setFamily(plot->Title()->FontName());
        if (plot->Title()->FontSize() > 0)
            font.setPointSize(plot->Title()->FontSize());
        font.setBold(plot->Title()->FontBold());
        const QFontMetrics fm(font);
        Spot s;
        s.w = plot;
        s.text = plot->Title()->Text();
        s.need = text_size(fm, s.text);
        // Centred over the plot's width unless that runs into its tool bar or a control on it.
        s.room = QRect(0, f.title.top(), plot->width(), f.title.height());
        const int left = (plot->width() - s.need.width()) / 2;
        // In a plot 400 wide, a title of 100 starts at 150 and ends before 250. If f.title.right()
        // is 239, then 250 > 240 and the title is centred in f.title instead. The + 1 is there
        // because QRect::right() is the last pixel inside.
        if (left < f.title.left() || left + s.need.width() > f.title.right() + 1)
            s.room = f.title;
        s.drawn = placed(s.room, QSize(s.need.width(), fm.ascent()), Qt::AlignCenter);
        if (s.need.width() > s.room.width() + 1) {
            report(s, QStringLiteral("(plot title) needs %1 px, has %2").arg(s.need.width()).arg(s.room.width()));
            continue;
        }
        const QRect text_in_window(plot->mapTo(window, s.drawn.topLeft()), s.drawn.size());
        // above() is false for a control inside the plot, so such a control is let through by the
        // parent test instead. Unlike the checks before, an overlap of a single pixel counts here.
        for (QWidget* o : shown) {
            // A control placed on the plot lies above what the plot paints.
            if (o == plot || o->isAncestorOf(plot) || !opaque(o) || (!plot->isAncestorOf(o) && !above(o, plot)))
                continue;
            if (shown_part(o, window).intersects(text_in_window)) {
                report(s, QStringLiteral("(plot title) is covered by ") + o->objectName());
                break;
            }
        }
    }
    // Empty when nothing was found; otherwise the findings stand in the order of the passes.
    return out;
}

} // namespace text_fit

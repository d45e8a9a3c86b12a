#include "platform/flatpanel/pagecontrol.h"

#include <QHelpEvent>
#include <QHoverEvent>
#include <QMouseEvent>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QToolTip>

#include <algorithm>

namespace sonavix {

TTabRows::TTabRows(QWidget* parent) : QTabBar(parent)
{
    // The rows give every tab its whole caption: nothing to scroll, nothing to elide.
    setUsesScrollButtons(false);
    setElideMode(Qt::ElideNone);
    setExpanding(false);
    setDrawBase(false);
}

int TTabRows::rowWidth() const
{
    if (auto* pages = qobject_cast<const QTabWidget*>(parentWidget()))
        return pages->width();
    return width();
}

std::vector<QRect> TTabRows::places(int width, int* row_count) const
{
    const int n = count();
    std::vector<QRect> out(static_cast<std::size_t>(n));
    std::vector<QSize> size(static_cast<std::size_t>(n));
    std::vector<std::vector<int>> rows;
    int x = 0, h = 0;
    for (int i = 0; i < n; ++i) {
        if (!isTabVisible(i))
            continue;
        const QSize s = tabSizeHint(i);
        size[std::size_t(i)] = s;
        h = std::max(h, s.height());
        if (rows.empty() || (x + s.width() > width && !rows.back().empty())) {
            rows.emplace_back();
            x = 0;
        }
        rows.back().push_back(i);
        x += s.width();
    }
    // Several rows share the width out among their tabs, so their ends line up.
    for (std::size_t r = 0; r < rows.size(); ++r) {
        int used = 0;
        for (int i : rows[r])
            used += size[std::size_t(i)].width();
        const int k = int(rows[r].size());
        const int extra = rows.size() > 1 ? std::max(0, width - used) : 0;
        x = 0;
        for (int j = 0; j < k; ++j) {
            const int i = rows[r][std::size_t(j)];
            const int w = size[std::size_t(i)].width() + extra / k + (j < extra % k ? 1 : 0);
            out[std::size_t(i)] = QRect(x, int(r) * h, w, h);
            x += w;
        }
    }
    if (row_count)
        *row_count = int(rows.size());
    return out;
}

QRect TTabRows::tabPlace(int index) const
{
    if (index < 0 || index >= count())
        return {};
    return places(width())[std::size_t(index)];
}

int TTabRows::rowCount() const
{
    int rows = 0;
    places(width(), &rows);
    return rows;
}

int TTabRows::tabAtPlace(QPoint pos) const
{
    const std::vector<QRect> p = places(width());
    for (std::size_t i = 0; i < p.size(); ++i)
        if (p[i].contains(pos))
            return int(i);
    return -1;
}

QSize TTabRows::sizeHint() const
{
    const int w = rowWidth();
    int h = 0;
    for (const QRect& r : places(w))
        if (!r.isEmpty())
            h = std::max(h, r.bottom() + 1);
    return {w, h};
}

QSize TTabRows::minimumSizeHint() const
{
    int w = 0;
    for (int i = 0; i < count(); ++i)
        if (isTabVisible(i))
            w = std::max(w, tabSizeHint(i).width());
    return {w, sizeHint().height()};
}

void TTabRows::paintEvent(QPaintEvent*)
{
    QStylePainter p(this);
    const std::vector<QRect> place = places(width());
    const int current = currentIndex();
    // The neighbours of a tab in its row.
    auto in_row = [&](int i, int step) {
        for (int j = i + step; j >= 0 && j < count(); j += step) {
            if (place[std::size_t(j)].isEmpty())
                continue;
            return place[std::size_t(j)].top() == place[std::size_t(i)].top() ? j : -1;
        }
        return -1;
    };
    // The current tab last, so that it lies above its neighbours.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < count(); ++i) {
            if (place[std::size_t(i)].isEmpty() || (i == current) != (pass == 1))
                continue;
            QStyleOptionTab opt;
            initStyleOption(&opt, i);
            opt.rect = place[std::size_t(i)];
            const int before = in_row(i, -1), after = in_row(i, 1);
            opt.position = before < 0 && after < 0 ? QStyleOptionTab::OnlyOneTab
                           : before < 0            ? QStyleOptionTab::Beginning
                           : after < 0             ? QStyleOptionTab::End
                                                   : QStyleOptionTab::Middle;
            opt.selectedPosition = before >= 0 && before == current ? QStyleOptionTab::PreviousIsSelected
                                   : after >= 0 && after == current ? QStyleOptionTab::NextIsSelected
                                                                    : QStyleOptionTab::NotAdjacent;
            opt.state.setFlag(QStyle::State_MouseOver, i == hover_ && isTabEnabled(i));
            // A locked tab looks locked: the style draws its caption greyed.
            if (!isTabEnabled(i) || !isEnabled()) {
                opt.state &= ~QStyle::State_Enabled;
                opt.palette.setCurrentColorGroup(QPalette::Disabled);
            }
            // The style draws a current tab down into the page: in an upper row that would
            // cover the captions of the row below.
            p.save();
            p.setClipRect(opt.rect);
            p.drawControl(QStyle::CE_TabBarTab, opt);
            p.restore();
        }
    }
}

void TTabRows::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    const int i = tabAtPlace(e->position().toPoint());
    if (i >= 0) {
        emit tabBarClicked(i);
        if (isTabEnabled(i))
            setCurrentIndex(i);
    }
    e->accept();
}

// The bar's own handling would use the places of a single row.
void TTabRows::mouseMoveEvent(QMouseEvent* e) { e->accept(); }
void TTabRows::mouseReleaseEvent(QMouseEvent* e) { e->accept(); }

void TTabRows::mouseDoubleClickEvent(QMouseEvent* e)
{
    const int i = tabAtPlace(e->position().toPoint());
    if (i >= 0)
        emit tabBarDoubleClicked(i);
    // The second press of a double click chooses its tab as well, as a plain bar's does.
    mousePressEvent(e);
}

bool TTabRows::event(QEvent* e)
{
    switch (e->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverMove: {
        const int i = tabAtPlace(static_cast<QHoverEvent*>(e)->position().toPoint());
        if (i != hover_) {
            hover_ = i;
            update();
        }
        return true;
    }
    case QEvent::HoverLeave:
        hover_ = -1;
        update();
        return true;
    case QEvent::ToolTip: {
        auto* he = static_cast<QHelpEvent*>(e);
        const int i = tabAtPlace(he->pos());
        if (i >= 0 && !tabToolTip(i).isEmpty())
            QToolTip::showText(he->globalPos(), tabToolTip(i), this);
        else
            QToolTip::hideText();
        return true;
    }
    default:
        return QTabBar::event(e);
    }
}

TPageControl::TPageControl(QWidget* parent) : QTabWidget(parent), rows_(new TTabRows(this))
{
    setTabBar(rows_);
}

} // namespace sonavix

#pragma once
// Page control with its tabs on as many rows as its width needs: every shown tab is whole and
// one click away, whatever tab is current and however narrow the control is (a tab bar that
// scrolls hides tabs behind arrows and cuts the first caption). Rows keep their places when
// the current tab changes; hidden tabs take no room.
#include <QTabBar>
#include <QTabWidget>

#include <vector>

namespace sonavix {

class TTabRows : public QTabBar {
    Q_OBJECT
public:
    explicit TTabRows(QWidget* parent = nullptr);

    // Where tab index lies at the bar's present width; empty for a hidden tab.
    QRect tabPlace(int index) const;
    int rowCount() const;
    // The shown tab at pos, or -1.
    int tabAtPlace(QPoint pos) const;
    // The room a tab needs for its whole caption.
    using QTabBar::tabSizeHint;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    bool event(QEvent* e) override;

private:
    // The rows the width gives: the place of every tab (empty when hidden) and the row count.
    std::vector<QRect> places(int width, int* rows = nullptr) const;
    // The width the rows are made for: the page control's while the bar lies in one.
    int rowWidth() const;
    int hover_ = -1;
};

class TPageControl : public QTabWidget {
    Q_OBJECT
public:
    explicit TPageControl(QWidget* parent = nullptr);
    TTabRows* rows() const { return rows_; }

private:
    TTabRows* rows_;
};

} // namespace sonavix

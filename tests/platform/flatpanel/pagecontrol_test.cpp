#include "platform/flatpanel/pagecontrol.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

using sonavix::TPageControl;

namespace {

// The main window's pages, with the mode pages but one hidden, in a panel 262 pixels wide.
struct Pages {
    TPageControl pc;
    Pages(int width)
    {
        for (const char* t : {"Params", " USB", "Draw", "Scanner", "A-mode", "B-mode", "CT-mode", "SFS", "Presets"})
            pc.addTab(new QLabel(QString::fromLatin1(t)), QString::fromLatin1(t));
        for (int i : {5, 6, 7, 8})
            pc.setTabVisible(i, false);
        pc.resize(width, 400);
        pc.show();
        QApplication::processEvents();
    }
    void click(int i) { QTest::mouseClick(pc.rows(), Qt::LeftButton, {}, pc.rows()->tabPlace(i).center()); }
};

} // namespace

TEST(PageControlTest, EveryShownTabIsWholeAndOneClickFromEveryOther)
{
    Pages p(262);
    sonavix::TTabRows* bar = p.pc.rows();
    EXPECT_GT(bar->rowCount(), 1);
    for (int from = 0; from < p.pc.count(); ++from) {
        if (!p.pc.isTabVisible(from))
            continue;
        p.click(from);
        ASSERT_EQ(p.pc.currentIndex(), from);
        for (int to = 0; to < p.pc.count(); ++to) {
            if (!p.pc.isTabVisible(to))
                continue;
            const QRect place = bar->tabPlace(to);
            EXPECT_TRUE(bar->rect().contains(place)) << from << " -> " << to;
            EXPECT_GE(place.width(), bar->tabSizeHint(to).width()) << p.pc.tabText(to).toStdString() << " is cut";
            p.click(to);
            EXPECT_EQ(p.pc.currentIndex(), to) << from << " -> " << to;
            p.click(from);
        }
    }
    // A press the system takes for the second of a double click (quick, near the last one)
    // chooses its tab too.
    p.click(0);
    const QPoint at = bar->tabPlace(1).center();
    QMouseEvent twice(QEvent::MouseButtonDblClick, at, bar->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(bar, &twice);
    EXPECT_EQ(p.pc.currentIndex(), 1);
    // The pages lie below the last row.
    EXPECT_GE(p.pc.currentWidget()->mapTo(&p.pc, QPoint(0, 0)).y(), bar->geometry().bottom());
}

TEST(PageControlTest, RowsFollowTheWidthAndTheShownTabs)
{
    Pages p(900);
    sonavix::TTabRows* bar = p.pc.rows();
    EXPECT_EQ(bar->rowCount(), 1);
    EXPECT_EQ(bar->tabPlace(1).width(), bar->tabSizeHint(1).width()); // one row keeps the tabs' own widths
    p.pc.resize(262, 400);
    QApplication::processEvents();
    const int rows = bar->rowCount();
    const int height = bar->height();
    ASSERT_GT(rows, 1);
    // Fewer tabs, fewer rows, and the pages move up.
    for (int i : {1, 2, 3})
        p.pc.setTabVisible(i, false);
    QApplication::processEvents();
    EXPECT_LT(bar->rowCount(), rows);
    EXPECT_LT(bar->height(), height);
    EXPECT_TRUE(bar->tabPlace(2).isEmpty());
    // A disabled tab stays where it is and is not chosen.
    p.pc.setTabVisible(2, true);
    p.pc.setTabEnabled(2, false);
    QApplication::processEvents();
    p.click(2);
    EXPECT_EQ(p.pc.currentIndex(), 0);
    p.click(4);
    EXPECT_EQ(p.pc.currentIndex(), 4);
}

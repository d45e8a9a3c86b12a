#pragma once
// What the collapsible panels share: a header strip with a "-"/"+" button, the collapsed
// state and its ini key, the header caption, and auto-close: the panel opens when the mouse
// enters it and folds AutoCloseTime ms after the mouse has left, unless the button pins it
// open. How a panel folds, unfolds and shows its header is its own.
#include <QFont>
#include <QTimer>
#include <QToolButton>

#include "platform/flatpanel/flatpanel.h"

class TcollapseBase : public sonavix::TFlatPanel {
    Q_OBJECT
    Q_PROPERTY(bool AutoClose READ AutoClose WRITE set_AutoClose)
    Q_PROPERTY(int AutoCloseTime READ AutoCloseTime WRITE set_AutoCloseTime)
    Q_PROPERTY(bool Collapsed READ Collapsed WRITE set_Collapsed)
    Q_PROPERTY(bool Collapsedenabled READ Collapsedenabled WRITE set_Collapsedenabled)

public:
    bool AutoClose() const { return FAutoClose; }
    // True makes the button a toggle that stays down (pins the panel open).
    void set_AutoClose(bool v);
    int AutoCloseTime() const { return FAutoCloseTime; }
    void set_AutoCloseTime(int v);
    bool Collapsed() const { return IsCollapsed; }
    void set_Collapsed(bool v);
    bool Collapsedenabled() const { return fcollapsenabeled; }
    void set_Collapsedenabled(bool v);
    QString headercaption() const { return Fheadestring; }
    void set_headercaption(const QString& v);

    // Key Name + "_collapsed" (Boolean) in section.
    void regwrite(bool raus, const QString& section);
    // Re-applies the collapsed state after the height or font was changed from outside.
    void resize_panel();
    // Click handler of the button and the header.
    virtual void CollapserClick(QObject* Sender) = 0;
    // Tick of the auto-close timer: folds the panel and stops the timer.
    void CloseUpTimerTimer();

    int FExpandedHeight = 0;
    QTimer* FCloseUpTimer;
    sonavix::TFlatPanel* HeaderPanel;
    QToolButton* Collapser;

signals:
    void Oncollapse(QObject* Sender);

protected:
    // collapser_width: width of the button; its height is the header's.
    TcollapseBase(QWidget* parent, int collapser_width);

    void paintEvent(QPaintEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    bool paints_caption() const override { return false; }

    virtual void do_collapse() = 0;
    virtual void do_expand() = 0;
    virtual void sync_header() = 0;
    // Height of a header strip for a caption in font f.
    static int header_font_height(const QFont& f);

    int FAutoCloseTime = 1500;
    QString FAbout;
    QString Fheadestring;
    bool IsCollapsed = false;
    bool StayOpen = false;
    bool FAutoClose = false;
    bool fcollapsenabeled = false;
    int fborder = 0;
};

#pragma once
// Collapsible panel: a flat panel with a header strip holding a caption and a "-"/"+"
// button. A click on the button or the header folds the panel to its header or unfolds it
// to its former height. With AutoClose the panel opens when the mouse enters it and folds
// AutoCloseTime ms after the mouse has left, unless the button pins it open.
#include <QFont>
#include <QTimer>
#include <QToolButton>

#include "platform/flatpanel/flatpanel.h"

class Tcollapse : public sonavix::TFlatPanel {
    Q_OBJECT
    Q_PROPERTY(bool AutoClose READ AutoClose WRITE set_AutoClose)
    Q_PROPERTY(int AutoCloseTime READ AutoCloseTime WRITE set_AutoCloseTime)
    Q_PROPERTY(bool Collapsed READ Collapsed WRITE set_Collapsed)
    Q_PROPERTY(bool Collapsedenabled READ Collapsedenabled WRITE set_Collapsedenabled)
    Q_PROPERTY(QFont headerfont READ headerfont WRITE set_headerfont)
    Q_PROPERTY(int headercolor READ headercolor WRITE set_headercolor)
    Q_PROPERTY(QString headercaption READ headercaption WRITE set_headercaption)
    Q_PROPERTY(bool Enabled READ Enabled WRITE set_enabled)

public:
    explicit Tcollapse(QWidget* parent = nullptr);

    bool AutoClose() const { return FAutoClose; }
    // True makes the button a toggle that stays down (pins the panel open).
    void set_AutoClose(bool v);
    int AutoCloseTime() const { return FAutoCloseTime; }
    void set_AutoCloseTime(int v);
    bool Collapsed() const { return IsCollapsed; }
    void set_Collapsed(bool v);
    bool Collapsedenabled() const { return fcollapsenabeled; }
    void set_Collapsedenabled(bool v);
    QFont headerfont() const { return HeaderPanel->font(); }
    void set_headerfont(const QFont& f);
    TColor headercolor() const { return HeaderPanel->Color(); }
    void set_headercolor(TColor v);
    QString headercaption() const { return Fheadestring; }
    void set_headercaption(const QString& v);
    bool Enabled() const { return sonavix::vcl::enabled(this); }
    // Enables the controls placed directly on the panel (refreshing value fields), then itself.
    void set_enabled(bool v);

    // Key Name + "_collapsed" (Boolean) in section.
    void regwrite(bool raus, const QString& section);
    // Re-applies the collapsed state after the height or font was changed from outside.
    void resize_panel();
    // Click handler of the button and the header.
    void CollapserClick(QObject* Sender);
    // Tick of the auto-close timer: folds the panel and stops the timer.
    void CloseUpTimerTimer();

    int FExpandedHeight = 0;
    QTimer* FCloseUpTimer;
    sonavix::TFlatPanel* HeaderPanel;
    QToolButton* Collapser;

signals:
    void Oncollapse(QObject* Sender);

protected:
    void paintEvent(QPaintEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    bool paints_caption() const override { return false; }

private:
    void do_collapse();
    void do_expand();
    void sync_header();
    int header_font_height() const;

    int FAutoCloseTime = 1500;
    QString FAbout;
    QString Fheadestring;
    bool IsCollapsed = false;
    bool StayOpen = false;
    bool FAutoClose = false;
    bool fcollapsenabeled = false;
    int fborder = 0;
    QMargins pad;
};

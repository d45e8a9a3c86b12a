#pragma once
// The stage library's collapsible panel: an older form on the standard panel. Its header
// holds a centred label that takes the caption and the clicks; there is no padding or
// enabled handling; a non-zero collapsspeed folds and unfolds in steps of that many pixels.
#include <QFont>
#include <QLabel>
#include <QTimer>
#include <QToolButton>

#include "platform/flatpanel/flatpanel.h"

namespace axo {

class Tcp : public sonavix::TFlatPanel {
    Q_OBJECT
    Q_PROPERTY(bool AutoClose READ AutoClose WRITE set_AutoClose)
    Q_PROPERTY(int AutoCloseTime READ AutoCloseTime WRITE set_AutoCloseTime)
    Q_PROPERTY(bool Collapsed READ Collapsed WRITE set_Collapsed)
    Q_PROPERTY(bool Collapsedenabled READ Collapsedenabled WRITE set_Collapsedenabled)
    Q_PROPERTY(QFont headerfont READ headerfont WRITE set_headerfont)
    Q_PROPERTY(int headercolor READ headercolor WRITE set_headercolor)
    Q_PROPERTY(QString headercaption READ headercaption WRITE set_headercaption)
    Q_PROPERTY(int collapsspeed READ collapsspeed WRITE set_collapsspeed)
    Q_PROPERTY(QString About MEMBER FAbout)

public:
    explicit Tcp(QWidget* parent = nullptr);

    bool AutoClose() const { return FAutoClose; }
    void set_AutoClose(bool v);
    int AutoCloseTime() const { return FAutoCloseTime; }
    void set_AutoCloseTime(int v);
    bool Collapsed() const { return IsCollapsed; }
    void set_Collapsed(bool v);
    bool Collapsedenabled() const { return fcollapsenabeled; }
    void set_Collapsedenabled(bool v);
    QFont headerfont() const { return HeaderLabel->font(); }
    void set_headerfont(const QFont& f) { HeaderLabel->setFont(f); }
    TColor headercolor() const { return HeaderPanel->Color(); }
    void set_headercolor(TColor v);
    QString headercaption() const { return Fheadestring; }
    void set_headercaption(const QString& v);
    int collapsspeed() const { return fcollapsspeed; }
    void set_collapsspeed(int v) { fcollapsspeed = std::clamp(v, 0, 255); }

    // Key Name + "_collapsed" (Boolean) in section.
    void regwrite(bool raus, const QString& section);
    void resize_panel();
    void CollapserClick(QObject* Sender);
    void CloseUpTimerTimer();

    int FExpandedHeight = 0;
    QTimer* FCloseUpTimer;
    sonavix::TFlatPanel* HeaderPanel;
    QLabel* HeaderLabel;
    QToolButton* Collapser;

signals:
    void Oncollapse(QObject* Sender);

protected:
    void paintEvent(QPaintEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    bool paints_caption() const override { return false; }

private:
    void do_collapse();
    void do_expand();
    void sync_header();
    int header_font_height() const;
    void move_height(int target);

    int FAutoCloseTime = 1500;
    QString FAbout;
    QString Fheadestring;
    bool IsCollapsed = false;
    bool StayOpen = false;
    bool FAutoClose = false;
    bool fcollapsenabeled = false;
    int fcollapsspeed = 0;
    int fborder = 0;
    int fheader_height = 16;
};

} // namespace axo

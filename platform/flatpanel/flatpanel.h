#pragma once
// Flat panel: a container with a caption, optional bevels, a border style, an inner border
// width and padding. Aligned children are placed inside the bevels, the border width and
// the padding. The outer and inner bevels are drawn flat in ColorHighLight (top, left) and
// ColorShadow (bottom, right); a raised bevel of width 1 is the default thin frame.
#include <QWidget>

#include "platform/flatpanel/vcl_control.h"

namespace sonavix {

class TFlatPanel : public QWidget {
    Q_OBJECT
    // Controls placed on a panel belong to the form or frame the panel lies on.
    Q_CLASSINFO("holds_controls", "true")
    SONAVIX_VCL_CONTROL
    SONAVIX_VCL_ENABLED
    Q_PROPERTY(QString Caption READ Caption WRITE set_Caption)
    Q_PROPERTY(int Color READ Color WRITE set_Color)
    Q_PROPERTY(bool ParentColor READ ParentColor WRITE set_ParentColor)
    Q_PROPERTY(bool ParentBackground READ ParentBackground WRITE set_ParentBackground)
    Q_PROPERTY(int ColorHighLight READ ColorHighLight WRITE set_ColorHighLight)
    Q_PROPERTY(int ColorShadow READ ColorShadow WRITE set_ColorShadow)
    Q_PROPERTY(int FontColor READ FontColor WRITE set_FontColor)
    Q_PROPERTY(sonavix::vcl::TBevelCut BevelInner READ BevelInner WRITE set_BevelInner)
    Q_PROPERTY(sonavix::vcl::TBevelCut BevelOuter READ BevelOuter WRITE set_BevelOuter)
    Q_PROPERTY(int BevelWidth READ BevelWidth WRITE set_BevelWidth)
    Q_PROPERTY(sonavix::vcl::TBevelKind BevelKind READ BevelKind WRITE set_BevelKind)
    Q_PROPERTY(sonavix::vcl::TBorderStyle BorderStyle READ BorderStyle WRITE set_BorderStyle)
    Q_PROPERTY(int BorderWidth READ BorderWidth WRITE set_BorderWidth)
    Q_PROPERTY(QMargins Padding READ Padding WRITE set_Padding)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE set_AutoSize)
    Q_PROPERTY(sonavix::vcl::TAlignment Alignment READ Alignment WRITE set_Alignment)
    Q_PROPERTY(int ClientWidth READ ClientWidth WRITE set_ClientWidth)
    Q_PROPERTY(int ClientHeight READ ClientHeight WRITE set_ClientHeight)

public:
    explicit TFlatPanel(QWidget* parent = nullptr);

    QString Caption() const { return fcaption_; }
    void set_Caption(const QString& v);
    TColor Color() const { return fcolor_; }
    void set_Color(TColor v);
    bool ParentColor() const { return fparentcolor_; }
    void set_ParentColor(bool v);
    bool ParentBackground() const { return fparentbackground_; }
    void set_ParentBackground(bool v);
    TColor ColorHighLight() const { return fhighlight_; }
    void set_ColorHighLight(TColor v);
    TColor ColorShadow() const { return fshadow_; }
    void set_ColorShadow(TColor v);
    TColor FontColor() const { return ffontcolor_; }
    void set_FontColor(TColor v);
    vcl::TBevelCut BevelInner() const { return fbevelinner_; }
    void set_BevelInner(vcl::TBevelCut v);
    vcl::TBevelCut BevelOuter() const { return fbevelouter_; }
    void set_BevelOuter(vcl::TBevelCut v);
    int BevelWidth() const { return fbevelwidth_; }
    void set_BevelWidth(int v);
    vcl::TBevelKind BevelKind() const { return fbevelkind_; }
    void set_BevelKind(vcl::TBevelKind v);
    vcl::TBorderStyle BorderStyle() const { return fborderstyle_; }
    void set_BorderStyle(vcl::TBorderStyle v);
    int BorderWidth() const { return fborderwidth_; }
    void set_BorderWidth(int v);
    QMargins Padding() const { return fpadding_; }
    void set_Padding(const QMargins& v);
    bool AutoSize() const { return fautosize_; }
    void set_AutoSize(bool v);
    vcl::TAlignment Alignment() const { return falignment_; }
    void set_Alignment(vcl::TAlignment v);
    // The inner size: the outer size without the border style's and bevel kind's edges.
    int ClientWidth() const;
    void set_ClientWidth(int v);
    int ClientHeight() const;
    void set_ClientHeight(int v);

    // The colour the background is painted with (the parent's when ParentColor is set).
    QColor effective_color() const;
    // With AutoSize: fits the height to the children (called after every realignment).
    void adjust_auto_size();
    // A click of the panel (mouse released over it); fires OnClick.
    virtual void Click() { emit OnClick(this); }
    // A handler listens to the panel's clicks or presses: the panel is a control, not only a
    // container or a display.
    bool takes_clicks() const;

signals:
    void OnClick(QObject* Sender);
    void OnDblClick(QObject* Sender);
    void OnMouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void OnMouseUp(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void changeEvent(QEvent* e) override;
    // Whether paintEvent draws the caption in the panel's body.
    virtual bool paints_caption() const { return true; }
    // Edge of the border style and bevel kind on each side.
    int nonclient_edge() const;
    void update_frame();

private:
    QString fcaption_;
    TColor fcolor_ = clBtnFace;
    bool fparentcolor_ = false;
    bool fparentbackground_ = false;
    TColor fhighlight_ = clWhite;
    TColor fshadow_ = clGray;
    TColor ffontcolor_ = clWindowText;
    vcl::TBevelCut fbevelinner_ = vcl::bvNone;
    vcl::TBevelCut fbevelouter_ = vcl::bvRaised;
    int fbevelwidth_ = 1;
    vcl::TBevelKind fbevelkind_ = vcl::bkNone;
    vcl::TBorderStyle fborderstyle_ = vcl::bsNone;
    int fborderwidth_ = 0;
    QMargins fpadding_;
    bool fautosize_ = false;
    vcl::TAlignment falignment_ = vcl::taCenter;
    bool pressed_ = false;
};

} // namespace sonavix

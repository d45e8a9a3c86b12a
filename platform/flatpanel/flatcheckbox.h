#pragma once
// Flat check box: a square box drawn flat in its own colours and a caption beside it.
#include <QAbstractButton>

#include "platform/flatpanel/vcl_control.h"

namespace sonavix {

class TFlatCheckBox : public QAbstractButton {
    Q_OBJECT
    SONAVIX_VCL_CONTROL
    SONAVIX_VCL_ENABLED
    Q_PROPERTY(QString Caption READ text WRITE setText)
    Q_PROPERTY(bool Checked READ isChecked WRITE setChecked)
    Q_PROPERTY(int Color READ Color WRITE set_Color)
    Q_PROPERTY(int ColorBorder READ ColorBorder WRITE set_ColorBorder)
    Q_PROPERTY(int ColorCheck READ ColorCheck WRITE set_ColorCheck)
    Q_PROPERTY(int ColorDown READ ColorDown WRITE set_ColorDown)
    Q_PROPERTY(int ColorFocused READ ColorFocused WRITE set_ColorFocused)
    Q_PROPERTY(int FontColor READ FontColor WRITE set_FontColor)
    // taRightJustify (the default): the caption to the right of the box.
    Q_PROPERTY(sonavix::vcl::TAlignment Alignment READ Alignment WRITE set_Alignment)

public:
    explicit TFlatCheckBox(QWidget* parent = nullptr);

    TColor Color() const { return fcolor_; }
    void set_Color(TColor v) { fcolor_ = v; update(); }
    TColor ColorBorder() const { return fborder_; }
    void set_ColorBorder(TColor v) { fborder_ = v; update(); }
    TColor ColorCheck() const { return fcheck_; }
    void set_ColorCheck(TColor v) { fcheck_ = v; update(); }
    TColor ColorDown() const { return fdown_; }
    void set_ColorDown(TColor v) { fdown_ = v; update(); }
    TColor ColorFocused() const { return ffocused_; }
    void set_ColorFocused(TColor v) { ffocused_ = v; update(); }
    TColor FontColor() const { return ffontcolor_; }
    void set_FontColor(TColor v) { ffontcolor_ = v; update(); }
    vcl::TAlignment Alignment() const { return falignment_; }
    void set_Alignment(vcl::TAlignment v) { falignment_ = v; update(); }

    QSize sizeHint() const override;
    // The box's rectangle inside the control.
    QRect box_rect() const;

signals:
    void OnClick(QObject* Sender);
    void OnMouseUp(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    TColor fcolor_ = clWhite;
    TColor fborder_ = clGray;
    TColor fcheck_ = clBlack;
    TColor fdown_ = clSilver;
    TColor ffocused_ = clWhite;
    TColor ffontcolor_ = clWindowText;
    vcl::TAlignment falignment_ = vcl::taRightJustify;
    bool hover_ = false;
};

} // namespace sonavix

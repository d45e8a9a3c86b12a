#pragma once
// Flat push and toggle buttons: TFlatButton (takes the focus) and TFlatSpeedButton (never
// takes the focus, with a frame width and its own alignment). Face, frame and 3-D edge
// colours are TColor properties; a button with a group index latches down, and going down
// releases the other buttons of its group under the same parent.
#include <QAbstractButton>

#include "platform/flatpanel/vcl_control.h"

namespace sonavix {

// What both flat buttons share: colours, the latched down state and the groups.
class TFlatButtonBase : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE set_Caption)
    Q_PROPERTY(int Color READ Color WRITE set_Color)
    Q_PROPERTY(int ColorFocused READ ColorFocused WRITE set_ColorFocused)
    Q_PROPERTY(int ColorDown READ ColorDown WRITE set_ColorDown)
    Q_PROPERTY(int ColorBorder READ ColorBorder WRITE set_ColorBorder)
    Q_PROPERTY(int ColorHighLight READ ColorHighLight WRITE set_ColorHighLight)
    Q_PROPERTY(int ColorShadow READ ColorShadow WRITE set_ColorShadow)
    Q_PROPERTY(bool Down READ Down WRITE set_Down)
    Q_PROPERTY(int GroupIndex READ GroupIndex WRITE set_GroupIndex)
    Q_PROPERTY(bool AllowAllUp READ AllowAllUp WRITE set_AllowAllUp)

public:
    // Indexes of the colour properties.
    enum { idx_focused = 0, idx_down = 1, idx_border = 2, idx_highlight = 3, idx_shadow = 4 };

    explicit TFlatButtonBase(QWidget* parent = nullptr);

    QString Caption() const { return text(); }
    void set_Caption(const QString& v);
    TColor Color() const { return fcolor; }
    void set_Color(TColor v);
    TColor color_at(int index) const;
    void set_color_at(int index, TColor v);
    TColor ColorFocused() const { return color_at(idx_focused); }
    void set_ColorFocused(TColor v) { set_color_at(idx_focused, v); }
    TColor ColorDown() const { return color_at(idx_down); }
    void set_ColorDown(TColor v) { set_color_at(idx_down, v); }
    TColor ColorBorder() const { return color_at(idx_border); }
    void set_ColorBorder(TColor v) { set_color_at(idx_border, v); }
    TColor ColorHighLight() const { return color_at(idx_highlight); }
    void set_ColorHighLight(TColor v) { set_color_at(idx_highlight, v); }
    TColor ColorShadow() const { return color_at(idx_shadow); }
    void set_ColorShadow(TColor v) { set_color_at(idx_shadow, v); }

    bool Down() const { return fdown; }
    // Without a group index the value is taken as false; a down button of a group that does
    // not allow all up stays down.
    virtual void set_Down(bool v);
    int GroupIndex() const { return fgroupindex; }
    void set_GroupIndex(int v);
    bool AllowAllUp() const { return fallowallup; }
    void set_AllowAllUp(bool v);

    // The click routine: fires OnClick. Subclasses extend it.
    virtual void Click();

    // Another button of the parent went down with this group index.
    virtual void group_release(TFlatButtonBase* pressed);

signals:
    void OnClick(QObject* Sender);

protected:
    // Down-state change as the setter does it; returns false when the state was kept.
    bool apply_down(bool v);
    // Frame width of the 3-D edges (0: only the border line).
    virtual int frame_width() const { return 1; }
    void paintEvent(QPaintEvent* e) override;
    void changeEvent(QEvent* e) override;
    // The face shows ColorFocused while the pointer is over the button.
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    void user_click();

    TColor fcolor = clBtnFace;
    TColor fcolors[5] = {clWhite, clBtnFace, clBtnShadow, clBtnHighlight, clBtnShadow};
    bool fdown = false;
    int fgroupindex = 0;
    bool fallowallup = false;
};

class TFlatButton : public TFlatButtonBase {
    Q_OBJECT
    SONAVIX_VCL_CONTROL
    SONAVIX_VCL_ENABLED

public:
    explicit TFlatButton(QWidget* parent = nullptr);

    void set_Down(bool v) override;
    void group_release(TFlatButtonBase* pressed) override;

signals:
    // The down state was set or released (fired by every Down write, also without change).
    void Onmyrepaint(QObject* Sender);
};

class TFlatSpeedButton : public TFlatButtonBase {
    Q_OBJECT
    SONAVIX_VCL_CONTROL
    SONAVIX_VCL_ENABLED
    Q_PROPERTY(int borderwidth READ borderwidth WRITE set_borderwidth)

public:
    explicit TFlatSpeedButton(QWidget* parent = nullptr);

    int borderwidth() const { return fborderwidth; }
    void set_borderwidth(int v);

protected:
    int frame_width() const override { return fborderwidth; }

private:
    int fborderwidth = 0;  // Byte in the stored forms
};

} // namespace sonavix

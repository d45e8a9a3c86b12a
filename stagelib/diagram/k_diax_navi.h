#pragma once
// TNavi_n0: the small button bar of the stage library's diagrams. Ten flat buttons (indexes
// 0..9) in a row or a column, arranged to fill the bar; buttons 0 to 5 repeat their click while
// held. It only reports which button was clicked.
#include "foundation/widgets/k_navi.h"
#include "platform/flatpanel/vcl_control.h"

#include <QWidget>

#include <array>
#include <functional>

// A click of a bar's button (sender, button index).
using ENavClick = std::function<void(QObject* Sender, int Button)>;
// The same with a change flag the handler may clear.
using EMyNavClick = std::function<void(QObject* Sender, int Button, bool& change)>;

class TNavi_n0 : public QWidget {
    Q_OBJECT
    SONAVIX_VCL_CONTROL
    SONAVIX_VCL_ENABLED
    Q_PROPERTY(bool waagerecht READ waagerecht WRITE set_waagerecht)
    Q_PROPERTY(bool Flat READ Flat WRITE set_Flat)
    Q_PROPERTY(int VisibleButtons READ VisibleButtons WRITE set_VisibleButtons)

public:
    static constexpr int button_count = 10;
    static constexpr TButtonSet all_buttons = (1u << button_count) - 1;
    // The declared default of VisibleButtons: buttons 1, 2, 4, 5 and 6.
    static constexpr TButtonSet default_buttons = 118;

    explicit TNavi_n0(QWidget* parent = nullptr);

    bool waagerecht() const { return fwaagerecht; }
    void set_waagerecht(bool v);
    bool Flat() const { return fflat; }
    void set_Flat(bool v);
    int VisibleButtons() const { return int(fvisible); }
    void set_VisibleButtons(int v);
    TColor Color() const { return fcolor; }
    void set_Color(TColor v);

    TNavButton* button(int i) const { return (i >= 0 && i < button_count) ? fbuttons[std::size_t(i)] : nullptr; }
    int focused_button() const { return ffocused; }

    ENavClick OnClick;
    ENavClick BeforeAction; // declared for forms; never fired

    // The button click: fires OnClick with the index (not while the bar is designed).
    virtual void click(int index);
    // Arranges the buttons for a proposed size; returns the size the bar should take.
    QSize arrange_buttons(int W, int H);
    void Loaded();
    bool designing = false;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    bool focusNextPrevChild(bool) override { return false; } // the arrow keys belong to the bar

private:
    QSize min_size(int W, int H) const;
    int visible_count() const;
    void set_captions();
    void refresh_focus_marks();
    void move_focus(int to);
    void update_enabled();

    bool fwaagerecht = true;
    bool fflat = true;
    TButtonSet fvisible = all_buttons;
    TColor fcolor = sonavix::clWhite;
    int ffocused = 0;
    bool farranging = false;
    std::array<TNavButton*, button_count> fbuttons{};
};

#pragma once
// Navigator bar of the diagrams: twelve small flat buttons in a row (or a column) that only
// report which one was clicked (screen and division steps, zoom by a division, autoscale).
// The buttons show arrows and symbols as Unicode characters.
#include <QPoint>
#include <QWidget>

#include <array>

#include "platform/flatbutton/flatbutton.h"
#include "platform/flatpanel/vcl_control.h"

// Navigator button indexes.
enum TNavigateBtn { nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel,
                    nbRefresh, nbApplyUpdates, nbCancelUpdates };
// A set of buttons: bit i stands for button i.
using TButtonSet = unsigned;
constexpr TButtonSet nav_bit(int i) { return 1u << i; }

// The text a caption in the symbol font shows, as Unicode (arrows, faces, a crossed box);
// characters without a symbol of their own stay as they are.
QString wingdings_to_unicode(const QString& txt);

// One button of the bar: a flat speed button with its index; repeating ones click again
// while held.
class TNavButton : public sonavix::TFlatSpeedButton {
    Q_OBJECT
public:
    TNavButton(int index, QWidget* parent);
    int Index() const { return findex; }
    bool focus_mark = false;  // drawn when the bar has the focus and this is its focused button

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    int findex;
};

class TNavi : public QWidget {
    Q_OBJECT
    SONAVIX_VCL_CONTROL
    SONAVIX_VCL_ENABLED
    Q_PROPERTY(bool waagerecht READ waagerecht WRITE set_waagerecht)
    Q_PROPERTY(int VisibleButtons READ VisibleButtons WRITE set_VisibleButtons)
    Q_PROPERTY(bool Flat READ Flat WRITE set_Flat)

public:
    static constexpr int button_count = 12;
    static constexpr TButtonSet default_buttons = 1023;  // buttons 0 to 9

    explicit TNavi(QWidget* parent = nullptr);

    bool waagerecht() const { return fwaagerecht; }
    void set_waagerecht(bool v);
    int VisibleButtons() const { return int(FVisibleButtons); }
    void set_VisibleButtons(int v);
    bool Flat() const { return FFlat; }
    void set_Flat(bool v);

    TNavButton* button(int i) const { return (i >= 0 && i < button_count) ? Buttons[std::size_t(i)] : nullptr; }
    int focused_button() const { return FocusedButton; }
    int button_width() const { return ButtonWidth; }
    int button_height() const { return Buttonheight; }

    // Fires OnClick with the index; every button's click ends here.
    virtual void BtnClick(int Index);
    void set_hint(int value, const QString& txt);
    // Caption with font (style bits: 1 bold, 2 italic, 4 underline, 8 strike-out); captions
    // meant for the symbol font become Unicode symbols in the bar's own font family.
    void set_caption(int value, const QString& txt, const QString& fontname, int size, int style);
    // After the bar was read from a form file: arrange, take the computed size, enable state.
    void Loaded();
    // Arranges the buttons for a proposed size; returns the size the bar should take.
    QSize arrange_buttons(int W, int H);
    void update_enabled();

signals:
    void OnClick(QObject* Sender, int Index);
    void BeforeAction(QObject* Sender, int Index);  // declared for forms; never fired

protected:
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void create_buttons();
    void button_click();
    void button_mouse_down(TNavButton* b);
    QSize min_size(int W, int H) const;
    int visible_count() const;
    void set_captions();
    void refresh_focus_marks();
    void move_focus(int to);

    bool fwaagerecht = true;
    TButtonSet FVisibleButtons = default_buttons;
    int ButtonWidth = 0;
    int Buttonheight = 0;
    QPoint MinBtnSize{5, 5};
    int FocusedButton = 0;
    bool FConfirmDelete = true;
    bool FFlat = false;
    bool arranging_ = false;
    std::array<TNavButton*, button_count> Buttons{};
};

#pragma once
// Collapsible panel: a flat panel with a header strip holding a caption and a "-"/"+"
// button. A click on the button or the header folds the panel to its header or unfolds it
// to its former height. With AutoClose the panel opens when the mouse enters it and folds
// AutoCloseTime ms after the mouse has left, unless the button pins it open.
#include "foundation/controls/k_CollapsePanel_base.h"

class Tcollapse : public TcollapseBase {
    Q_OBJECT
    Q_PROPERTY(QFont headerfont READ headerfont WRITE set_headerfont)
    Q_PROPERTY(int headercolor READ headercolor WRITE set_headercolor)
    Q_PROPERTY(QString headercaption READ headercaption WRITE set_headercaption)
    Q_PROPERTY(bool Enabled READ Enabled WRITE set_enabled)

public:
    explicit Tcollapse(QWidget* parent = nullptr);

    QFont headerfont() const { return HeaderPanel->font(); }
    void set_headerfont(const QFont& f);
    TColor headercolor() const { return HeaderPanel->Color(); }
    void set_headercolor(TColor v);
    bool Enabled() const { return sonavix::vcl::enabled(this); }
    // Enables the controls placed directly on the panel (refreshing value fields), then itself.
    void set_enabled(bool v);

    void CollapserClick(QObject* Sender) override;

private:
    void do_collapse() override;
    void do_expand() override;
    void sync_header() override;
    int header_font_height() const { return TcollapseBase::header_font_height(HeaderPanel->font()); }

    QMargins pad;
};

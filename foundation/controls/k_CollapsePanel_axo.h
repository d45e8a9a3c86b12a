#pragma once
// The stage library's collapsible panel: an older form on the standard panel. Its header
// holds a centred label that takes the caption and the clicks; there is no padding or
// enabled handling; a non-zero collapsspeed folds and unfolds in steps of that many pixels.
#include <QLabel>

#include "foundation/controls/k_CollapsePanel_base.h"

namespace axo {

class Tcp : public TcollapseBase {
    Q_OBJECT
    Q_PROPERTY(QFont headerfont READ headerfont WRITE set_headerfont)
    Q_PROPERTY(int headercolor READ headercolor WRITE set_headercolor)
    Q_PROPERTY(QString headercaption READ headercaption WRITE set_headercaption)
    Q_PROPERTY(int collapsspeed READ collapsspeed WRITE set_collapsspeed)
    Q_PROPERTY(QString About MEMBER FAbout)

public:
    explicit Tcp(QWidget* parent = nullptr);

    QFont headerfont() const { return HeaderLabel->font(); }
    void set_headerfont(const QFont& f) { HeaderLabel->setFont(f); }
    TColor headercolor() const { return HeaderPanel->Color(); }
    void set_headercolor(TColor v);
    int collapsspeed() const { return fcollapsspeed; }
    void set_collapsspeed(int v) { fcollapsspeed = std::clamp(v, 0, 255); }

    void CollapserClick(QObject* Sender) override;

    QLabel* HeaderLabel;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void do_collapse() override;
    void do_expand() override;
    void sync_header() override;
    int header_font_height() const { return TcollapseBase::header_font_height(HeaderLabel->font()); }
    void move_height(int target);

    int fcollapsspeed = 0;
    int fheader_height = 16;
};

} // namespace axo

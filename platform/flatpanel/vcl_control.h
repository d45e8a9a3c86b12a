#pragma once
// Published properties shared by every control of the window code, and the alignment of
// controls inside their parent (alTop, alBottom, alLeft, alRight, alClient).
//
// A control class adds them with SONAVIX_VCL_CONTROL inside its Q_OBJECT body; the XML
// serializer and the forms reach them by name (Name, Left, Top, Width, Height, Visible,
// Hint, ShowHint, TabStop, TabOrder, Align, AlignWithMargins, Margins, Font).
// SONAVIX_VCL_ENABLED adds Enabled for classes without an enabled setter of their own.
#include <QFont>
#include <QMargins>
#include <QString>
#include <QWidget>

#include "platform/flatpanel/vcl_types.h"

namespace sonavix::vcl {

int left(const QWidget* w);
void set_left(QWidget* w, int v);
int top(const QWidget* w);
void set_top(QWidget* w, int v);
int width(const QWidget* w);
void set_width(QWidget* w, int v);
int height(const QWidget* w);
void set_height(QWidget* w, int v);
// The control's own visibility and enabled flags (not those inherited from its parents).
bool visible(const QWidget* w);
void set_visible(QWidget* w, bool v);
bool enabled(const QWidget* w);
void set_enabled(QWidget* w, bool v);
// The hint is shown as a tool tip only while ShowHint is set.
QString hint(const QWidget* w);
void set_hint(QWidget* w, const QString& v);
bool show_hint(const QWidget* w);
void set_show_hint(QWidget* w, bool v);
bool tab_stop(const QWidget* w);
void set_tab_stop(QWidget* w, bool v);
// Position in the tab order among the siblings; setting it moves the control there.
int tab_order(const QWidget* w);
void set_tab_order(QWidget* w, int v);

TAlign align(const QWidget* w);
// Aligned controls of one edge are stacked by their positions; a control newly given an
// edge alignment goes innermost (after those already on that edge).
void set_align(QWidget* w, TAlign v);
bool align_with_margins(const QWidget* w);
void set_align_with_margins(QWidget* w, bool v);
QMargins margins(const QWidget* w);
void set_margins(QWidget* w, const QMargins& v);

// setGeometry that also delivers the resize event to a hidden widget at once (Qt holds it
// back until the widget is shown; controls lay out their parts on resize).
void set_geometry(QWidget* w, const QRect& r);

// Lays out the aligned children of parent inside its contents rectangle.
void realign(QWidget* parent);
// Tells the parent that an aligned control changed its size or visibility (a hidden
// widget gets no resize event, so controls that resize themselves call this).
void size_changed(QWidget* w);

} // namespace sonavix::vcl

#define SONAVIX_VCL_CONTROL                                                                   \
    Q_PROPERTY(QString Name READ objectName WRITE setObjectName)                              \
    Q_PROPERTY(int Left READ vcl_Left WRITE set_Left)                                         \
    Q_PROPERTY(int Top READ vcl_Top WRITE set_Top)                                            \
    Q_PROPERTY(int Width READ vcl_Width WRITE set_Width)                                      \
    Q_PROPERTY(int Height READ vcl_Height WRITE set_Height)                                   \
    Q_PROPERTY(bool Visible READ vcl_Visible WRITE set_Visible)                               \
    Q_PROPERTY(QString Hint READ vcl_Hint WRITE set_Hint)                                     \
    Q_PROPERTY(bool ShowHint READ vcl_ShowHint WRITE set_ShowHint)                            \
    Q_PROPERTY(bool TabStop READ vcl_TabStop WRITE set_TabStop)                               \
    Q_PROPERTY(int TabOrder READ vcl_TabOrder WRITE set_TabOrder)                             \
    Q_PROPERTY(sonavix::vcl::TAlign Align READ vcl_Align WRITE set_Align)                     \
    Q_PROPERTY(bool AlignWithMargins READ vcl_AlignWithMargins WRITE set_AlignWithMargins)    \
    Q_PROPERTY(QMargins Margins READ vcl_Margins WRITE set_Margins)                           \
    Q_PROPERTY(QFont Font READ font WRITE setFont)                                            \
public:                                                                                       \
    int vcl_Left() const { return sonavix::vcl::left(this); }                                 \
    void set_Left(int v) { sonavix::vcl::set_left(this, v); }                                 \
    int vcl_Top() const { return sonavix::vcl::top(this); }                                   \
    void set_Top(int v) { sonavix::vcl::set_top(this, v); }                                   \
    int vcl_Width() const { return sonavix::vcl::width(this); }                               \
    void set_Width(int v) { sonavix::vcl::set_width(this, v); }                               \
    int vcl_Height() const { return sonavix::vcl::height(this); }                             \
    void set_Height(int v) { sonavix::vcl::set_height(this, v); }                             \
    bool vcl_Visible() const { return sonavix::vcl::visible(this); }                          \
    void set_Visible(bool v) { sonavix::vcl::set_visible(this, v); }                          \
    QString vcl_Hint() const { return sonavix::vcl::hint(this); }                             \
    void set_Hint(const QString& v) { sonavix::vcl::set_hint(this, v); }                      \
    bool vcl_ShowHint() const { return sonavix::vcl::show_hint(this); }                       \
    void set_ShowHint(bool v) { sonavix::vcl::set_show_hint(this, v); }                       \
    bool vcl_TabStop() const { return sonavix::vcl::tab_stop(this); }                         \
    void set_TabStop(bool v) { sonavix::vcl::set_tab_stop(this, v); }                         \
    int vcl_TabOrder() const { return sonavix::vcl::tab_order(this); }                        \
    void set_TabOrder(int v) { sonavix::vcl::set_tab_order(this, v); }                        \
    sonavix::vcl::TAlign vcl_Align() const { return sonavix::vcl::align(this); }              \
    void set_Align(sonavix::vcl::TAlign v) { sonavix::vcl::set_align(this, v); }              \
    bool vcl_AlignWithMargins() const { return sonavix::vcl::align_with_margins(this); }      \
    void set_AlignWithMargins(bool v) { sonavix::vcl::set_align_with_margins(this, v); }      \
    QMargins vcl_Margins() const { return sonavix::vcl::margins(this); }                      \
    void set_Margins(const QMargins& v) { sonavix::vcl::set_margins(this, v); }               \
                                                                                              \
private:

#define SONAVIX_VCL_ENABLED                                                                   \
    Q_PROPERTY(bool Enabled READ vcl_Enabled WRITE set_Enabled)                               \
public:                                                                                       \
    bool vcl_Enabled() const { return sonavix::vcl::enabled(this); }                          \
    void set_Enabled(bool v) { sonavix::vcl::set_enabled(this, v); }                          \
                                                                                              \
private:

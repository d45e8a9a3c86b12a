#pragma once
// TFautoform: base of every tool window. A window restores its place, window state and the
// values of its value controls from the settings ini after its controls exist and before its
// creation handler (FormCreate) runs, and writes them back when it is destroyed, as long as
// save2ini is set.
//
// Construction has two phases: the derived constructor builds the controls, then
// finish_create() restores and runs FormCreate. Create windows with
//     auto* f = TFautoform::create<TFmine>(owner);
// (or call finish_create() at the end of the most derived constructor). The derived
// destructor runs first (like an OnDestroy handler), then this base writes the settings
// while the child controls still exist; controls must be children, not plain members.
//
// Keys in the section named after the window's Name: top, left, height, width, windowstate
// (0 minimized, 1 normal, 2 maximized). Controls inside a frame are stored in a section
// named after the frame. A maximized window fills the work area of its monitor as the
// window manager sizes it (the manager owns a maximized window's geometry; moving it would
// drop the maximized state). A window in the normal state is kept inside the free area of
// its screen: its restored or default place when it is read, and its place whenever it is
// shown (a window larger than the screen is made smaller).
#include <QMainWindow>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <utility>

#include "platform/flatpanel/vcl_control.h"

class QMenuBar;

enum class ws_mini { desktop, taskleiste };

class TFautoform : public QMainWindow {
    Q_OBJECT
    // A window is a component without owner; the controls placed on it are its components.
    Q_CLASSINFO("owns_controls", "true")
    SONAVIX_VCL_CONTROL
    SONAVIX_VCL_ENABLED
    Q_PROPERTY(QString Caption READ windowTitle WRITE setWindowTitle)
    Q_PROPERTY(int Color READ Color WRITE set_Color)
    Q_PROPERTY(bool save2ini MEMBER save2ini)

public:
    explicit TFautoform(QWidget* owner = nullptr);
    ~TFautoform() override;

    template <class T, class... A>
    static T* create(A&&... args)
    {
        T* f = new T(std::forward<A>(args)...);
        f->finish_create();
        return f;
    }
    // Restores from the settings, marks the window created and runs FormCreate (once).
    void finish_create();

    // false reads, true writes (only with save2ini) geometry, state and value controls.
    void regwrite(bool raus);
    bool close() { return QMainWindow::close(); }
    // an 0 attaches the window's empty menu ("menu disabled"), 1 attaches mainmenu.
    void switch_menu(std::uint8_t an, QMenuBar* mainmenu);
    // Adds the client menu's entries to main; the window state is kept across the merge.
    void merge_menues(QMenuBar* main, QMenuBar* client);
    // The next (or previous) control in tab order after current; null when none qualifies.
    QWidget* find_nextcontrol(QWidget* current, bool forward, bool check_tab_stop, bool check_parent);
    // Handler of the application's restore: window state := fws; shown when fmini is taskleiste.
    void app_restore();
    // The form that handles the application's restore: the one created last.
    static TFautoform* restore_form();

    TColor Color() const { return fcolor; }
    void set_Color(TColor v);
    bool is_init() const { return fis_init; }
    // The client area that derived windows place their controls on.
    QWidget* client() const { return centralWidget(); }

    bool save2ini = true;
    ws_mini fmini = ws_mini::desktop;
    Qt::WindowState fws = Qt::WindowNoState;
    Qt::WindowState aws = Qt::WindowNoState; // state at the last reading; what writing stores
    QMenuBar* leer_menu = nullptr;

    // place moved (and made smaller where needed) so that the window with its frame lies
    // inside avail; frame holds the widths of the window manager's frame around place.
    static QRect fit_place(const QRect& place, const QRect& avail, const QMargins& frame = {});
    // The free area (without panels and task bars) of the screen that holds most of place.
    static QRect available_area(const QRect& place);
    // The least size a window of the given own (design) size is restored at.
    static QSize usable_minimum(const QSize& design);

    // The component walker: reads or writes every stored control under owner, with frames
    // as sections of their own. Windows and the preset window call it through regwrite.
    static void walk(QObject* owner, bool raus, const QString& section);
    // Hooks for classes this layer does not know: frame classes of the application, and
    // components that store themselves (return true when handled; they are not descended).
    using frame_test = std::function<bool(const QObject*)>;
    using component_storer = std::function<bool(QObject* c, bool raus, const QString& section)>;
    static void add_frame_class(frame_test test);
    static void add_component_storer(component_storer storer);
    static bool is_frame(const QObject* o);

    // How a walker treats one component: not stored (its children are walked), stored as a
    // whole (not descended), or stored and holding controls of the window (descended).
    enum class stored_as { none, whole, container };
    using component_store = std::function<stored_as(QObject* c, bool raus, const QString& section)>;
    // The walk over owner with a given set of stored classes; frames become sections. A
    // failure of one component is skipped and the walk goes on.
    static void walk_with(QObject* owner, bool raus, const QString& section, const component_store& store);
    // The registered storers of add_component_storer; true when one handled c.
    static bool run_component_storers(QObject* c, bool raus, const QString& section);

protected:
    // The creation handler: runs after the restore, with the restored values in place.
    virtual void FormCreate() {}
    // What a derived form base may change: the window state a missing key gives (-1 keeps
    // the state), whether writing is allowed, and which controls are walked.
    virtual int windowstate_default() const { return -1; }
    virtual bool may_write() const { return save2ini; }
    virtual void walk_controls(bool raus, const QString& section) { walk(this, raus, section); }
    // Writes the settings of a created window once; the destructor calls it. A derived form
    // base calls it from its own destructor so that its overrides take part.
    void write_on_destroy();
    void showEvent(QShowEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    // Fits the window's place into the screen's free area (normal state only); a window that
    // sizes itself while it is shown calls it after.
    void keep_on_screen();

private:
    TColor fcolor = sonavix::clBtnFace;
    bool fis_init = false;
    bool created_ = false;
    bool framed_ = false; // fitted again once the window manager's frame was known
};

#pragma once
// Every message box, question, file, folder and colour dialog of the program goes through
// UiServices: real Qt dialogs in the program, a scripted answerer (ScriptedUi) in tests, so
// that no test ever blocks on a modal dialog.
#include <QString>
#include <QStringList>

#include <functional>

class QFont;
class QMessageBox;
class QPrinter;

namespace sonavix {

// Look of a message or question (the icon).
enum class MsgKind { Plain, Information, Warning, Error, Confirmation };

// Buttons of a question; combine with |. The pressed one comes back as a MsgButton.
enum MsgButton : unsigned {
    mb_none = 0,
    mb_ok = 1u << 0,
    mb_cancel = 1u << 1,
    mb_yes = 1u << 2,
    mb_no = 1u << 3,
    mb_abort = 1u << 4,
    mb_retry = 1u << 5,
    mb_ignore = 1u << 6,
    mb_all = 1u << 7,
    mb_yes_to_all = 1u << 8,
    mb_no_to_all = 1u << 9,
    mb_close = 1u << 10,
};
using MsgButtons = unsigned;

// A file dialog as the program describes it. The filter is written the program's way:
// "description|pattern|description|pattern", several patterns of one entry joined by ";".
struct FileDialogRequest {
    QString title;          // empty: the dialog's own default title
    QString folder;         // initial folder
    QString file_name;      // proposed file name (may hold a folder)
    QString filter;         // see above; empty: all files
    int filter_index = 1;   // 1-based entry of the filter shown first
    QString default_ext;    // without dot; appended when the user typed none
    bool overwrite_prompt = true;  // save dialogs only
    // Told every folder the user enters while the dialog runs (may be empty).
    std::function<void(const QString&)> folder_changed;
};

struct FileDialogAnswer {
    bool accepted = false;  // false: cancelled, file_name is empty
    QString file_name;
    int filter_index = 1;   // the entry the user had chosen
};

class UiServices {
public:
    virtual ~UiServices() = default;

    // A message with an OK button. "\r" in texts is a line break.
    virtual void message(const QString& title, const QString& text, MsgKind kind = MsgKind::Information) = 0;
    // A question with the given buttons; returns the pressed button (mb_cancel, or mb_no when
    // there is no Cancel button, when the box was closed).
    virtual MsgButton question(const QString& title, const QString& text, MsgButtons buttons,
                               MsgKind kind = MsgKind::Confirmation, MsgButton default_button = mb_none) = 0;
    virtual FileDialogAnswer open_file(const FileDialogRequest& request) = 0;
    virtual FileDialogAnswer save_file(const FileDialogRequest& request) = 0;
    // The chosen folder, or empty when cancelled.
    virtual QString select_folder(const QString& title, const QString& start, bool allow_create) = 0;
    // A colour dialog on colour (TColor 0x00BBGGRR); true and colour changed when confirmed.
    virtual bool choose_colour(int& colour) = 0;
    // The printer setup dialog on printer; true when confirmed (printer then holds the choice).
    virtual bool printer_setup(QPrinter& printer) = 0;
};

// The services in use: Qt dialogs unless a test installed others.
UiServices& ui();
// Installs services (not owned); nullptr restores the Qt dialogs.
void set_ui(UiServices* services);
// The Qt dialogs are in use (no other services are installed).
bool ui_is_qt();

// Nobody is there to answer (a signal asked the program to end): from now on a box is not shown
// but its text goes to standard error, a question takes the answer of its window's close
// (Cancel, No), and file, folder, colour and printer dialogs are cancelled. Boxes already open
// are closed with that answer. unattended_told() keeps the texts said meanwhile.
void set_unattended(bool on);
bool unattended();
const QStringList& unattended_told();

// A box or dialog of the program is open from its request to its answer: the real ones run a
// modal loop of their own, under which handlers run. Both implementations hold a BoxOpen while
// they ask; the last one answered calls the hook, from inside the code that asked.
class BoxOpen {
public:
    BoxOpen();
    ~BoxOpen();
    BoxOpen(const BoxOpen&) = delete;
    BoxOpen& operator=(const BoxOpen&) = delete;
};
bool box_open();
// Called once no box is open any more (nullptr: none).
void set_boxes_answered_hook(std::function<void()> hook);

// Installs services for the lifetime of a scope.
class ScopedUi {
public:
    explicit ScopedUi(UiServices& s);
    ~ScopedUi();
    ScopedUi(const ScopedUi&) = delete;
    ScopedUi& operator=(const ScopedUi&) = delete;

private:
    UiServices* previous_;
};

// Held for as long as a dialog of the program is open: the stay-on-top message windows step
// aside meanwhile (they would cover the dialog and take the clicks meant for its buttons) and
// come back once the last dialog is answered.
class DialogCover {
public:
    DialogCover();
    ~DialogCover();
    DialogCover(const DialogCover&) = delete;
    DialogCover& operator=(const DialogCover&) = delete;
};

// Texts of the program use "\r" (and "\r\n") as line break; Qt wants "\n".
QString ui_text(const QString& text);
// The width a window needs for its title bar to show title whole.
int title_bar_width(const QString& title, const QFont& font);
// Makes a message box at least as wide as its title bar needs.
void widen_for_title(QMessageBox& box);

// The program's filter ("text|*.a;*.b|All|*.*") as Qt name filters ("text (*.a *.b)", "All (*)").
// "*.*" becomes "*" so that files without an extension are offered too.
QStringList qt_name_filters(const QString& filter);

} // namespace sonavix

#pragma once
// The program's stay-on-top message and progress window: one text line per text part
// (parts separated by "#" or carriage returns), below it an optional progress bar with a
// percentage and the elapsed time. One global instance `omessage` serves the whole program;
// long operations may make local instances for their own progress.
#include <QString>
#include <QStringList>
#include <QWidget>

#include "foundation/stopwatch/bk_otimer.h"

#include <cstdint>
#include <functional>

class QFrame;
class QLabel;
class QProgressBar;
class QTextEdit;

class Tf_mymessage : public QWidget {
    Q_OBJECT
public:
    explicit Tf_mymessage(QWidget* parent = nullptr);

    // Lays out txt: one line per part, an empty first line; the text block is sized to it.
    void layout_text(const QString& txt);
    // The lines of the text block, the empty first line included.
    QStringList lines() const;
    // The longest part of the last layout, in characters.
    int longest() const { return longest_; }
    // The title "fix" puts the window at the screen's top-left corner; otherwise it is
    // centred on the screen, again after each change of its text, and kept whole on it.
    void place(const QString& title);
    // Fits the window to its contents, brings it to the front and repaints it at once.
    void repaint_now();
    // Shows the window, or while a dialog is open keeps it hidden until the dialog is answered.
    void show_now();
    // Hides or closes the window, also one held back for a dialog.
    void drop();
    // Held back while a dialog is open: shown again once the last dialog is answered.
    bool held() const { return held_; }

    // A dialog opens or closes: stay-on-top message windows step aside while any is open,
    // or they would cover it and take the clicks meant for its buttons.
    static void dialog_opened();
    static void dialog_closed();
    static int dialogs_open();

    QTextEdit* Memo1 = nullptr;
    QFrame* p_timer = nullptr;
    QLabel* l_proz = nullptr;
    QLabel* l_time = nullptr;
    QProgressBar* p_bar = nullptr;

    QString ltxt;    // text last laid out by show
    QString ltitle;  // last title
    bool placed = false;  // centred on the screen since the last change of the text

private:
    // Sizes the window to its text block and progress panel.
    void fit_contents();

    int longest_ = 0;
    bool held_ = false;
};

class omessage_tool {
public:
    omessage_tool() = default;
    // Closes and destroys the window (what a local instance's free does).
    ~omessage_tool();
    omessage_tool(const omessage_tool&) = delete;
    omessage_tool& operator=(const omessage_tool&) = delete;

    // Creates the window (hidden) and the stopwatch when missing; restarts the elapsed time.
    void init(const QString& title = {}, const QString& txt = {});
    // Shows txt under the caption title; the title "fix" puts the window at the top-left corner.
    void show(const QString& title, const QString& txt);
    // As show, but keeps the elapsed time running and always lays the text out.
    void show_test(const QString& title, const QString& txt);
    // Progress pos of gesamt (bar 0..1000, percentage, elapsed time); gesamt 0 shows the time only.
    void pbar(double pos, double gesamt);
    // pbar without the elapsed time.
    void pbar2(double pos, double gesamt);
    void reset_timer();
    void hide();
    void close();
    bool visible() const;

    // The window (null until the first init/show).
    Tf_mymessage* form() const { return fmymessage; }
    // Milliseconds since the last init, show or reset_timer.
    std::int64_t laufz() const;
    // The stopwatch of the elapsed time (null until the first init).
    o_timer* timer() const { return ot; }

    // Applies the program's colour scheme to a new window; set by the layer that owns schemes.
    // A failure (exception) there is ignored.
    static std::function<void(QWidget*)> scheme_hook;
    // Observes what the window is asked to show ("show" with title and text, "pbar" with the
    // position in percent of the total, "close"); for tests of start-up and shutdown.
    static std::function<void(const QString& what, const QString& title, const QString& txt, double pos)> trace_hook;

private:
    void create_form();

    o_timer* ot = nullptr;
    Tf_mymessage* fmymessage = nullptr;
};

// The program's message window.
extern omessage_tool* omessage;

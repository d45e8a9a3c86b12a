#pragma once
// The display the program's windows open on, checked before the application exists: without
// one Qt's X platform aborts with a text about reinstalling; the program says in one line which
// display it could not reach and ends with exit code 1.
#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <sys/types.h>

// The X display that Qt would open, from the command line (-platform, -display) and the
// environment (QT_QPA_PLATFORM, DISPLAY, WAYLAND_DISPLAY, XDG_SESSION_TYPE).
struct x_display_target {
    bool check = false; // false: Qt may start another platform (offscreen, Wayland, ...)
    QString source;     // what names the display: "DISPLAY" or "-display"
    QByteArray name;    // empty when the source names none
};

// args without the program name.
x_display_target x_display_to_check(const QStringList& args, const QProcessEnvironment& env);

// How long an X server may take to accept the connection.
constexpr int x_display_answer_ms = 5000;

// Asks an X server for a connection in a child process, which is given up when the server does
// not answer in time. The child keeps its connection until release(): an X server resets when
// its last client leaves (or ends, started with -terminate), and the program's own connection
// comes only once the application exists.
class x_display_check {
public:
    x_display_check() = default;
    x_display_check(const x_display_check&) = delete;
    x_display_check& operator=(const x_display_check&) = delete;
    ~x_display_check() { release(); }

    // Empty when the X server named by name accepts a connection within answer_ms; else what
    // went wrong, as the end of a sentence that begins with the display's name.
    QString problem(const QByteArray& name, int answer_ms = x_display_answer_ms);
    // Ends the check's connection.
    void release();

private:
    pid_t child_ = -1;
    int hold_ = -1; // its closing lets the child end
};

// The one line for a display that cannot be reached (problem as x_display_check gives it;
// ignored when the target names no display).
QString no_display_text(const x_display_target& target, const QString& problem);

// The line to print before ending, or empty when the windows can be opened (as far as can be
// told before Qt starts); check keeps its connection to the display until released.
QString display_refusal(const QStringList& args, const QProcessEnvironment& env, x_display_check& check);

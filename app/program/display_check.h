#pragma once
// The display the program's windows open on, checked before the application exists: without
// one Qt's X platform aborts with a text about reinstalling; the program says in one line which
// display it could not reach and ends with exit code 1.
#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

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

// Empty when the X server named by name accepts a connection within answer_ms; else what went
// wrong, as the end of a sentence that begins with the display's name.
QString x_display_problem(const QByteArray& name, int answer_ms = x_display_answer_ms);

// The one line for a display that cannot be reached (problem as x_display_problem gives it;
// ignored when the target names no display).
QString no_display_text(const x_display_target& target, const QString& problem);

// The line to print before ending, or empty when the windows can be opened (as far as can be
// told before Qt starts).
QString display_refusal(const QStringList& args, const QProcessEnvironment& env);

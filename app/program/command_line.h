#pragma once
// The program's command line, read before the application (and its display) exists: "--help"
// prints the usage, an option the program does not know is refused. A first argument that
// contains "config" and Qt's own options (-style, -platform, ...) go on to the program.
#include <QString>
#include <QStringList>

struct command_line_action {
    enum Kind { run, help, unknown } kind = run;
    QString option; // the refused option (unknown)
};

// args without the program name.
command_line_action read_command_line(const QStringList& args);

// The usage text for the executable exe (its folder is the program folder, where it keeps its
// files).
QString usage_text(const QString& exe);

// Second program start for the single-instance tests.
// instance_child FOLDER TITLE check|hold: exits 3 (printing the message shown) when another
// instance runs or no lock can be taken; with "hold" it keeps the lock, prints "locked" and
// waits for a line on stdin. FOLDER "-": the program's own lock folder, from its environment.
#include "foundation/globals/bktools.h"
#include "foundation/ui/scripted_ui.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 4) return 2;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationDisplayName(QString::fromUtf8(argv[2]));
    if (std::strcmp(argv[1], "-") == 0)
        oreg_env() = default_oreg_environment();
    else
        set_instance_lock_folder(QString::fromUtf8(argv[1]));
    sonavix::ScriptedUi ui;
    sonavix::ScopedUi scope(ui);
    if (already_running()) {
        QString text = ui.last().text;
        std::printf("%s\n", text.replace(u'\r', u'|').toUtf8().constData());
        return 3;
    }
    if (std::strcmp(argv[3], "hold") == 0) {
        std::printf("locked\n");
        std::fflush(stdout);
        std::string line;
        std::getline(std::cin, line);
    }
    return 0;
}

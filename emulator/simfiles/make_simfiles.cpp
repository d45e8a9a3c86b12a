// Writes the simulation raw files into the folder given as the only argument.
#include "emulator/simfiles/simfiles.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_simfiles <folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "make_simfiles: cannot create %s\n", argv[1]);
        return 1;
    }
    for (const QString& name : simfiles::names()) {
        QString why;
        if (!simfiles::write(folder, name, &why)) {
            std::fprintf(stderr, "make_simfiles: %s\n", qPrintable(why));
            return 1;
        }
    }
    return 0;
}

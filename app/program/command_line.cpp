#include "app/program/command_line.h"

#include <QFileInfo>

#include <array>

namespace {

// Options that QGuiApplication and QApplication take from the command line themselves: those
// that are followed by a value, and those that are not. Qt accepts them with "-" or "--", the
// ones with a value also as "-name=value".
constexpr std::array qt_with_value{"platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
                                   "qwindowicon", "qwindowtitle", "session", "display", "geometry", "title", "icon",
                                   "name", "style", "stylesheet", "qmljsdebugger"};
constexpr std::array qt_flags{"reverse", "widgetcount", "nograb", "dograb", "sync", "testability"};

QString bare(const QString& arg)
{
    QString a = arg.mid(arg.startsWith(QLatin1String("--")) ? 2 : 1);
    const qsizetype eq = a.indexOf(QLatin1Char('='));
    return eq >= 0 ? a.left(eq) : a;
}

template <std::size_t N>
bool listed(const std::array<const char*, N>& names, const QString& name)
{
    for (const char* n : names)
        if (name == QLatin1String(n))
            return true;
    return false;
}

} // namespace

command_line_action read_command_line(const QStringList& args)
{
    command_line_action refused;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (a == QLatin1String("--help") || a == QLatin1String("-help") || a == QLatin1String("-h") || a == QLatin1String("-?"))
            return {command_line_action::help, {}};
        // The first argument switches the configuration mode when it names "config", in any
        // case and with or without dashes.
        if (i == 0 && a.contains(QLatin1String("config"), Qt::CaseInsensitive))
            continue;
        if (!a.startsWith(QLatin1Char('-')) || refused.kind == command_line_action::unknown)
            continue;
        const QString name = bare(a);
        if (listed(qt_flags, name))
            continue;
        if (listed(qt_with_value, name)) {
            if (!a.contains(QLatin1Char('=')))
                ++i; // its value
            continue;
        }
        refused = {command_line_action::unknown, a};
    }
    return refused;
}

QString usage_text(const QString& exe)
{
    const QFileInfo fi(exe);
    const QString ini = (fi.completeBaseName().isEmpty() ? QStringLiteral("sonavix") : fi.completeBaseName()) + QStringLiteral(".ini");
    return QStringLiteral(
               "Usage: sonavix [config] [Qt options]\n"
               "\n"
               "Measures with the ORVI ultrasound unit and its X/Y/Z stage.\n"
               "\n"
               "  config           a first argument that contains \"config\" (any case) shows the\n"
               "                   Setup menu without expert mode\n"
               "  -h, --help       show this text and end\n"
               "  Qt's own options (-style, -platform, -display, -geometry, ...) are taken by Qt.\n"
               "\n"
               "Environment:\n"
               "  DISPLAY                the X display the windows open on (-display overrides it;\n"
               "                         QT_QPA_PLATFORM=offscreen runs without a display)\n"
               "  SONAVIX_FTDI=virtual   the virtual instrument (an emulated ORVI unit and stage)\n"
               "                         stands in for the USB adapters\n"
               "  without it             the real USB adapters, through libftdi1\n"
               "  SONAVIX_SCENE=plate, cylinder or beam\n"
               "                         keeps one subject in the virtual instrument's tank\n"
               "                         whatever the mode\n"
               "\n"
               "Program folder (the folder of the executable):\n"
               "  ") +
           fi.absolutePath() + QStringLiteral("/\nIt keeps there:\n  ") + ini.leftJustified(17) +
           QStringLiteral(
               "the settings of every window\n"
               "  conf/            the diagram setups (diaas.xml, diabm.xml, diact.xml)\n"
               "  data/            measured data, raw recordings, results and the simulation\n"
               "                   files (*.barr)\n");
}

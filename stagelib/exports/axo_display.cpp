#include "stagelib/exports/axo_display.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibrary>
#include <QLibraryInfo>
#include <QList>
#include <QPluginLoader>
#include <QSet>
#include <QString>
#include <QStringList>

#include <dlfcn.h>

namespace axo {
namespace {

// The folders Qt searches for platform plug-ins, in its order.
QStringList platform_plugin_dirs()
{
    QStringList dirs;
    const QString own = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH");
    if (!own.isEmpty())
        dirs << own;
    dirs << QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms");
    const QStringList extra = qEnvironmentVariable("QT_PLUGIN_PATH").split(QDir::listSeparator(), Qt::SkipEmptyParts);
    for (const QString& d : extra)
        dirs << d + QStringLiteral("/platforms");
    // The host program's own folder.
    dirs << QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() + QStringLiteral("/platforms");
    return dirs;
}

// The names of the installed platforms, lower case, read from the plug-ins' metadata (the
// plug-ins are not loaded for this).
QSet<QString> platform_names()
{
    QSet<QString> names;
    for (const QString& d : platform_plugin_dirs()) {
        const QDir dir(d);
        if (d.isEmpty() || !dir.exists())
            continue;
        const QStringList files = dir.entryList(QDir::Files);
        for (const QString& f : files) {
            if (!QLibrary::isLibrary(f))
                continue;
            const QJsonObject meta = QPluginLoader(dir.filePath(f)).metaData();
            const QJsonArray keys = meta.value(QStringLiteral("MetaData")).toObject().value(QStringLiteral("Keys")).toArray();
            for (const QJsonValue& k : keys)
                names.insert(k.toString().toLower());
        }
    }
    return names;
}

// The display libraries are opened at run time: the library does not depend on them, and a
// platform whose display library is missing cannot start anyway. They stay loaded; the
// platform plug-in uses them next.
template <typename F>
F symbol(void* library, const char* name)
{
    return library ? reinterpret_cast<F>(dlsym(library, name)) : nullptr;
}

// Whether the X server named by DISPLAY accepts a connection (authorisation included), as the
// X platform will ask it.
bool x_display_reachable()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return false;
    using connect_fn = void* (*)(const char*, int*);
    using has_error_fn = int (*)(void*);
    using disconnect_fn = void (*)(void*);
    void* lib = dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
    const auto connect = symbol<connect_fn>(lib, "xcb_connect");
    const auto has_error = symbol<has_error_fn>(lib, "xcb_connection_has_error");
    const auto disconnect = symbol<disconnect_fn>(lib, "xcb_disconnect");
    if (!connect || !has_error || !disconnect)
        return false;
    void* c = connect(nullptr, nullptr);
    if (!c)
        return false;
    const bool ok = has_error(c) == 0;
    disconnect(c);
    return ok;
}

// Whether the Wayland compositor (WAYLAND_DISPLAY, or its default socket) accepts a connection.
bool wayland_display_reachable()
{
    using connect_fn = void* (*)(const char*);
    using disconnect_fn = void (*)(void*);
    void* lib = dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_LOCAL);
    const auto connect = symbol<connect_fn>(lib, "wl_display_connect");
    const auto disconnect = symbol<disconnect_fn>(lib, "wl_display_disconnect");
    if (!connect || !disconnect)
        return false;
    void* d = connect(nullptr);
    if (!d)
        return false;
    disconnect(d);
    return true;
}

// Whether a platform as written in QT_QPA_PLATFORM ("name" or "name:options") can start: it is
// installed and, for the display platforms, its display answers. Other installed platforms
// need no display.
bool platform_usable(const QByteArray& entry, const QSet<QString>& installed)
{
    const QString name = QString::fromLocal8Bit(entry.split(':').first()).trimmed().toLower();
    if (name.isEmpty() || !installed.contains(name))
        return false;
    if (name == QLatin1String("xcb"))
        return x_display_reachable();
    if (name.startsWith(QLatin1String("wayland")))
        return wayland_display_reachable();
    return true;
}

} // namespace

PlatformChoice choose_platform()
{
    const QSet<QString> installed = platform_names();
    // The platforms Qt tries in turn: the list in QT_QPA_PLATFORM, else Wayland in a Wayland
    // session and the X platform, its default here.
    QList<QByteArray> tried;
    const QByteArray asked = qgetenv("QT_QPA_PLATFORM");
    if (!asked.isEmpty()) {
        tried = asked.split(';');
    } else {
        if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY") || qgetenv("XDG_SESSION_TYPE") == "wayland")
            tried << QByteArrayLiteral("wayland");
        tried << QByteArrayLiteral("xcb");
    }
    for (const QByteArray& p : tried)
        if (platform_usable(p, installed))
            return PlatformChoice::qt_default;
    return installed.contains(QStringLiteral("offscreen")) ? PlatformChoice::offscreen : PlatformChoice::none;
}

} // namespace axo

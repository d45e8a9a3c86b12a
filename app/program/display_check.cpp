#include "app/program/display_check.h"

#include <xcb/xcb.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The value of a Qt option given as "-name value", "--name value" or "-name=value"; null when
// the option is not given.
QString option_value(const QStringList& args, const QString& name)
{
    QString value;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (!a.startsWith(QLatin1Char('-')))
            continue;
        const QString bare = a.mid(a.startsWith(QLatin1String("--")) ? 2 : 1);
        if (bare == name && i + 1 < args.size())
            value = args.at(++i);
        else if (bare.startsWith(name + QLatin1Char('=')))
            value = bare.mid(name.size() + 1);
    }
    return value;
}

} // namespace

x_display_target x_display_to_check(const QStringList& args, const QProcessEnvironment& env)
{
    // The platforms Qt tries: -platform, else QT_QPA_PLATFORM (a list separated by ";", each
    // "name:options"), else Wayland first in a Wayland session, then X. Only a start that can
    // end on X alone is checked; the others are Qt's to try.
    QString platforms = option_value(args, QStringLiteral("platform"));
    if (platforms.isNull())
        platforms = env.value(QStringLiteral("QT_QPA_PLATFORM"));
    if (platforms.isEmpty()) {
        if (env.contains(QStringLiteral("WAYLAND_DISPLAY")) || env.value(QStringLiteral("XDG_SESSION_TYPE")) == QLatin1String("wayland"))
            return {};
    } else {
        for (const QString& p : platforms.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            if (p.section(QLatin1Char(':'), 0, 0).trimmed() != QLatin1String("xcb"))
                return {};
    }
    const QString display = option_value(args, QStringLiteral("display"));
    if (!display.isNull())
        return {true, QStringLiteral("-display"), display.toLocal8Bit()};
    return {true, QStringLiteral("DISPLAY"), env.value(QStringLiteral("DISPLAY")).toLocal8Bit()};
}

QString x_display_check::problem(const QByteArray& name, int answer_ms)
{
    release();
    // A server that accepts the socket and never answers would hold xcb_connect for ever, so
    // the connection is tried in a child process. Before the application exists the program has
    // no other thread, so the child may use libxcb freely.
    int result[2], hold[2];
    if (::pipe2(result, O_CLOEXEC) != 0)
        return {}; // cannot tell: Qt tries for itself
    if (::pipe2(hold, O_CLOEXEC) != 0) {
        ::close(result[0]);
        ::close(result[1]);
        return {};
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        for (int fd : {result[0], result[1], hold[0], hold[1]})
            ::close(fd);
        return {};
    }
    if (pid == 0) {
        ::close(result[0]);
        ::close(hold[1]);
        xcb_connection_t* c = xcb_connect(name.constData(), nullptr);
        const char code = char(xcb_connection_has_error(c));
        if (::write(result[1], &code, 1) == 1 && code == 0) {
            char b;
            while (::read(hold[0], &b, 1) < 0 && errno == EINTR) {
            }
        }
        ::_exit(0);
    }
    ::close(result[1]);
    ::close(hold[0]);
    child_ = pid;
    hold_ = hold[1];
    pollfd p{result[0], POLLIN, 0};
    int ready;
    do
        ready = ::poll(&p, 1, answer_ms);
    while (ready < 0 && errno == EINTR);
    char code = 0;
    const bool answered = ready > 0 && ::read(result[0], &code, 1) == 1;
    ::close(result[0]);
    if (!answered)
        ::kill(pid, SIGKILL);
    if (!answered || code != 0)
        release();
    if (ready == 0)
        return QStringLiteral("the X server did not answer within %1 s").arg(answer_ms / 1000.0);
    if (!answered)
        return {}; // the child ended without a word: Qt tries for itself
    switch (code) {
    case 0: return {};
    case XCB_CONN_CLOSED_PARSE_ERR: return QStringLiteral("is not the name of an X display");
    case XCB_CONN_CLOSED_INVALID_SCREEN: return QStringLiteral("names a screen that the X server does not have");
    default: return QStringLiteral("names no X server that accepts a connection");
    }
}

void x_display_check::release()
{
    if (hold_ >= 0)
        ::close(hold_);
    hold_ = -1;
    if (child_ > 0)
        while (::waitpid(child_, nullptr, 0) < 0 && errno == EINTR) {
        }
    child_ = -1;
}

QString no_display_text(const x_display_target& target, const QString& problem)
{
    const QString what = target.name.isEmpty()
                             ? target.source + QStringLiteral(" is not set")
                             : target.source + (target.source == QLatin1String("DISPLAY") ? QStringLiteral("=") : QStringLiteral(" ")) +
                                   QString::fromLocal8Bit(target.name) + (problem.startsWith(QLatin1String("the ")) ? QStringLiteral(": ") : QStringLiteral(" ")) +
                                   problem;
    return QStringLiteral("sonavix: no display could be reached: %1. 'sonavix --help' lists the options.").arg(what);
}

QString display_refusal(const QStringList& args, const QProcessEnvironment& env, x_display_check& check)
{
    const x_display_target target = x_display_to_check(args, env);
    if (!target.check)
        return {};
    if (target.name.isEmpty())
        return no_display_text(target, {});
    const QString problem = check.problem(target.name);
    return problem.isEmpty() ? QString() : no_display_text(target, problem);
}

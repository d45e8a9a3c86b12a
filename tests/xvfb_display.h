// A private X server for tests. Each test program takes display numbers from a range of its own
// (by its process id): two servers never race for one number, and a server that ends can never
// remove the socket of a new one started on its number.
#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

namespace sonavix_test {

// Starts Xvfb with extra (screen) arguments; returns its display (":N") once it accepts
// connections, or an empty string.
inline QString start_xvfb(QProcess& xvfb, const QStringList& extra)
{
    const int base = 100 + static_cast<int>(QCoreApplication::applicationPid() % 1000) * 4;
    for (int n = base; n < base + 4; ++n) {
        xvfb.start(QStringLiteral("Xvfb"), QStringList{QStringLiteral(":%1").arg(n), QStringLiteral("-displayfd"),
                                                       QStringLiteral("1"), QStringLiteral("-nolisten"),
                                                       QStringLiteral("tcp")} +
                                               extra);
        if (!xvfb.waitForStarted(5000))
            return {};
        QByteArray number;
        while (!number.contains('\n') && xvfb.waitForReadyRead(20000))
            number += xvfb.readAllStandardOutput();
        if (number.contains('\n'))
            return QStringLiteral(":") + QString::fromLatin1(number.trimmed());
        // The number is taken (the server ended): the next one.
        xvfb.kill();
        xvfb.waitForFinished(5000);
    }
    return {};
}

} // namespace sonavix_test

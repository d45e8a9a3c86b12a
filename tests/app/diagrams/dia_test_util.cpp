/*
 * File helpers that signal failure by return value: an unreadable file gives the same empty bytes
 * as an empty one, and a short write counts as failed.
 */
#include "dia_test_util.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

// The QApplication comes from tests/platform/plot/qt_env.cpp.

QByteArray read_bytes(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool write_bytes(const QString& file, const QByteArray& bytes)
{
    QFile f(file);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QStringList folder_files(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

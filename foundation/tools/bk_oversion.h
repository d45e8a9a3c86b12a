#pragma once
// Version strings of a program file. Linux executables carry no version resource, so the
// running program's strings come from build data (see oreg_env()); any other file has none.
#include <QDateTime>
#include <QString>

class oversion_tool {
public:
    // The version string `was` ("ProductName", "ProductVersion", "FileVersion",
    // "OriginalFilename", ...) of file datei; empty when the file has none.
    QString get_file_info(const QString& datei, const QString& was) const;
    // Last-write time of the first file matching datei (wildcards allowed in the file name);
    // an invalid QDateTime when none matches.
    QDateTime get_file_datetime(const QString& datei) const;
};

extern oversion_tool oversion;

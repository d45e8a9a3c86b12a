#pragma once
// A-scan recordings: the automatic recorder of the A-scan page appends the current A-scan to
// a text file ("as_" + date and time + ".dat") at a fixed interval. The texts are pure
// functions; Tascan_recorder holds the open file and the record counter.
#include "foundation/tools/bk_files.h"
#include "foundation/types/bkvar.h"

#include <QDateTime>
#include <QString>

#include <functional>

// The recording's file name for a moment. The date and time have a fixed layout, so no
// locale can put a folder separator into the name: "as_14.12.2026-22.58.01.dat".
QString ascan_record_name(const QDateTime& at);
// First line of a recording (no separator at its end).
QString ascan_record_header(const QString& sep);
// One record: time of day (locale format), n, x0, dx, then the n samples of hf; every field
// followed by sep. x and samples in exponent format, precision 4, two exponent digits, with
// the locale's decimal separator. n is clipped to the arrays.
QString ascan_record_line(const QTime& time, int n, const Arrsingle& x, const Arrsingle& hf,
                          const QString& sep);

class Tascan_recorder {
public:
    // The wall clock of the recordings; tests install a fixed one.
    static std::function<QDateTime()> time_source;

    // Creates the file (name from the time source) in folder (empty: the working folder)
    // with its header line; the counter starts at 0. False when it could not be created.
    bool start(const QString& folder = QString());
    // Appends one record (n samples); false when no recording is open or the file cannot be
    // written.
    bool write_record(int n, const Arrsingle& x, const Arrsingle& hf);
    void stop();
    // A recording is open from start to stop.
    bool is_open() const { return !fname.isEmpty(); }
    QString file_name() const { return fname; }

    QString sep = QStringLiteral(";");
    int count = 0; // records written to the open file

private:
    QString fname;
};

// Arbitrary bytes as a simulation raw file: the header checks, the rows read with and without
// repeat, each stored in a ring set up from the file's header, and the ring dumped again.
#include "instrument/raw/orvi_arr.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const QString name = QDir::temp().filePath(QStringLiteral("fuzz_raw_reader_%1.barr").arg(getpid()));
    static const QString copy = QDir::temp().filePath(QStringLiteral("fuzz_raw_reader_%1.cir").arg(getpid()));
    TOrviarr::message_hook = [](const QString&, const QString&) {};
    TOrviarr::memory_budget = 1 << 20;
    {
        QFile f(name);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    TOrviarr arr;
    arr.simdat = name;
    arr.simrepeat = size > 0 && (data[size - 1] & 1);
    r_paraset& set = aparaset;
    arr.paraset2zero(&set);
    if (arr.load_head(&set)) {
        // The file's header becomes the current set, as the control window does on a replay.
        arr.head2para(&set);
        arr.init_arr1(&set);
        arr.average_anz = 3;
        for (int i = 0; i < 64 && arr.load_zeile(&set) >= 0; ++i) {
            arr.add_zeile(&set);
            arr.average_calc(&set);
        }
        arr.rawdat2 = copy;
        arr.save_arr2(&set);
    }
    return 0;
}

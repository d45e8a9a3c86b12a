#pragma once
// The stage library's globals: a panel colour, a few constants and flags, the work arrays
// of its older units and the shared file dialogs, set when the library starts. The expert
// flag is the shared `koenner` (foundation/types/bkvar.h), false at start.
#include "foundation/types/bkvar.h"
#include "foundation/ui/ui_services.h"
#include "platform/flatpanel/vcl_types.h"

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace axo {

constexpr int work_size = dat_high + 1; // 16385 elements, indexes 0..16384

using pair32 = std::array<std::int32_t, 2>;

struct bk_var_globals {
    TColor panel_colour = 0;
    double sqrt2 = 0, sqrt5 = 0, sqrtpi = 0;
    bool flag1 = false, flag2 = false, flag3 = true;
    std::vector<std::int32_t> ints;        // 0
    std::vector<float> singles;            // 1.0
    std::vector<complex_single> pairs;     // 0
    std::vector<double> doubles;           // 1.0
    std::vector<std::int32_t> ints2;       // 0
    std::vector<std::int32_t> ints_minus;  // -1
    std::vector<std::uint16_t> words1;     // 0
    std::vector<std::uint16_t> words2;     // 0
    std::vector<std::uint8_t> bytes;       // 0
    std::vector<pair32> pairs32;           // 0
    std::vector<pair32> pairs32_copy1;     // copies of pairs32
    std::vector<pair32> pairs32_copy2;
    QString text1, text2;                  // freed at the end
    // The shared save and open dialogs: their last request (folder, filter, name).
    sonavix::FileDialogRequest savedialog;
    sonavix::FileDialogRequest opendialog;
    // Work values of the small unnamed units: six values and a pair array cleared at start.
    std::array<double, 6> six{};
    std::vector<complex_single> pairs_b;
};

// The globals; valid between bk_var_init and bk_var_final.
bk_var_globals& bkv();
void bk_var_init();
void bk_var_final();

} // namespace axo

#include "foundation/types/bkvar.h"

bool koenner = false;

const std::array<std::int32_t, 11> channel_colors = {
    1127142, 15120657, 2995300, 9502909, 16711680, 65535, 32896, 15780518, 8421376, 12632256, 16777215};

const std::array<std::int32_t, 11> cursor_colors = {
    2995300, 47257, 2995300, 9502909, 16711680, 65535, 1127142, 1127142, 1127142, 1127142, 1127142};

const ddat zero_ddat{};

/*
 * Holds the library's globals in one heap object that bk_var_init builds, bkv hands out and
 * bk_var_final frees.
 */
#include "stagelib/small/bk_var.h"

#include <cmath>
#include <memory>
#include <numbers>

namespace axo {

namespace {
std::unique_ptr<bk_var_globals>& holder()
{
    static std::unique_ptr<bk_var_globals> g;
    return g;
}

// Red sits in the lowest byte: 205, 217, 246 gives 0xF6D9CD.
constexpr TColor rgb(int r, int g, int b) { return r | (g << 8) | (b << 16); }
} // namespace

bk_var_globals& bkv()
{
    // The first use creates the globals, and so does a call after bk_var_final.
    if (!holder())
        bk_var_init();
    return *holder();
}

void bk_var_init()
{
    auto g = std::make_unique<bk_var_globals>();
    g->panel_colour = rgb(205, 217, 246);
    g->sqrt2 = std::sqrt(2.0);
    g->sqrt5 = std::sqrt(5.0);
    g->sqrtpi = std::sqrt(std::numbers::pi);
    g->flag1 = false;
    g->flag2 = false;
    g->flag3 = true;
    koenner = false;
    g->ints.assign(work_size, 0);
    g->singles.assign(work_size, 1.0f);
    g->pairs.assign(work_size, complex_single{});
    g->doubles.assign(work_size, 1.0);
    g->ints2.assign(work_size, 0);
    g->ints_minus.assign(work_size, -1);
    g->words1.assign(work_size, 0);
    g->words2.assign(work_size, 0);
    g->bytes.assign(work_size, 0);
    g->pairs32.assign(work_size, pair32{});
    g->pairs32_copy1 = g->pairs32;
    g->pairs32_copy2 = g->pairs32;
    g->pairs_b.assign(work_size, complex_single{});
    // The finished set replaces the held one in a single step; references taken from bkv() before
    // a repeated bk_var_init end here.
    holder() = std::move(g);
}

void bk_var_final()
{
    if (!holder())
        return;
    holder()->text1.clear();
    holder()->text2.clear();
    holder().reset();
}

} // namespace axo

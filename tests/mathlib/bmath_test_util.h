/*
 * Supplies test inputs, expected 16-bit results and scratch space. Each generator seeds its own
 * engine, so a vector depends on its arguments and not on which tests ran before. The reference
 * functions work in a wider type and saturate, so they can judge results at the 16-bit limits. A
 * TempDir owns its folder, so paths taken from it are good for as long as the object lives.
 */
#pragma once
// Shared helpers of the math library tests: deterministic data and a private folder.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace bmath_test {

// Length 1 is too short for a sample deviation, which tests rely on for the size error.
inline const int kLengths[] = {1, 7, 16383, 65537};

inline std::vector<float> floats(int n, float lo, float hi, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> dist(lo, hi);
    std::vector<float> v(static_cast<std::size_t>(n));
    for (float& x : v)
        x = dist(gen);
    return v;
}

inline std::vector<short> shorts(int n, int lo, int hi, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> dist(lo, hi);
    std::vector<short> v(static_cast<std::size_t>(n));
    for (short& x : v)
        x = static_cast<short>(dist(gen));
    return v;
}

// Nearest integer with halves to even, saturated to 16 bits: the reference for 16-bit results.
inline short ref_round16(long double v)
{
    if (v >= 32767.0L)
        return 32767;
    if (v <= -32768.0L)
        return -32768;
    long double f = std::floor(v);
    const long double frac = v - f;
    // A half moves up only from an odd floor: 1.5 becomes 2, 2.5 stays 2, and -1.5 floors to -2
    // and stays.
    if (frac > 0.5L || (frac == 0.5L && std::fmod(f, 2.0L) != 0.0L))
        f += 1.0L;
    return static_cast<short>(f);
}

inline short ref_saturate16(long long v)
{
    return static_cast<short>(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
}

// A fresh folder under the test output folder, removed afterwards.
class TempDir {
public:
    TempDir()
    {
        const char* base = std::getenv("SONAVIX_TEST_OUTPUT");
        std::filesystem::path root = base && *base ? base : std::filesystem::temp_directory_path();
        std::filesystem::create_directories(root);
        std::string pattern = (root / "bmath-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            ADD_FAILURE() << "mkdtemp failed";
        // Read after mkdtemp, which replaces the X characters in place.
        path_ = pattern;
    }
    ~TempDir()
    {
        std::error_code ec;
        // The error_code overload reports failure without throwing, as a destructor must not
        // throw.
        std::filesystem::remove_all(path_, ec);
    }
    // A copy would remove the same folder a second time, while the other object still uses it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

} // namespace bmath_test

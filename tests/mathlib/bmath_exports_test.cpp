// The shared library as an outside program sees it: loaded with dlopen, every export resolved
// by name, and the version text naming the loaded file and its date.
#include "bmath_test_util.h"
#include "hostile_host.h"

#include <fftw3.h>

#include <dlfcn.h>
#include <sys/stat.h>
#include <utime.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <ctime>
#include <string_view>

using namespace bmath_test;

extern "C" int bmath_header_compiles_as_c(void);
// Exported by FFTW for its threads library, not declared in its header.
extern "C" void fftwf_set_planner_hooks(void (*before)(), void (*after)());

namespace {

const char* const kExports[] = {
    "BMath_AddConst", "BMath_SubConst", "BMath_MulConst", "BMath_DivConst", "BMath_AddProductConst", "BMath_Add",
    "BMath_Sub", "BMath_Mul", "BMath_AddProduct", "BMath_Abs", "BMath_Sqr", "BMath_Sqrt", "BMath_Cubrt", "BMath_Exp",
    "BMath_Ln", "BMath_Arctan", "BMath_Flip", "BMath_Normalize", "BMath_SortAscend", "BMath_SortDescend",
    "BMath_SortIndexAscend", "BMath_SortIndexDescend", "BMath_Magnitude", "BMath_Phase", "BMath_PowerSpectrum",
    "BMath_AddConst_16s", "BMath_SubConst_16s", "BMath_MulConst_16s", "BMath_DivConst_16s", "BMath_SubConst_16s_I",
    "BMath_Add_16s", "BMath_Sub_16s", "BMath_Mul_16s", "BMath_AddProduct_16s", "BMath_Abs_16s", "BMath_Abs_16s_I",
    "BMath_Sqr_16s", "BMath_Sqrt_16s", "BMath_Exp_16s", "BMath_Ln_16s", "BMath_Normalize_16s", "BMath_SortAscend_16s",
    "BMath_SortDescend_16s", "BMath_SortIndexAscend_16s", "BMath_SortIndexDescend_16s", "BMath_Magnitude_16s",
    "BMath_Phase_16s", "BMath_PowerSpectrum_16s", "BMath_Sum", "BMath_Mean", "BMath_StdDev", "BMath_MeanStdDev",
    "BMath_Max", "BMath_Min", "BMath_MaxAbs", "BMath_MinAbs", "BMath_MaxIndex", "BMath_MinIndex", "BMath_MaxAbsIndex",
    "BMath_MinAbsIndex", "BMath_NormC", "BMath_NormL1", "BMath_NormL2", "BMath_DotProd", "BMath_Sum_16s",
    "BMath_Mean_16s", "BMath_StdDev_16s", "BMath_MeanStdDev_16s", "BMath_Max_16s", "BMath_Min_16s", "BMath_MaxAbs_16s",
    "BMath_MinAbs_16s", "BMath_MaxIndex_16s", "BMath_MinIndex_16s", "BMath_MaxAbsIndex_16s", "BMath_MinAbsIndex_16s",
    "BMath_NormC_16s", "BMath_NormL1_16s", "BMath_NormL2_16s", "BMath_DotProd_16s", "BMath_SumWindows_16s",
    "BMath_Convolve", "BMath_FFTCreate", "BMath_FFTFwd", "BMath_FFTInv", "BMath_FFTDestroy", "BMath_LoadMatlabFile",
    "BMath_SaveMatlabFile", "BMath_Version",
};

class Library {
public:
    explicit Library(const std::string& path) : handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
    {
        if (!handle_)
            ADD_FAILURE() << dlerror();
    }
    ~Library()
    {
        if (handle_)
            dlclose(handle_);
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    void* symbol(const char* name) const { return handle_ ? dlsym(handle_, name) : nullptr; }
    explicit operator bool() const { return handle_ != nullptr; }

private:
    void* handle_;
};

std::string version_of(const Library& lib)
{
    using VersionFn = void (*)(char*);
    auto fn = reinterpret_cast<VersionFn>(lib.symbol("BMath_Version"));
    if (!fn)
        return "<no BMath_Version>";
    char buf[600];
    std::memset(buf, 'x', sizeof buf);
    fn(buf);
    const std::string_view all(buf, 512);
    const std::string text(buf);
    if (all.find_first_not_of('\0', text.size()) != std::string_view::npos)
        ADD_FAILURE() << "the 512 bytes are not zero-padded";
    if (buf[512] != 'x')
        ADD_FAILURE() << "wrote past 512 bytes";
    return text;
}

TEST(BMathExports, AllExportsResolveByName)
{
    ASSERT_EQ(std::size(kExports), 89u);
    Library lib(BMATH_LIBRARY_FILE);
    ASSERT_TRUE(lib);
    for (const char* name : kExports)
        EXPECT_NE(lib.symbol(name), nullptr) << name;
    // Helpers inside the library stay hidden.
    EXPECT_EQ(lib.symbol("_ZN7sonavix3vec3addEPKfS2_Pfi"), nullptr);
}

TEST(BMathExports, HeaderServesCPrograms)
{
    EXPECT_EQ(bmath_header_compiles_as_c(), 0);
}

TEST(BMathExports, VersionNamesTheLoadedFileAndItsDate)
{
    // A copy with a known last-write time: 5 March 2014, 09:07:03 local time.
    TempDir dir;
    const std::string copy = dir.file("libBrelkMath.so");
    std::filesystem::copy_file(BMATH_LIBRARY_FILE, copy);
    std::tm t{};
    t.tm_year = 2014 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = 9;
    t.tm_min = 7;
    t.tm_sec = 3;
    t.tm_isdst = -1;
    const std::time_t when = std::mktime(&t);
    const utimbuf times{when, when};
    ASSERT_EQ(utime(copy.c_str(), &times), 0);

    Library lib(copy);
    ASSERT_TRUE(lib);
    EXPECT_EQ(version_of(lib), "Brelk Mathematics Library '" + copy + "' Version: 1.1 Created on: 05-03-2014 09:07:03");
}

TEST(BMathExports, VersionWithoutTheFileSaysUnknown)
{
    std::string path;
    {
        TempDir dir;
        path = dir.file("libBrelkMath.so");
        std::filesystem::copy_file(BMATH_LIBRARY_FILE, path);
        Library lib(path);
        ASSERT_TRUE(lib);
        std::filesystem::remove(path); // loaded, then deleted
        EXPECT_EQ(version_of(lib), "Brelk Mathematics Library '" + path + "' Version: 1.1 Created on: unknown");
        using VersionFn = void (*)(char*);
        reinterpret_cast<VersionFn>(lib.symbol("BMath_Version"))(nullptr); // ignored
    }
}

// FFTW's single-precision planner seen through hooks put in place of the ones the library set
// (locking alike): a closed door holds the library's planning thread at the planner's entry.
namespace door {
std::mutex planner, state;
std::condition_variable changed;
bool closed = false, at = false;
const std::thread::id main_thread = std::this_thread::get_id();

void before()
{
    if (std::this_thread::get_id() != main_thread) {
        std::unique_lock lock(state);
        while (closed) {
            at = true;
            changed.notify_all();
            changed.wait(lock);
        }
        at = false;
    }
    planner.lock();
}
void after()
{
    planner.unlock();
}
void set(bool close)
{
    std::lock_guard lock(state);
    closed = close;
    changed.notify_all();
}
} // namespace door

// A host that uses FFTW itself and unloads the library after its FFT objects: FFTW's planners
// stay usable (the library made both thread-safe with hooks into FFTW's threads libraries when
// it was loaded, and keeps those libraries loaded), and the library can be loaded and used
// again.
TEST(BMathExports, FftwStaysUsableAfterTheLibraryIsUnloaded)
{
    using CreateFn = void* (*)(int);
    using FwdFn = int (*)(void*, const float*, const float*, float*, float*);
    using DestroyFn = void (*)(void*);
    for (int load = 0; load < 2; ++load) {
        Library lib(BMATH_LIBRARY_FILE);
        ASSERT_TRUE(lib);
        auto create = reinterpret_cast<CreateFn>(lib.symbol("BMath_FFTCreate"));
        auto fwd = reinterpret_cast<FwdFn>(lib.symbol("BMath_FFTFwd"));
        auto destroy = reinterpret_cast<DestroyFn>(lib.symbol("BMath_FFTDestroy"));
        ASSERT_TRUE(create && fwd && destroy);
        void* h = create(4096);
        ASSERT_NE(h, nullptr);
        std::vector<float> re(4096, 1.0f), im(4096, 0.0f), ore(4096), oim(4096);
        EXPECT_EQ(fwd(h, re.data(), im.data(), ore.data(), oim.data()), 0);
        EXPECT_FLOAT_EQ(ore[0], 4096.0f);
        if (load == 0) {
            // Another object made while this one's measurement is held: in double precision.
            destroy(h); // nothing plans now: the hooks can change
            fftwf_set_planner_hooks(&door::before, &door::after);
            door::set(true);
            h = create(4096);
            {
                std::unique_lock lock(door::state);
                ASSERT_TRUE(door::changed.wait_for(lock, std::chrono::minutes(2), [] { return door::at; }));
            }
            void* during = create(256);
            ASSERT_NE(during, nullptr);
            EXPECT_EQ(fwd(during, re.data(), im.data(), ore.data(), oim.data()), 0);
            EXPECT_FLOAT_EQ(ore[0], 256.0f);
            door::set(false);
            destroy(during);
        }
        destroy(h);
    }
    fftwf_complex* a = fftwf_alloc_complex(64);
    fftwf_complex* b = fftwf_alloc_complex(64);
    fftwf_plan p = fftwf_plan_dft_1d(64, a, b, FFTW_FORWARD, FFTW_ESTIMATE);
    EXPECT_NE(p, nullptr);
    fftwf_destroy_plan(p);
    fftwf_free(a);
    fftwf_free(b);
    fftw_complex* c = fftw_alloc_complex(64);
    fftw_plan q = fftw_plan_dft_1d(64, c, c, FFTW_FORWARD, FFTW_ESTIMATE);
    EXPECT_NE(q, nullptr);
    fftw_destroy_plan(q);
    fftw_free(c);
}

// ---- a host that plans with FFTW itself and loads the library with dlopen ----

void* hostile_library = nullptr;

bmath_host::Api loaded_api()
{
    bmath_host::Api api;
    hostile_library = dlopen(BMATH_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL);
    if (!hostile_library)
        return api;
    api.create = reinterpret_cast<void* (*)(int)>(dlsym(hostile_library, "BMath_FFTCreate"));
    api.fwd = reinterpret_cast<int (*)(void*, const float*, const float*, float*, float*)>(
        dlsym(hostile_library, "BMath_FFTFwd"));
    api.destroy = reinterpret_cast<void (*)(void*)>(dlsym(hostile_library, "BMath_FFTDestroy"));
    return api;
}

const bool hostile_child =
    (bmath_host::run_case_if_asked(false, &loaded_api, [] { dlclose(hostile_library); }), false);

TEST(BMathHostileHost, HostPlanningInEitherPrecisionAroundTheLoadedLibraryStaysWhole)
{
    (void)hostile_child;
    bmath_host::run_all_cases();
}

} // namespace

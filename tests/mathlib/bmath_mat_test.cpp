// MAT files: a reader fed with files built byte by byte, refusals, round trips of every class
// and type, and failures of the writer.
#include "bmath_test_util.h"

#include "BrelkMath.h"

#include <matio.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <stdexcept>

using namespace bmath_test;

namespace {

// ---- level-5 files built byte by byte ----

using Bytes = std::vector<std::uint8_t>;

// Appends v in the byte order of the file, whatever the host uses. The value 14 becomes 0E 00 00
// 00 in little-endian order and 00 00 00 0E in big-endian order.
void put32(Bytes& b, std::uint32_t v, bool big_endian)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * (big_endian ? 3 - i : i))));
}

// A tagged data element padded to 8 bytes; `unit` is the element size to byte-swap by.
Bytes element(std::uint32_t type, const void* data, std::size_t bytes, std::size_t unit, bool big_endian)
{
    // The tag takes eight bytes, type then length, and the length counts the data without its
    // padding.
    Bytes b;
    put32(b, type, big_endian);
    put32(b, static_cast<std::uint32_t>(bytes), big_endian);
    const auto* p = static_cast<const std::uint8_t*>(data);
    // The bytes of each unit are reversed for a big-endian file. The size must be a multiple of
    // unit, or the inner loop would read past the data.
    for (std::size_t i = 0; i < bytes; i += unit) {
        for (std::size_t k = 0; k < unit; ++k)
            b.push_back(p[i + (big_endian ? unit - 1 - k : k)]);
    }
    // Rounds the total up to a multiple of 8. A one-letter name has 8 + 1 = 9 bytes and grows to
    // 16; an element already at a multiple stays as it is.
    b.resize((b.size() + 7) / 8 * 8, 0);
    return b;
}

// The data of one element before it is tagged. The unit travels with the bytes because element can
// no longer tell from them how wide each value was.
struct Part {
    std::uint32_t type;
    Bytes data; // native (little-endian) values
    std::size_t unit;
};

// Copies the values exactly as they lie in memory, so the host has to be little-endian for the
// result to match what element expects.
template <class T>
Part part(std::uint32_t type, std::initializer_list<T> values)
{
    Part p{type, {}, sizeof(T)};
    for (T v : values) {
        const auto* b = reinterpret_cast<const std::uint8_t*>(&v);
        p.data.insert(p.data.end(), b, b + sizeof v);
    }
    return p;
}

// One array: class, dimensions, name, real part and, when given, imaginary part.
Bytes mat5_file(std::uint8_t cls, std::initializer_list<std::int32_t> dims, const std::string& name, const Part& re,
                const Part* im = nullptr, bool big_endian = false)
{
    Bytes body;
    // The low byte of the first flag word holds the class, and bit 0x0800 marks an array with an
    // imaginary part. A complex single is therefore 0x0807.
    const std::uint32_t flags[2] = {static_cast<std::uint32_t>(cls) | (im ? 0x0800u : 0u), 0};
    auto append = [&](const Bytes& e) { body.insert(body.end(), e.begin(), e.end()); };
    append(element(6 /* miUINT32 */, flags, sizeof flags, 4, big_endian));
    const std::vector<std::int32_t> d(dims);
    append(element(5 /* miINT32 */, d.data(), d.size() * 4, 4, big_endian));
    append(element(1 /* miINT8 */, name.data(), name.size(), 1, big_endian));
    append(element(re.type, re.data.data(), re.data.size(), re.unit, big_endian));
    if (im)
        append(element(im->type, im->data.data(), im->data.size(), im->unit, big_endian));

    // The header is 128 bytes: 116 of text padded with spaces, 8 for the subsystem offset, 2 for
    // the version and 2 for the byte-order mark.
    Bytes file(116, ' ');
    const char text[] = "MATLAB 5.0 MAT-file, built by hand";
    std::memcpy(file.data(), text, sizeof text - 1);
    file.resize(124, 0); // subsystem offset
    file.push_back(big_endian ? 0x01 : 0x00);
    file.push_back(big_endian ? 0x00 : 0x01); // version 0x0100
    // The mark is the 16-bit value 'MI' in the file's own order, so a reader that finds 'IM' knows
    // the file is little-endian.
    file.push_back(big_endian ? 'M' : 'I');
    file.push_back(big_endian ? 'I' : 'M');
    // The body is made of padded elements, so its size is a multiple of 8 and another variable can
    // be appended straight behind it.
    put32(file, 14, big_endian); // miMATRIX
    put32(file, static_cast<std::uint32_t>(body.size()), big_endian);
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

// The stream is a temporary that closes at the end of this statement, so the bytes have reached
// the file when the function returns.
void write_bytes(const std::string& path, const Bytes& b)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// ---- files written with matio ----

void write_var(const std::string& path, matvar_t* var, matio_compression compression = MAT_COMPRESSION_NONE,
               mat_ft version = MAT_FT_MAT5)
{
    // This helper takes over var and frees it after writing, so callers pass a fresh variable and
    // never touch it again. The assertions return only from the helper, not from the calling test.
    ASSERT_NE(var, nullptr);
    mat_t* mat = Mat_CreateVer(path.c_str(), nullptr, version);
    ASSERT_NE(mat, nullptr);
    EXPECT_EQ(Mat_VarWrite(mat, var, compression), 0);
    Mat_VarFree(var);
    Mat_Close(mat);
}

// Reads only the description of a variable, not its values. Returns null when the file cannot be
// opened or has no such variable; otherwise the caller releases the result with Mat_VarFree.
matvar_t* read_info(const std::string& path, const char* name)
{
    mat_t* mat = Mat_Open(path.c_str(), MAT_ACC_RDONLY);
    if (!mat)
        return nullptr;
    matvar_t* v = Mat_VarReadInfo(mat, name);
    Mat_Close(mat);
    return v;
}

// Turns the outcome of a save into a string to compare. Only std::invalid_argument is caught, so
// another exception type fails the test, and a save that throws nothing gives a text that matches
// none of the expected messages.
std::string save_error(const std::function<void()>& save)
{
    try {
        save();
    } catch (const std::invalid_argument& e) {
        return e.what();
    }
    return "<no exception>";
}

// The iterator holds a descriptor of its own and counts it too. That adds the same to each call,
// so only the difference between two calls means anything.
int open_fds()
{
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

// Directory order is unspecified, so the names are sorted before tests compare them.
std::vector<std::string> folder_names(const TempDir& dir)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// ---- tests ----

TEST(BMathMat, LoadsAFileBuiltByteByByte)
{
    TempDir dir;
    const std::string path = dir.file("single.mat");
    // Array classes and element types are numbered separately: single is 7 in both, but double is
    // class 6 with type 9, and int16 is class 10 with type 3.
    write_bytes(path, mat5_file(7 /* single */, {3, 4}, "x",
                                part<float>(7, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11})));
    for (int type : {7, 0x107, 0x7FFF07}) { // only the low byte counts
        std::vector<float> dst(16, -1.0f);
        ASSERT_TRUE(BMath_LoadMatlabFile(path.c_str(), "x", dst.data(), type)) << type;
        // 48 bytes and not one more.
        EXPECT_EQ(dst, (std::vector<float>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, -1, -1, -1, -1}));
    }

    // A double array stored as bytes, as writers do for whole numbers: loaded as doubles.
    const std::string compact = dir.file("compact.mat");
    // The caller's type goes with the class of the array, not with how its elements are stored:
    // three stored bytes fill 24 bytes of doubles.
    write_bytes(compact, mat5_file(6 /* double */, {1, 3}, "d", part<std::uint8_t>(2 /* miUINT8 */, {7, 200, 0})));
    double d[3] = {};
    ASSERT_TRUE(BMath_LoadMatlabFile(compact.c_str(), "d", d, 9));
    EXPECT_EQ(std::vector<double>(d, d + 3), (std::vector<double>{7, 200, 0}));

    // Written on a big-endian machine.
    const std::string big = dir.file("big.mat");
    // Both values change when their bytes are not swapped: -2 would read as -257 and 513 as 258.
    write_bytes(big, mat5_file(10 /* int16 */, {2, 1}, "b", part<std::int16_t>(3, {-2, 513}), nullptr, true));
    std::int16_t b[2] = {};
    ASSERT_TRUE(BMath_LoadMatlabFile(big.c_str(), "b", b, 3));
    EXPECT_EQ(b[0], -2);
    EXPECT_EQ(b[1], 513);
}

TEST(BMathMat, LoaderRefusesWhatDoesNotFitTheCallersType)
{
    TempDir dir;
    const std::string single = dir.file("single.mat");
    write_bytes(single, mat5_file(7, {2, 2}, "x", part<float>(7, {1, 2, 3, 4})));
    const Part re = part<float>(7, {1, 2}), im = part<float>(7, {3, 4});
    const std::string complex = dir.file("complex.mat");
    write_bytes(complex, mat5_file(7, {1, 2}, "x", re, &im));
    const std::string chars = dir.file("char.mat");
    write_bytes(chars, mat5_file(4 /* char */, {1, 3}, "x", part<std::uint16_t>(4, {'a', 'b', 'c'})));
    const Bytes whole = mat5_file(7, {2, 2}, "x", part<float>(7, {1, 2, 3, 4}));
    // The four floats take the last 16 bytes, so this leaves one float behind tags that still
    // promise four.
    const Bytes cut(whole.begin(), whole.end() - 12); // the data ends early
    const std::string truncated = dir.file("truncated.mat");
    write_bytes(truncated, cut);
    const std::string garbage = dir.file("garbage.mat");
    write_bytes(garbage, Bytes(300, 0x5A));

    std::size_t dims2[2] = {1, 1};
    const std::string sparse = dir.file("sparse.mat");
    {
        // One nonzero value at row 0 of column 0. The array jc has one entry more than there are
        // columns: column 0 spans entries 0 up to, but not including, 1.
        mat_uint32_t ir[1] = {0}, jc[2] = {0, 1};
        double value[1] = {5.0};
        mat_sparse_t sp{};
        sp.nzmax = 1;
        sp.ir = ir;
        sp.nir = 1;
        sp.jc = jc;
        sp.njc = 2;
        sp.ndata = 1;
        sp.data = value;
        // With MAT_F_DONT_COPY_DATA the variable only points at sp and its arrays, so they must
        // stay alive until write_var has written and freed it.
        write_var(sparse, Mat_VarCreate("x", MAT_C_SPARSE, MAT_T_DOUBLE, 2, dims2, &sp, MAT_F_DONT_COPY_DATA));
    }
    const std::string cell = dir.file("cell.mat");
    {
        double one = 1.0;
        // The cell variable takes over its elements, so freeing it in write_var also frees this
        // one.
        matvar_t* cells[1] = {Mat_VarCreate(nullptr, MAT_C_DOUBLE, MAT_T_DOUBLE, 2, dims2, &one, 0)};
        write_var(cell, Mat_VarCreate("x", MAT_C_CELL, MAT_T_CELL, 2, dims2, cells, 0));
    }
    const std::string structure = dir.file("struct.mat");
    {
        const char* fields[2] = {"a", nullptr};
        write_var(structure, Mat_VarCreateStruct2("x", 2, dims2, fields));
    }
    float sixteen[16] = {};
    std::size_t dims4[4] = {2, 2, 2, 2};
    const std::string rank4 = dir.file("rank4.mat");
    write_var(rank4, Mat_VarCreate("x", MAT_C_SINGLE, MAT_T_SINGLE, 4, dims4, sixteen, 0));
    std::size_t dims22[2] = {2, 2};
    const std::string zipped = dir.file("zipped.mat");
    // An ordinary 2 by 2 single array; compression is what sets it apart from a file the loader
    // accepts.
    write_var(zipped, Mat_VarCreate("x", MAT_C_SINGLE, MAT_T_SINGLE, 2, dims22, sixteen, 0), MAT_COMPRESSION_ZLIB);
    double four[4] = {1, 2, 3, 4};
    const std::string level4 = dir.file("level4.mat");
    write_var(level4, Mat_VarCreate("x", MAT_C_DOUBLE, MAT_T_DOUBLE, 2, dims22, four, 0), MAT_COMPRESSION_NONE,
              MAT_FT_MAT4);

    // One refused load. The path is a pointer to a string declared above, which must outlive the
    // table.
    struct Row {
        const char* what;
        const std::string* path;
        const char* var;
        int type;
    };
    // Several rows ask for a type that fits the stored elements, such as uint16 for char, so the
    // refusal has to come from the class or layout and not from a mismatch in size.
    const Row rows[] = {
        {"single read as double", &single, "x", 9}, {"single read as int16", &single, "x", 3},
        {"type 8", &single, "x", 8},                {"type 0", &single, "x", 0},
        {"type 10", &single, "x", 10},              {"missing variable", &single, "y", 7},
        {"complex", &complex, "x", 7},              {"char as uint16", &chars, "x", 4},
        {"char as uint8", &chars, "x", 2},          {"sparse", &sparse, "x", 9},
        {"cell", &cell, "x", 9},                    {"struct", &structure, "x", 9},
        {"rank 4", &rank4, "x", 7},                 {"compressed", &zipped, "x", 7},
        {"level 4 file", &level4, "x", 9},          {"truncated", &truncated, "x", 7},
        {"not a MAT file", &garbage, "x", 7},
    };
    const std::string missing = dir.file("missing.mat");
    for (const Row& r : rows) {
        // The buffer is larger than the biggest array here, the rank 4 one with 64 bytes, so a
        // stray write lands inside it and shows as a changed 0xEE.
        Bytes dst(256, 0xEE);
        EXPECT_FALSE(BMath_LoadMatlabFile(r.path->c_str(), r.var, dst.data(), r.type)) << r.what;
        EXPECT_EQ(dst, Bytes(256, 0xEE)) << r.what << ": the buffer was written";
    }
    Bytes dst(64, 0);
    // A missing file and each null argument must give false, not an exception or a crash.
    EXPECT_FALSE(BMath_LoadMatlabFile(missing.c_str(), "x", dst.data(), 7));
    EXPECT_FALSE(BMath_LoadMatlabFile(nullptr, "x", dst.data(), 7));
    EXPECT_FALSE(BMath_LoadMatlabFile(single.c_str(), nullptr, dst.data(), 7));
    EXPECT_FALSE(BMath_LoadMatlabFile(single.c_str(), "x", nullptr, 7));
    // The good file is still read (the refusals above are not an accident of the fixture).
    EXPECT_TRUE(BMath_LoadMatlabFile(single.c_str(), "x", dst.data(), 7));
}

TEST(BMathMat, ADamagedVariableBeforeTheWantedOneCostsNoMemory)
{
    // "a" claims a name of about 1.6 GB; "x" behind it is whole.
    Bytes file = mat5_file(6, {1, 2}, "a", part<double>(9, {1, 2}));
    const Bytes x = mat5_file(7, {1, 3}, "x", part<float>(7, {4, 5, 6}));
    // Skips the 128-byte header of the second file, since a MAT file has one header followed by
    // its variables.
    file.insert(file.end(), x.begin() + 128, x.end());
    // Offset of the length word in the name element: the header, the 8-byte matrix tag, 16 bytes
    // each for the flags and the dimensions, then the 4-byte type. That makes 172.
    const std::size_t name_size = 128 + 8 + 16 + 16 + 4;
    ASSERT_EQ(file[name_size - 4], 1); // the name element's type
    // Little-endian 0x61010000, which is 1627455488. The length in the matrix tag of "a" stays
    // correct, so a reader can still step over the variable to reach "x".
    const Bytes huge = {0x00, 0x00, 0x01, 0x61};
    std::copy(huge.begin(), huge.end(), file.begin() + name_size);
    TempDir dir;
    const std::string path = dir.file("two.mat");
    write_bytes(path, file);

    rusage before{}, after{};
    // ru_maxrss is the peak memory of the process in kB and never falls, so the difference shows
    // how far this load raised it. The bound is 256 MB, well below the claimed name size.
    getrusage(RUSAGE_SELF, &before);
    float dst[3] = {};
    ASSERT_TRUE(BMath_LoadMatlabFile(path.c_str(), "x", dst, 7));
    getrusage(RUSAGE_SELF, &after);
    EXPECT_EQ(std::vector<float>(dst, dst + 3), (std::vector<float>{4, 5, 6}));
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 256 * 1024) << "kB more at the peak";
    double a[2] = {};
    // The damaged variable itself must be refused when it is asked for by name.
    EXPECT_FALSE(BMath_LoadMatlabFile(path.c_str(), "a", a, 9));
}

TEST(BMathMat, EveryClassAndTypeRoundTrips)
{
    TempDir dir;
    struct Row {
        int cls, type, size;
    };
    const Row rows[] = {{MAT_C_INT8, MAT_T_INT8, 1},     {MAT_C_UINT8, MAT_T_UINT8, 1},   {MAT_C_INT16, MAT_T_INT16, 2},
                        {MAT_C_UINT16, MAT_T_UINT16, 2}, {MAT_C_INT32, MAT_T_INT32, 4},   {MAT_C_UINT32, MAT_T_UINT32, 4},
                        {MAT_C_SINGLE, MAT_T_SINGLE, 4}, {MAT_C_DOUBLE, MAT_T_DOUBLE, 8}};
    for (const Row& r : rows) {
        // A third size of 1 must be stored as a plain matrix and 2 as a three-dimensional array;
        // the rank check below tells them apart.
        for (int d2 : {1, 2}) {
            SCOPED_TRACE("class " + std::to_string(r.cls) + " d2 " + std::to_string(d2));
            const std::size_t count = 3 * 4 * static_cast<std::size_t>(d2);
            Bytes data(count * r.size);
            // The step 37 is odd, so the pattern repeats only after 256 bytes. The largest array
            // has 192, so each byte is unique and a swapped or shifted one is noticed.
            for (std::size_t i = 0; i < data.size(); ++i)
                data[i] = static_cast<std::uint8_t>(i * 37 + 11);
            if (r.type == MAT_T_SINGLE || r.type == MAT_T_DOUBLE) { // real numbers, not NaN patterns
                for (std::size_t i = 0; i < count; ++i) {
                    if (r.size == 4) {
                        const float f = i * 0.25f - 1;
                        std::memcpy(&data[i * 4], &f, 4);
                    } else {
                        const double f = i * 0.125 - 3;
                        std::memcpy(&data[i * 8], &f, 8);
                    }
                }
            }
            const std::string path = dir.file("v" + std::to_string(r.cls) + "_" + std::to_string(d2) + ".mat");
            ASSERT_TRUE(BMath_SaveMatlabFile(data.data(), path.c_str(), "v", 3, 4, d2, r.cls, r.type));
            // Eight extra bytes behind the array catch a loader that writes too far.
            Bytes back(data.size() + 8, 0xEE);
            ASSERT_TRUE(BMath_LoadMatlabFile(path.c_str(), "v", back.data(), r.type));
            EXPECT_EQ(Bytes(back.begin(), back.begin() + data.size()), data);
            EXPECT_EQ(Bytes(back.end() - 8, back.end()), Bytes(8, 0xEE));

            // matio looks at the file on its own, so an error that the saver and loader share
            // cannot cancel out.
            matvar_t* info = read_info(path, "v");
            ASSERT_NE(info, nullptr);
            EXPECT_EQ(info->rank, d2 > 1 ? 3 : 2);
            EXPECT_EQ(info->dims[0], 3u);
            EXPECT_EQ(info->dims[1], 4u);
            // Only a rank 3 variable has a third entry in dims.
            if (d2 > 1) {
                EXPECT_EQ(info->dims[2], 2u);
            }
            EXPECT_EQ(info->class_type, r.cls);
            Mat_VarFree(info);
        }
    }

    // 64-bit classes are written too, and a class may be stored in a smaller type.
    const std::string wide = dir.file("wide.mat");
    // The second value needs more than 32 bits. Only the stored class is checked here, by way of
    // matio.
    const std::int64_t big[2] = {-5, 1LL << 40};
    ASSERT_TRUE(BMath_SaveMatlabFile(big, wide.c_str(), "w", 1, 2, 1, MAT_C_INT64, MAT_T_INT64));
    matvar_t* info = read_info(wide, "w");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->class_type, MAT_C_INT64);
    Mat_VarFree(info);
    const std::string compact = dir.file("compact.mat");
    const short small[3] = {-3, 0, 300};
    // A third size of 0 is accepted and all three elements are kept. The shorts are stored as they
    // are, and the class makes them load as doubles.
    ASSERT_TRUE(BMath_SaveMatlabFile(small, compact.c_str(), "c", 3, 1, 0, MAT_C_DOUBLE, MAT_T_INT16));
    double as_double[3] = {};
    ASSERT_TRUE(BMath_LoadMatlabFile(compact.c_str(), "c", as_double, 9));
    EXPECT_EQ(std::vector<double>(as_double, as_double + 3), (std::vector<double>{-3, 0, 300}));
}

TEST(BMathMat, SaveReportsOpeningAndCreatingErrors)
{
    TempDir dir;
    const float data[4] = {1, 2, 3, 4};
    // Three ways for opening to fail: a missing folder, a path that is a directory, and a null
    // path, which the message shows as an empty name.
    const std::string nowhere = dir.file("no-such-folder/out.mat");
    EXPECT_EQ(save_error([&] { BMath_SaveMatlabFile(data, nowhere.c_str(), "v", 2, 2, 1, MAT_C_SINGLE, MAT_T_SINGLE); }),
              "Error opening '" + nowhere + "' file.");
    EXPECT_EQ(save_error([&] { BMath_SaveMatlabFile(data, dir.path().c_str(), "v", 2, 2, 1, MAT_C_SINGLE, MAT_T_SINGLE); }),
              "Error opening '" + dir.path().string() + "' file.");
    EXPECT_EQ(save_error([&] { BMath_SaveMatlabFile(data, nullptr, "v", 2, 2, 1, MAT_C_SINGLE, MAT_T_SINGLE); }),
              "Error opening '' file.");

    // Bad arguments are refused before the file is touched: an existing file survives.
    const std::string path = dir.file("keep.mat");
    ASSERT_TRUE(BMath_SaveMatlabFile(data, path.c_str(), "v", 2, 2, 1, MAT_C_SINGLE, MAT_T_SINGLE));
    // Every refused argument gives this same message, so the label of the row is what identifies a
    // failing case.
    const std::string creating = "Error creating 'v' variable for saving in '" + path + "' file.";
    struct Row {
        const char* what;
        const void* data;
        int d0, d1, cls, type;
    };
    // In the last row 65536 * 65536 elements of 4 bytes make 16 GB, and the element count alone
    // wraps to 0 in 32 bits. The data holds only four floats, so the refusal must come before it
    // is read.
    const Row rows[] = {
        {"cell class", data, 2, 2, MAT_C_CELL, MAT_T_SINGLE},     {"struct class", data, 2, 2, MAT_C_STRUCT, MAT_T_SINGLE},
        {"sparse class", data, 2, 2, MAT_C_SPARSE, MAT_T_DOUBLE}, {"char class", data, 2, 2, MAT_C_CHAR, MAT_T_UINT8},
        {"function class", data, 2, 2, MAT_C_FUNCTION, MAT_T_SINGLE}, {"type 8", data, 2, 2, MAT_C_SINGLE, 8},
        {"type cell", data, 2, 2, MAT_C_SINGLE, MAT_T_CELL},      {"no data", nullptr, 2, 2, MAT_C_SINGLE, MAT_T_SINGLE},
        {"negative size", data, -2, 2, MAT_C_SINGLE, MAT_T_SINGLE}, {"over 4 GB", data, 65536, 65536, MAT_C_SINGLE, MAT_T_SINGLE},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(save_error([&] { BMath_SaveMatlabFile(r.data, path.c_str(), "v", r.d0, r.d1, 1, r.cls, r.type); }), creating)
            << r.what;
    }
    EXPECT_EQ(save_error([&] { BMath_SaveMatlabFile(data, path.c_str(), nullptr, 2, 2, 1, MAT_C_SINGLE, MAT_T_SINGLE); }),
              "Error creating '' variable for saving in '" + path + "' file.");
    // Loads the file that every refused save named as its target, to show that its content is
    // unchanged.
    float back[4] = {};
    ASSERT_TRUE(BMath_LoadMatlabFile(path.c_str(), "v", back, MAT_T_SINGLE));
    EXPECT_EQ(std::vector<float>(back, back + 4), std::vector<float>(data, data + 4));
}

TEST(BMathMat, SaveReportsAFullDevice)
{
    // Opening /dev/full works but writing to it reports a full device, which leads to the writing
    // error instead of the opening one.
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full here";
    const float data[4] = {1, 2, 3, 4};
    EXPECT_EQ(save_error([&] { BMath_SaveMatlabFile(data, "/dev/full", "v", 2, 2, 1, MAT_C_SINGLE, MAT_T_SINGLE); }),
              "Error writing 'v' variable to '/dev/full' file.");
    // The save must not have put a regular file in place of the device.
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
}

// The file-size limit makes writes fail the way a full disk does.
class FileSizeLimit {
public:
    // Lowers the limit for the whole process until the object goes out of scope, so the scope
    // should hold little more than the save under test.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &old_);
        // By default SIGXFSZ ends the process. Once it is ignored, a write past the limit returns
        // an error, so this must come before the limit is lowered.
        old_handler_ = signal(SIGXFSZ, SIG_IGN);
        rlimit lim = old_;
        // Only the soft limit changes. The hard limit stays, which lets the destructor raise the
        // soft one again without privileges.
        lim.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    // Undoes the steps in reverse: the limit goes back first, so the default handler is never
    // active while the low limit holds.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &old_);
        signal(SIGXFSZ, old_handler_);
    }

private:
    rlimit old_{};
    sighandler_t old_handler_;
};

TEST(BMathMat, FailedWriteReportsAndKeepsTheOldFile)
{
    TempDir dir;
    const std::string path = dir.file("data.mat");
    const float old_data[4] = {1, 2, 3, 4};
    ASSERT_TRUE(BMath_SaveMatlabFile(old_data, path.c_str(), "v", 2, 2, 1, MAT_C_SINGLE, MAT_T_SINGLE));
    // Names and descriptors are recorded after the first save, so whatever the failed save adds
    // stands out.
    const std::vector<std::string> names = folder_names(dir);
    const int fds = open_fds();

    // 160000 bytes of data against a limit of 4096, so the write fails part of the way through.
    const std::vector<double> big(20000, 2.5);
    {
        FileSizeLimit limit(4096);
        EXPECT_EQ(save_error([&] { BMath_SaveMatlabFile(big.data(), path.c_str(), "v", 20000, 1, 1, MAT_C_DOUBLE, MAT_T_DOUBLE); }),
                  "Error writing 'v' variable to '" + path + "' file.");
    }
    // Runs after the limit is lifted and expects the four old values, not a partly written file.
    float back[4] = {};
    ASSERT_TRUE(BMath_LoadMatlabFile(path.c_str(), "v", back, MAT_T_SINGLE));
    EXPECT_EQ(std::vector<float>(back, back + 4), std::vector<float>(old_data, old_data + 4));
    EXPECT_EQ(folder_names(dir), names) << "a temporary file was left behind";
    EXPECT_EQ(open_fds(), fds) << "a file was left open";
}

TEST(BMathMat, SaveReplacesAFileAndLeavesNothingOpen)
{
    TempDir dir;
    const std::string target = dir.file("target.mat");
    const std::string link = dir.file("link.mat");
    // The second save differs in name, length and values, so what is read back shows which save it
    // came from.
    const int first[2] = {1, 2}, second[3] = {7, 8, 9};
    ASSERT_TRUE(BMath_SaveMatlabFile(first, target.c_str(), "v", 1, 2, 1, MAT_C_INT32, MAT_T_INT32));
    std::filesystem::create_symlink(target, link);
    const int fds = open_fds();

    ASSERT_TRUE(BMath_SaveMatlabFile(second, link.c_str(), "w", 3, 1, 1, MAT_C_INT32, MAT_T_INT32));
    EXPECT_TRUE(std::filesystem::is_symlink(link)) << "the link was replaced instead of its target";
    int back[3] = {};
    ASSERT_TRUE(BMath_LoadMatlabFile(target.c_str(), "w", back, MAT_T_INT32));
    EXPECT_EQ(std::vector<int>(back, back + 3), (std::vector<int>{7, 8, 9}));
    EXPECT_FALSE(BMath_LoadMatlabFile(target.c_str(), "v", back, MAT_T_INT32)) << "the old variable survived";
    EXPECT_EQ(folder_names(dir), (std::vector<std::string>{"link.mat", "target.mat"}));

    // Repeats a refused variable, a path that cannot be opened and a missing name. The results are
    // ignored, as only the number of open descriptors matters.
    for (int i = 0; i < 3; ++i) {
        save_error([&] { BMath_SaveMatlabFile(first, target.c_str(), "v", 1, 2, 1, MAT_C_CELL, MAT_T_INT32); });
        save_error([&] { BMath_SaveMatlabFile(first, dir.file("none/x.mat").c_str(), "v", 1, 2, 1, MAT_C_INT32, MAT_T_INT32); });
        BMath_LoadMatlabFile(target.c_str(), "nothing", back, MAT_T_INT32);
    }
    EXPECT_EQ(open_fds(), fds);
}

// The file a save in process pid is writing in dir (an unnamed one, or a named temporary file),
// when it holds part of its bytes: more than none, fewer than full.
bool writing_part(pid_t pid, const TempDir& dir, const std::string& target, off_t full)
{
    // The error code overload gives an empty range instead of an exception when the process's
    // folder cannot be opened.
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        std::error_code lec;
        // Each entry links to the open file. The link may vanish between listing and reading, when
        // the save closes it, and is then skipped.
        const std::string to = std::filesystem::read_symlink(e.path(), lec).string();
        if (lec || to.rfind(dir.path().string() + "/", 0) != 0 || to == target)
            continue;
        struct stat st {};
        // Going through the entry in /proc reaches the file even if it has no name in the folder.
        // The size must lie strictly between 0 and full.
        if (::stat(e.path().c_str(), &st) == 0 && st.st_size > 0 && st.st_size < full)
            return true;
    }
    return false;
}

TEST(BMathMat, SaveKilledHalfWayLeavesOnlyTheWholeOlderFile)
{
    TempDir dir;
    const std::string target = dir.file("data.mat");
    const std::vector<float> older(4, 1.5f);
    ASSERT_TRUE(BMath_SaveMatlabFile(older.data(), target.c_str(), "v", 4, 1, 1, MAT_C_SINGLE, MAT_T_SINGLE));
    const int n = 4 << 20; // 16 MB: long enough to be caught writing
    const std::vector<float> newer(static_cast<std::size_t>(n), 2.5f);
    // Counts the values alone, without headers, so a file smaller than this surely lacks some of
    // its data.
    const off_t full = static_cast<off_t>(n) * 4;

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child never leaves this loop, so it cannot go on to run the rest of the test; SIGKILL
    // ends it.
    if (child == 0) {
        for (;;) // saved again and again until killed
            BMath_SaveMatlabFile(newer.data(), target.c_str(), "v", n, 1, 1, MAT_C_SINGLE, MAT_T_SINGLE);
    }
    // Killed while its file holds part of the bytes (a guard ends a search that finds nothing).
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool caught = false;
    while (!caught && std::chrono::steady_clock::now() < give_up)
        caught = writing_part(child, dir, target, full);
    ::kill(child, SIGKILL);
    int status = 0;
    // Waiting comes before any look at the folder: the child is then gone and its descriptors are
    // closed. The check of caught comes later still, so the child is reaped either way.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(caught) << "the save was never seen writing";

    EXPECT_EQ(folder_names(dir), (std::vector<std::string>{"data.mat"})) << "the killed save left a file";
    // Whole: the older data, or the newer when a save ended before the kill.
    std::vector<float> back(static_cast<std::size_t>(n));
    // The buffer has room for the newer array because either file may be there.
    ASSERT_TRUE(BMath_LoadMatlabFile(target.c_str(), "v", back.data(), MAT_T_SINGLE));
    // The older file fills only the first four elements, with 1.5 where the newer has 2.5, so
    // comparing those four tells them apart.
    const bool was_older = std::equal(older.begin(), older.end(), back.begin());
    EXPECT_TRUE(was_older || back == newer);
}

} // namespace

/*
 * libBrelkMath: vector math on 32-bit floats and 16-bit integers, a complex FFT object,
 * MAT-file (level 5) load and save, and the library's version text.
 *
 * Conventions for the vector functions
 * - Vectors are caller-owned arrays; lengths are element counts. A destination may be the
 *   same array as a source (in place); partially overlapping arrays are not supported.
 * - Every vector function returns a status: 0 success, negative error (nothing is written),
 *   positive warning (the results are written). Pointers are checked before lengths.
 * - 16-bit results are rounded to the nearest integer, halves to even, and saturated to
 *   -32768 .. 32767 ("scale 0"). Scale 8 divides the exact result by 256 before rounding.
 * - Float statistics, norms, dot products and convolution accumulate in double precision.
 * - Extreme values report the first index at which they occur; NaN elements are passed over.
 */
#ifndef BRELKMATH_H
#define BRELKMATH_H

/* The MAT-file functions return a one-byte Boolean (0 false, 1 true): bool in C++ and C99 or
 * later, unsigned char in C89, which has no bool. */
#if defined(__cplusplus)
#define BMATH_BOOL bool
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 199901L
#include <stdbool.h>
#define BMATH_BOOL bool
#else
#define BMATH_BOOL unsigned char
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define BMATH_API __attribute__((visibility("default")))

/* Statuses */
#define BMATH_STS_NO_ERR 0
#define BMATH_STS_NO_MEM_ERR (-4)       /* a working copy could not be allocated */
#define BMATH_STS_SIZE_ERR (-6)         /* a length or width <= 0 */
#define BMATH_STS_NULL_PTR_ERR (-8)     /* a pointer argument is NULL */
#define BMATH_STS_DIV_BY_ZERO_ERR (-10) /* divisor 0 */
#define BMATH_STS_OUT_OF_RANGE_ERR (-11) /* an argument outside its range */
#define BMATH_STS_SQRT_NEG_ARG 3        /* square root of a negative value: NaN, 16-bit 0 */
#define BMATH_STS_LN_ZERO_ARG 7         /* ln(0): -inf, 16-bit -32768 */
#define BMATH_STS_LN_NEG_ARG 8          /* ln(negative): NaN, 16-bit 0; wins over LN_ZERO_ARG */

/* Float element-wise, n = 0 .. len - 1 */
BMATH_API int BMath_AddConst(const float* src, float val, int len, float* dst);
BMATH_API int BMath_SubConst(const float* src, float val, int len, float* dst);
BMATH_API int BMath_MulConst(const float* src, float val, int len, float* dst);
BMATH_API int BMath_DivConst(const float* src, float val, int len, float* dst); /* val 0: DIV_BY_ZERO_ERR */
BMATH_API int BMath_AddProductConst(const float* src, float val, int len, float* srcdst); /* srcdst += src*val */
BMATH_API int BMath_Add(const float* src1, const float* src2, int len, float* dst);
BMATH_API int BMath_Sub(const float* src1, const float* src2, int len, float* dst); /* dst = src2 - src1 */
BMATH_API int BMath_Mul(const float* src1, const float* src2, int len, float* dst);
BMATH_API int BMath_AddProduct(const float* src1, const float* src2, int len, float* srcdst);
BMATH_API int BMath_Abs(const float* src, int len, float* dst);
BMATH_API int BMath_Sqr(const float* src, int len, float* dst);
BMATH_API int BMath_Sqrt(const float* src, int len, float* dst);
BMATH_API int BMath_Cubrt(const float* src, int len, float* dst);
BMATH_API int BMath_Exp(const float* src, int len, float* dst);
BMATH_API int BMath_Ln(const float* src, int len, float* dst);
BMATH_API int BMath_Arctan(const float* src, int len, float* dst);
BMATH_API int BMath_Flip(const float* src, int len, float* dst); /* dst[n] = src[len-1-n] */
BMATH_API int BMath_Normalize(const float* src, int len, float sub, float div, float* dst); /* (src-sub)/div */
/* Sorts in place; NaN elements go last. The index sorts are stable: idx[n] is the index the
 * element now at n had before sorting. */
BMATH_API int BMath_SortAscend(float* srcdst, int len);
BMATH_API int BMath_SortDescend(float* srcdst, int len);
BMATH_API int BMath_SortIndexAscend(float* srcdst, int len, int* idx);
BMATH_API int BMath_SortIndexDescend(float* srcdst, int len, int* idx);
BMATH_API int BMath_Magnitude(const float* re, const float* im, int len, float* dst);
BMATH_API int BMath_Phase(const float* re, const float* im, int len, float* dst); /* atan2(im, re) */
BMATH_API int BMath_PowerSpectrum(const float* re, const float* im, int len, float* dst);

/* 16-bit element-wise, scale 0 */
BMATH_API int BMath_AddConst_16s(const short* src, short val, int len, short* dst);
BMATH_API int BMath_SubConst_16s(const short* src, short val, int len, short* dst);
BMATH_API int BMath_MulConst_16s(const short* src, short val, int len, short* dst);
BMATH_API int BMath_DivConst_16s(const short* src, short val, int len, short* dst);
BMATH_API int BMath_SubConst_16s_I(short* srcdst, short val, int len);
BMATH_API int BMath_Add_16s(const short* src1, const short* src2, int len, short* dst);
BMATH_API int BMath_Sub_16s(const short* src1, const short* src2, int len, short* dst); /* src2 - src1 */
BMATH_API int BMath_Mul_16s(const short* src1, const short* src2, int len, short* dst);
BMATH_API int BMath_AddProduct_16s(const short* src1, const short* src2, int len, short* srcdst);
BMATH_API int BMath_Abs_16s(const short* src, int len, short* dst); /* |-32768| = 32767 */
BMATH_API int BMath_Abs_16s_I(short* srcdst, int len);
BMATH_API int BMath_Sqr_16s(const short* src, int len, short* dst);
BMATH_API int BMath_Sqrt_16s(const short* src, int len, short* dst);
BMATH_API int BMath_Exp_16s(const short* src, int len, short* dst);
BMATH_API int BMath_Ln_16s(const short* src, int len, short* dst);
BMATH_API int BMath_Normalize_16s(const short* src, int len, short sub, short div, short* dst);
BMATH_API int BMath_SortAscend_16s(short* srcdst, int len);
BMATH_API int BMath_SortDescend_16s(short* srcdst, int len);
BMATH_API int BMath_SortIndexAscend_16s(short* srcdst, int len, int* idx);
BMATH_API int BMath_SortIndexDescend_16s(short* srcdst, int len, int* idx);
BMATH_API int BMath_Magnitude_16s(const short* re, const short* im, int len, short* dst);
BMATH_API int BMath_Phase_16s(const short* re, const short* im, int len, short* dst); /* radians, rounded */
BMATH_API int BMath_PowerSpectrum_16s(const short* re, const short* im, int len, short* dst);

/* Float statistics. StdDev divides by len - 1 and needs len >= 2 (else SIZE_ERR). */
BMATH_API int BMath_Sum(const float* src, int len, float* out);
BMATH_API int BMath_Mean(const float* src, int len, float* out);
BMATH_API int BMath_StdDev(const float* src, int len, float* out);
BMATH_API int BMath_MeanStdDev(const float* src, int len, float* mean, float* stddev);
BMATH_API int BMath_Max(const float* src, int len, float* out);
BMATH_API int BMath_Min(const float* src, int len, float* out);
BMATH_API int BMath_MaxAbs(const float* src, int len, float* out); /* the absolute value */
BMATH_API int BMath_MinAbs(const float* src, int len, float* out);
BMATH_API int BMath_MaxIndex(const float* src, int len, float* out, int* idx);
BMATH_API int BMath_MinIndex(const float* src, int len, float* out, int* idx);
BMATH_API int BMath_MaxAbsIndex(const float* src, int len, float* out, int* idx);
BMATH_API int BMath_MinAbsIndex(const float* src, int len, float* out, int* idx);
BMATH_API int BMath_NormC(const float* src, int len, float* out);  /* max |x| */
BMATH_API int BMath_NormL1(const float* src, int len, float* out); /* sum |x| */
BMATH_API int BMath_NormL2(const float* src, int len, float* out); /* sqrt(sum x^2) */
BMATH_API int BMath_DotProd(const float* src1, const float* src2, int len, float* out);

/* 16-bit statistics. Sum_16s uses scale 8 (sum / 256), the others scale 0. */
BMATH_API int BMath_Sum_16s(const short* src, int len, short* out);
BMATH_API int BMath_Mean_16s(const short* src, int len, short* out);
BMATH_API int BMath_StdDev_16s(const short* src, int len, short* out);
BMATH_API int BMath_MeanStdDev_16s(const short* src, int len, short* mean, short* stddev);
BMATH_API int BMath_Max_16s(const short* src, int len, short* out);
BMATH_API int BMath_Min_16s(const short* src, int len, short* out);
BMATH_API int BMath_MaxAbs_16s(const short* src, int len, short* out);
BMATH_API int BMath_MinAbs_16s(const short* src, int len, short* out);
BMATH_API int BMath_MaxIndex_16s(const short* src, int len, short* out, int* idx);
BMATH_API int BMath_MinIndex_16s(const short* src, int len, short* out, int* idx);
BMATH_API int BMath_MaxAbsIndex_16s(const short* src, int len, short* out, int* idx);
BMATH_API int BMath_MinAbsIndex_16s(const short* src, int len, short* out, int* idx);
BMATH_API int BMath_NormC_16s(const short* src, int len, float* out);
BMATH_API int BMath_NormL1_16s(const short* src, int len, float* out);
BMATH_API int BMath_NormL2_16s(const short* src, int len, float* out);
BMATH_API int BMath_DotProd_16s(const short* src1, const short* src2, int len, short* out);

/* dst[n] = src[n] + ... + src[n + width - 1], n = 0 .. len - 1: src holds len + width - 1
 * elements. width <= 0: SIZE_ERR. */
BMATH_API int BMath_SumWindows_16s(const short* src, float* dst, int len, int width);

/* Biased convolution: element bias onwards of the full linear convolution of src with taps
 * (srclen + ntaps - 1 elements, src taken as zero outside its range):
 *   dst[j] = sum_k taps[k] * src[j + bias - k],  j = 0 .. dstlen - 1.
 * Elements past the end of the full convolution are 0. bias outside 0 .. srclen + ntaps - 2:
 * OUT_OF_RANGE_ERR. */
BMATH_API int BMath_Convolve(const float* src, int srclen, const float* taps, int ntaps, float* dst,
                             int dstlen, int bias);

/* FFT object: unscaled complex transforms of one length on split arrays, so an inverse of a
 * forward transform returns the input times len. Outputs may be the input arrays (in place).
 * Create returns NULL for len <= 0 or when the transform cannot be set up. One object serves
 * one caller at a time; separate objects may be used on separate threads.
 *
 * Create costs a few transforms at most (unless a host plans itself: see Waiting): it prepares
 * the transform by FFTW's estimate and leaves the library's planning thread (at the lowest
 * priority) to measure a faster one, which the object's transforms take over once it is ready
 * (for 16384 points after a fraction of a second, for 2^22 after many seconds). A transform
 * never waits for that, and both compute the same transform: results differ by float rounding
 * only. Measurements run one at a time, in the order the objects were created, each to its end:
 * creating or destroying other objects neither stops nor waits for one. An object created while
 * a measurement runs is prepared in double precision instead (its results are rounded to float;
 * it holds twice its memory until it is destroyed). Destroying an object stops its own
 * measurement and waits for that, at most about eight transforms of its length (and for a
 * host's plan: see Waiting); Destroy returns with nothing of its object left planning.
 * Programs that use FFTW themselves: when the library is loaded (before main() in a program
 * linked with it, inside dlopen() otherwise) it makes the planners of single- and
 * double-precision FFTW thread-safe (fftwf_make_planner_thread_safe,
 * fftw_make_planner_thread_safe) and changes nothing else of FFTW's state then or later, but
 * for the time limit below. The host may then plan in either precision from any thread, before
 * the library's first call and while it measures. FFTW's switch to thread-safe planning is
 * itself unsafe while another thread plans: a host that calls dlopen() while threads of its own
 * may be planning calls the make_planner_thread_safe function of each precision they plan in
 * itself (they are in FFTW's threads libraries: link -lfftw3f_threads, -lfftw3_threads), before
 * those threads start (the library's call then changes nothing); otherwise no thread of it may
 * plan during the dlopen(). A linked host needs to do nothing.
 * Waiting: a measurement holds single-precision FFTW's planner lock until it ends, so a host's
 * own single-precision plan (FFTW_ESTIMATE too) made meanwhile waits for it: a fraction of a
 * second while 16384 points are measured, seconds for 2^20 (2.5 s on one PC), ten seconds or
 * more for 2^22. FFTW offers no way to pause a measurement, so the library cannot shorten it.
 * Double-precision plans wait at most for one of the library's estimates. The other way round,
 * Create and Destroy take the planner lock of their precision too (to estimate, to destroy
 * plans), so they wait while a host thread makes a plan in it: a host's single-precision
 * FFTW_MEASURE plan of 2^20 points held BMath_FFTCreate and BMath_FFTDestroy for about 2.5 s on
 * one PC. An object created while a measurement runs waits for the host's double-precision
 * plans instead.
 * Time limit: to stop a measurement early (its object destroyed, the library unloaded, a
 * fork()) the library sets single-precision FFTW's time limit (fftwf_set_timelimit, global to
 * the process) to 0, and back to none (FFTW_NO_TIMELIMIT) once the measurement has ended,
 * before BMath_FFTDestroy, dlclose() or fork() returns. A host's single-precision plan with
 * FFTW_MEASURE or more that runs or begins in between may end early as well (it computes
 * correctly, perhaps slower), and a limit the host set itself is replaced by none: a host that
 * uses one sets it again after those calls.
 * The library neither reads nor writes wisdom; FFTW's wisdom functions, which take no lock,
 * must only be called while no FFT object exists. So must FFTW's cleanup functions
 * (fftwf_cleanup, fftw_cleanup and their _threads forms), which end every plan of the process,
 * the objects' too: an object used or destroyed after them may crash the process. */
typedef struct FFTContext FFTContext;
BMATH_API FFTContext* BMath_FFTCreate(int len);
BMATH_API int BMath_FFTFwd(FFTContext* handle, const float* srcRe, const float* srcIm, float* dstRe,
                           float* dstIm);
BMATH_API int BMath_FFTInv(FFTContext* handle, const float* srcRe, const float* srcIm, float* dstRe,
                           float* dstIm);
BMATH_API void BMath_FFTDestroy(FFTContext* handle); /* NULL is ignored */

/* MAT files (level 5, uncompressed). Data type codes: 1 int8, 2 uint8, 3 int16, 4 uint16,
 * 5 int32, 6 uint32, 7 single, 9 double (only the low byte of dataType counts).
 *
 * Load copies the named variable's data, as stored in column order, into dst and returns true.
 * It returns false, copying nothing, unless the file opens, the variable exists, is real (not
 * complex), of the class that dataType names (a logical array counts as uint8), of rank 2 or
 * 3, and its data matches; dst must hold the whole variable. */
BMATH_API BMATH_BOOL BMath_LoadMatlabFile(const char* path, const char* varname, void* dst, int dataType);

/* Save writes data as one variable of d0 x d1 (x d2 when d2 > 1) elements into a new file at
 * path; an existing regular file is replaced only once the new one is complete, and a save
 * killed half-way leaves nothing beside it (the new file has no name until then; on a file
 * system without unnamed files it is "<path>.<pid>-<n>.tmp", left behind). classType is
 * a numeric class code (6 double, 7 single, 8 int8, 9 uint8, 10 int16, 11 uint16, 12 int32,
 * 13 uint32, 14 int64, 15 uint64); dataType also accepts 12 int64 and 13 uint64.
 * Returns true. Failures throw std::invalid_argument (C++ callers must catch it) with the text
 *   "Error opening '<path>' file."
 *   "Error creating '<varname>' variable for saving in '<path>' file."   (bad arguments)
 *   "Error writing '<varname>' variable to '<path>' file."               (write, disk full) */
BMATH_API BMATH_BOOL BMath_SaveMatlabFile(const void* data, const char* path, const char* varname, int d0, int d1,
                                    int d2, int classType, int dataType);

/* Copies 512 bytes into dst: "Brelk Mathematics Library '<library file>' Version: 1.1 Created
 * on: DD-MM-YYYY hh:mm:ss" (the file's last-write time, local time; "unknown" when the file
 * cannot be found), zero-padded. */
BMATH_API void BMath_Version(char* dst);

#ifdef __cplusplus
}
#endif

#endif

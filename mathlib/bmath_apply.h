#pragma once
// Element-wise export bodies shared by the float and 16-bit units: check the
// arguments, run the primitive, map the outcome to a status.

#include "mathlib/bmath_check.h"

#include <new>

namespace bmath {

template <class T, class Op>
int with_const(const T* src, T val, int len, T* dst, Op op)
{
    if (const int st = check(len, {src, dst}))
        return st;
    op(src, val, dst, len);
    return BMATH_STS_NO_ERR;
}

// The divisor is checked after the pointers and the length.
template <class T, class Op>
int divide_by(const T* src, T div, int len, T* dst, Op op)
{
    if (const int st = check(len, {src, dst}))
        return st;
    if (div == T(0))
        return BMATH_STS_DIV_BY_ZERO_ERR;
    op(src, div, dst, len);
    return BMATH_STS_NO_ERR;
}

template <class T, class Op>
int binary(const T* a, const T* b, int len, T* dst, Op op)
{
    if (const int st = check(len, {a, b, dst}))
        return st;
    op(a, b, dst, len);
    return BMATH_STS_NO_ERR;
}

template <class T, class Op>
int unary(const T* src, int len, T* dst, Op op)
{
    if (const int st = check(len, {src, dst}))
        return st;
    op(src, dst, len);
    return BMATH_STS_NO_ERR;
}

template <class T>
int sort_in_place(T* data, int len, void (*sort)(T*, int))
{
    if (const int st = check(len, {data}))
        return st;
    sort(data, len);
    return BMATH_STS_NO_ERR;
}

template <class T>
int sort_index(T* data, int len, int* idx, void (*sort)(T*, int, int*))
{
    if (const int st = check(len, {data, idx}))
        return st;
    try {
        sort(data, len, idx);
    } catch (const std::bad_alloc&) {
        return BMATH_STS_NO_MEM_ERR;
    }
    return BMATH_STS_NO_ERR;
}

} // namespace bmath

#pragma once
// Argument checks shared by the exports: pointers first, then the length.

#include "mathlib/include/BrelkMath.h"
#include "platform/vec/vec_float.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace bmath {

inline int check(int len, std::initializer_list<const void*> pointers)
{
    for (const void* p : pointers) {
        if (p == nullptr)
            return BMATH_STS_NULL_PTR_ERR;
    }
    return len > 0 ? BMATH_STS_NO_ERR : BMATH_STS_SIZE_ERR;
}

// Whether two arrays share any byte. Element-wise exports read each element before writing
// it and need no check; the ones whose outputs depend on other elements do.
inline bool overlaps(const void* a, std::size_t a_bytes, const void* b, std::size_t b_bytes)
{
    const auto a0 = reinterpret_cast<std::uintptr_t>(a);
    const auto b0 = reinterpret_cast<std::uintptr_t>(b);
    return a0 < b0 + b_bytes && b0 < a0 + a_bytes;
}

inline int log_status(sonavix::vec::LogDomain d)
{
    switch (d) {
    case sonavix::vec::LogDomain::negative:
        return BMATH_STS_LN_NEG_ARG;
    case sonavix::vec::LogDomain::zero:
        return BMATH_STS_LN_ZERO_ARG;
    case sonavix::vec::LogDomain::ok:
        break;
    }
    return BMATH_STS_NO_ERR;
}

} // namespace bmath

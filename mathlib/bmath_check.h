#pragma once
// Argument checks shared by the exports: pointers first, then the length.

#include "mathlib/include/BrelkMath.h"
#include "platform/vec/vec_float.h"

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

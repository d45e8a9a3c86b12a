/* The public header is usable from C. */
#include "mathlib/include/BrelkMath.h"

int bmath_header_compiles_as_c(void)
{
    FFTContext* handle = 0;
    bool loaded = false;
    return handle == 0 && !loaded ? BMATH_STS_NO_ERR : BMATH_STS_SIZE_ERR;
}

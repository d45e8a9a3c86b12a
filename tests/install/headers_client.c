/* Uses both public headers the way a C or C++ program does: their types, constants and one
 * function of each. Only compiled (and linked nowhere) by headers_test.sh, in every language
 * mode a caller may use. */
#include <BrelkMath.h>
#include <axo.h>

int headers_client(const char* path, FFTContext* fft, float* re, float* im)
{
    int32_t pos[3] = {0, 0, 0};
    unsigned char buf[4] = {0, 0, 0, 0};
    int status = BMATH_STS_NO_ERR;
    if (BMath_LoadMatlabFile(path, "x", buf, 2))
        status = BMath_FFTFwd(fft, re, im, re, im);
    get_pos(pos);
    return status + (int)pos[0] + (int)last_error();
}

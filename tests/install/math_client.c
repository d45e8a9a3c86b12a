/* An outside program built against the installed math library through pkg-config. */
#include <BrelkMath.h>

#include <stdio.h>

int main(void)
{
    const float a[4] = {1, 2, 3, 4};
    const float b[4] = {10, 20, 30, 40};
    float sum[4] = {0};
    if (BMath_Add(a, b, 4, sum) != 0 || sum[0] != 11 || sum[3] != 44) {
        printf("BMath_Add gave %g .. %g\n", sum[0], sum[3]);
        return 1;
    }
    char version[512];
    BMath_Version(version);
    printf("%.511s\n", version);
    return 0;
}

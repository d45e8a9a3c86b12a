/* An outside program built against the installed stage library through pkg-config; run with
 * SONAVIX_FTDI=virtual it opens the virtual stage by its adapter ID. */
#include <axo.h>

#include <stdio.h>
#include <string.h>

int main(void)
{
    const int32_t rc = open_usb("BKCT");
    if (rc != 0 || !is_open()) {
        printf("open_usb gave %d: %s\n", rc, errortxt(rc));
        return 1;
    }
    int32_t pos[3] = {-1, -1, -1};
    get_pos(pos);
    close_usb();
    printf("stage opened, position %d %d %d\n", pos[0], pos[1], pos[2]);
    return 0;
}

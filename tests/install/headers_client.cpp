// The same client compiled as C++.
#include "headers_client.c"

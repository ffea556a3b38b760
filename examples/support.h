/* What the examples share: error handling and PNG files. */
#ifndef EXAMPLES_SUPPORT_H
#define EXAMPLES_SUPPORT_H

#include <stddef.h>
#include <zelrt.h>

#define PI 3.14159265f

/* Ends the program if a call fails. Positive statuses are warnings, and pass. */
#define CHECK(call) checkStatus((call), #call)
void checkStatus(StatusCode status, const char* call);

/* Zeroed memory, to be released with free. Ends the program if there is none. */
void* allocate(size_t count, size_t elementSize);

/* Writes rows of interleaved red, green and blue, each from 0 to 1. Ends the program if it cannot. */
void writePng(const char* path, const float* rgb, int width, int height);

#endif

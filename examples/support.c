/*
 * Ends the program with a message on standard error when a status is negative, memory runs out or
 * a PNG cannot be written, so callers carry on without checks of their own.
 */
#include "support.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

void checkStatus(StatusCode status, const char* call) {
  if (status >= 0) return;
  fprintf(stderr, "Status %d from %s\n", (int)status, call);
  exit(EXIT_FAILURE);
}

void* allocate(size_t count, size_t elementSize) {
  void* block = calloc(count, elementSize);
  if (block) return block;
  fputs("Out of memory\n", stderr);
  exit(EXIT_FAILURE);
}

void writePng(const char* path, const float* rgb, int width, int height) {
  const size_t count = (size_t)3 * width * height;
  unsigned char* bytes = allocate(count, 1);
  /* Clamps before scaling: 1.7 becomes 255, and 0.5 gives 127.5, which rounds to the even 128. */
  for (size_t i = 0; i < count; ++i) bytes[i] = (unsigned char)lrintf(255 * fminf(fmaxf(rgb[i], 0), 1));
  if (!stbi_write_png(path, width, height, 3, bytes, 3 * width)) {
    perror(path);
    exit(EXIT_FAILURE);
  }
  free(bytes);
  printf("Wrote %s (%d x %d)\n", path, width, height);
}

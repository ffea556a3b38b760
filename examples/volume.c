/* Filters, resizes, rotates and remaps a generated volume. volume.png has a column for the source and
 * for each step, with the surface above and the middle slice below. */
#include <math.h>
#include <stdlib.h>
#include <zelrt.h>

#include "support.h"

enum { kCoarse = 64, kFine = 160, kMargin = 1, kSteps = 5 };
enum { kPanel = kFine, kWidth = kSteps * kPanel, kHeight = 2 * kPanel };
enum { kEmpty = 2000, kSolid = 20000, kNoise = 5000 }; /* Voxel values. */

/* A cube of 16-bit voxels. Its values stay within 0..32767, where signed and unsigned agree. */
typedef struct Volume {
  int side;
  VolumeSize size;
  Cuboid whole;
  int32_t step;
  uint16_t* planes[kFine];
} Volume;

/* C, unlike C++, does not add the inner const by itself. */
#define INPUT(volume) ((const uint16_t* const*)(volume)->planes)

/* A volume of empty space: the warp and the remap leave alone the voxels that they have no source for. */
static Volume newVolume(int side) {
  const size_t area = (size_t)side * side;
  uint16_t* voxels = allocate(area * side, sizeof *voxels);
  Volume volume = {
      side, {side, side, side}, {0, 0, 0, side, side, side}, side * (int32_t)sizeof *voxels, {0}};
  for (size_t i = 0; i < area * side; ++i) voxels[i] = kEmpty;
  for (int z = 0; z < side; ++z) volume.planes[z] = voxels + z * area;
  return volume;
}

static uint16_t* voxel(const Volume* volume, int x, int y, int z) {
  return volume->planes[z] + y * volume->side + x;
}

/* The signed distance to a rounded cube with a bore along each axis and a ball in the middle. */
static float distanceToShape(float x, float y, float z) {
  const float cube = powf(powf(x, 8) + powf(y, 8) + powf(z, 8), 1.0f / 8) - 0.58f;
  const float bores = fminf(hypotf(x, y), fminf(hypotf(y, z), hypotf(z, x))) - 0.32f;
  const float ball = hypotf(hypotf(x, y), z) - 0.22f;
  return fminf(fmaxf(cube, -bores), ball);
}

/* The shape as a noisy scan, with the margin that the filter reads. */
static Volume generate(void) {
  Volume volume = newVolume(kCoarse + 2 * kMargin);
  const float centre = (volume.side - 1) / 2.0f, scale = 2.0f / kCoarse;
  uint32_t random = 1;
  for (int z = 0; z < volume.side; ++z) {
    for (int y = 0; y < volume.side; ++y) {
      for (int x = 0; x < volume.side; ++x) {
        const float distance =
            distanceToShape((x - centre) * scale, (y - centre) * scale, (z - centre) * scale);
        const float cover = 0.5f - 0.5f * tanhf(distance / scale);
        random = random * 1664525u + 1013904223u;
        *voxel(&volume, x, y, z) = (uint16_t)(cover * kSolid + (random >> 8) % kNoise);
      }
    }
  }
  return volume;
}

/* A 3 x 3 x 3 binomial blur. */
static Volume filter(const Volume* src) {
  static const int32_t binomial[3] = {1, 2, 1};
  const VolumeSize kernelSize = {3, 3, 3};
  const VolumePoint anchor = {1, 1, 1};
  int32_t kernel[27], bufferSize;
  for (int i = 0; i < 27; ++i) kernel[i] = binomial[i % 3] * binomial[i / 3 % 3] * binomial[i / 9];

  /* The filter has no border handling: it is pointed inside the margin, in the plane array too. */
  Volume dst = newVolume(src->side - 2 * kMargin);
  const int16_t* srcPlanes[kFine];
  int16_t* dstPlanes[kFine];
  for (int z = 0; z < src->side; ++z) srcPlanes[z] = (const int16_t*)voxel(src, kMargin, kMargin, z);
  for (int z = 0; z < dst.side; ++z) dstPlanes[z] = (int16_t*)dst.planes[z];

  CHECK(zelrFilterGetBufSize(dst.size, kernelSize, 1, &bufferSize));
  uint8_t* buffer = allocate(bufferSize, 1);
  CHECK(zelrFilter_16s_C1PV(srcPlanes + kMargin, src->step, dstPlanes, dst.step, dst.size, kernel, kernelSize,
                            anchor, 64, buffer));
  free(buffer);
  return dst;
}

static Volume resize(const Volume* src, int side) {
  Volume dst = newVolume(side);
  const double factor = (double)side / src->side;
  int32_t bufferSize;
  CHECK(zelrResizeGetBufSize(src->whole, dst.whole, 1, InterCatmullRom, &bufferSize));
  uint8_t* buffer = allocate(bufferSize, 1);
  CHECK(zelrResize_16u_C1PV(INPUT(src), src->size, src->step, src->whole, dst.planes, dst.step, dst.whole,
                            factor, factor, factor, 0, 0, 0, InterCatmullRom, buffer));
  free(buffer);
  return dst;
}

/* Turns the volume about its centre: round y, and then round x. */
static Volume rotate(const Volume* src, double yAngle, double xAngle) {
  const double cy = cos(yAngle), sy = sin(yAngle), cx = cos(xAngle), sx = sin(xAngle);
  AffineCoeffs3D toDst = {{{cy, 0, sy, 0}, {sx * sy, cx, -sx * cy, 0}, {-cx * sy, sx, cx * cy, 0}}};
  const double centre = (src->side - 1) / 2.0; /* Here voxel i lies at i, not at i + 0.5. */
  for (int r = 0; r < 3; ++r) toDst.c[r][3] = centre * (1 - toDst.c[r][0] - toDst.c[r][1] - toDst.c[r][2]);

  Volume dst = newVolume(src->side);
  CHECK(zelrWarpAffine_16u_C1PV(INPUT(src), src->size, src->step, src->whole, dst.planes, dst.step, dst.whole,
                                &toDst, InterCatmullRom));
  return dst;
}

/* Swirls the volume round its z axis, most at the middle. The maps hold source points. */
static Volume swirl(const Volume* src, float angle) {
  const int side = src->side;
  const float centre = (side - 1) / 2.0f;
  float* xPlane = allocate((size_t)side * side, sizeof(float));
  float* yPlane = allocate((size_t)side * side, sizeof(float));
  float* zPlanes = allocate((size_t)side * side * side, sizeof(float));
  for (int i = 0; i < side * side; ++i) {
    const float x = i % side - centre, y = i / side - centre;
    const float turn = angle * (1 - hypotf(x, y) / centre);
    xPlane[i] = centre + x * cosf(turn) - y * sinf(turn);
    yPlane[i] = centre + x * sinf(turn) + y * cosf(turn);
  }
  for (int i = 0; i < side * side * side; ++i) zPlanes[i] = (float)(i / (side * side));

  /* x and y do not depend on z, so all entries of their maps share one plane. */
  const float *xMap[kFine], *yMap[kFine], *zMap[kFine];
  for (int z = 0; z < side; ++z) xMap[z] = xPlane, yMap[z] = yPlane, zMap[z] = zPlanes + z * side * side;

  Volume dst = newVolume(side);
  CHECK(zelrRemap_16u_C1PV(INPUT(src), src->size, src->step, src->whole, xMap, yMap, zMap,
                           side * (int32_t)sizeof(float), dst.planes, dst.step, dst.size, InterLinear));
  free(xPlane);
  free(yPlane);
  free(zPlanes);
  return dst;
}

/* The brightness, from 0 to 1, of the first solid voxel along z. */
static float surfaceAt(const Volume* v, int x, int y) {
  if (x < 1 || y < 1 || x > v->side - 2 || y > v->side - 2) return 0;
  for (int z = 1; z < v->side - 1; ++z) {
    if (*voxel(v, x, y, z) < kEmpty + kSolid / 2) continue;
    const float gx = *voxel(v, x + 1, y, z) - *voxel(v, x - 1, y, z);
    const float gy = *voxel(v, x, y + 1, z) - *voxel(v, x, y - 1, z);
    const float gz = *voxel(v, x, y, z + 1) - *voxel(v, x, y, z - 1);
    const float cosine = (0.4f * gx + 0.55f * gy + 0.73f * gz) / (1 + hypotf(hypotf(gx, gy), gz));
    return (0.35f + 0.75f * fmaxf(cosine, 0)) * (1 - 0.6f * z / v->side);
  }
  return 0;
}

/* Colours a value from 0 to 1: from night blue through copper to cream. */
static void paint(float* rgb, float value) {
  rgb[0] = 0.06f + 1.25f * value;
  rgb[1] = 0.07f + 0.90f * value * value;
  rgb[2] = 0.14f + 0.70f * value * value * value * value;
}

static void draw(const Volume* volume, float* panel) {
  for (int row = 0; row < kPanel; ++row) {
    for (int column = 0; column < kPanel; ++column) {
      const int x = column * volume->side / kPanel, y = row * volume->side / kPanel;
      const float slice = *voxel(volume, x, y, volume->side / 2) / (float)(kSolid + 2 * kNoise);
      paint(panel + 3 * (row * kWidth + column), surfaceAt(volume, x, y));
      paint(panel + 3 * ((kPanel + row) * kWidth + column), slice);
    }
  }
}

int main(void) {
  Volume steps[kSteps];
  steps[0] = generate();
  steps[1] = filter(&steps[0]);
  steps[2] = resize(&steps[1], kFine);
  steps[3] = rotate(&steps[2], 0.6, 0.45);
  steps[4] = swirl(&steps[3], 2.2f);

  float* image = allocate(3 * kWidth * kHeight, sizeof *image);
  for (int i = 0; i < kSteps; ++i) {
    draw(&steps[i], image + 3 * i * kPanel);
    free(steps[i].planes[0]);
  }
  writePng("volume.png", image, kWidth, kHeight);
  free(image);
  return 0;
}
